#pragma once
// The contour grid of one sweep's points, kept between paints of equal data.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QSize>

#include "logic/contour_grid.h"

class QPainter;

namespace corvane {

// A point list shared by identity: a new sweep result is a new list.
using MapPointList = std::shared_ptr<const std::vector<PerformanceMapPoint>>;
// The solved points the map leaves out past a limit, shared by identity too.
using PastLimitList = std::shared_ptr<const std::vector<PastLimitPoint>>;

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
  const ContourGrid& gridFor(const MapPointList& points, PerformanceMapField field,
                             const PastLimitList& pastLimit = nullptr);
  int builds() const { return builds_; }
  int layerDraws() const { return layerDraws_; }

  // The plot layer for a canvas of `pixels` device pixels at `dpr`; `draw`
  // draws it (in logical coordinates) when the cached one does not fit.
  const QImage& plotLayer(const MapPointList& points, PerformanceMapField field, const PastLimitList& pastLimit,
                          QSize pixels, double dpr, const std::function<void(QPainter&)>& draw);

 private:
  MapPointList points_;
  PerformanceMapField field_ = PerformanceMapField::efficiency;
  PastLimitList pastLimit_;
  std::optional<ContourGrid> grid_;
  int builds_ = 0;
  MapPointList layerPoints_;
  PerformanceMapField layerField_ = PerformanceMapField::efficiency;
  PastLimitList layerPastLimit_;
  QImage layer_;
  int layerDraws_ = 0;
};

}  // namespace corvane
