#pragma once
// The frame of every two-axis chart: grid lines, tick labels outside the plot,
// the plot's border and a zero line. Charts call it first, then draw their
// data over it. It keeps nothing between calls.
#include <functional>

#include <QRectF>
#include <QString>

class QPainter;

namespace corvane {

struct ChartGridOptions {
  bool labelX = true;                              // draw the x labels
  double maxX = 1.0;                               // value at the right edge
  double minX = 0.0;                               // value at the left edge
  bool verticalLines = true;                       // vertical grid lines (and with them the x labels)
  int xDecimals = 1;                               // digits of the linear x labels
  bool xLog10 = false;                             // decades on the x axis
  std::function<QString(double)> yLabelFormatter;  // labels of a linear y axis
  bool yLog10 = false;                             // decades on the y axis
};

class ChartGrid {
 public:
  ChartGrid() = delete;

  // Draws the frame of `rect` (the plot area; labels go left of it and below
  // it). Nothing at all when the rectangle has no positive width or height.
  static void paint(QPainter& canvas, const QRectF& rect, int yDecimals, double maxY, double minY,
                    const ChartGridOptions& options = {});

  // Tick text: no decimals from |v| >= 100, at most one from 10, else
  // `decimals`; halves away from zero.
  static QString fmt(double v, int decimals);
  // Decade labels of a logarithmic x axis: 1.0k, 20k, 500.
  static QString fmtLogH(double v);

  // The grid lines of a decade axis over [lo, hi] (lo raised to 1): the powers
  // of ten within 0.1 % of the range, and the range's log10 bounds.
  struct Decades {
    std::vector<double> values;
    double a = 0.0;     // log10 of the lower end
    double span = 1.0;  // log10 span, at least 1e-9
  };
  static Decades decades(double minV, double maxV);
};

}  // namespace corvane
