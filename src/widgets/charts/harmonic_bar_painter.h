#pragma once
// A spectrum drawn as one bar per harmonic order, the selected order
// highlighted.
#include <map>
#include <optional>

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "widgets/painters/painter.h"

namespace corvane {

// The top of the bar scale: 1 for v <= 0, else the first of 1, 2, 2.5, 5, 10
// times the decade of v that is >= v.
double niceTop(double v);
// The top of the bar axis the chart draws without a given top: the end of
// eight round steps from 0 that reach `largest` (ChartGrid::niceAxis), so
// every grid line is a round number; 1 when `largest` is not above 0.
double barAxisTop(double largest);

// How the bars sit along the axis: each at its order (0 .. the last order),
// or one after another in order, one slot per listed order (a sparse
// spectrum of high orders, the winding's MMF).
enum class BarPlacement { byOrder, listed };

// How an order is labelled: the order itself, or the order over `divisor`
// (orders in pole pairs of the fundamental: 13 of a 22-pole machine reads
// "1.18", 7 of a 10-pole one "1.4"), whole where it divides, else to two
// decimals without trailing zeros.
QString harmonicOrderLabel(int order, int divisor);

// The order a tap at x selects in a chart `width` wide: the order nearest to
// the tapped slot, the smaller one on a tie; nothing without orders or room.
std::optional<int> harmonicOrderAt(const std::map<int, double>& data, double x, double width,
                                   BarPlacement placement = BarPlacement::byOrder);

class HarmonicBarPainter : public Painter {
 public:
  HarmonicBarPainter(std::map<int, double> data, QColor color, std::optional<double> yMax, std::optional<int> selected,
                     BarPlacement placement = BarPlacement::byOrder, int orderDivisor = 1);
  void paint(QPainter& p, const QSizeF& size) const override;
  // Equal data, colour, top and selection never repaint.
  bool shouldRepaint(const Painter& old) const override;

  // Plot area margins: 40 left, 8 top, 8 right, 26 bottom.
  static QRectF plotRect(const QSizeF& size);

 private:
  std::map<int, double> data_;
  QColor color_;
  std::optional<double> yMax_;
  std::optional<int> selected_;
  BarPlacement placement_;
  int orderDivisor_;
};

}  // namespace corvane
