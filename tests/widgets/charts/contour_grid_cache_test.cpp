// The contour map's grid and plot layer are built once per point list, field
// and size, and the cached copy is the very picture drawn without a cache.
#include <memory>

#include <QTest>

#include "support/map_points.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "widgets/charts/contour_grid_cache.h"
#include "widgets/charts/contour_map_painter.h"
#include "widgets/painters/image_render.h"

namespace contour_grid_cache_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class ContourGridCacheTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void gridIsCachedByListAndField() {
    auto cache = std::make_shared<ContourGridCache>();
    const MapPointList points = lattice();
    const QSize size(400, 300);
    renderPainterImage(ContourMapPainter(points, PerformanceMapField::efficiency, "%", std::nullopt, cache), size);
    renderPainterImage(ContourMapPainter(points, PerformanceMapField::efficiency, "%", QPointF(200, 100), cache), size);
    renderPainterImage(ContourMapPainter(points, PerformanceMapField::efficiency, "pct", QPointF(20, 10), cache), size);
    QCOMPARE(cache->builds(), 1);
    renderPainterImage(ContourMapPainter(points, PerformanceMapField::totalLoss, "W", std::nullopt, cache), size);
    QCOMPARE(cache->builds(), 2);
    renderPainterImage(ContourMapPainter(list(*points), PerformanceMapField::totalLoss, "W", std::nullopt, cache),
                       size);
    QCOMPARE(cache->builds(), 3);

    // The plot layer: drawn once per list, field and size, then copied; the
    // copy gives the very picture the painter draws on its own, in either
    // palette (the layer holds no palette colour).
    PaletteGuard guard;
    auto warm = std::make_shared<ContourGridCache>();
    const auto cached = [&](QPointF tap, const char* unit, QSize at) {
      return renderPainterImage(ContourMapPainter(points, PerformanceMapField::efficiency, unit, tap, warm), at);
    };
    const auto direct = [&](QPointF tap, const char* unit, QSize at) {
      return renderPainterImage(ContourMapPainter(points, PerformanceMapField::efficiency, unit, tap), at);
    };
    QCOMPARE(cached(QPointF(200, 100), "%", size), direct(QPointF(200, 100), "%", size));
    QCOMPARE(cached(QPointF(300, 250), "%", size), direct(QPointF(300, 250), "%", size));
    QCOMPARE(cached(QPointF(60, 40), "per cent", size), direct(QPointF(60, 40), "per cent", size));
    AppColors::setPalette(AppPalette::light());
    QCOMPARE(cached(QPointF(60, 40), "%", size), direct(QPointF(60, 40), "%", size));
    QCOMPARE(warm->layerDraws(), 1);
    QCOMPARE(cached(QPointF(60, 40), "%", QSize(500, 300)), direct(QPointF(60, 40), "%", QSize(500, 300)));
    QCOMPARE(warm->layerDraws(), 2);
  }
};

CORVANE_TEST_CLASS(ContourGridCacheTest)

}  // namespace
}  // namespace contour_grid_cache_test
#include "contour_grid_cache_test.moc"
