#pragma once
// The line of a chart series: the points it keeps joined in order into one
// polyline, stepping over the points it skips (a value that is not finite, a
// sample outside the shown range), so that a gap never breaks the line into
// pieces nor draws to a point that is not there.
#include <cstddef>
#include <functional>
#include <optional>

#include <QPainterPath>
#include <QPointF>

namespace corvane {

// The polyline through at(0) .. at(count - 1) where `at` gives a point;
// empty when it gives none.
QPainterPath chartPolyline(std::size_t count, const std::function<std::optional<QPointF>(std::size_t)>& at);

}  // namespace corvane
