/*
 * Draws a glyph with a round highlight behind it while hovered or pressed; glyph and highlight
 * share one colour, asked for at each paint.
 */
#include "widgets/chrome/icon_button.h"

#include <cmath>

#include <QPainter>

namespace corvane {

IconButton::IconButton(IconGlyph glyph, double iconSize, std::function<QColor()> color, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), iconSize_(iconSize), color_(std::move(color)) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize IconButton::sizeHint() const {
  // Rounded up before 6 px are added on each side for the highlight: an 18.5-px icon gives 19 + 12
  // = 31.
  const int side = static_cast<int>(std::ceil(iconSize_)) + 12;
  return {side, side};
}

void IconButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void IconButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Without a colour function the palette's text colour is used.
  const QColor c = color_ ? color_() : palette().color(QPalette::WindowText);
  if (hovered_ || isDown()) {
    QColor overlay = c;
    overlay.setAlphaF(isDown() ? 0.16f : 0.10f);
    p.setPen(Qt::NoPen);
    p.setBrush(overlay);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  const QRectF box((width() - iconSize_) / 2, (height() - iconSize_) / 2, iconSize_, iconSize_);
  paintIconGlyph(p, glyph_, box, c);
}

}  // namespace corvane
