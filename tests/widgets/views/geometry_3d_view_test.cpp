// The three-dimensional view: the renderer's pixels at known points, its
// repaint decision and bad input, the orientation cube, the camera driven by
// mouse, wheel and touchpad events, the chips, and screenshots of both themes
// (written to the build folder).
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>

#include "support/screenshots.h"
#include "logic/machine_faces.h"
#include "models/numeric.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/geo3d_painter.h"
#include "widgets/painters/painter.h"
#include "widgets/forms/chip.h"
#include "widgets/views/geometry_3d_view.h"
#include "widgets/painters/image_render.h"
#include "widgets/views/orientation_cube.h"

using namespace corvane;
using geo3d::ProjectionMode;
using geo3d::Visible;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The colour lit from the fixed light direction (0.32, 0.45, -0.83), for a
// face whose turned normal is n.
QRgb litColour(QRgb c, double nx, double ny, double nz) {
  const double l = 0.32 * nx + 0.45 * ny - 0.83 * nz;
  const double f = std::clamp(0.5 * std::max(l, 0.0) + 0.5, 0.35, 1.0);
  auto ch = [f](int v) { return static_cast<int>(std::round(v * f)); };
  return qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), qAlpha(c));
}

// Channels within one step: coverage of a face's own edges over itself.
bool closeTo(QRgb a, QRgb b, int tol = 1) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol && qAlpha(a) == qAlpha(b);
}

QString hex(QRgb c) { return QString::number(c, 16); }

QImage render(const Geometry& g, double yaw, double pitch, Visible v, ProjectionMode mode, QSize size,
              double zoom = 1.0) {
  return renderPainterImage(Geo3DPainter(g, yaw, pitch, zoom, v, mode), size);
}

void send(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A press, moves of `step` until `by` is covered, and a release.
void drag(QWidget* w, QPointF from, QPointF by, int steps = 20) {
  send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) send(w, QEvent::MouseMove, from + by * (double(i) / steps), Qt::LeftButton);
  send(w, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

void wheel(QWidget* w, int angleY, QPoint pixel = {}) {
  const QPointF pos(50, 50);
  QWheelEvent e(pos, w->mapToGlobal(pos), pixel, QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                pixel.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
  QCoreApplication::sendEvent(w, &e);
}

void pinch(QWidget* w, Qt::NativeGestureType type, double value = 0) {
  const QPointF pos(60, 60);
  QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, w->mapToGlobal(pos), value,
                        QPointF());
  QCoreApplication::sendEvent(w, &e);
}

// The view on a page background, as a screen would hold it.
class Page : public QWidget {
 public:
  explicit Page(Geometry3DView* view) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 8, 16, 24);
    l->addWidget(view);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppColors::surface()); }
};

}  // namespace

class Geometry3DViewTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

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

  void cubeShowsItsNearestFace() {
    struct Case {
      ViewPreset preset;
      QRgb nearest;
    };
    // From the front the -z face is nearest (the viewer looks along +z); from
    // the right the +x face.
    const Case cases[] = {{ViewPreset::front, 0xFF4A5A78}, {ViewPreset::right, 0xFF556888}};
    for (const Case& c : cases) {
      const PresetAngles a = presetAngles(c.preset);
      const QImage img = renderPainterImage(CubePainter(a.yaw, a.pitch), {96, 72}, Qt::white);
      QCOMPARE(hex(img.pixel(36, 46)), hex(c.nearest));
      QCOMPARE(hex(img.pixel(60, 26)), hex(c.nearest));
    }
    // At any angle only faces turned towards the viewer are kept, farthest
    // first, and at iso they are three; corners stay within 31.5 px of the
    // centre and axis tips within 28.1 px, inside the 96 x 72 box.
    QCOMPARE(geo3d::orientationCubeFaces(0.7, 0.45, 96, 72).size(), std::size_t(3));
    for (double yaw = -3; yaw <= 3; yaw += 0.37) {
      for (double pitch = -1.56; pitch <= 1.56; pitch += 0.26) {
        const auto faces = geo3d::orientationCubeFaces(yaw, pitch, 96, 72);
        QVERIFY(!faces.empty() && faces.size() <= 5);
        for (std::size_t i = 0; i < faces.size(); ++i) {
          if (i > 0) QVERIFY(faces[i - 1].depth >= faces[i].depth);
          for (const Pt& p : faces[i].corners) QVERIFY(std::hypot(p.x - 48, p.y - 36) <= 31.5);
        }
        for (const geo3d::Vec3& axis : {geo3d::Vec3{1, 0, 0}, geo3d::Vec3{0, 1, 0}, geo3d::Vec3{0, 0, 1}}) {
          const Pt tip = geo3d::orientationAxisTip(axis, yaw, pitch, 96, 72);
          QVERIFY(std::hypot(tip.x - 48, tip.y - 36) <= 28.1);
        }
      }
    }
    // At iso every pixel of the picture shows the face that covers it nearest.
    const QImage iso = renderPainterImage(CubePainter(0.7, 0.45), {96, 72}, Qt::white);
    const auto faces = geo3d::orientationCubeFaces(0.7, 0.45, 96, 72);
    int checked = 0;
    for (int y = 0; y < 72; y += 3) {
      for (int x = 0; x < 96; x += 3) {
        // The nearest face containing the pixel centre well inside (2 px from every edge).
        const QPointF c(x + 0.5, y + 0.5);
        QRgb want = 0;
        for (const auto& f : faces) {
          QPolygonF poly;
          for (const Pt& p : f.corners) poly << QPointF(p.x, p.y);
          QPainterPath path;
          path.addPolygon(poly);
          if (path.contains(c) && path.contains(c + QPointF(2, 0)) && path.contains(c - QPointF(2, 0)) &&
              path.contains(c + QPointF(0, 2)) && path.contains(c - QPointF(0, 2))) {
            want = f.color;
          }
        }
        // The axis lines are drawn on top: leave their neighbourhood out.
        bool nearAxis = false;
        for (const geo3d::Vec3& axis : {geo3d::Vec3{1, 0, 0}, geo3d::Vec3{0, 1, 0}, geo3d::Vec3{0, 0, 1}}) {
          const Pt tip = geo3d::orientationAxisTip(axis, 0.7, 0.45, 96, 72);
          const QPointF d(tip.x - 48, tip.y - 36), q = c - QPointF(48, 36);
          const double len2 = QPointF::dotProduct(d, d);
          const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(q, d) / len2, 0.0, 1.0) : 0.0;
          const QPointF off = q - d * t;
          nearAxis = nearAxis || std::hypot(off.x(), off.y()) < 2.5;
        }
        if (want == 0 || nearAxis) continue;
        ++checked;
        QCOMPARE(hex(iso.pixel(x, y)), hex(want));
      }
    }
    QVERIFY(checked > 40);
  }

  void dragTurnsWithinThePitchRange() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    QWidget* canvas = view.canvas();
    drag(canvas, {100, 50}, {0, 2000});
    QCOMPARE(view.pitch(), 1.4);
    QCOMPARE(view.yaw(), 0.7);
    drag(canvas, {100, 300}, {0, -5000});
    QCOMPARE(view.pitch(), -1.4);
    // The yaw grows without bound: 10 000 px are 100 rad.
    for (int i = 0; i < 10; ++i) drag(canvas, {10, 100}, {1000, 0});
    QVERIFY(std::abs(view.yaw() - (0.7 + 100)) < 1e-9);
    // A drag only turns: zoom, projection and visibility stay.
    QCOMPARE(view.zoom(), 1.0);
    QCOMPARE(view.projection(), ProjectionMode::perspective);
    // The top preset lies beyond the drag range; the first update brings it in.
    QTest::mouseClick(view.cube()->presetButton(ViewPreset::top), Qt::LeftButton);
    QCOMPARE(view.pitch(), -(kPi / 2 - 0.01));
    QCOMPARE(view.yaw(), 0.0);
    send(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    send(canvas, QEvent::MouseMove, {100, 108}, Qt::LeftButton);
    QCOMPARE(view.pitch(), -1.4);
    send(canvas, QEvent::MouseButtonRelease, {100, 108}, Qt::NoButton);
    // Each preset sets yaw and pitch only.
    view.setZoom(1.3);
    for (ViewPreset p : {ViewPreset::iso, ViewPreset::front, ViewPreset::right}) {
      QTest::mouseClick(view.cube()->presetButton(p), Qt::LeftButton);
      QCOMPARE(view.yaw(), presetAngles(p).yaw);
      QCOMPARE(view.pitch(), presetAngles(p).pitch);
      QCOMPARE(view.zoom(), 1.3);
    }
    // The canvas shows the camera it holds, and so does the cube.
    auto* painter = dynamic_cast<const Geo3DPainter*>(view.canvas()->painter().get());
    QVERIFY(painter);
    QCOMPARE(painter->yaw, kPi / 2);
    auto* cube = dynamic_cast<const CubePainter*>(view.cube()->cubeHost()->painter().get());
    QVERIFY(cube);
    QCOMPARE(cube->yaw, kPi / 2);
  }

  void wheelAndPinchKeepTheZoomRange() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    QWidget* canvas = view.canvas();
    // One notch away from the user (120 eighths of a degree) is 100 px of
    // scroll upwards: the zoom grows by 0.2.
    wheel(canvas, 120);
    QVERIFY(std::abs(view.zoom() - 1.2) < 1e-12);
    wheel(canvas, -120);
    QVERIFY(std::abs(view.zoom() - 1.0) < 1e-12);
    for (int i = 0; i < 10; ++i) wheel(canvas, 120);
    QCOMPARE(view.zoom(), 1.4);
    for (int i = 0; i < 10; ++i) wheel(canvas, -120);
    QCOMPARE(view.zoom(), 0.7);
    // Touchpads give their own pixels: 50 px of upward scroll is 0.1.
    wheel(canvas, 0, QPoint(0, 50));
    QVERIFY(std::abs(view.zoom() - 0.8) < 1e-12);
    // A pinch compounds on every update with the scale since its start.
    view.setZoom(1.0);
    pinch(canvas, Qt::BeginNativeGesture);
    pinch(canvas, Qt::ZoomNativeGesture, 0.1);  // scale 1.1: zoom * 1.03
    QVERIFY(std::abs(view.zoom() - 1.03) < 1e-12);
    pinch(canvas, Qt::ZoomNativeGesture, 0.1);  // scale 1.21: zoom * 1.063
    QVERIFY(std::abs(view.zoom() - 1.03 * 1.063) < 1e-12);
    for (int i = 0; i < 30; ++i) pinch(canvas, Qt::ZoomNativeGesture, 0.1);
    QCOMPARE(view.zoom(), 1.4);
    pinch(canvas, Qt::EndNativeGesture);
    pinch(canvas, Qt::BeginNativeGesture);
    for (int i = 0; i < 30; ++i) pinch(canvas, Qt::ZoomNativeGesture, -0.2);
    QCOMPARE(view.zoom(), 0.7);
    pinch(canvas, Qt::EndNativeGesture);
    view.setZoom(kNaN);
    QCOMPARE(view.zoom(), 0.7);
    view.setZoom(100);
    QCOMPARE(view.zoom(), 1.4);
  }

  void doubleClickResetsTheCameraOnly() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    drag(view.canvas(), {100, 100}, {300, 80});
    view.setZoom(1.3);
    QTest::mouseClick(view.cube()->projectionToggle(), Qt::LeftButton);
    QTest::mouseClick(view.magnetsChip(), Qt::LeftButton);
    QTest::mouseDClick(view.canvas(), Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(view.yaw(), 0.7);
    QCOMPARE(view.pitch(), 0.45);
    QCOMPARE(view.zoom(), 1.0);
    QCOMPARE(view.projection(), ProjectionMode::orthographic);
    QVERIFY(!view.visibleParts().magnets);
    QVERIFY(view.visibleParts().stator && view.visibleParts().rotor);
  }

  void projectionToggleAndChips() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    CubeButton* toggle = view.cube()->projectionToggle();
    QCOMPARE(toggle->label(), QStringLiteral("Persp"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggle->label(), QStringLiteral("Ortho"));
    QCOMPARE(view.projection(), ProjectionMode::orthographic);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggle->label(), QStringLiteral("Persp"));

    struct Case {
      Chip* chip;
      bool Visible::*flag;
      const char* label;
    };
    const Case cases[] = {{view.statorChip(), &Visible::stator, "Stator"},
                          {view.rotorChip(), &Visible::rotor, "Rotor"},
                          {view.magnetsChip(), &Visible::magnets, "Magnets"}};
    for (const Case& c : cases) {
      QCOMPARE(c.chip->label(), QString::fromLatin1(c.label));
      QTest::mouseClick(c.chip, Qt::LeftButton);
      QVERIFY(!(view.visibleParts().*c.flag));
      QVERIFY(!c.chip->isSelected());
      auto* painter = dynamic_cast<const Geo3DPainter*>(view.canvas()->painter().get());
      QVERIFY(!(painter->visible.*c.flag));
      // Only this part's flag changed.
      int on = 0;
      for (const Case& o : cases) on += (view.visibleParts().*o.flag) ? 1 : 0;
      QCOMPARE(on, 2);
      QTest::mouseClick(c.chip, Qt::LeftButton);
      QVERIFY(view.visibleParts().*c.flag);
      QVERIFY(c.chip->isSelected());
    }
    // With all three off the canvas shows only the background.
    for (const Case& c : cases) QTest::mouseClick(c.chip, Qt::LeftButton);
    const QImage whole = renderWidgetImage(view, QSize(600, 500));
    const QRect area = view.canvas()->geometry();
    const QImage bg = render(Geometry{}, 0.7, 0.45, {false, false, false}, ProjectionMode::perspective, area.size());
    for (int y = 0; y < bg.height(); y += 7) {
      for (int x = 0; x < bg.width() - OrientationCube::kWidth - 8; x += 7) {
        QVERIFY2(closeTo(whole.pixel(area.x() + x, area.y() + y), bg.pixel(x, y)),
                 qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
      }
    }
  }

  void newGeometryKeepsTheCamera() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    drag(view.canvas(), {100, 100}, {120, -60});
    view.setZoom(0.9);
    QTest::mouseClick(view.cube()->projectionToggle(), Qt::LeftButton);
    QTest::mouseClick(view.statorChip(), Qt::LeftButton);
    const double yaw = view.yaw(), pitch = view.pitch();
    for (const Geometry& g : {Geometry{}.copyWith({.slots = 36}),
                              Geometry{}.copyWith({.statorInnerDmm = 200}),  // fails validation: still drawn
                              Geometry{}.copyWith({.airgapMm = kNaN})}) {
      view.setMachine(g);
      QCOMPARE(view.machine().slots, g.slots);
      QCOMPARE(view.yaw(), yaw);
      QCOMPARE(view.pitch(), pitch);
      QCOMPARE(view.zoom(), 0.9);
      QCOMPARE(view.projection(), ProjectionMode::orthographic);
      QVERIFY(!view.visibleParts().stator);
      auto* painter = dynamic_cast<const Geo3DPainter*>(view.canvas()->painter().get());
      QCOMPARE(painter->geometry.slots, g.slots);
      QCOMPARE(renderWidgetImage(view, QSize(600, 500)).size(), QSize(600, 500));
    }
  }

  void cubeSitsInTheLowerRightCorner() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    const QImage img = renderWidgetImage(view, QSize(700, 520));
    QVERIFY(!img.isNull());
    const QRect cube = view.cube()->geometry();
    QCOMPARE(cube.width(), 108);
    QCOMPARE(view.canvas()->width() - cube.right() - 1, 8);
    QCOMPARE(view.canvas()->height() - cube.bottom() - 1, 8);
    // Everything the panel holds fits inside it.
    for (QWidget* w : view.cube()->findChildren<QWidget*>()) {
      QVERIFY2(view.cube()->rect().contains(QRect(w->mapTo(view.cube(), QPoint(0, 0)), w->size())),
               qPrintable(w->metaObject()->className()));
    }
    // The chips sit under the picture, centred.
    const QRect chips = view.statorChip()->parentWidget()->geometry();
    QVERIFY(chips.top() >= view.canvas()->geometry().bottom());
    QVERIFY(std::abs((chips.left() + chips.right()) / 2 - view.width() / 2) <= 2);
  }

  void screenshots() {
    struct Shot {
      const char* name;
      Geometry geometry;
      ViewPreset preset;
      bool ortho;
      Visible visible;
      QSize size;
    };
    const Geometry g;
    const Shot shots[] = {
        {.name = "iso_persp",
         .geometry = g,
         .preset = ViewPreset::iso,
         .ortho = false,
         .visible = {},
         .size = {1280, 800}},
        {.name = "iso_ortho",
         .geometry = g,
         .preset = ViewPreset::iso,
         .ortho = true,
         .visible = {},
         .size = {1280, 800}},
        {.name = "front_persp",
         .geometry = g,
         .preset = ViewPreset::front,
         .ortho = false,
         .visible = {},
         .size = {1280, 800}},
        {.name = "front_ortho",
         .geometry = g,
         .preset = ViewPreset::front,
         .ortho = true,
         .visible = {},
         .size = {1280, 800}},
        {.name = "top_persp",
         .geometry = g,
         .preset = ViewPreset::top,
         .ortho = false,
         .visible = {},
         .size = {1280, 800}},
        {.name = "top_ortho",
         .geometry = g,
         .preset = ViewPreset::top,
         .ortho = true,
         .visible = {},
         .size = {1280, 800}},
        {.name = "right_persp",
         .geometry = g,
         .preset = ViewPreset::right,
         .ortho = false,
         .visible = {},
         .size = {1280, 800}},
        {.name = "right_ortho",
         .geometry = g,
         .preset = ViewPreset::right,
         .ortho = true,
         .visible = {},
         .size = {1280, 800}},
        {.name = "magnets_only",
         .geometry = g,
         .preset = ViewPreset::iso,
         .ortho = false,
         .visible = {false, false, true},
         .size = {1280, 800}},
        {.name = "stator_hidden",
         .geometry = g,
         .preset = ViewPreset::iso,
         .ortho = false,
         .visible = {false, true, true},
         .size = {1280, 800}},
        {.name = "outer_rotor",
         .geometry = g.copyWith({.topology = MotorTopology::outerRotor}),
         .preset = ViewPreset::iso,
         .ortho = false,
         .visible = {},
         .size = {1280, 800}},
        {.name = "skew_3",
         .geometry = g.copyWith({.skewSectors = 3, .skewInterSectorAngleDeg = 20}),
         .preset = ViewPreset::iso,
         .ortho = false,
         .visible = {false, true, true},
         .size = {1280, 800}},
        {.name = "slots96_pp20",
         .geometry = g.copyWith({.slots = 96, .polePairs = 20}),
         .preset = ViewPreset::iso,
         .ortho = false,
         .visible = {},
         .size = {1280, 800}},
        {.name = "iso_narrow",
         .geometry = g,
         .preset = ViewPreset::iso,
         .ortho = false,
         .visible = {},
         .size = {600, 900}},
    };
    for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
      AppColors::setPalette(palette);
      const bool dark = palette == AppPalette::dark();
      for (const Shot& s : shots) {
        auto* view = new Geometry3DView(s.geometry, 0.7, 0.45);
        Page page(view);
        view->applyPreset(s.preset);
        if (s.ortho) view->toggleProjection();
        view->setVisibleParts(s.visible);
        const QImage img = renderWidgetImage(page, s.size);
        QCOMPARE(img.size(), s.size);
        const QString file = QStringLiteral("view3d_%1_%2.png")
                                 .arg(QLatin1String(s.name), dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(writePng(img, testing::screenshotPath(file)));
      }
    }
    AppColors::setPalette(AppPalette::dark());
  }
};

QTEST_MAIN(Geometry3DViewTest)
#include "geometry_3d_view_test.moc"
