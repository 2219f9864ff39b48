#pragma once
// The performance contour map: the solved points of a sweep interpolated onto
// a 100 x 100 grid (logic/contour_grid), filled with a six-stop blue ramp,
// eight iso-lines, the points themselves, axes, a title, a colour bar and,
// after a click, a read-out of the nearest solved point. ContourMap is the
// widget; renderContourMapPng draws the same picture into a 1024 x 768 image.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "logic/contour_grid.h"
#include "widgets/painters/painter_host.h"

namespace corvane {

// A point list shared by identity: a new sweep result is a new list.
using MapPointList = std::shared_ptr<const std::vector<PerformanceMapPoint>>;

// The ramp colour at t (0..1; anything else is clamped, NaN reads as 0).
QColor contourFieldColor(double t);

// The grid of the last point list and field it was asked for. The grid
// depends on nothing else, so a repaint for a click or a new unit text reuses
// it; a new list object or another field builds it afresh.
//
// It also keeps the plot area as last drawn (filled cells, iso-lines and
// points, all in fixed colours over the opaque plot background) for the same
// list, field and pixel size: a repaint for a click copies those pixels
// instead of drawing them again, which gives the very same picture.
class ContourGridCache {
 public:
  const ContourGrid& gridFor(const MapPointList& points, PerformanceMapField field);
  int builds() const { return builds_; }
  int layerDraws() const { return layerDraws_; }

  // The plot layer for a canvas of `pixels` device pixels at `dpr`; `draw`
  // draws it (in logical coordinates) when the cached one does not fit.
  const QImage& plotLayer(const MapPointList& points, PerformanceMapField field, QSize pixels, double dpr,
                          const std::function<void(QPainter&)>& draw);

 private:
  MapPointList points_;
  PerformanceMapField field_ = PerformanceMapField::efficiency;
  std::optional<ContourGrid> grid_;
  int builds_ = 0;
  MapPointList layerPoints_;
  PerformanceMapField layerField_ = PerformanceMapField::efficiency;
  QImage layer_;
  int layerDraws_ = 0;
};

class ContourMapPainter : public Painter {
 public:
  // `cache` (may be null) keeps the grid between paints of equal data.
  ContourMapPainter(MapPointList points, PerformanceMapField field, QString unit,
                    std::optional<QPointF> tapPosition = std::nullopt,
                    std::shared_ptr<ContourGridCache> cache = nullptr);

  void paint(QPainter& painter, const QSizeF& size) const override;
  // A different list object, field, unit or tap position.
  bool shouldRepaint(const Painter& old) const override;

  // The plot rectangle of a canvas: 52 px left, 28 top, 58 right, 40 bottom;
  // empty when either side would not be positive.
  static QRectF plotRect(const QSizeF& size);
  // The index of the point nearest to `tap` in pixels (the first of equally
  // near ones), nothing without points or plot.
  std::optional<std::size_t> selectedIndex(const QSizeF& size) const;

  const MapPointList& points() const { return points_; }
  PerformanceMapField field() const { return field_; }
  const QString& unit() const { return unit_; }
  const std::optional<QPointF>& tapPosition() const { return tap_; }

 private:
  MapPointList points_;
  PerformanceMapField field_;
  QString unit_;
  std::optional<QPointF> tap_;
  std::shared_ptr<ContourGridCache> cache_;
};

// The map widget. Without points it shows only the centred text
// "No map data — run Solve on Drive". A press anywhere selects the nearest
// point; nothing clears the selection but a new point list or another field.
class ContourMap : public QWidget {
  Q_OBJECT
 public:
  explicit ContourMap(QWidget* parent = nullptr);

  void setData(MapPointList points, PerformanceMapField field, QString unit);
  const std::optional<QPointF>& tapPosition() const { return tap_; }
  // Clips what the widget draws to its rectangle with this corner radius.
  void setClipRadius(double radius);
  // The painter of the next paint.
  std::shared_ptr<const ContourMapPainter> painter() const;
  const ContourGridCache& gridCache() const { return *cache_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MapPointList points_;
  PerformanceMapField field_ = PerformanceMapField::efficiency;
  QString unit_;
  std::optional<QPointF> tap_;
  std::shared_ptr<ContourGridCache> cache_;
  double clipRadius_ = 0;
};

inline const QString kNoMapDataText = QStringLiteral("No map data \u2014 run Solve on Drive");

// The map of `field` over the points as PNG bytes, 1024 x 768, on the page
// colour (surfaceAlt) of the palette in force, without selection. An empty
// list gives the page and the empty plot frame. Throws StateError
// "PNG encode failed" when the encoder yields nothing.
QByteArray renderContourMapPng(PerformanceMapField field, const MapPointList& points);
inline constexpr int kContourPngWidth = 1024;
inline constexpr int kContourPngHeight = 768;

}  // namespace corvane
