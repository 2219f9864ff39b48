#pragma once
// A tinted message box: the danger colour with a warning triangle for
// warnings, the accent with an "i" otherwise; the text wraps and is plain.
//
//   new BannerMessage(QString::fromStdString(*error), true, false);
#include <QString>
#include <QWidget>

class QLabel;

namespace corvane {

class IconView;

class BannerMessage : public QWidget {
  Q_OBJECT
 public:
  BannerMessage(const QString& text, bool warning, bool compact = false, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;
  bool isWarning() const { return warning_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tone() const;

  bool warning_;
  bool compact_;
  QLabel* label_;
};

}  // namespace corvane
