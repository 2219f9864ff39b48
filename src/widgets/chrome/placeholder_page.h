#pragma once
// The page of a destination whose screen is not built yet: its title on the
// page background.
#include <QWidget>

namespace corvane {

class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
  QString title() const { return title_; }

 private:
  QString title_;
};

}  // namespace corvane
