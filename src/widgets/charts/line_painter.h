#pragma once
// x-y curves over the shared chart frame: linear or decade axes, solid and
// dashed series and the selected point marked.
#include <optional>
#include <utility>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "widgets/painters/painter.h"

class QPainterPath;

namespace corvane {

struct LineSeries {
  std::vector<double> xs;
  std::vector<double> ys;
  QColor color;
  QString label;
  bool dashed = false;
  friend bool operator==(const LineSeries&, const LineSeries&) = default;
};

struct LineChartBounds {
  double minX = 0, maxX = 1, minY = 0, maxY = 1;
  friend bool operator==(const LineChartBounds&, const LineChartBounds&) = default;
};

struct LineChartConfig {
  std::vector<LineSeries> series;
  QString xLabel;
  QString title;
  int xDecimals = 0;
  int yDecimals = 2;
  double height = 180;
  bool xLog10 = false;
  std::optional<double> yMin;
  std::optional<double> yMax;
  QString yName;
  QString yUnit;
  bool yLog10 = false;
  // Widen each linear axis to eight round steps (ChartGrid::niceAxis), so
  // that every grid line reads a round number; the data stay inside.
  bool roundTicks = false;
};

// (series index, point index).
using LineSelection = std::optional<std::pair<int, int>>;

namespace line_chart {

// Over the points both lists hold; values that are not finite are skipped.
LineChartBounds bounds(const LineChartConfig& c);
double xFrac(const LineChartBounds& b, bool log, double x);
double yFrac(const LineChartBounds& b, bool log, double y);
QRectF plotRect(const QSizeF& size);
// Where the x-axis title (with " (log)" on a decade axis) is drawn on a
// canvas of `size`: under the plot, ending at its right edge.
QString xTitle(const LineChartConfig& c);
QRectF xTitleRect(const LineChartConfig& c, const QSizeF& size);
// The nearest point within 40 px of `pos`, or nothing.
LineSelection nearest(const LineChartConfig& c, QPointF pos, QSizeF size);
// The chip's x text.
QString fmtX(double x, bool xLog10, int xDecimals);
// Dashes along a path (6 on, 4 off from each contour's start) and along a
// segment (5 on, 3 off), in pixels whatever the pen width.
void drawDashedPath(QPainter& p, const QPainterPath& path);
void drawDashedLine(QPainter& p, QPointF from, QPointF to);

}  // namespace line_chart

class LinePainter : public Painter {
 public:
  LinePainter(LineChartConfig config, LineSelection selection);
  void paint(QPainter& p, const QSizeF& size) const override;
  bool shouldRepaint(const Painter& old) const override;

 private:
  LineChartConfig config_;
  LineChartBounds bounds_;
  LineSelection selection_;
};

}  // namespace corvane
