#pragma once
// The performance contour map: the solved points of a sweep interpolated onto
// a 100 x 100 grid (logic/contour_grid), filled with a six-stop blue ramp,
// eight iso-lines, the points themselves, the region the sweep solved past
// the voltage or DC current limit hatched with its legend, axes with round
// ticks in rpm and N·m, a title, a colour bar and, after a click, a read-out
// of the nearest solved point (value, speed, torque, current and advance
// angle); a map that is not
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

// The read-out's current line of a map point: "12.4 A rms · advance 35.0°"
// (advance from the q axis, positive where id weakens the magnet field).
QString mapPointCurrentText(const PerformanceMapPoint& point);

// The ramp colour at t (0..1; anything else is clamped, NaN reads as 0).
QColor contourFieldColor(double t);

class ContourMapPainter : public Painter {
 public:
  // `cache` (may be null) keeps the grid between paints of equal data;
  // `note` (may be empty) says what the map is short of.
  // `pastLimit` (may be null) holds the solved points past a limit.
  ContourMapPainter(MapPointList points, PerformanceMapField field, QString unit,
                    std::optional<QPointF> tapPosition = std::nullopt,
                    std::shared_ptr<ContourGridCache> cache = nullptr, QString note = {},
                    PastLimitList pastLimit = nullptr);

  void paint(QPainter& painter, const QSizeF& size) const override;
  // A different list object, field, unit, tap position, note or past-limit list.
  bool shouldRepaint(const Painter& old) const override;

  // The plot rectangle of a canvas: 52 px left, 28 top, 72 right, 40 bottom;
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
  const PastLimitList& pastLimit() const { return pastLimit_; }
  // Where the note is drawn on a canvas of `size`; empty without a note.
  QRectF noteRect(const QSizeF& size) const;

 private:
  MapPointList points_;
  PerformanceMapField field_;
  QString unit_;
  std::optional<QPointF> tap_;
  std::shared_ptr<ContourGridCache> cache_;
  QString note_;
  PastLimitList pastLimit_;
};

// The map of `field` over the points as PNG bytes, 1024 x 768, on the page
// colour (surfaceAlt) of the palette in force, without selection, with
// `note` as on the screen. An empty list gives the page and the empty plot
// frame. Throws StateError "PNG encode failed" when the encoder yields nothing.
QByteArray renderContourMapPng(PerformanceMapField field, const MapPointList& points, const QString& note = {},
                               const PastLimitList& pastLimit = nullptr);
inline constexpr int kContourPngWidth = 1024;
inline constexpr int kContourPngHeight = 768;

}  // namespace corvane
