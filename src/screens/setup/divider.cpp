/*
 * Fixes a strip's height and fills a 1 px band centred in it, from 9.5 to 10.5 at height 20.
 */
#include "screens/setup/divider.h"

#include <QPainter>

#include "theme/app_colors.h"

namespace corvane {

Divider::Divider(int height) { setFixedHeight(height); }

void Divider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), AppColors::stroke());
}

}  // namespace corvane
