/*
 * Paints a box in two steps, first the fill and then the border over it, and restores the
 * painter's state afterwards.
 */
#include "theme/box_decoration.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

void BoxDecoration::paint(QPainter& painter, const QRectF& box) const {
  if (box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, radius > 0);
  painter.setPen(Qt::NoPen);
  if (!gradient.isEmpty()) {
    // Both points lie at the same height, so the colour varies only across the width.
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setStops(gradient);
    painter.setBrush(g);
  } else {
    painter.setBrush(fill);
  }
  if (radius > 0) {
    painter.drawRoundedRect(box, radius, radius);
  } else {
    painter.drawRect(box);
  }
  // The 1-px border lies inside the box, on the pixel grid.
  painter.setBrush(Qt::NoBrush);
  QPen pen(borderColor, 1.0);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  switch (border) {
    case Border::none:
      break;
    case Border::all: {
      // Half a pixel inwards centres the pen on whole pixels: a box from 0 to 10 gets its lines at
      // 0.5 and 9.5.
      const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
      if (radius > 0) {
        // The radius shrinks by the same half pixel, so the border's curve follows the fill's.
        const double rr = qMax(0.0, radius - 0.5);
        painter.drawRoundedRect(r, rr, rr);
      } else {
        painter.drawRect(r);
      }
      break;
    }
    case Border::top:
      painter.drawLine(QPointF(box.left(), box.top() + 0.5), QPointF(box.right(), box.top() + 0.5));
      break;
    case Border::bottom:
      painter.drawLine(QPointF(box.left(), box.bottom() - 0.5), QPointF(box.right(), box.bottom() - 0.5));
      break;
  }
  painter.restore();
}

}  // namespace corvane
