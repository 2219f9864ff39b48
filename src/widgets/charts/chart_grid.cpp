/*
 * Draws a chart's grid, axis labels, border and zero line, and supplies the arithmetic for ticks
 * and label texts. paint() divides a linear axis into eight equal parts and places the lines of a
 * logarithmic one at the powers of ten from decades(). niceAxis() is not called by paint(): a
 * caller can use it beforehand to get bounds whose eighths are round numbers, and stepDecimals()
 * tells how many decimals such a step needs.
 */
#include "widgets/charts/chart_grid.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

void line(QPainter& p, QPointF a, QPointF b, QColor color, double width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.drawLine(a, b);
}

}  // namespace

// Larger values get fewer decimals: with decimals at 2, 5.25 keeps two, 52.5 gets one and 525
// none.
QString ChartGrid::fmt(double v, int decimals) {
  int d = decimals;
  if (std::fabs(v) >= 100) {
    d = 0;
  } else if (std::fabs(v) >= 10) {
    d = std::clamp(decimals, 0, 1);
  }
  return QString::fromStdString(formatFixedShown(v, std::max(d, 0)));
}

// 950 stays "950", 1500 becomes "1.5k" and 12000 becomes "12k".
QString ChartGrid::fmtLogH(double v) {
  if (v >= 10000) return QString::fromStdString(formatFixedShown(v / 1000, 0)) + QStringLiteral("k");
  if (v >= 1000) return QString::fromStdString(formatFixedShown(v / 1000, 1)) + QStringLiteral("k");
  return QString::fromStdString(formatFixedShown(v, 0));
}

// Bounds below 1 are raised to 1, so the logarithm is never negative. For 20 to 500 the loop tries
// 10, 100 and 1000 and keeps only 100.
ChartGrid::Decades ChartGrid::decades(double minV, double maxV) {
  Decades d;
  // NaN bounds fall back to 1 so that the decade loop below stays bounded.
  const double lo = std::isfinite(minV) ? std::max(minV, 1.0) : 1.0;
  const double hi = std::isfinite(maxV) ? std::max(maxV, lo) : lo;
  d.a = std::log10(lo);
  const double b = std::log10(hi);
  // The minimum keeps paint() from dividing by zero when both bounds are equal.
  d.span = std::max(b - d.a, 1e-9);
  const double kFirst = std::floor(d.a);
  const double kLast = std::ceil(b);
  for (double k = kFirst; k <= kLast; k += 1.0) {
    const double v = std::pow(10.0, k);
    // The tolerance of a thousandth keeps a decade that lies on a bound but misses it through
    // rounding.
    if (v < 0.999 * lo || v > 1.001 * hi) continue;
    d.values.push_back(v);
  }
  return d;
}

// Finds the first step in the list whose multiples cover the range in at most eight steps, then
// extends the axis to exactly eight. For 0 to 100 an eighth is 12.5, so 10 is too small and 20 is
// taken; five steps cover the data, and the three spare ones go above because the axis may not
// drop below 0. The result is 0 to 160.
ChartGrid::NiceAxis ChartGrid::niceAxis(double lo, double hi) {
  constexpr int kSteps = 8;
  // Equal, reversed or non-finite bounds get an axis one unit long, so callers always receive a
  // positive step for ordinary values.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || !std::isfinite(hi - lo)) {
    const double base = std::isfinite(lo) ? lo : 0.0;
    return {base, base + 1, 0.125};
  }
  const double raw = (hi - lo) / kSteps;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 3.0, 4.0, 5.0, 10.0, 20.0}) {
    const double step = m * decade;
    if (step < raw * (1 - 1e-12)) continue;
    // The lines as whole multiples of the step; the tolerance keeps a bound
    // that lies on a line (up to rounding) from taking one more step.
    double a = std::floor(lo / step + 1e-9);
    double b = std::ceil(hi / step - 1e-9);
    if (b - a > kSteps) continue;
    const double spare = kSteps - (b - a);
    // Spare steps are split between both ends, an odd one going above.
    double below = std::floor(spare / 2);
    if (a >= 0) below = std::min(below, a);          // not below 0 for data above it
    if (b <= 0) below = std::max(below, spare + b);  // not above 0 for data below it
    a -= below;
    b = a + kSteps;
    return {a * step, b * step, step};
  }
  return {lo, hi, (hi - lo) / kSteps};  // not reached: twice the decade always fits
}

// The smallest number of decimals that shows the step exactly, up to a relative tolerance and at
// most 12: 0.125 gives 3 and 2.5 gives 1.
int ChartGrid::stepDecimals(double step) {
  const double s = std::fabs(step);
  if (!std::isfinite(s) || s == 0) return 0;
  for (int d = 0; d < 12; ++d) {
    const double scaled = s * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * scaled) return d;
  }
  return 12;
}

QStringList ChartGrid::linearLabels(double minV, double maxV, int decimals) {
  std::vector<double> values;
  for (int i = 0; i <= 8; ++i) values.push_back(minV + i / 8.0 * (maxV - minV));
  return sharedLabels(values, decimals);
}

// All labels of an axis get the same number of decimals. The largest magnitude limits it first,
// then zeros that end every label are dropped: 0.50, 1.00 and 1.50 become 0.5, 1.0 and 1.5.
QStringList ChartGrid::sharedLabels(const std::vector<double>& values, int decimals) {
  double largest = 0;
  for (double v : values)
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  int d = std::clamp(decimals, 0, 12);
  if (largest >= 100) {
    d = 0;
  } else if (largest >= 10) {
    d = std::min(d, 1);
  }
  auto endsInZero = [](const std::string& text) { return text.find('.') != std::string::npos && text.back() == '0'; };
  while (d > 0 && std::all_of(values.begin(), values.end(),
                              [&](double v) { return !std::isfinite(v) || endsInZero(formatFixedShown(v, d)); }))
    --d;
  QStringList labels;
  for (double v : values) {
    // Testing the magnitude lets a small negative value that rounds to zero appear as "0" without
    // a minus sign.
    const std::string text = formatFixedShown(std::fabs(v), d);
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    labels << (zero ? QStringLiteral("0") : QString::fromStdString(formatFixedShown(v, d)));
  }
  return labels;
}

// Note the parameter order, with maxY before minY. Labels lie left of and below rect, so the
// caller has to leave room there.
void ChartGrid::paint(QPainter& p, const QRectF& rect, int yDecimals, double maxY, double minY,
                      const ChartGridOptions& o) {
  // Written as negated comparisons so that a NaN size returns here as well.
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QFont font = AppFonts::sans(9);
  p.setFont(font);
  const QFontMetricsF metrics(font);
  const QColor labelColor = AppColors::textDim();
  const QColor stroke = AppColors::stroke();
  const double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
  const double w = rect.width(), h = rect.height();

  // A label's left end, moved inside the label area where it would cross it.
  auto inside = [&](double x, double tw) {
    if (o.labelArea.isEmpty()) return x;
    // The left limit is applied last, so a label wider than the area starts at its left edge.
    return std::max(o.labelArea.left(), std::min(x, o.labelArea.right() - tw));
  };
  auto yLabel = [&](const QString& text, double y) {
    const double tw = metrics.horizontalAdvance(text);
    const double th = metrics.height();
    p.setPen(labelColor);
    p.drawText(QPointF(inside(left - tw - 4, tw), y - th / 2 + metrics.ascent()), text);
  };
  auto xLabel = [&](const QString& text, double x) {
    const double tw = metrics.horizontalAdvance(text);
    p.setPen(labelColor);
    p.drawText(QPointF(inside(x - tw / 2, tw), bottom + 3 + metrics.ascent()), text);
  };

  // Horizontal lines and the y labels.
  if (!o.yLog10) {
    const QStringList labels = linearLabels(minY, maxY, yDecimals);
    for (int i = 0; i <= 8; ++i) {
      // Painter coordinates grow downwards, so i = 0 is minY at the bottom.
      const double y = bottom - i / 8.0 * h;
      const bool edge = i == 0 || i == 8;
      line(p, {left, y}, {right, y}, alpha(stroke, edge ? 0.9 : 0.5), edge ? 1.0 : 0.75);
      const double v = minY + i / 8.0 * (maxY - minY);
      // The caller's formatter applies to the linear axis; the logarithmic branch uses the shared
      // labels.
      yLabel(o.yLabelFormatter ? o.yLabelFormatter(v) : labels[i], y);
    }
  } else {
    const Decades d = decades(minY, maxY);
    const QStringList labels = sharedLabels(d.values, yDecimals);
    for (std::size_t k = 0; k < d.values.size(); ++k) {
      // The position is the share of the logarithmic span: on an axis from 1 to 1000, the line for
      // 10 lies a third of the way up.
      const double y = bottom - (std::log10(d.values[k]) - d.a) / d.span * h;
      line(p, {left, y}, {right, y}, alpha(stroke, 0.55), 0.75);
      yLabel(labels[static_cast<qsizetype>(k)], y);
    }
  }

  // Vertical lines and the x labels.
  if (o.verticalLines) {
    if (!o.xLog10) {
      const QStringList labels = linearLabels(o.minX, o.maxX, o.xDecimals);
      for (int i = 0; i <= 8; ++i) {
        const double x = left + i / 8.0 * w;
        const bool edge = i == 0 || i == 8;
        line(p, {x, top}, {x, bottom}, alpha(stroke, edge ? 0.9 : 0.5), edge ? 1.0 : 0.75);
        if (o.labelX) xLabel(labels[i], x);
      }
    } else {
      const Decades d = decades(o.minX, o.maxX);
      for (double v : d.values) {
        const double x = left + (std::log10(v) - d.a) / d.span * w;
        line(p, {x, top}, {x, bottom}, alpha(stroke, 0.55), 0.75);
        if (o.labelX) xLabel(fmtLogH(v), x);
      }
    }
  }

  // Border.
  p.setPen(QPen(alpha(stroke, 0.9), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect);

  // Zero line, over the grid.
  if (minY < 0 && maxY > 0) {
    // The signs checked above make the divisor positive. For -20 to 60 the line lies a quarter of
    // the way up.
    const double y = bottom - (0 - minY) / (maxY - minY) * h;
    line(p, {left, y}, {right, y}, alpha(labelColor, 0.65), 1.0);
  }
  p.restore();
}

}  // namespace corvane
