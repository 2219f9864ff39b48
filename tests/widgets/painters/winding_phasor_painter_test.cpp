// The phasor diagram: the resultant of aligned go sides, the reference angle
// without a shown go side of phase A, and degenerate layouts and canvases.
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "support/screenshots.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/winding_linear_painter.h"
#include "widgets/painters/winding_phasor_painter.h"
#include "support/black_canvas.h"
#include "support/winding_layouts.h"

namespace winding_phasor_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using namespace corvane::testing::black_canvas;

class WindingPhasorPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void phasorResultants() {
    // Three slots, six poles: every go side at the same electrical angle.
    const WindingLayout aligned = uniformLayout(3, 6, WindingLayers::double_);
    const WindingPhasorPainter p(aligned, {0}, {0});
    const double rp = 100;
    const QPointF end = p.chainEnd(0, rp);
    QVERIFY(std::fabs(std::hypot(end.x(), end.y()) - 0.9 * rp) < 1e-9);
    // No go side of phase A on a shown path: the reference is 0.
    WindingLayout shifted = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    QVERIFY(!WindingPhasorPainter(shifted, {0, 1, 2}, {0}).goSides(0).empty());
    QCOMPARE(WindingPhasorPainter(shifted, {0, 1, 2}, {1}).phaseAngle(), 0.0);
  }

  // A single layer chains the + sides as laid: on 12 slots / 10 poles
  // phase A lays A+ 0, A- 1, A- 6, A+ 7, so its go sides are slots 0 and 7
  // (the belts alone would give 0 and 5, a slot that holds C's return).
  // The star and the slot table are left as images in both themes.
  void singleLayerChainsTheSidesAsLaid() {
    const WindingLayout w = computeWinding(12, 5, 1, WindingLayers::single, 1);
    QCOMPARE(WindingPhasorPainter(w, {0, 1, 2}, {0}).goSides(0), (std::vector<int>{0, 7}));
    const AppPalette before = AppColors::palette();
    for (const bool light : {false, true}) {
      AppColors::setPalette(light ? AppPalette::light() : AppPalette::dark());
      const QSize size(520, 360);
      QImage img(size, QImage::Format_ARGB32_Premultiplied);
      img.fill(AppColors::bg());
      {
        QPainter painter(&img);
        WindingPhasorPainter(w, {0, 1, 2}, {0}).paint(painter, QSizeF(size));
      }
      QVERIFY(
          saveScreenshot(img, QStringLiteral("winding_single_12s10p_phasors_%1.png").arg(light ? "light" : "dark")));
      QImage table(QSize(900, 160), QImage::Format_ARGB32_Premultiplied);
      table.fill(AppColors::bg());
      {
        QPainter painter(&table);
        WindingLinearPainter(w, {0, 1, 2}, {0}).paint(painter, QSizeF(table.size()));
      }
      QVERIFY(
          saveScreenshot(table, QStringLiteral("winding_single_12s10p_slots_%1.png").arg(light ? "light" : "dark")));
    }
    AppColors::setPalette(before);
  }

  void degenerateInputDrawsSafely() { paintDegenerateLayouts<WindingPhasorPainter>(); }
};

CORVANE_TEST_CLASS(WindingPhasorPainterTest)

}  // namespace
}  // namespace winding_phasor_painter_test
#include "winding_phasor_painter_test.moc"
