/*
 * Turns the corners from roundCorners into a closed path: a line to each corner's start, then a
 * curve across it where it is rounded.
 */
#include "widgets/painters/rounded_poly.h"

#include "logic/slot_outline.h"

namespace corvane {

QPainterPath roundedPoly(const std::vector<QPointF>& points, const std::vector<double>& radii) {
  std::vector<Pt> pts;
  pts.reserve(points.size());
  for (const QPointF& q : points) pts.push_back({q.x(), q.y()});
  const auto qt = [](Pt p) { return QPointF(p.x, p.y); };
  QPainterPath path;
  bool first = true;
  for (const RoundedCorner& c : roundCorners(pts, radii)) {
    if (first)
      path.moveTo(qt(c.from));
    else
      path.lineTo(qt(c.from));
    first = false;
    if (c.rounded) path.quadTo(qt(c.corner), qt(c.to));
  }
  // With no corners nothing was started, so the path stays empty.
  if (!first) path.closeSubpath();
  return path;
}

}  // namespace corvane
