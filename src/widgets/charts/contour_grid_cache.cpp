#include "widgets/charts/contour_grid_cache.h"

#include <QPainter>

namespace corvane {

const ContourGrid& ContourGridCache::gridFor(const MapPointList& points, PerformanceMapField field) {
  if (!grid_ || points_ != points || field_ != field) {
    static const std::vector<PerformanceMapPoint> kNone;
    grid_ = buildContourGrid(points ? *points : kNone, field);
    points_ = points;
    field_ = field;
    ++builds_;
  }
  return *grid_;
}

const QImage& ContourGridCache::plotLayer(const MapPointList& points, PerformanceMapField field, QSize pixels,
                                          double dpr, const std::function<void(QPainter&)>& draw) {
  if (layer_.isNull() || layerPoints_ != points || layerField_ != field || layer_.size() != pixels ||
      layer_.devicePixelRatio() != dpr) {
    layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer_.setDevicePixelRatio(dpr);
    layer_.fill(Qt::transparent);
    QPainter p(&layer_);
    draw(p);
    layerPoints_ = points;
    layerField_ = field;
    ++layerDraws_;
  }
  return layer_;
}

}  // namespace corvane
