#pragma once
// A solid red line series in a line, for the tests of the line charts.
#include <utility>
#include <vector>

#include <QColor>
#include <QString>

#include "widgets/charts/line_painter.h"

namespace corvane::testing {

inline LineSeries series(std::vector<double> xs, std::vector<double> ys, QString label = QStringLiteral("s")) {
  return {std::move(xs), std::move(ys), QColor(Qt::red), std::move(label), false};
}

}  // namespace corvane::testing
