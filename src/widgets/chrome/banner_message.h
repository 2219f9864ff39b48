#pragma once
// A tinted message box: the danger colour with a warning triangle for
// warnings, the accent with an "i" otherwise; the text wraps and is plain.
// It is opaque (the tint mixed into the page background).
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

// A holder that keeps the room of `banner` (with `gap` px below it) whether
// the banner is shown or not, at least the height of a one-line banner, so
// that showing or hiding the banner moves no control below it. Show and hide
// the banner itself, not the holder.
QWidget* bannerSpace(BannerMessage* banner, int gap);

}  // namespace corvane
