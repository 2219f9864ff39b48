/*
 * Paints the decoration its callback returns across the whole widget, asking again at each paint,
 * and paints nothing while no callback is set.
 */
#include "widgets/forms/decorated_box.h"

#include <QPainter>

namespace corvane {

DecoratedBox::DecoratedBox(std::function<BoxDecoration()> decoration, QWidget* parent)
    : QWidget(parent), decoration_(std::move(decoration)) {}

void DecoratedBox::setDecoration(std::function<BoxDecoration()> decoration) {
  decoration_ = std::move(decoration);
  update();
}

void DecoratedBox::paintEvent(QPaintEvent*) {
  if (!decoration_) return;
  QPainter p(this);
  decoration_().paint(p, QRectF(rect()));
}

}  // namespace corvane
