#pragma once
// The performance contour map widget: ContourMapPainter's picture of the
// sweep, with a click selecting the nearest solved point.
#include <memory>
#include <optional>

#include <QPointF>
#include <QString>
#include <QWidget>

#include "widgets/charts/contour_grid_cache.h"
#include "widgets/charts/contour_map_painter.h"

namespace corvane {

// The map widget. Without points it shows only the centred text
// "No map data — run Solve on Drive". A press anywhere selects the nearest
// point; nothing clears the selection but a new point list or another field.
class ContourMap : public QWidget {
  Q_OBJECT
 public:
  explicit ContourMap(QWidget* parent = nullptr);

  // `pastLimit` (may be null): the solved points the map leaves out.
  void setData(MapPointList points, PerformanceMapField field, QString unit, PastLimitList pastLimit = nullptr);
  // What the map is short of, drawn over it; empty for a whole map.
  void setNote(QString note);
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
  QString note_;
  PastLimitList pastLimit_;
};

inline const QString kNoMapDataText = QStringLiteral("No map data \u2014 run Solve on Drive");

}  // namespace corvane
