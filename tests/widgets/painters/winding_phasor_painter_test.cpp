// The phasor diagram: the resultant of aligned go sides, the reference angle
// without a shown go side of phase A, and degenerate layouts and canvases.
#include <cmath>

#include <QTest>

#include "support/test_class.h"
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

  void degenerateInputDrawsSafely() { paintDegenerateLayouts<WindingPhasorPainter>(); }
};

CORVANE_TEST_CLASS(WindingPhasorPainterTest)

}  // namespace
}  // namespace winding_phasor_painter_test
#include "winding_phasor_painter_test.moc"
