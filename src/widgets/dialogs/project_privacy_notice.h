#pragma once
// The notice shown wherever projects are stored: a compact information banner,
// or an inline row with a lock.
#include <QWidget>

namespace corvane {

inline const QString kProjectPrivacyText =
    QStringLiteral("Your projects are stored encrypted. We cannot read or access your motor designs.");

class ProjectPrivacyNotice : public QWidget {
  Q_OBJECT
 public:
  explicit ProjectPrivacyNotice(bool asBanner, QWidget* parent = nullptr);
  bool asBanner() const { return asBanner_; }

 private:
  bool asBanner_;
};

}  // namespace corvane
