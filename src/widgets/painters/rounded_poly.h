#pragma once
#include <vector>

#include <QPainterPath>
#include <QPointF>

namespace corvane {

// Corner i is rounded with radii[i] px (a quadratic curve with the corner as
// control point), limited to half of each adjacent edge; 0 leaves it sharp.
// Missing radii count as 0.
QPainterPath roundedPoly(const std::vector<QPointF>& points, const std::vector<double>& radii);

}  // namespace corvane
