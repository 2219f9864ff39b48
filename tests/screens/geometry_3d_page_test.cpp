// The Geometry screen's 3D page in the main window: the view in its frame
// with the caption, drawn for an invalid geometry too, following geometry
// edits made on the other pages while keeping its camera, and screenshots of
// both layouts in both themes (written to the build folder).
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/dialog_env.h"

#include "support/app_window.h"
#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/geometry_screen.h"
#include "screens/home_screen.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/geo3d_painter.h"
#include "widgets/painters/painter.h"
#include "widgets/views/geometry_3d_view.h"
#include "widgets/painters/image_render.h"

namespace geometry_3d_page_test {
namespace {

using namespace corvane;
using corvane::testing::artefactDir;
using corvane::testing::ScriptedRunner;

// Drives the 3D page through the state cells of a whole main window, then reads back the view, its
// camera and the painter on its canvas. show3D() has to run before the view is measured, because
// it selects the page and lets the window settle. Geometry goes in through geometryProvider, the
// way the other pages hand over their edits, so the checks cover the path from that cell to the
// painter. The tests share no window: the two checks build one Fixture each, and the screenshots
// build one per picture.
struct Fixture : corvane::testing::AppWindow {
  GeometryScreen& screen() { return *qobject_cast<GeometryScreen*>(app.home()->pages()->widget(0)); }
  Geometry3DView* view() { return screen().threeDSlot()->findChild<Geometry3DView*>(); }
  // The cast gives null when the canvas holds some other painter. The pointer is borrowed from the
  // canvas's smart pointer, so fetch it again after an edit and do not keep it.
  const Geo3DPainter* picture() { return dynamic_cast<const Geo3DPainter*>(view()->canvas()->painter().get()); }
  void show3D() {
    state.design.geometryViewProvider.set(GeometryView::threeD);
    settle();
  }
};

class Geometry3DPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void viewFillsTheFrameAboveItsCaption() {
    Fixture f;
    f.show3D();
    Geometry3DView* view = f.view();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->yaw(), 0.7);
    QCOMPARE(view->pitch(), 0.45);
    QCOMPARE(view->zoom(), 1.0);
    QCOMPARE(view->projection(), geo3d::ProjectionMode::perspective);
    auto* frame = f.screen().findChild<QWidget*>(QStringLiteral("threeDFrame"));
    auto* caption = frame->findChild<QLabel*>(QStringLiteral("viewerCaption"));
    QCOMPARE(caption->text(), QStringLiteral("Drag \u00B7 pinch \u00B7 cube presets \u00B7 Ortho/Persp"));
    const QRect v(view->mapTo(frame, QPoint(0, 0)), view->size());
    // Both positions are in the frame's coordinates. QRect::bottom() is the last pixel row inside
    // the view, so the strict comparison still lets the view end directly above the caption.
    QVERIFY(v.bottom() < caption->mapTo(frame, QPoint(0, 0)).y());
    QVERIFY(v.height() > frame->height() / 2);
    QVERIFY(std::abs(v.width() - frame->width()) <= 4);  // the frame's insets of 2 px
  }

  void invalidGeometryIsDrawnAndEditsKeepTheCamera() {
    Fixture f;
    f.show3D();
    Geometry3DView* view = f.view();
    view->applyPreset(ViewPreset::right);
    view->setZoom(1.2);
    view->toggleProjection();
    // The last flag hides the magnets; the end of the test reads it back, so part visibility has
    // to survive the edits along with the camera.
    view->setVisibleParts({true, true, false});
    // Edits arrive from the other pages through the geometry cell.
    Geometry bad;
    bad.statorInnerDmm = bad.statorOuterDmm + 10;
    QVERIFY(bad.validationError().has_value());
    f.state.design.geometryProvider.update(bad);
    f.settle();
    QCOMPARE(f.picture()->geometry.statorInnerDmm, bad.statorInnerDmm);
    const QImage img = renderWidgetImage(*view->canvas(), view->canvas()->size());
    // The same camera and size with every part hidden gives the bare background. If the middle
    // pixel differs from it, a part was drawn there in spite of the invalid geometry.
    const QImage bg = renderPainterImage(
        Geo3DPainter(bad, view->yaw(), view->pitch(), view->zoom(), {false, false, false}, view->projection()),
        view->canvas()->size());
    QVERIFY(img.pixel(img.width() / 2, img.height() / 2) != bg.pixel(bg.width() / 2, bg.height() / 2));

    // The second edit arrives while another page is shown. Afterwards the view must be the same
    // object, with the preset's angles and a zoom of 1.2 in place of the starting 0.45 pitch and
    // 1.0 zoom.
    f.state.design.geometryViewProvider.set(GeometryView::general);
    f.state.design.geometryProvider.update(Geometry{}.copyWith({.slots = 36, .polePairs = 3}));
    f.settle();
    f.show3D();
    QCOMPARE(f.view(), view);
    QCOMPARE(f.picture()->geometry.slots, 36);
    QCOMPARE(view->yaw(), presetAngles(ViewPreset::right).yaw);
    QCOMPARE(view->pitch(), 0.0);
    QCOMPARE(view->zoom(), 1.2);
    QCOMPARE(view->projection(), geo3d::ProjectionMode::orthographic);
    QVERIFY(!view->visibleParts().magnets);
  }

  void screenshots() {
    struct Case {
      ThemeMode mode;
      QSize size;
      const char* name;
    };
    const Case cases[] = {
        {ThemeMode::dark, {1280, 800}, "geometry3d_1280x800_dark.png"},
        {ThemeMode::light, {1280, 800}, "geometry3d_1280x800_light.png"},
        {ThemeMode::dark, {600, 900}, "geometry3d_600x900_dark.png"},
        {ThemeMode::light, {600, 900}, "geometry3d_600x900_light.png"},
    };
    for (const Case& c : cases) {
      Fixture f;
      f.state.session.themeModeProvider.set(c.mode);
      f.resize(c.size.width(), c.size.height());
      f.show3D();
      QTest::qWait(200);  // the page toggle's look settles
      f.settle();
      const QImage image = renderWidgetImage(f.app, c.size);
      QCOMPARE(image.size(), c.size);
      QVERIFY(writePng(image, QDir(artefactDir()).filePath(QLatin1String(c.name))));
    }
  }
};

CORVANE_TEST_CLASS(Geometry3DPageTest)

}  // namespace
}  // namespace geometry_3d_page_test
#include "geometry_3d_page_test.moc"
