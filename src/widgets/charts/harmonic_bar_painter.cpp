/*
 * Draws a spectrum as bars and maps a tap back to an order. paint first settles the top of the
 * scale, from the given value or from the largest finite magnitude, then lays the grid and walks
 * the orders in ascending sequence, drawing bar, clip mark, selection frame and label.
 * harmonicOrderAt inverts the same slot geometry, so slot count, left offset and margins have to
 * stay equal in both or taps select the wrong bar.
 */
#include "widgets/charts/harmonic_bar_painter.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/charts/chart_grid.h"

namespace corvane {

namespace {

// The sums are written out as plain numbers further down: 48 is left plus right, 34 is top plus
// bottom, and 40 is the left edge. Change them together.
constexpr double kLeft = 40, kTop = 8, kRight = 8, kBottom = 26;

double largestMagnitude(const std::map<int, double>& data) {
  double m = 0;
  for (const auto& [order, amplitude] : data) {
    // NaN and infinite amplitudes are passed over so that one of them can't set the scale for the
    // other bars.
    if (std::isfinite(amplitude)) m = std::max(m, std::fabs(amplitude));
  }
  return m;
}

QColor faded(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
  return c;
}

}  // namespace

// For 30 the decade p is 10, and 10, 20 and 25 fall short, so the result is 50.
double niceTop(double v) {
  // Written as a negation so that NaN also ends here.
  if (!(v > 0)) return 1.0;
  if (!std::isfinite(v)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (f * p >= v) return f * p;
  }
  return 10.0 * p;
}

QString harmonicOrderLabel(int order, int divisor) {
  if (divisor <= 1) return QString::number(order);
  if (order % divisor == 0) return QString::number(order / divisor);
  QString text = QString::number(static_cast<double>(order) / divisor, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  // The loop stops at the decimal point, so zeros of the whole part survive: 1001 over 100 gives
  // "10.01", while 10001 over 1000 goes from "10.00" to "10." and then "10".
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

std::optional<int> harmonicOrderAt(const std::map<int, double>& data, double x, double width, BarPlacement placement) {
  if (data.empty()) return std::nullopt;
  // By order, the slots run from 0 to the largest order, so orders 1, 5 and 7 take 8 slots;
  // listed, they take 3.
  const double slots = placement == BarPlacement::listed ? static_cast<double>(data.size())
                                                         : static_cast<double>(data.rbegin()->first) + 1.0;
  const double g = (width - 48) / slots;
  if (!(g > 0) || !std::isfinite(x)) return std::nullopt;
  // Slot s has its centre at 40 + (s + 0.5) * g. With width 448 and 8 slots g is 50, so a tap at x
  // = 300 gives 4.7, rounded to slot 5.
  const double s = std::round((x - 40) / g - 0.5);
  std::optional<int> best;
  double bestDistance = 0;
  int index = 0;
  for (const auto& [order, amplitude] : data) {  // ascending: the first of a tie is the smaller
    const double d = std::fabs((placement == BarPlacement::listed ? index++ : order) - s);
    if (!best || d < bestDistance) {
      best = order;
      bestDistance = d;
    }
  }
  return best;
}

double barAxisTop(double largest) {
  if (!(largest > 0) || !std::isfinite(largest)) return 1;
  return ChartGrid::niceAxis(0, largest).hi;
}

HarmonicBarPainter::HarmonicBarPainter(std::map<int, double> data, QColor color, std::optional<double> yMax,
                                       std::optional<int> selected, BarPlacement placement, int orderDivisor)
    : data_(std::move(data)),
      color_(color),
      yMax_(yMax),
      selected_(selected),
      placement_(placement),
      orderDivisor_(orderDivisor) {}

QRectF HarmonicBarPainter::plotRect(const QSizeF& size) {
  return QRectF(QPointF(kLeft, kTop), QPointF(size.width() - kRight, size.height() - kBottom));
}

// A NaN amplitude compares unequal to itself, so data holding one repaints each time.
bool HarmonicBarPainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const HarmonicBarPainter*>(&old);
  return !o || o->data_ != data_ || o->color_ != color_ || o->yMax_ != yMax_ || o->selected_ != selected_ ||
         o->placement_ != placement_ || o->orderDivisor_ != orderDivisor_;
}

void HarmonicBarPainter::paint(QPainter& p, const QSizeF& size) const {
  if (data_.empty()) return;
  const double W = size.width(), H = size.height();
  const QRectF plot = plotRect(size);
  const double ph = H - 34;
  const double top = yMax_ ? *yMax_ : barAxisTop(largestMagnitude(data_));

  ChartGridOptions grid;
  grid.labelX = false;
  grid.verticalLines = false;
  grid.labelArea = QRectF(QPointF(0, 0), size);
  ChartGrid::paint(p, plot, ChartGrid::stepDecimals(top / 8), top, 0, grid);
  // The return comes before save(), which keeps save and restore paired.
  if (!(plot.width() > 0) || !(plot.height() > 0)) return;

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QFont small = AppFonts::sans(9);
  const QFont smallBold = AppFonts::sans(9, 700);
  const QColor dim = AppColors::textDim();

  p.setFont(small);
  QFontMetricsF m(small);
  const QString caption = QStringLiteral("order");
  p.setPen(dim);
  // drawText takes the baseline, so the ascent is added to put the top of the text at H - 10.
  p.drawText(QPointF(W - 8 - m.horizontalAdvance(caption), H - 10 + m.ascent()), caption);

  const bool listed = placement_ == BarPlacement::listed;
  const double slots = listed ? static_cast<double>(data_.size()) : static_cast<double>(data_.rbegin()->first) + 1.0;
  const double g = (W - 48) / slots;
  const bool anySelected = selected_.has_value();
  // A label that would run into the one before it is left out (the
  // selected order's always shows): crowded orders stay legible.
  double labelsEnd = -1e300;
  int index = 0;
  for (const auto& [order, amplitude] : data_) {
    const double slot = listed ? index++ : order;
    // The bar fills the middle 70 % of its slot: at g = 50 it starts 7.5 px in and is 35 px wide.
    const double x = 40 + slot * g + 0.15 * g;
    // Negative amplitudes are drawn by magnitude; a non-finite amplitude or a top of 0 gives a bar
    // without height.
    double barH = std::isfinite(amplitude) && top != 0 ? std::fabs(amplitude) / top * ph : 0.0;
    // A bar past the top of the scale (a fundamental beside small
    // harmonics) stops at the top with its value written beside it.
    const bool clipped = barH > plot.height();
    if (clipped) barH = plot.height();
    const QRectF bar(x, plot.bottom() - barH, 0.7 * g, barH);
    const bool isSelected = anySelected && *selected_ == order;
    p.setPen(Qt::NoPen);
    p.setBrush(!anySelected || isSelected ? color_ : faded(color_, 0.45));
    // A NaN top from the caller makes the height NaN, and such a bar is not drawn.
    if (std::isfinite(bar.top())) p.drawRect(bar);
    if (clipped) {
      const QString value = QString::fromStdString(formatFixedShown(std::fabs(amplitude), 3));
      p.setFont(small);
      p.setPen(AppColors::text());
      // The value stands right of the bar but is pulled left where it would cross the right
      // margin.
      const double textX = std::min(bar.right() + 3, W - kRight - m.horizontalAdvance(value));
      p.drawText(QPointF(textX, plot.top() + m.ascent()), value);
      p.setPen(Qt::NoPen);
      // The break: two slanted gaps across the bar near its top.
      p.setPen(QPen(AppColors::surface(), 2));
      for (double dy : {8.0, 13.0})
        p.drawLine(QPointF(bar.left() - 1, plot.top() + dy + 2), QPointF(bar.right() + 1, plot.top() + dy - 2));
      p.setPen(Qt::NoPen);
    }
    if (isSelected) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(255, 255, 255, static_cast<int>(std::lround(0.85 * 255))), 1.5));
      p.drawRect(bar);
    }
    const QString label = harmonicOrderLabel(order, orderDivisor_);
    const QFont& f = isSelected ? smallBold : small;
    p.setFont(f);
    QFontMetricsF lm(f);
    const double labelLeft = 40 + slot * g + 0.5 * g - lm.horizontalAdvance(label) / 2;
    // The label has to stay the last step of the loop, since this continue leaves out whatever
    // follows. After a label ending at 100 the next one must start at 103 or later.
    if (!isSelected && labelLeft < labelsEnd + 3) continue;
    labelsEnd = labelLeft + lm.horizontalAdvance(label);
    p.setPen(isSelected ? AppColors::text() : dim);
    p.drawText(QPointF(labelLeft, plot.bottom() + 3 + lm.ascent()), label);
  }
  p.restore();
}

}  // namespace corvane
