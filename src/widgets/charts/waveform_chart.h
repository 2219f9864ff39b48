#pragma once
// Curves over one shared x axis (electrical angle or time over one period)
// with an SI-prefixed y axis, a legend, a hover line with markers and a
// tooltip, Ctrl+wheel and pinch zoom about the pointer (a plain wheel scrolls
// the page the chart is on), drag pan while zoomed and a double click that
// shows the whole range again.
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QWidget>

namespace corvane {

class GestureDetector;

struct Series {
  std::vector<double> values;  // value i belongs to x sample i
  QColor color;
  QString label;
  friend bool operator==(const Series&, const Series&) = default;
};

struct WaveformChartData {
  std::vector<double> xs;  // ascending
  std::vector<Series> series;
  QString unit;
  QString xLabel;
  double height = 200;
  std::optional<double> xMin;
  std::optional<double> xMax;
  int xDecimals = 0;
};

namespace waveform_chart {

struct YRange {
  double lo = 0, hi = 1;
  double step = 0.125;  // between grid lines
};
// Over every finite value of every series, widened to 1 when flat, then by
// 8 % of the range on both sides, then out to eight round steps
// (ChartGrid::niceAxis), so that the grid lines read round numbers and 0,
// when in range, is one of them.
YRange yRange(const std::vector<Series>& series);
// The digits after the point of the y ticks: those of the step in the
// axis's SI scale, the same for every tick.
int yTickDecimals(const YRange& range, double scale);
// The nine y tick texts, bottom to top, as the chart draws them.
QStringList yTickTexts(const YRange& range, double scale);
// The plot inside a chart area: margins 36 left, 6 top, 4 right, 26 bottom.
QRectF plotRect(const QSizeF& size);
// The index of the x sample nearest to x (the first of equal ones); none
// without samples.
std::optional<int> nearestIndex(const std::vector<double>& xs, double x);
// Y tick and tooltip text: the SI-scaled value when scale is not 1, else 1, 2
// or 3 decimals from 100, 10 and below.
QString fmtY(double v, double scale);

}  // namespace waveform_chart

class WaveformChart : public QWidget {
  Q_OBJECT
 public:
  explicit WaveformChart(WaveformChartData data = {}, QWidget* parent = nullptr);

  // Equal x data (the samples and both ends) keep the zoom and the hover;
  // anything else shows the whole new range.
  void setData(WaveformChartData data);
  const WaveformChartData& data() const { return data_; }

  // The x window shown.
  double xMinShown() const;
  double xMaxShown() const;
  double dataXMin() const;
  double dataXMax() const;
  bool isZoomed() const;
  std::optional<int> hoverIndex() const { return hoverIdx_; }
  // Tooltip lines while hovering, empty otherwise: the x value, one line per
  // series and, last, how to zoom.
  QStringList tooltipLines() const;
  static QString zoomHint();
  // The y axis's prefixed unit ("mWb") and scale.
  QString yAxisUnitLabel() const;
  double yAxisScale() const;

  QWidget* area() const { return area_; }

  // The gestures, in the chart area's coordinates.
  void panZoom(double px, double factor);
  void pan(double dx);
  void updateHover(QPointF pos);
  void clearHover();
  void resetZoom();
  // Shows x from `lo` to `hi`, within the data; an empty or non-finite window
  // changes nothing.
  void showRange(double lo, double hi);

 private:
  friend class Area;
  void rebuild();
  void rebuildLegend();
  void paintArea(QPainter& p, const QSizeF& size) const;
  void paintBase(QPainter& p, const QSizeF& size) const;
  double span() const;
  double pxToX(double px) const;
  double xToPx(double x) const;
  QRectF plot() const;

  WaveformChartData data_;
  std::optional<double> viewMin_, viewMax_;
  std::optional<int> hoverIdx_;
  std::optional<QPointF> hoverPos_;
  double lastScale_ = 1;

  // The picture of the chart without the hover, redrawn when the data, the
  // window, the size or the palette change.
  struct CacheKey {
    QSize pixels;
    double xMin = 0, xMax = 0;
    quint64 version = 0;
    QRgb bg = 0;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
  };
  mutable QImage cache_;
  mutable CacheKey cacheKey_;
  quint64 dataVersion_ = 0;

  class Area;
  QWidget* area_;
  QWidget* legend_;
  GestureDetector* gestures_;
};

}  // namespace corvane
