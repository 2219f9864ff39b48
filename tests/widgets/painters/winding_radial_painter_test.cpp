// The circular winding diagram on images: each coil side's marker and phase
// colour at its computed position, a hidden phase grey and without its end
// connections, and degenerate layouts and canvases.
#include <cmath>

#include <QPainterPath>
#include <QTest>

#include "models/numeric.h"
#include "support/test_class.h"
#include "widgets/painters/winding_radial_painter.h"
#include "support/black_canvas.h"
#include "support/winding_layouts.h"

namespace winding_radial_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using namespace corvane::testing::black_canvas;

class WindingRadialPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void radialSidesAndMarkers() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    const QSize size(400, 400);
    const QImage image = render(WindingRadialPainter(l, {0, 1, 2}, {0}), size);
    for (const WindingCoil& c : windingCoils(l)) {
      for (const WindingSide& s : {c.goSide, c.returnSide}) {
        const QPointF p = WindingRadialPainter::sidePosition(QSizeF(size), 12, s.slot, s.layer);
        // The white marker at the centre, the phase colour 3 px off it.
        QCOMPARE(QColor(at(image, p)).lightness() > 200, true);
        QVERIFY2(QColor(at(image, p + QPointF(0, 3))) == phaseShade(s.phase, s.path, 1),
                 qPrintable(QString("slot %1 layer %2 sign %3: %4")
                                .arg(s.slot)
                                .arg(s.layer)
                                .arg(s.sign)
                                .arg(QColor(at(image, p + QPointF(0, 3))).name())));
      }
    }
  }

  void hiddenPhaseIsGreyWithoutConnections() {
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    const QSize size(400, 600);  // room below the ring for the bottom coil's curve
    const QImage none = render(WindingRadialPainter(l, {}, {0}), size);
    const QImage shown = render(WindingRadialPainter(l, {0, 1, 2}, {0}), size);
    const WindingCoil c = windingCoils(l)[6];  // at the bottom: its curve stays on the canvas
    const QPointF p = WindingRadialPainter::sidePosition(QSizeF(size), 12, c.goSide.slot, c.goSide.layer);
    QCOMPARE(at(none, p), QRgb(0xFF3A4763));  // no marker on a hidden side
    // The middle of the end connection lies outside the ring.
    const double r = 200 - 26;
    const QPointF o(200, 300);
    const double a0 = c.goSide.slot * 2 * kPi / 12 - kPi / 2, a1 = c.returnSide.slot * 2 * kPi / 12 - kPi / 2;
    QPainterPath curve(p);
    curve.cubicTo(o + 1.34 * r * QPointF(std::cos(a0), std::sin(a0)),
                  o + 1.34 * r * QPointF(std::cos(a1), std::sin(a1)),
                  WindingRadialPainter::sidePosition(QSizeF(size), 12, c.returnSide.slot, c.returnSide.layer));
    const QPointF apex = curve.pointAtPercent(0.5);
    QCOMPARE(at(none, apex), kBg);
    QVERIFY(at(shown, apex) != kBg);
  }

  void degenerateInputDrawsSafely() {
    paintDegenerateLayouts<WindingRadialPainter>();
    const WindingLayout l = computeWinding(12, 5, 1, WindingLayers::double_, 1);
    // Smaller than the margins: nothing at all.
    QVERIFY(blankOutside(render(WindingRadialPainter(l, {0, 1, 2}, {0}), QSize(50, 50)), QRect()));
  }
};

CORVANE_TEST_CLASS(WindingRadialPainterTest)

}  // namespace
}  // namespace winding_radial_painter_test
#include "winding_radial_painter_test.moc"
