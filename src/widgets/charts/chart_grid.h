#pragma once
// The frame of every two-axis chart: grid lines, tick labels outside the plot,
// the plot's border and a zero line. Charts call it first, then draw their
// data over it. It keeps nothing between calls.
#include <functional>
#include <vector>

#include <QRectF>
#include <QString>
#include <QStringList>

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
  // Where labels may be drawn (the chart's canvas): a label that would cross
  // its edge is moved inside, so that no tick text is cut. Empty: anywhere.
  QRectF labelArea;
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

  // A linear axis of eight equal steps that covers [lo, hi], whose step is
  // the smallest of 1, 2, 2.5, 3, 4 or 5 times a power of ten that fits (3
  // and 4 keep the data from filling only half the plot),
  // and whose lines lie on multiples of
  // it, so that 0, when within the range, is one of the lines. Spare steps
  // go half below and half above the data, never across 0 when the data
  // keep to one side of it. Not finite or hi <= lo: [lo, lo + 1] in steps
  // of 0.125 when lo is finite, else [0, 1].
  struct NiceAxis {
    double lo = 0.0, hi = 1.0, step = 0.125;
  };
  static NiceAxis niceAxis(double lo, double hi);
  // The digits after the point that show `step` and its multiples exactly:
  // 0 for 500, 1 for 2.5, 3 for 0.025 (at most 12).
  static int stepDecimals(double step);

  // The nine labels of a linear axis from minV to maxV with one number of
  // decimals for all: `decimals`, 0 when the largest label reaches 100, at
  // most 1 from 10, less where every label ends in a zero. A label that
  // rounds to zero reads "0".
  static QStringList linearLabels(double minV, double maxV, int decimals);
  // The same rule over any list of label values (the decades of a log axis).
  static QStringList sharedLabels(const std::vector<double>& values, int decimals);
};

}  // namespace corvane
