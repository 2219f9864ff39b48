#pragma once
// A glyph-only button with a round hover highlight, as app bars use them.
#include <functional>

#include <QAbstractButton>

#include "widgets/painters/icon_glyph.h"

namespace corvane {

class IconButton : public QAbstractButton {
  Q_OBJECT
 public:
  IconButton(IconGlyph glyph, double iconSize, std::function<QColor()> color, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  IconGlyph glyph_;
  double iconSize_;
  std::function<QColor()> color_;
  bool hovered_ = false;
};

}  // namespace corvane
