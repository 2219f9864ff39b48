// What the winding drawings share: the coils of a layout, wrapping around the
// machine whatever the pitch, the shades of the parallel paths, and the
// repaint decision by value.
#include <cmath>
#include <vector>

#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/winding_linear_painter.h"
#include "widgets/painters/winding_radial_painter.h"
#include "support/winding_layouts.h"

namespace winding_painter_base_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class WindingPainterBaseTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void coilsWrapAroundTheMachine() {
    for (WindingLayers layers : {WindingLayers::single, WindingLayers::double_}) {
      const WindingLayout l = computeWinding(12, 5, 5, layers, 1);
      const std::vector<WindingCoil> coils = windingCoils(l);
      QCOMPARE(int(coils.size()), layers == WindingLayers::single ? 6 : 12);
      for (const WindingCoil& c : coils) {
        QVERIFY(c.returnSide.slot >= 0 && c.returnSide.slot < 12);
        QCOMPARE(c.returnSide.slot, (c.goSide.slot + l.coilPitch) % 12);
        QCOMPARE(c.returnSide.sign, -c.goSide.sign);
      }
      // The last coil of the double layer starts at slot 11 and wraps.
      if (layers == WindingLayers::double_) QCOMPARE(coils.back().returnSide.slot, (11 + l.coilPitch) % 12);
    }
    // Negative pitch from a project still lands inside the machine.
    WindingLayout odd = uniformLayout(6, 2, WindingLayers::double_);
    odd.coilPitch = -7;
    for (const WindingCoil& c : windingCoils(odd)) QVERIFY(c.returnSide.slot >= 0 && c.returnSide.slot < 6);
    QVERIFY(windingCoils(WindingLayout{}).empty());
  }

  void shadesOfParallelPaths() {
    const QColor a = phaseColor(0);
    QCOMPARE(phaseShade(0, 0, 1), a);
    QCOMPARE(phaseShade(0, 2, 1), a);
    auto expect = [&](double t) {
      auto mix = [t](int c) { return int(std::lround(c + (255 - c) * t)); };
      return QColor(mix(a.red()), mix(a.green()), mix(a.blue()));
    };
    QCOMPARE(phaseShade(0, 1, 3), expect(0.275));
    QCOMPARE(phaseShade(0, 2, 3), expect(0.55));
    QCOMPARE(phaseShade(0, 9, 3), expect(1.0));  // clamped, never past white
  }

  void equalLayoutsDoNotRepaint() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    const WindingRadialPainter a(l, {0, 1, 2}, {0}), b(l, {0, 1, 2}, {0}), c(l, {0, 1}, {0});
    QVERIFY(!b.shouldRepaint(a));
    QVERIFY(c.shouldRepaint(a));
    QVERIFY(WindingLinearPainter(l, {0, 1, 2}, {0}).shouldRepaint(a));  // another kind of drawing
  }
};

CORVANE_TEST_CLASS(WindingPainterBaseTest)

}  // namespace
}  // namespace winding_painter_base_test
#include "winding_painter_base_test.moc"
