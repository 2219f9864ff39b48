// The slot packing drawing: how the outline or the regions are fitted to the
// canvas, the conductor's copper core and insulation ring on an image, the
// caption alone when there is nothing to fit, and the repaint decision.
#include <cmath>

#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/slot_packing_painter.h"
#include "support/black_canvas.h"

namespace slot_packing_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing::black_canvas;

class SlotPackingPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void packingFitsOutlineOrRegions() {
    CoilResult r;
    r.regions = {Region{{{0, 0}, {10, 0}, {10, 5}, {0, 5}}}};
    const QSizeF size(236, 136);
    SlotPackingPainter::Fit f = SlotPackingPainter::fit(r, size);
    QCOMPARE(f.scale, std::min(200.0 / 10, 100.0 / 5));
    QCOMPARE(f.centreX, 5.0);
    // A flat slot is fitted as 0.1 mm high.
    r.regions = {Region{{{0, 1}, {10, 1}}}};
    f = SlotPackingPainter::fit(r, size);
    QCOMPARE(f.scale, std::min(200.0 / 10, 100.0 / 0.1));
    // Nothing to fit: no scale, only the caption is drawn.
    const QImage captionOnly = render(SlotPackingPainter(CoilResult{}, 1, 1.2), QSize(236, 136));
    QVERIFY(blankOutside(captionOnly, QRect(0, 136 - 14, 236, 14)));
  }

  void conductorCoreAndInsulation() {
    CoilResult r;
    r.outline = {{-10, 0}, {10, 0}, {10, 20}, {-10, 20}};
    r.regions = {Region{{{-9, 1}, {9, 1}, {9, 19}, {-9, 19}}}};
    r.packs = {PackResult{true, {{0, 10}}}};
    const QSize size(236, 236);  // 10 px per mm
    const QImage image = render(SlotPackingPainter(r, 2.0, 3.0), size);
    const SlotPackingPainter::Fit f = SlotPackingPainter::fit(r, QSizeF(size));
    const QPointF c = SlotPackingPainter::toScreen(f, QSizeF(size), {0, 10});
    QCOMPARE(at(image, c), QRgb(0xFFC8862E));
    QCOMPARE(at(image, c + QPointF(12.5 * f.scale / 10, 0)), QRgb(0xFFEAD9B0));  // between 1 and 1.5 mm
    QCOMPARE(at(image, c + QPointF(50, 50)), QRgb(0xFF15324A));                  // region, no wire
    // Canvases below the margins draw nothing.
    QVERIFY(blankOutside(render(SlotPackingPainter(r, 2.0, 3.0), QSize(35, 200)), QRect()));
    // Equal inputs never repaint; NaN diameters always do.
    QVERIFY(!SlotPackingPainter(r, 2.0, 3.0).shouldRepaint(SlotPackingPainter(r, 2.0, 3.0)));
    QVERIFY(SlotPackingPainter(r, std::nan(""), 3.0).shouldRepaint(SlotPackingPainter(r, std::nan(""), 3.0)));
  }
};

CORVANE_TEST_CLASS(SlotPackingPainterTest)

}  // namespace
}  // namespace slot_packing_painter_test
#include "slot_packing_painter_test.moc"
