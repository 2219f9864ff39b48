#pragma once
// The performance contour map: the solved points of a sweep interpolated onto
// a 100 x 100 grid (logic/contour_grid), filled with a six-stop blue ramp,
// eight iso-lines, the points themselves, axes, a title, a colour bar and,
// after a click, a read-out of the nearest solved point; a map that is not
// the whole sweep carries its note ("Cancelled after 32 of 1,575 points") in
// the plot's top left corner. renderContourMapPng draws the same picture into
// a 1024 x 768 image.
#include <memory>
#include <optional>

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "widgets/charts/contour_grid_cache.h"
#include "widgets/painters/painter.h"

namespace corvane {

// The ramp colour at t (0..1; anything else is clamped, NaN reads as 0).
QColor contourFieldColor(double t);

class ContourMapPainter : public Painter {
 public:
  // `cache` (may be null) keeps the grid between paints of equal data;
  // `note` (may be empty) says what the map is short of.
  ContourMapPainter(MapPointList points, PerformanceMapField field, QString unit,
                    std::optional<QPointF> tapPosition = std::nullopt,
                    std::shared_ptr<ContourGridCache> cache = nullptr, QString note = {});

  void paint(QPainter& painter, const QSizeF& size) const override;
  // A different list object, field, unit, tap position or note.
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
  const QString& note() const { return note_; }
  // Where the note is drawn on a canvas of `size`; empty without a note.
  QRectF noteRect(const QSizeF& size) const;

 private:
  MapPointList points_;
  PerformanceMapField field_;
  QString unit_;
  std::optional<QPointF> tap_;
  std::shared_ptr<ContourGridCache> cache_;
  QString note_;
};

// The map of `field` over the points as PNG bytes, 1024 x 768, on the page
// colour (surfaceAlt) of the palette in force, without selection, with
// `note` as on the screen. An empty list gives the page and the empty plot
// frame. Throws StateError "PNG encode failed" when the encoder yields nothing.
QByteArray renderContourMapPng(PerformanceMapField field, const MapPointList& points, const QString& note = {});
inline constexpr int kContourPngWidth = 1024;
inline constexpr int kContourPngHeight = 768;

}  // namespace corvane
