/*
 * Keeps the last grid and the last plot image, each under its own key, so that a new size redraws
 * the image without rebuilding the grid. Lists are compared by pointer, so a list changed in place
 * would go unnoticed. Both calls return references into the cache, and a later call with other
 * inputs replaces what they refer to.
 */
#include "widgets/charts/contour_grid_cache.h"

#include <QPainter>

namespace corvane {

const ContourGrid& ContourGridCache::gridFor(const MapPointList& points, PerformanceMapField field,
                                             const PastLimitList& pastLimit) {
  if (!grid_ || points_ != points || field_ != field || pastLimit_ != pastLimit) {
    static const std::vector<PerformanceMapPoint> kNone;
    static const std::vector<PastLimitPoint> kNoLimit;
    grid_ =
        buildContourGrid(points ? *points : kNone, field, ContourFill::solvedRegion, pastLimit ? *pastLimit : kNoLimit);
    points_ = points;
    field_ = field;
    pastLimit_ = pastLimit;
    ++builds_;
  }
  return *grid_;
}

const QImage& ContourGridCache::plotLayer(const MapPointList& points, PerformanceMapField field,
                                          const PastLimitList& pastLimit, QSize pixels, double dpr,
                                          const std::function<void(QPainter&)>& draw) {
  // The null test covers the first call. QImage::size() counts device pixels, so it compares with
  // `pixels` directly.
  if (layer_.isNull() || layerPoints_ != points || layerField_ != field || layerPastLimit_ != pastLimit ||
      layer_.size() != pixels || layer_.devicePixelRatio() != dpr) {
    layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer_.setDevicePixelRatio(dpr);
    layer_.fill(Qt::transparent);
    QPainter p(&layer_);
    draw(p);
    layerPoints_ = points;
    layerField_ = field;
    layerPastLimit_ = pastLimit;
    ++layerDraws_;
  }
  return layer_;
}

}  // namespace corvane
