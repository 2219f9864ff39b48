/*
 * Turns a line chart's config and selection into pixels, and a tap back into a selection. bounds()
 * reduces the series to axis limits, xFrac and yFrac place a value between them, and position()
 * carries both fractions onto the rectangle from plotRect(). Painting and nearest() share that
 * chain, so a tap is measured against the spots that were drawn, provided both get the same config
 * and size. LinePainter computes its bounds once, at construction; nearest() works them out again
 * per call.
 */
#include "widgets/charts/line_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/charts/chart_grid.h"
#include "widgets/charts/chart_path.h"

namespace corvane {

namespace {

QString fixed(double v, int d) { return QString::fromStdString(formatFixedShown(v, std::max(d, 0))); }

std::size_t pointCount(const LineSeries& s) { return std::min(s.xs.size(), s.ys.size()); }

// Both limits and the value are raised to at least 1 before the logarithm, so zero and negative
// input lands where 1 would. From 1 to 1000, v = 100 gives 2 / 3. The 1e-9 floor keeps equal
// limits from dividing by zero.
double logFrac(double lo0, double hi0, double v) {
  const double lo = std::max(lo0, 1.0);
  const double hi = std::max(hi0, lo);
  return (std::log10(std::max(v, 1.0)) - std::log10(lo)) / std::max(std::log10(hi) - std::log10(lo), 1e-9);
}

QPointF position(const LineChartBounds& b, const LineChartConfig& c, const QRectF& plot, double x, double y) {
  return {plot.left() + line_chart::xFrac(b, c.xLog10, x) * plot.width(),
          plot.bottom() - line_chart::yFrac(b, c.yLog10, y) * plot.height()};
}

}  // namespace

namespace line_chart {

LineChartBounds bounds(const LineChartConfig& c) {
  double minX = NAN, maxX = NAN, minY = NAN, maxY = NAN;
  for (const LineSeries& s : c.series) {
    for (std::size_t i = 0; i < pointCount(s); ++i) {
      const double x = s.xs[i], y = s.ys[i];
      if (std::isfinite(x)) {
        minX = std::isnan(minX) ? x : std::min(minX, x);
        maxX = std::isnan(maxX) ? x : std::max(maxX, x);
      }
      if (std::isfinite(y)) {
        minY = std::isnan(minY) ? y : std::min(minY, y);
        maxY = std::isnan(maxY) ? y : std::max(maxY, y);
      }
    }
  }
  // Without a finite x the default 0 to 1 bounds are returned at once, and yMin, yMax and
  // roundTicks have no effect.
  if (std::isnan(minX)) return {};
  if (std::isnan(minY)) {
    minY = 0;
    maxY = 1;
  }
  LineChartBounds b{minX, maxX, minY, maxY};
  if (b.maxX - b.minX < 1e-9) b.maxX = b.minX + 1;
  // A flat curve gets room on both sides so the y span is not zero: all values at 3 give 2 to 4,
  // and the padding below makes that 1.88 to 4.12.
  if (b.maxY - b.minY < 1e-9) {
    b.maxY += 1;
    b.minY -= 1;
  }
  if (!c.yMin && !c.yMax) {
    const double pad = 0.06 * (b.maxY - b.minY);
    b.maxY += pad;
    b.minY -= pad;
  }
  if (c.yMin) b.minY = *c.yMin;
  if (c.yMax) b.maxY = *c.yMax;
  // Rounding comes last, so it starts from the padded or fixed limits and may move a fixed limit
  // outwards to a round value.
  if (c.roundTicks) {
    if (!c.xLog10) {
      const ChartGrid::NiceAxis x = ChartGrid::niceAxis(b.minX, b.maxX);
      b.minX = x.lo;
      b.maxX = x.hi;
    }
    if (!c.yLog10) {
      const ChartGrid::NiceAxis y = ChartGrid::niceAxis(b.minY, b.maxY);
      b.minY = y.lo;
      b.maxY = y.hi;
    }
  }
  return b;
}

double xFrac(const LineChartBounds& b, bool log, double x) {
  return log ? logFrac(b.minX, b.maxX, x) : (x - b.minX) / std::max(b.maxX - b.minX, 1e-9);
}

double yFrac(const LineChartBounds& b, bool log, double y) {
  return log ? logFrac(b.minY, b.maxY, y) : (y - b.minY) / std::max(b.maxY - b.minY, 1e-9);
}

// A 300 x 180 canvas gives x from 52 to 292 and y from 6 to 152. A canvas smaller than the margins
// gives a negative width or height, which paint() checks for.
QRectF plotRect(const QSizeF& size) { return QRectF(QPointF(52, 6), QPointF(size.width() - 8, size.height() - 28)); }

QString xTitle(const LineChartConfig& c) {
  if (c.xLabel.isEmpty()) return {};
  return c.xLabel + (c.xLog10 ? QStringLiteral(" (log)") : QString());
}

QRectF xTitleRect(const LineChartConfig& c, const QSizeF& size) {
  const QString text = xTitle(c);
  if (text.isEmpty()) return {};
  const QFontMetricsF m(AppFonts::sans(9));
  const QRectF plot = plotRect(size);
  const double w = m.horizontalAdvance(text);
  return QRectF(plot.right() - w, plot.bottom() + 16, w, m.height());
}

LineSelection nearest(const LineChartConfig& c, QPointF pos, QSizeF size) {
  const LineChartBounds b = bounds(c);
  const QRectF plot = plotRect(size);
  LineSelection best;
  double bestD2 = 0;
  for (int i = 0; i < static_cast<int>(c.series.size()); ++i) {
    const LineSeries& s = c.series[i];
    for (int j = 0; j < static_cast<int>(pointCount(s)); ++j) {
      const QPointF at = position(b, c, plot, s.xs[j], s.ys[j]);
      const double dx = at.x() - pos.x(), dy = at.y() - pos.y();
      const double d2 = dx * dx + dy * dy;
      // A NaN distance taken as the first best would win for good, since no later comparison with
      // it could be true.
      if (!std::isfinite(d2)) continue;
      if (!best || d2 < bestD2) {
        best = std::make_pair(i, j);
        bestD2 = d2;
      }
    }
  }
  // Distances are compared squared, so 1600 is 40 px; a point exactly 40 px away is not selected.
  if (best && bestD2 < 1600) return best;
  return std::nullopt;
}

QString fmtX(double x, bool xLog10, int xDecimals) {
  if (!xLog10) return fixed(x, xDecimals);
  if (x >= 10000) return fixed(x / 1000, 0) + QStringLiteral("k A/m");
  if (x >= 1000) return fixed(x / 1000, 1) + QStringLiteral("k A/m");
  return fixed(x, 0) + QStringLiteral(" A/m");
}

// Walks the polyline of each contour and collects the "on" pieces of a
// repeating on/off pattern that starts afresh at each contour; a dash that
// runs over a vertex stays one piece. All pieces are stroked at once.
static void dashPolyline(QPainterPath& out, const QPolygonF& poly, double on, double period) {
  double along = 0;  // distance from the contour's start
  bool inDash = false;
  for (int i = 1; i < poly.size(); ++i) {
    const QPointF a = poly[i - 1], b = poly[i];
    const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (!(len > 0) || !std::isfinite(len)) continue;
    double t = 0;
    while (t < len) {
      // The phase counts from the contour's start, not the segment's, so the pattern carries over
      // corners. With 6 on and a period of 10, an 8 px segment draws 0 to 6 and leaves a gap of 2;
      // the next segment begins at phase 8 and waits 2 px more before its dash.
      const double phase = std::fmod(along + t, period);
      const bool drawing = phase < on;
      const double stepToEdge = drawing ? on - phase : period - phase;
      const double step = std::min(stepToEdge, len - t);
      if (drawing) {
        const QPointF s = a + (b - a) * (t / len), e = a + (b - a) * ((t + step) / len);
        // moveTo is left out when the dash comes over a vertex, which keeps both parts in one
        // contour and lets the pen join them at the corner.
        if (!inDash) out.moveTo(s);
        out.lineTo(e);
      }
      inDash = drawing && t + step >= len;  // the dash goes on past this vertex
      t += step;
    }
    along += len;
  }
}

void drawDashedPath(QPainter& p, const QPainterPath& path) {
  QPainterPath dashes;
  for (const QPolygonF& poly : path.toSubpathPolygons()) dashPolyline(dashes, poly, 6, 10);
  p.setBrush(Qt::NoBrush);
  p.drawPath(dashes);
}

void drawDashedLine(QPainter& p, QPointF from, QPointF to) {
  const double len = std::hypot(to.x() - from.x(), to.y() - from.y());
  if (!(len >= 1e-6)) return;
  QPainterPath dashes;
  dashPolyline(dashes, QPolygonF({from, to}), 5, 8);
  p.setBrush(Qt::NoBrush);
  p.drawPath(dashes);
}

}  // namespace line_chart

// Members are initialised in the order the class declares them, so config_ must stay declared
// before bounds_, which is computed from it.
LinePainter::LinePainter(LineChartConfig config, LineSelection selection)
    : config_(std::move(config)), bounds_(line_chart::bounds(config_)), selection_(selection) {}

// yMin, yMax and roundTicks need no test of their own because they reach the picture only through
// bounds_. Any further field that paint() comes to read has to be compared here too.
bool LinePainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const LinePainter*>(&old);
  return !o || o->config_.series != config_.series || !(o->bounds_ == bounds_) || o->selection_ != selection_ ||
         o->config_.xDecimals != config_.xDecimals || o->config_.yDecimals != config_.yDecimals ||
         o->config_.xLog10 != config_.xLog10 || o->config_.yLog10 != config_.yLog10 ||
         o->config_.xLabel != config_.xLabel;
}

void LinePainter::paint(QPainter& p, const QSizeF& size) const {
  const QRectF plot = line_chart::plotRect(size);
  ChartGridOptions grid;
  grid.minX = bounds_.minX;
  grid.maxX = bounds_.maxX;
  grid.xDecimals = config_.xDecimals;
  grid.xLog10 = config_.xLog10;
  grid.yLog10 = config_.yLog10;
  grid.labelArea = QRectF(QPointF(0, 0), size);
  ChartGrid::paint(p, plot, config_.yDecimals, bounds_.maxY, bounds_.minY, grid);
  if (!(plot.width() > 0) || !(plot.height() > 0)) return;
  p.setRenderHint(QPainter::Antialiasing, true);

  if (!config_.xLabel.isEmpty()) {
    const QFont f = AppFonts::sans(9);
    const QRectF at = line_chart::xTitleRect(config_, size);
    p.setFont(f);
    p.setPen(AppColors::textDim());
    p.drawText(QPointF(at.left(), at.top() + QFontMetricsF(f).ascent()), line_chart::xTitle(config_));
  }

  for (const LineSeries& s : config_.series) {
    const std::size_t n = pointCount(s);
    if (n == 0) continue;
    const QPainterPath path = chartPolyline(n, [&](std::size_t j) -> std::optional<QPointF> {
      if (!std::isfinite(s.xs[j]) || !std::isfinite(s.ys[j])) return std::nullopt;
      return position(bounds_, config_, plot, s.xs[j], s.ys[j]);
    });
    if (path.elementCount() == 0) continue;
    // The clip stops curves at the plot's edge when fixed limits leave values outside; restore()
    // lifts it before the selection is drawn.
    p.save();
    p.setClipRect(plot);
    QPen pen(s.color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (s.dashed) {
      line_chart::drawDashedPath(p, path);
    } else {
      p.drawPath(path);
    }
    p.restore();
  }

  if (selection_) {
    const auto [si, pj] = *selection_;
    // The selection is only a pair of indices and may outlast the series it was taken from, so
    // both are checked before the lookup.
    if (si >= 0 && si < static_cast<int>(config_.series.size()) && pj >= 0 &&
        pj < static_cast<int>(pointCount(config_.series[si]))) {
      const LineSeries& s = config_.series[si];
      const QPointF at = position(bounds_, config_, plot, s.xs[pj], s.ys[pj]);
      if (std::isfinite(at.x()) && std::isfinite(at.y())) {
        QColor faint = s.color;
        faint.setAlphaF(0.35f);
        p.setPen(QPen(faint, 0.75));
        p.drawLine(QPointF(plot.left(), at.y()), QPointF(plot.right(), at.y()));
        p.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
        p.setPen(Qt::NoPen);
        p.setBrush(s.color);
        p.drawEllipse(at, 4.5, 4.5);
        p.setPen(QPen(Qt::white, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 4.5, 4.5);
      }
    }
  }
}

}  // namespace corvane
