/*
 * Paints the cube's faces and then three axis lines from the centre of the box, with all
 * projection left to the geo3d functions.
 */
#include "widgets/views/cube_painter.h"

#include <cmath>

#include <QPainter>

#include "logic/machine_faces.h"

namespace corvane {

void CubePainter::paint(QPainter& p, const QSizeF& size) const {
  const double w = size.width(), h = size.height();
  p.setClipRect(QRectF(0, 0, w, h));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  // Faces are painted in the order received, so nearer ones must come later to cover those behind.
  for (const geo3d::CubeFace& f : geo3d::orientationCubeFaces(yaw, pitch, w, h)) {
    QPointF pts[4];
    for (int k = 0; k < 4; ++k) pts[k] = QPointF(f.corners[k].x, f.corners[k].y);
    p.setBrush(QColor::fromRgba(f.color));
    p.drawPolygon(pts, 4);
  }
  const struct {
    geo3d::Vec3 axis;
    QRgb color;
  } axes[3] = {{{1, 0, 0}, 0xFFE0556B}, {{0, 1, 0}, 0xFF4FCC7A}, {{0, 0, 1}, 0xFF4F8CFF}};
  for (const auto& a : axes) {
    const Pt tip = geo3d::orientationAxisTip(a.axis, yaw, pitch, w, h);
    // A tip that is not finite has no place on screen, so that axis is left out.
    if (!std::isfinite(tip.x) || !std::isfinite(tip.y)) continue;
    p.setPen(QPen(QColor::fromRgba(a.color), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w / 2, h / 2), QPointF(tip.x, tip.y));
  }
}

bool CubePainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const CubePainter*>(&old);
  // Another painter type, a changed angle or a NaN angle all lead to a repaint.
  return !o || !(o->yaw == yaw) || !(o->pitch == pitch);
}

}  // namespace corvane
