/*
 * Joins the points a callback gives into one path, starting at the first of them so that leading
 * gaps draw nothing.
 */
#include "widgets/charts/chart_path.h"

namespace corvane {

QPainterPath chartPolyline(std::size_t count, const std::function<std::optional<QPointF>(std::size_t)>& at) {
  QPainterPath path;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<QPointF> p = at(i);
    if (!p) continue;
    if (path.elementCount() == 0) {
      path.moveTo(*p);
    } else {
      path.lineTo(*p);
    }
  }
  return path;
}

}  // namespace corvane
