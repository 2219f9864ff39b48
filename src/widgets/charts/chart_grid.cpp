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

QString ChartGrid::fmt(double v, int decimals) {
  int d = decimals;
  if (std::fabs(v) >= 100) {
    d = 0;
  } else if (std::fabs(v) >= 10) {
    d = std::clamp(decimals, 0, 1);
  }
  return QString::fromStdString(formatFixedShown(v, std::max(d, 0)));
}

QString ChartGrid::fmtLogH(double v) {
  if (v >= 10000) return QString::fromStdString(formatFixedShown(v / 1000, 0)) + QStringLiteral("k");
  if (v >= 1000) return QString::fromStdString(formatFixedShown(v / 1000, 1)) + QStringLiteral("k");
  return QString::fromStdString(formatFixedShown(v, 0));
}

ChartGrid::Decades ChartGrid::decades(double minV, double maxV) {
  Decades d;
  // NaN bounds fall back to 1 so that the decade loop below stays bounded.
  const double lo = std::isfinite(minV) ? std::max(minV, 1.0) : 1.0;
  const double hi = std::isfinite(maxV) ? std::max(maxV, lo) : lo;
  d.a = std::log10(lo);
  const double b = std::log10(hi);
  d.span = std::max(b - d.a, 1e-9);
  const double kFirst = std::floor(d.a);
  const double kLast = std::ceil(b);
  for (double k = kFirst; k <= kLast; k += 1.0) {
    const double v = std::pow(10.0, k);
    if (v < 0.999 * lo || v > 1.001 * hi) continue;
    d.values.push_back(v);
  }
  return d;
}

void ChartGrid::paint(QPainter& p, const QRectF& rect, int yDecimals, double maxY, double minY,
                      const ChartGridOptions& o) {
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

  auto yLabel = [&](const QString& text, double y) {
    const double tw = metrics.horizontalAdvance(text);
    const double th = metrics.height();
    p.setPen(labelColor);
    p.drawText(QPointF(left - tw - 4, y - th / 2 + metrics.ascent()), text);
  };
  auto xLabel = [&](const QString& text, double x) {
    const double tw = metrics.horizontalAdvance(text);
    p.setPen(labelColor);
    p.drawText(QPointF(x - tw / 2, bottom + 3 + metrics.ascent()), text);
  };

  // Horizontal lines and the y labels.
  if (!o.yLog10) {
    for (int i = 0; i <= 8; ++i) {
      const double y = bottom - i / 8.0 * h;
      const bool edge = i == 0 || i == 8;
      line(p, {left, y}, {right, y}, alpha(stroke, edge ? 0.9 : 0.5), edge ? 1.0 : 0.75);
      const double v = minY + i / 8.0 * (maxY - minY);
      yLabel(o.yLabelFormatter ? o.yLabelFormatter(v) : fmt(v, yDecimals), y);
    }
  } else {
    const Decades d = decades(minY, maxY);
    for (double v : d.values) {
      const double y = bottom - (std::log10(v) - d.a) / d.span * h;
      line(p, {left, y}, {right, y}, alpha(stroke, 0.55), 0.75);
      yLabel(fmt(v, yDecimals), y);
    }
  }

  // Vertical lines and the x labels.
  if (o.verticalLines) {
    if (!o.xLog10) {
      for (int i = 0; i <= 8; ++i) {
        const double x = left + i / 8.0 * w;
        const bool edge = i == 0 || i == 8;
        line(p, {x, top}, {x, bottom}, alpha(stroke, edge ? 0.9 : 0.5), edge ? 1.0 : 0.75);
        if (o.labelX) xLabel(fmt(o.minX + i / 8.0 * (o.maxX - o.minX), o.xDecimals), x);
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
    const double y = bottom - (0 - minY) / (maxY - minY) * h;
    line(p, {left, y}, {right, y}, alpha(labelColor, 0.65), 1.0);
  }
  p.restore();
}

}  // namespace corvane
