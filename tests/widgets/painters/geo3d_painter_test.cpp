// The shaded machine's pixels at known points: the background gradient, the
// lit near caps from the front, the near end larger in perspective, the repaint
// decision and the kept picture, and any geometry painted without freezing.
#include <algorithm>
#include <cmath>
#include <limits>

#include <QElapsedTimer>
#include <QTest>

#include "logic/machine_faces.h"
#include "models/numeric.h"
#include "support/test_class.h"
#include "widgets/painters/geo3d_painter.h"
#include "widgets/painters/image_render.h"
#include "support/machine_3d_images.h"

namespace geo3d_painter_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using geo3d::ProjectionMode;
using geo3d::Visible;

// The colour lit from the fixed light direction (0.32, 0.45, -0.83), for a
// face whose turned normal is n.
QRgb litColour(QRgb c, double nx, double ny, double nz) {
  const double l = 0.32 * nx + 0.45 * ny - 0.83 * nz;
  const double f = std::clamp(0.5 * std::max(l, 0.0) + 0.5, 0.35, 1.0);
  auto ch = [f](int v) { return static_cast<int>(std::round(v * f)); };
  return qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), qAlpha(c));
}

class Geo3DPainterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void allPartsHiddenLeaveTheGradient() {
    const QImage img = render(Geometry{}, 0.7, 0.45, {false, false, false}, ProjectionMode::perspective, {400, 400});
    QCOMPARE(hex(img.pixel(180, 152)), hex(0xFF1A2230));  // the gradient's centre (0.45 w, 0.38 h)
    QCOMPARE(hex(img.pixel(399, 399)), hex(0xFF0E1218));  // beyond its rim
    QCOMPARE(hex(img.pixel(0, 399)), hex(0xFF0E1218));
  }

  void frontViewShowsTheLitNearCaps() {
    const Geometry g;
    const QSize size(400, 400);
    const double s = 400 / (100 * 1.12);
    // Stator only, orthographic, from the front: the near cap (normal -z)
    // fills the yoke; sample mid-yoke, in the middle of a segment.
    const QImage stator = render(g, 0, 0, {true, false, false}, ProjectionMode::orthographic, size);
    const double r = (g.rStatorYokeIn() + g.effectiveStatorOuterDmm() / 2) / 2;
    for (int seg : {0, 37, 101}) {
      const double t = (seg + 0.5) * 2 * kPi / 192;
      // Model y points up on the canvas.
      const QPoint p(static_cast<int>(200 + r * std::cos(t) * s), static_cast<int>(200 - r * std::sin(t) * s));
      QVERIFY2(closeTo(stator.pixel(p), litColour(0xFF3B4763, 0, 0, -1)), qPrintable(hex(stator.pixel(p))));
    }
    // With the rotor shown, the centre is the shaft's near disc.
    const QImage rotor = render(g, 0, 0, {true, true, true}, ProjectionMode::orthographic, size);
    QVERIFY2(closeTo(rotor.pixel(200, 200), litColour(0xFF0B0E13, 0, 0, -1)), qPrintable(hex(rotor.pixel(200, 200))));
    QVERIFY(closeTo(rotor.pixel(203, 198), litColour(0xFF0B0E13, 0, 0, -1)));
    // The rotor's end face between shaft and magnets, and a magnet cap.
    QVERIFY(closeTo(rotor.pixel(200 + static_cast<int>(14 * s), 200), litColour(0xFF2E3950, 0, 0, -1)));
    // Pole 0's centre lies at -(pi/2)/p = -45 degrees, 24.7 mm out (mid-magnet).
    const QPoint magnet(static_cast<int>(200 + 24.7 * std::cos(kPi / 4) * s),
                        static_cast<int>(200 + 24.7 * std::sin(kPi / 4) * s));
    QVERIFY2(closeTo(rotor.pixel(magnet), litColour(0xFFE0556B, 0, 0, -1)), qPrintable(hex(rotor.pixel(magnet))));
  }

  void perspectiveDrawsTheNearEndLarger() {
    // Turned by 0.7 about the vertical axis, level: the stack's near end
    // (z = -L/2) comes to the left, the far end to the right.
    const Geometry g;
    const QSize size(800, 800);
    const QImage bg = render(g, 0.7, 0, {false, false, false}, ProjectionMode::perspective, size);
    auto top = [&](const QImage& img, int x) {
      for (int y = 0; y < 400; ++y) {
        if (img.pixel(x, y) != bg.pixel(x, y)) return 400 - y;
      }
      return 0;
    };
    const double s = 800 / (100 * 1.12);
    const geo3d::Vec3 nearTop = geo3d::rotate({0, 50, -25}, 0.7, 0), farTop = geo3d::rotate({0, 50, 25}, 0.7, 0);
    const Pt n = geo3d::project(nearTop, 800, 800, s, ProjectionMode::perspective);
    const Pt f = geo3d::project(farTop, 800, 800, s, ProjectionMode::perspective);
    const QImage persp = render(g, 0.7, 0, {true, false, false}, ProjectionMode::perspective, size);
    const int nearReach = top(persp, static_cast<int>(n.x) + 2), farReach = top(persp, static_cast<int>(f.x) - 2);
    QVERIFY2(nearReach > farReach + 6, qPrintable(QStringLiteral("%1 %2").arg(nearReach).arg(farReach)));
    QVERIFY(std::abs(nearReach - (400 - n.y)) <= 2);
    // Orthographic: both ends alike, at the radius times the scale.
    const QImage ortho = render(g, 0.7, 0, {true, false, false}, ProjectionMode::orthographic, size);
    QVERIFY(std::abs(top(ortho, static_cast<int>(n.x) + 2) - top(ortho, static_cast<int>(f.x) - 2)) <= 1);
    QVERIFY(std::abs(top(ortho, 400) - 50 * s) <= 1.5);
    // Both projections share the centre: the shaft axis stays at the middle.
    const QImage a = render(g, 0, 0, {false, true, false}, ProjectionMode::perspective, size);
    const QImage b = render(g, 0, 0, {false, true, false}, ProjectionMode::orthographic, size);
    QCOMPARE(a.pixel(400, 400), b.pixel(400, 400));
  }

  void repaintFollowsEveryField() {
    const Geo3DPainter base(Geometry{}, 0.7, 0.45, 1, {}, ProjectionMode::perspective);
    QVERIFY(!Geo3DPainter(Geometry{}, 0.7, 0.45, 1, {}, ProjectionMode::perspective).shouldRepaint(base));
    const Geo3DPainter changed[] = {
        {Geometry{}.copyWith({.slots = 12}), 0.7, 0.45, 1, {}, ProjectionMode::perspective},
        {Geometry{}, 0.8, 0.45, 1, {}, ProjectionMode::perspective},
        {Geometry{}, 0.7, 0.4, 1, {}, ProjectionMode::perspective},
        {Geometry{}, 0.7, 0.45, 1.2, {}, ProjectionMode::perspective},
        {Geometry{}, 0.7, 0.45, 1, {false, true, true}, ProjectionMode::perspective},
        {Geometry{}, 0.7, 0.45, 1, {true, false, true}, ProjectionMode::perspective},
        {Geometry{}, 0.7, 0.45, 1, {true, true, false}, ProjectionMode::perspective},
        {Geometry{}, 0.7, 0.45, 1, {}, ProjectionMode::orthographic},
    };
    for (const Geo3DPainter& p : changed) QVERIFY(p.shouldRepaint(base));
    // A NaN counts as a change, also against itself.
    const Geo3DPainter nanYaw(Geometry{}, kNaN, 0.45, 1, {}, ProjectionMode::perspective);
    QVERIFY(nanYaw.shouldRepaint(nanYaw));
    const Geo3DPainter nanGeometry(Geometry{}.copyWith({.airgapMm = kNaN}), 0.7, 0.45, 1, {},
                                   ProjectionMode::perspective);
    QVERIFY(nanGeometry.shouldRepaint(nanGeometry));
    // One painter keeps its last picture for repaints of that size only.
    const Geo3DPainter once(Geometry{}, 0.7, 0.45, 1, {}, ProjectionMode::perspective);
    const QImage wide = renderPainterImage(once, {400, 300});
    QCOMPARE(renderPainterImage(once, {400, 300}), wide);
    QCOMPARE(renderPainterImage(once, {300, 300}),
             renderPainterImage(Geo3DPainter(Geometry{}, 0.7, 0.45, 1, {}, ProjectionMode::perspective), {300, 300}));
  }

  void anyGeometryPaintsWithoutFreezing() {
    const double inf = std::numeric_limits<double>::infinity();
    const GeometryChanges cases[] = {
        {.statorOuterDmm = kNaN},
        {.statorOuterDmm = 0},
        {.slots = 0, .polePairs = 0},
        {.slots = std::numeric_limits<int>::max()},
        {.polePairs = std::numeric_limits<int>::max(), .skewSectors = std::numeric_limits<int>::max()},
        {.polePairs = 1000, .skewSectors = 12},
        {.stackLengthMm = inf},
        {.stackLengthMm = 5000, .skewSectors = 12},
        {.slots = 96, .polePairs = 50, .stackLengthMm = 5000, .skewSectors = 12},
        {.rotorInnerDmm = 1e12},
        {.magnetArcDeg = kNaN, .skewInterSectorAngleDeg = inf},
    };
    const QImage bg = render(Geometry{}, 0.7, 0.45, {false, false, false}, ProjectionMode::perspective, {800, 600});
    for (const GeometryChanges& c : cases) {
      const Geometry g = Geometry{}.copyWith(c);
      for (ProjectionMode mode : {ProjectionMode::perspective, ProjectionMode::orthographic}) {
        // The work is bounded by the model's caps on faces and segments; the
        // clock is only a hang guard, far beyond any loaded machine.
        const geo3d::MachineModel model = geo3d::MachineModel::build(g);
        QVERIFY(model.count(geo3d::MachinePart::magnets) <= static_cast<std::size_t>(geo3d::kMaxMagnetFaces));
        QVERIFY(model.segments <= geo3d::kMaxSegments);
        QElapsedTimer t;
        t.start();
        const QImage img = render(g, 0.7, 0.45, {}, mode, {800, 600}, 1.4);
        QVERIFY2(t.elapsed() < 120000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(img.size(), QSize(800, 600));
      }
    }
    // A fit scale that is not finite draws only the background.
    QCOMPARE(
        render(Geometry{}.copyWith({.statorOuterDmm = kNaN}), 0.7, 0.45, {}, ProjectionMode::perspective, {800, 600}),
        bg);
    QCOMPARE(render(Geometry{}.copyWith({.topology = MotorTopology::outerRotor, .rotorOuterDmm = 0}), 0.7, 0.45, {},
                    ProjectionMode::perspective, {800, 600}),
             bg);
  }
};

CORVANE_TEST_CLASS(Geo3DPainterTest)

}  // namespace
}  // namespace geo3d_painter_test
#include "geo3d_painter_test.moc"
