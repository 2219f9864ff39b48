/*
 * Paints one glyph centred in a widget of fixed size, in the palette's text colour when no colour
 * function is set.
 */
#include "widgets/chrome/icon_view.h"

#include <cmath>

#include <QPainter>

namespace corvane {

IconView::IconView(IconGlyph glyph, double size, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(std::move(color)) {
  setFixedSize(sizeHint());
  // Mouse events pass to the widget beneath, so an icon placed on a clickable parent does not
  // swallow its clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setGlyph(IconGlyph glyph) {
  glyph_ = glyph;
  update();
}

void IconView::setColor(std::function<QColor()> color) {
  color_ = std::move(color);
  update();
}

QSize IconView::sizeHint() const {
  // Rounded up so that a fractional size is not cut off.
  const int s = static_cast<int>(std::ceil(size_));
  return {s, s};
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
  paintIconGlyph(p, glyph_, box, color_ ? color_() : palette().color(QPalette::WindowText));
}

}  // namespace corvane
