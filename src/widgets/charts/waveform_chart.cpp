/*
 * Draws curves over a shared x axis with zoom, pan and a hover tooltip. Wheel and gesture input on
 * the inner area widget ends in panZoom(), pan(), resetZoom(), updateHover() or clearHover(),
 * which change the visible x window or the hovered sample and request a repaint. paintArea() keeps
 * the grid and curves in a cached image and draws the hover over it. The window lives in viewMin_
 * and viewMax_; while they are empty, the full data range is shown. Changes to the data or the
 * window go through rebuild(), which makes the cached image stale.
 */
#include "widgets/charts/waveform_chart.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "logic/format_si.h"
#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/charts/chart_grid.h"
#include "widgets/charts/chart_path.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/views/gesture_detector.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

QString fixed(double v, int d) { return QString::fromStdString(formatFixedShown(v, std::max(d, 0))); }

// Gives 0 when there is no finite value. The result picks the SI prefix for the y axis and the
// tooltip.
double largestMagnitude(const std::vector<Series>& series) {
  double m = 0;
  for (const Series& s : series)
    for (double v : s.values)
      if (std::isfinite(v)) m = std::max(m, std::fabs(v));
  return m;
}

QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

}  // namespace

namespace waveform_chart {

YRange yRange(const std::vector<Series>& series) {
  double lo = INFINITY, hi = -INFINITY;
  for (const Series& s : series)
    for (double v : s.values)
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  if (!std::isfinite(lo)) {
    lo = 0;
    hi = 1;
  }
  // A flat curve would leave a zero range, and the y mapping divides by it. All values at 0 become
  // -1 to 1, and with the 8 % padding niceAxis gets -1.16 to 1.16.
  if (std::fabs(hi - lo) < 1e-12) {
    hi += 1;
    lo -= 1;
  }
  const double pad = (hi - lo) * 0.08;
  const ChartGrid::NiceAxis nice = ChartGrid::niceAxis(lo - pad, hi + pad);
  return {nice.lo, nice.hi, nice.step};
}

// Decimals follow the step as it reads after scaling: a step of 0.002 at scale 0.001 is judged as
// 2. A scale that is not positive leaves the step as it is.
int yTickDecimals(const YRange& range, double scale) {
  return ChartGrid::stepDecimals(scale > 0 ? range.step / scale : range.step);
}

QStringList yTickTexts(const YRange& range, double scale) {
  const int decimals = yTickDecimals(range, scale);
  QStringList texts;
  // The values as ChartGrid computes those of its lines.
  for (int i = 0; i <= 8; ++i)
    texts << QString::fromStdString(formatSiAxisTick(range.lo + i / 8.0 * (range.hi - range.lo), scale, decimals));
  return texts;
}

// A 300 x 180 area gives x from 36 to 296 and y from 6 to 154. The painting code repeats the 6 and
// 26 px margins as plain numbers, so they must change together.
QRectF plotRect(const QSizeF& size) { return QRectF(QPointF(36, 6), QPointF(size.width() - 4, size.height() - 26)); }

// Scans the whole list, so the xs need not be sorted; on a tie the earlier index stays. Nothing is
// returned for an empty list or when no distance is finite.
std::optional<int> nearestIndex(const std::vector<double>& xs, double x) {
  std::optional<int> best;
  double bestD = 0;
  for (int i = 0; i < static_cast<int>(xs.size()); ++i) {
    const double d = std::fabs(xs[i] - x);
    if (!std::isfinite(d)) continue;
    if (!best || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

// At scale 1 larger values get fewer decimals: 1 from 100 up, 2 from 10 up and 3 below that,
// judged by magnitude so that the sign doesn't matter.
QString fmtY(double v, double scale) {
  if (scale != 1) return QString::fromStdString(formatSiAxisValue(v, scale));
  const double m = std::fabs(v);
  return fixed(v, m >= 100 ? 1 : m >= 10 ? 2 : 3);
}

}  // namespace waveform_chart

// The chart area: paints the grid, the curves, the hover line with markers
// and the tooltip over them. A plain wheel goes on to the page, which
// scrolls; with Ctrl held it zooms the chart.
class WaveformChart::Area : public QWidget {
 public:
  explicit Area(WaveformChart& chart) : chart_(chart) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

 protected:
  void wheelEvent(QWheelEvent* e) override {
    if (!(e->modifiers() & Qt::ControlModifier)) {
      e->ignore();
      return;
    }
    // The pixel delta is used only when the vertical angle delta is 0. Just the sign counts
    // afterwards, so a fast wheel event zooms by the same factor as a slow one.
    const double dy = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->pixelDelta().y();
    if (dy == 0) return;
    // Up (a positive delta) zooms in: a factor above 1 narrows the window.
    chart_.panZoom(e->position().x(), dy > 0 ? 1.12 : 0.89);
    e->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    chart_.paintArea(p, QSizeF(size()));
  }

 private:
  WaveformChart& chart_;
};

WaveformChart::WaveformChart(WaveformChartData data, QWidget* parent) : QWidget(parent), data_(std::move(data)) {
  setObjectName(QStringLiteral("waveformChart"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // Made without a parent; adding it to the layout hands it to the chart. It must exist before the
  // gesture detector and rebuild() use it.
  area_ = new Area(*this);
  area_->setObjectName(QStringLiteral("waveformArea"));
  column->addWidget(area_);
  legend_ = new QWidget;
  new FlowLayout(legend_, 14, 4);
  legend_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(legend_);

  gestures_ = new GestureDetector(area_);
  gestures_->onScaleStart = [this](const ScaleStartDetails&) { lastScale_ = 1; };
  gestures_->onScaleUpdate = [this](const ScaleUpdateDetails& s) {
    if (s.pointerCount >= 2) {
      // The scale is treated as a running total since the gesture began, while panZoom() wants the
      // change since the last update: totals of 1.2 and then 1.5 give factors of 1.2 and 1.25.
      const double f = s.scale / lastScale_;
      lastScale_ = s.scale;
      panZoom(s.focalPoint.x(), f);
    } else if (isZoomed()) {
      pan(s.focalPointDelta.x());
    }
    // Comes after the zoom or pan so that the sample under the pointer is looked up in the new
    // window.
    updateHover(s.focalPoint);
  };
  gestures_->onScaleEnd = [this] {
    lastScale_ = 1;
    clearHover();
  };
  gestures_->onDoubleTap = [this](const TapDetails&) { resetZoom(); };
  gestures_->onTapDown = [this](const TapDetails& t) { updateHover(t.position); };
  gestures_->onTapUp = [this](const TapDetails&) { clearHover(); };
  gestures_->onHover = [this](QPointF p) { updateHover(p); };
  gestures_->onExit = [this] { clearHover(); };
  rebuildLegend();
  rebuild();
}

void WaveformChart::setData(WaveformChartData data) {
  // Both comparisons need the old data and so must run before the move below. With the same x
  // axis, zoom and hover survive an update that changes only the values.
  const bool sameX = data.xs == data_.xs && data.xMin == data_.xMin && data.xMax == data_.xMax;
  const bool sameLegend = [&] {
    if (data.series.size() != data_.series.size()) return false;
    for (std::size_t i = 0; i < data.series.size(); ++i)
      if (data.series[i].label != data_.series[i].label || data.series[i].color != data_.series[i].color) return false;
    return true;
  }();
  data_ = std::move(data);
  if (!sameX) {
    viewMin_.reset();
    viewMax_.reset();
    hoverIdx_.reset();
    hoverPos_.reset();
  }
  if (!sameLegend) rebuildLegend();
  rebuild();
}

void WaveformChart::rebuildLegend() {
  QLayout* flow = legend_->layout();
  // takeAt() hands over the layout item but the item doesn't own its widget, so both are deleted.
  while (QLayoutItem* item = flow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const Series& s : data_.series) {
    auto* entry = new QWidget;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* bar = new QWidget;
    bar->setFixedSize(12, 3);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, s.color);
    bar->setPalette(pal);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addWidget(textLabel(s.label, 12, 400, AppColors::textDim()));
    flow->addWidget(entry);
  }
}

void WaveformChart::rebuild() {
  // The version is part of the cache key, so raising it forces a redraw without comparing the
  // series themselves.
  ++dataVersion_;
  area_->setFixedHeight(std::max(0, static_cast<int>(std::lround(data_.height))));
  area_->update();
}

// Without an explicit xMin the first sample stands for the smallest x, as the last does for the
// largest in dataXMax(), so the xs are expected in ascending order.
double WaveformChart::dataXMin() const {
  if (data_.xMin) return *data_.xMin;
  return data_.xs.empty() ? 0 : data_.xs.front();
}
double WaveformChart::dataXMax() const {
  if (data_.xMax) return *data_.xMax;
  return data_.xs.empty() ? 1 : data_.xs.back();
}
double WaveformChart::xMinShown() const { return viewMin_ ? *viewMin_ : dataXMin(); }
double WaveformChart::xMaxShown() const { return viewMax_ ? *viewMax_ : dataXMax(); }
// A window of no width, or one that is not finite, counts as 1 so that the divisions by it stay
// defined.
double WaveformChart::span() const {
  const double s = std::fabs(xMaxShown() - xMinShown());
  return s < 1e-12 || !std::isfinite(s) ? 1 : s;
}
// A window equal to the full range, within 1e-9, doesn't count as zoomed, and a one-finger drag
// then only moves the hover.
bool WaveformChart::isZoomed() const {
  return viewMin_ && (*viewMin_ > dataXMin() + 1e-9 || (viewMax_ && *viewMax_ < dataXMax() - 1e-9));
}

QRectF WaveformChart::plot() const { return waveform_chart::plotRect(QSizeF(area_->width(), data_.height)); }

double WaveformChart::pxToX(double px) const {
  const QRectF r = plot();
  return xMinShown() + (px - r.left()) / (r.right() - r.left()) * span();
}

double WaveformChart::xToPx(double x) const {
  const QRectF r = plot();
  return r.left() + (r.right() - r.left()) * std::clamp((x - xMinShown()) / span(), 0.0, 1.0);
}

// Taken from all the data, not the visible part, so the unit doesn't change while zooming.
double WaveformChart::yAxisScale() const { return siAxisScale(largestMagnitude(data_.series)).scale; }
QString WaveformChart::yAxisUnitLabel() const {
  return QString::fromStdString(siAxisScale(largestMagnitude(data_.series)).prefix) + data_.unit;
}

// Keeps the x under the pointer in place while the window's width is divided by f. With 0 to 10
// shown, the pointer at 4 and f = 2, the width becomes 5 and the window 2 to 7; 4 is still 40 % of
// the way across.
void WaveformChart::panZoom(double px, double f) {
  if (f == 1 || !std::isfinite(f) || !(f > 0)) return;
  const double s = span();
  const double c = pxToX(px);
  if (!std::isfinite(c)) return;
  const double n = std::clamp(s / f, 0.05 * s, 20 * s);
  double lo = c - (c - xMinShown()) * n / s;
  double hi = lo + n;
  const double dMin = dataXMin(), dMax = dataXMax();
  // A window past one end is shifted back at its new width, and one wider than the data is then
  // cut to it. For data from 0 to 10, a result of -4 to 16 becomes 0 to 20, then -10 to 10, and at
  // last 0 to 10.
  if (lo < dMin) {
    lo = dMin;
    hi = lo + n;
  }
  if (hi > dMax) {
    hi = dMax;
    lo = hi - n;
  }
  if (lo < dMin) lo = dMin;
  viewMin_ = lo;
  viewMax_ = hi;
  rebuild();
}

void WaveformChart::showRange(double lo, double hi) {
  const double dMin = dataXMin(), dMax = dataXMax();
  lo = std::max(lo, dMin);
  hi = std::min(hi, dMax);
  // A request wholly outside the data ends up reversed and leaves the window unchanged: for data
  // from 0 to 10, asking for 12 to 14 gives 12 to 10.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return;
  viewMin_ = lo;
  viewMax_ = hi;
  rebuild();
}

void WaveformChart::pan(double dx) {
  const QRectF r = plot();
  if (!(r.width() > 0)) return;
  // The minus sign makes the curve follow the finger: on a plot 260 px wide showing 2 to 7,
  // dragging 26 px to the right shifts the window by -0.5, to 1.5 to 6.5.
  const double shift = -dx / r.width() * span();
  double lo = xMinShown() + shift, hi = xMaxShown() + shift;
  const double dMin = dataXMin(), dMax = dataXMax();
  // The overshoot is moved to the other end as well, so panning against an edge stops there
  // instead of narrowing the window.
  if (lo < dMin) {
    hi += dMin - lo;
    lo = dMin;
  }
  if (hi > dMax) {
    lo -= hi - dMax;
    hi = dMax;
  }
  if (lo < dMin) lo = dMin;
  viewMin_ = lo;
  viewMax_ = hi;
  rebuild();
}

void WaveformChart::updateHover(QPointF pos) {
  const QRectF r = plot();
  const bool inside = pos.x() >= r.left() && pos.x() < r.right() && pos.y() >= r.top() && pos.y() < r.bottom();
  std::optional<int> idx;
  if (inside) idx = waveform_chart::nearestIndex(data_.xs, pxToX(pos.x()));
  if (idx) {
    hoverIdx_ = idx;
    // x snaps to the sample's own position so that the line and tooltip sit on real data.
    hoverPos_ = QPointF(xToPx(data_.xs[*idx]), pos.y());
  } else {
    hoverIdx_.reset();
    hoverPos_.reset();
  }
  area_->update();
}

// Only asks for a repaint; going through rebuild() would discard the cached image although the
// curves haven't changed.
void WaveformChart::clearHover() {
  hoverIdx_.reset();
  hoverPos_.reset();
  area_->update();
}

void WaveformChart::resetZoom() {
  viewMin_.reset();
  viewMax_.reset();
  rebuild();
}

QStringList WaveformChart::tooltipLines() const {
  // The index is checked against the current xs before use. paintArea() styles the first and last
  // lines as captions and measures the last for the box width, so the x value must stay first and
  // the zoom hint last.
  if (!hoverIdx_ || !hoverPos_ || *hoverIdx_ >= static_cast<int>(data_.xs.size())) return {};
  const int i = *hoverIdx_;
  QStringList lines;
  lines << fixed(data_.xs[i], data_.xDecimals) + QLatin1Char(' ') + data_.xLabel;
  const double scale = yAxisScale();
  for (const Series& s : data_.series) {
    if (i >= static_cast<int>(s.values.size())) continue;
    lines << s.label + QStringLiteral(": ") + waveform_chart::fmtY(s.values[i], scale);
  }
  lines << zoomHint();
  return lines;
}

QString WaveformChart::zoomHint() { return QStringLiteral("Ctrl+wheel or pinch: zoom"); }

// The grid, labels and curves: everything but the hover, which changes with
// every pointer move and is drawn over a cached picture of the rest.
void WaveformChart::paintBase(QPainter& p, const QSizeF& size) const {
  using namespace waveform_chart;
  const QRectF r = plotRect(size);
  const double ph = size.height() - 26 - 6;
  const YRange y = yRange(data_.series);
  const double xMin = xMinShown(), xMax = xMaxShown();
  const double s = std::fabs(xMax - xMin) < 1e-12 ? 1 : xMax - xMin;
  const double scale = yAxisScale();

  ChartGridOptions grid;
  grid.minX = xMin;
  grid.maxX = xMax;
  grid.xDecimals = data_.xDecimals;
  grid.labelArea = QRectF(QPointF(0, 0), size);
  // One number of decimals for every tick, from the step in the axis's scale.
  const int decimals = yTickDecimals(y, scale);
  grid.yLabelFormatter = [scale, decimals](double v) {
    return QString::fromStdString(formatSiAxisTick(v, scale, decimals));
  };
  ChartGrid::paint(p, r, decimals, y.hi, y.lo, grid);
  if (!(r.width() > 0) || !(r.height() > 0)) return;

  p.setRenderHint(QPainter::Antialiasing, true);
  const QFont small = AppFonts::sans(9);
  const QFontMetricsF sm(small);
  p.setFont(small);
  p.setPen(AppColors::textDim());
  p.drawText(QPointF(36, 4 + sm.ascent()), yAxisUnitLabel());
  if (!data_.xLabel.isEmpty())
    p.drawText(QPointF(size.width() - 4 - sm.horizontalAdvance(data_.xLabel), size.height() - 10 + sm.ascent()),
               data_.xLabel);

  const int nx = static_cast<int>(data_.xs.size());
  auto sx = [&](int i) {
    // A lone sample has no span to be placed in and goes to the middle of the plot.
    if (nx < 2) return r.center().x();
    const double x = data_.xs[std::min(i, nx - 1)];
    return r.left() + (r.right() - r.left()) * std::clamp((x - xMin) / s, 0.0, 1.0);
  };
  auto yOf = [&](double v) { return 6 + (y.hi - v) / (y.hi - y.lo) * ph; };

  for (const Series& series : data_.series) {
    const int n = std::min(static_cast<int>(series.values.size()), nx);
    const QPainterPath path =
        chartPolyline(static_cast<std::size_t>(std::max(n, 0)), [&](std::size_t j) -> std::optional<QPointF> {
          const int i = static_cast<int>(j);
          const double x = data_.xs[i], v = series.values[i];
          // The 1e-9 tolerance keeps samples lying on the window's edge from being lost to
          // rounding.
          if (x < xMin - 1e-9 || x > xMax + 1e-9 || !std::isfinite(v)) return std::nullopt;
          return QPointF(sx(i), yOf(v));
        });
    if (path.elementCount() == 0) continue;
    p.save();
    p.setClipRect(r);
    QPen pen(series.color, 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
  }
}

void WaveformChart::paintArea(QPainter& p, const QSizeF& size) const {
  using namespace waveform_chart;
  const qreal dpr = area_->devicePixelRatioF();
  const QSize pixels = (size * dpr).toSize();
  // Everything that may change the cached picture has to show in this key; the background colour
  // is there so that a new palette with another background redraws it.
  const CacheKey key{pixels, xMinShown(), xMaxShown(), dataVersion_, AppColors::palette().bg};
  if (cache_.isNull() || !(cacheKey_ == key)) {
    cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before painting so that paintBase() can work in logical pixels while the image holds
    // device pixels.
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    QPainter base(&cache_);
    paintBase(base, size);
    cacheKey_ = key;
  }
  p.drawImage(QPointF(0, 0), cache_);

  const QRectF r = plotRect(size);
  if (!(r.width() > 0) || !(r.height() > 0)) return;
  p.setRenderHint(QPainter::Antialiasing, true);
  const double ph = size.height() - 26 - 6;
  const YRange y = yRange(data_.series);
  const double xMin = xMinShown(), xMax = xMaxShown();
  const double s = std::fabs(xMax - xMin) < 1e-12 ? 1 : xMax - xMin;
  const int nx = static_cast<int>(data_.xs.size());
  // Must map like its twin in paintBase(), or the markers would drift off the cached curves.
  auto sx = [&](int i) {
    if (nx < 2) return r.center().x();
    const double x = data_.xs[std::min(i, nx - 1)];
    return r.left() + (r.right() - r.left()) * std::clamp((x - xMin) / s, 0.0, 1.0);
  };
  auto yOf = [&](double v) { return 6 + (y.hi - v) / (y.hi - y.lo) * ph; };

  if (hoverIdx_ && *hoverIdx_ < nx) {
    const int i = *hoverIdx_;
    const double hx = sx(i);
    p.setPen(QPen(alpha(AppColors::accent(), 0.35), 1));
    p.drawLine(QPointF(hx, 6), QPointF(hx, size.height() - 26));
    for (const Series& series : data_.series) {
      if (i >= static_cast<int>(series.values.size()) || !std::isfinite(series.values[i])) continue;
      const QPointF at(hx, yOf(series.values[i]));
      p.setPen(Qt::NoPen);
      p.setBrush(series.color);
      p.drawEllipse(at, 3.5, 3.5);
      p.setPen(QPen(alpha(Qt::white, 0.85), 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(at, 3.5, 3.5);
    }
  }

  // The tooltip stays inside the chart area.
  const QStringList lines = tooltipLines();
  if (!lines.isEmpty() && hoverPos_) {
    const double hx = hoverPos_->x();
    p.setPen(QPen(alpha(AppColors::accent(), 0.55), 1));
    p.drawLine(QPointF(hx + 0.5, r.top()), QPointF(hx + 0.5, r.bottom()));
    // Wide enough for the zoom hint, which is never cut.
    const double hintW = QFontMetricsF(AppFonts::sans(10, 500)).horizontalAdvance(lines.last()) + 16 + 1;
    const double boxW = std::max(108.0, hintW), boxH = lines.size() * 14 + 8 + 2;
    double left = hx - boxW / 2;
    const double leftHi = r.right() - boxW;
    // std::clamp needs its low bound not above its high one, so a box wider than the plot is
    // handled first and starts at the left edge.
    left = leftHi < r.left() ? r.left() : std::clamp(left, r.left(), leftHi);
    double top = r.top() + 4;
    const double topHi = r.bottom() - (lines.size() * 14 + 8) - 4;
    top = topHi < 0 ? 0 : std::clamp(top, 0.0, topHi);
    const QRectF box(left, top, boxW, boxH);
    p.setPen(QPen(AppColors::accent(), 1));
    p.setBrush(alpha(AppColors::surface(), 0.95));
    p.drawRoundedRect(box, 7, 7);
    for (int k = 0; k < lines.size(); ++k) {
      const QFont f = AppFonts::sans(10, k == 0 || k == lines.size() - 1 ? 500 : 600);
      const QFontMetricsF fm(f);
      p.setFont(f);
      const bool caption = k == 0 || k == lines.size() - 1;  // the x value and the zoom hint
      p.setPen(caption ? AppColors::textDim() : AppColors::text());
      p.drawText(QPointF(left + 8, top + 5 + k * 13 + fm.ascent()), fm.elidedText(lines[k], Qt::ElideRight, boxW - 16));
    }
  }
}

}  // namespace corvane
