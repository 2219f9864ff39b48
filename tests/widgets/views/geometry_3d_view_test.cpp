// The three-dimensional view: the camera driven by mouse, wheel and touchpad
// events within its ranges, the presets, the double click, the projection
// toggle and the chips, a new geometry under the kept camera, the cube's
// place, and screenshots of both themes (written to the build folder).
#include <cmath>

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "support/machine_3d_images.h"
#include "support/screenshots.h"
#include "models/numeric.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"
#include "widgets/painters/geo3d_painter.h"
#include "widgets/painters/image_render.h"
#include "widgets/views/cube_button.h"
#include "widgets/views/cube_painter.h"
#include "widgets/views/geometry_3d_view.h"
#include "widgets/views/orientation_cube.h"

namespace geometry_3d_view_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using geo3d::ProjectionMode;
using geo3d::Visible;

// Delivers one mouse event straight to `w`, without a window system, so the widget need not be
// shown. sendEvent returns after the handler has run, which lets a test check the result on its
// next line. `buttons` is the state after the event: left while dragging, none on the release.
void send(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A press, moves of `step` until `by` is covered, and a release.
void drag(QWidget* w, QPointF from, QPointF by, int steps = 20) {
  send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  // The cast keeps the division fractional; with integers each offset would be zero until the last
  // move. Covering 2000 px in 20 steps gives moves of 100 px, the last one ending exactly at `from
  // + by`.
  for (int i = 1; i <= steps; ++i) send(w, QEvent::MouseMove, from + by * (double(i) / steps), Qt::LeftButton);
  send(w, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

// `angleY` is in eighths of a degree, as a mouse wheel reports it. Passing a non-null `pixel`
// imitates a touchpad instead: the event then carries pixel scroll and the phase of a running
// scroll.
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
  // The layout makes the page the parent of `view`, so the page deletes it; the caller has to pass
  // a view allocated on the heap.
  explicit Page(Geometry3DView* view) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 8, 16, 24);
    l->addWidget(view);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppColors::surface()); }
};

// Each private slot runs as a test of its own and builds its own view, so no camera state passes
// from one to the next. Fonts and palette are shared by the whole process.
class Geometry3DViewTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void dragTurnsWithinThePitchRange() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    QWidget* canvas = view.canvas();
    // At 0.01 rad per pixel the first move of 100 px would already take the pitch from 0.45 to
    // 1.45, so it stops at the limit of 1.4 and the other moves must not push it further.
    drag(canvas, {100, 50}, {0, 2000});
    QCOMPARE(view.pitch(), 1.4);
    QCOMPARE(view.yaw(), 0.7);
    drag(canvas, {100, 300}, {0, -5000});
    QCOMPARE(view.pitch(), -1.4);
    // The yaw grows without bound: 10 000 px are 100 rad.
    for (int i = 0; i < 10; ++i) drag(canvas, {10, 100}, {1000, 0});
    // The sum is built from 200 moves of 0.5 rad each, so rounding errors add up and the check
    // needs a tolerance.
    QVERIFY(std::abs(view.yaw() - (0.7 + 100)) < 1e-9);
    // A drag only turns: zoom, projection and visibility stay.
    QCOMPARE(view.zoom(), 1.0);
    QCOMPARE(view.projection(), ProjectionMode::perspective);
    // The top preset lies beyond the drag range; the first update brings it in.
    QTest::mouseClick(view.cube()->presetButton(ViewPreset::top), Qt::LeftButton);
    QCOMPARE(view.pitch(), -(kPi / 2 - 0.01));
    // A fuzzy comparison against zero has no slack, so the preset must set the yaw to exactly 0,
    // whatever the drags before left in it.
    QCOMPARE(view.yaw(), 0.0);
    send(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    // A move of 8 px is worth 0.08 rad, which would only bring the pitch from about -1.561 to
    // -1.481. Reading -1.4 afterwards shows that the range is applied to the result, not just to
    // the movement.
    send(canvas, QEvent::MouseMove, {100, 108}, Qt::LeftButton);
    QCOMPARE(view.pitch(), -1.4);
    send(canvas, QEvent::MouseButtonRelease, {100, 108}, Qt::NoButton);
    // Each preset sets yaw and pitch only.
    view.setZoom(1.3);
    // The order matters: `right` comes last and leaves the yaw of pi/2 that the painter and the
    // cube are checked for below.
    for (ViewPreset p : {ViewPreset::iso, ViewPreset::front, ViewPreset::right}) {
      QTest::mouseClick(view.cube()->presetButton(p), Qt::LeftButton);
      QCOMPARE(view.yaw(), presetAngles(p).yaw);
      QCOMPARE(view.pitch(), presetAngles(p).pitch);
      QCOMPARE(view.zoom(), 1.3);
    }
    // The canvas shows the camera it holds, and so does the cube.
    auto* painter = dynamic_cast<const Geo3DPainter*>(view.canvas()->painter().get());
    // The cast yields null if the canvas holds another kind of painter, so this has to come before
    // the fields are read.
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
    // Two notches from 1.0 reach 1.4; the other eight must leave it there.
    for (int i = 0; i < 10; ++i) wheel(canvas, 120);
    QCOMPARE(view.zoom(), 1.4);
    for (int i = 0; i < 10; ++i) wheel(canvas, -120);
    QCOMPARE(view.zoom(), 0.7);
    // Touchpads give their own pixels: 50 px of upward scroll is 0.1.
    wheel(canvas, 0, QPoint(0, 50));
    // Counted from the lower limit of 0.7 that the loop above ended on, so a zoom that had run
    // past the limit unseen would show up here.
    QVERIFY(std::abs(view.zoom() - 0.8) < 1e-12);
    // A pinch compounds on every update with the scale since its start.
    view.setZoom(1.0);
    pinch(canvas, Qt::BeginNativeGesture);
    pinch(canvas, Qt::ZoomNativeGesture, 0.1);  // scale 1.1: zoom * 1.03
    // The factor is 1 + 0.3 * (scale - 1), so a scale of 1.1 gives 1.03.
    QVERIFY(std::abs(view.zoom() - 1.03) < 1e-12);
    pinch(canvas, Qt::ZoomNativeGesture, 0.1);  // scale 1.21: zoom * 1.063
    // The second factor multiplies the zoom already reached, not the zoom at the start of the
    // pinch: 1.03 * 1.063 is about 1.095.
    QVERIFY(std::abs(view.zoom() - 1.03 * 1.063) < 1e-12);
    // The scale keeps growing, so the steps do too: about 1.204, then 1.371, and the third update
    // would pass 1.4 and is held there.
    for (int i = 0; i < 30; ++i) pinch(canvas, Qt::ZoomNativeGesture, 0.1);
    QCOMPARE(view.zoom(), 1.4);
    pinch(canvas, Qt::EndNativeGesture);
    // A new gesture counts its scale from 1 again. The first update below then has scale 0.8 and
    // factor 0.94, taking 1.4 to 1.316; the fifth reaches the lower limit.
    pinch(canvas, Qt::BeginNativeGesture);
    for (int i = 0; i < 30; ++i) pinch(canvas, Qt::ZoomNativeGesture, -0.2);
    QCOMPARE(view.zoom(), 0.7);
    pinch(canvas, Qt::EndNativeGesture);
    // NaN compares false with everything, so it can slip through a plain range check; the zoom
    // must still read 0.7, as before the call.
    view.setZoom(kNaN);
    QCOMPARE(view.zoom(), 0.7);
    view.setZoom(100);
    QCOMPARE(view.zoom(), 1.4);
  }

  void doubleClickResetsTheCameraOnly() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    // Moves the camera well away from its start, to a yaw of 3.7 and a pitch of 1.25, so that the
    // reset has something to undo.
    drag(view.canvas(), {100, 100}, {300, 80});
    view.setZoom(1.3);
    QTest::mouseClick(view.cube()->projectionToggle(), Qt::LeftButton);
    QTest::mouseClick(view.magnetsChip(), Qt::LeftButton);
    QTest::mouseDClick(view.canvas(), Qt::LeftButton, {}, QPoint(200, 200));
    // The start angles are those given to the constructor, not those of a preset.
    QCOMPARE(view.yaw(), 0.7);
    QCOMPARE(view.pitch(), 0.45);
    QCOMPARE(view.zoom(), 1.0);
    // Projection and hidden parts are display choices, not camera state, and outlive the reset.
    QCOMPARE(view.projection(), ProjectionMode::orthographic);
    QVERIFY(!view.visibleParts().magnets);
    QVERIFY(view.visibleParts().stator && view.visibleParts().rotor);
  }

  void projectionToggleAndChips() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    view.resize(600, 500);
    CubeButton* toggle = view.cube()->projectionToggle();
    // The label names the projection in use, not the one a click would switch to.
    QCOMPARE(toggle->label(), QStringLiteral("Persp"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggle->label(), QStringLiteral("Ortho"));
    QCOMPARE(view.projection(), ProjectionMode::orthographic);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggle->label(), QStringLiteral("Persp"));

    // Ties a chip to its flag through a member pointer, so the same checks can read that flag both
    // from the view and from the painter.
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
      // Every round starts with all three parts shown, because the second click below restores the
      // one it hid; hence two remain.
      QCOMPARE(on, 2);
      QTest::mouseClick(c.chip, Qt::LeftButton);
      QVERIFY(view.visibleParts().*c.flag);
      QVERIFY(c.chip->isSelected());
    }
    // With all three off the canvas shows only the background.
    for (const Case& c : cases) QTest::mouseClick(c.chip, Qt::LeftButton);
    const QImage whole = renderWidgetImage(view, QSize(600, 500));
    // Read after the rendering, when the layout has given the canvas its final place.
    const QRect area = view.canvas()->geometry();
    // The reference is painted directly, without a widget, at the canvas size and with the camera
    // the view still has from its construction.
    const QImage bg = render(Geometry{}, 0.7, 0.45, {false, false, false}, ProjectionMode::perspective, area.size());
    for (int y = 0; y < bg.height(); y += 7) {
      // Samples every seventh pixel and stops short of the right-hand strip, as wide as the cube
      // plus its 8 px margin, where the cube would cover the background.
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
    // Taken after the drag, so the comparisons below are against a turned camera and not the start
    // angles.
    const double yaw = view.yaw(), pitch = view.pitch();
    for (const Geometry& g : {Geometry{}.copyWith({.slots = 36}),
                              Geometry{}.copyWith({.statorInnerDmm = 200}),  // fails validation: still drawn
                              Geometry{}.copyWith({.airgapMm = kNaN})}) {
      view.setMachine(g);
      // The slot count stands for the whole geometry: a comparison of all fields could not hold
      // for the NaN air gap, since NaN is unequal to itself.
      QCOMPARE(view.machine().slots, g.slots);
      QCOMPARE(view.yaw(), yaw);
      QCOMPARE(view.pitch(), pitch);
      QCOMPARE(view.zoom(), 0.9);
      QCOMPARE(view.projection(), ProjectionMode::orthographic);
      QVERIFY(!view.visibleParts().stator);
      auto* painter = dynamic_cast<const Geo3DPainter*>(view.canvas()->painter().get());
      QCOMPARE(painter->geometry.slots, g.slots);
      // Drawing must get through unusable dimensions as well; the check is on the image size, not
      // on what it shows.
      QCOMPARE(renderWidgetImage(view, QSize(600, 500)).size(), QSize(600, 500));
    }
  }

  void cubeSitsInTheLowerRightCorner() {
    Geometry3DView view(Geometry{}, 0.7, 0.45);
    const QImage img = renderWidgetImage(view, QSize(700, 520));
    QVERIFY(!img.isNull());
    const QRect cube = view.cube()->geometry();
    QCOMPARE(cube.width(), 108);
    // QRect's right() is the last column inside, hence the extra 1. In a canvas 700 px wide the
    // cube would span columns 584 to 691, and 700 - 691 - 1 = 8.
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
    // Halving integers and right() being inclusive cost up to a pixel: a row of 200 px centred in
    // 700 spans 250 to 449, whose middle comes out as 349, not 350.
    QVERIFY(std::abs((chips.left() + chips.right()) / 2 - view.width() / 2) <= 2);
  }

  void screenshots() {
    // One picture to take. `name` becomes part of the file name, so two shots with the same name
    // would overwrite each other.
    struct Shot {
      const char* name;
      Geometry geometry;
      ViewPreset preset;
      bool ortho;
      Visible visible;
      QSize size;
    };
    const Geometry g;
    // Four presets in both projections, then six variations of the iso view: 14 shots, written
    // once per theme as 28 files. No reference images are compared; the checks cover the size and
    // the writing.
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
      // Set before the view is built, so that colours picked during construction belong to this
      // theme too.
      AppColors::setPalette(palette);
      const bool dark = palette == AppPalette::dark();
      for (const Shot& s : shots) {
        // On the heap because the page owns it and deletes it at the end of each round. The fresh
        // view also starts in perspective, so a single toggle gives the orthographic shot.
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
    // The palette is global and would otherwise stay light for whatever runs next in this process.
    AppColors::setPalette(AppPalette::dark());
  }
};

// The class has Q_OBJECT inside a source file, so the generated .moc has to be included below for
// it to link.
CORVANE_TEST_CLASS(Geometry3DViewTest)

}  // namespace
}  // namespace geometry_3d_view_test
#include "geometry_3d_view_test.moc"
