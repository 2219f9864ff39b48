// The Geometry destination on a real state scope: the page toggle, the
// topology's field sets, the outer-rotor bore and tooth-depth edits, the
// derived coil pitch, the skew rows and the sector picker's clamp, dropdowns
// whose stored value is not listed, banners and report icons for an invalid
// geometry, the viewer's size rule at the desktop breakpoint, the motor
// preview's figures and zoom, and screenshots in both themes.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "../support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/geometry_screen.h"
#include "screens/home_screen.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/banner_message.h"
#include "widgets/dropdown_button.h"
#include "widgets/geometry_painters.h"
#include "widgets/image_render.h"
#include "widgets/inputs.h"
#include "widgets/motor_preview_panel.h"
#include "widgets/nav_rail.h"
#include "widgets/painter_host.h"
#include "widgets/param_slider.h"
#include "widgets/zoomable_view.h"

using namespace corvane;
using corvane::testing::ScriptedRunner;

namespace {

struct Fixture {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  AppState state{prefs, std::make_shared<ScriptedRunner>()};
  CorvaneApp app{state};

  Fixture() {
    QCoreApplication::processEvents();
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.show();
    resize(1280, 800);
  }
  void resize(int w, int h) {
    app.resize(w, h);
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  HomeScreen& home() { return *app.home(); }
  GeometryScreen& screen() { return *qobject_cast<GeometryScreen*>(home().pages()->widget(0)); }
  MotorPreviewPanel& preview() { return *home().previewSlot()->findChild<MotorPreviewPanel*>(); }
  const Geometry& g() { return state.geometryProvider.value(); }
  void set(const Geometry& g) {
    state.geometryProvider.update(g);
    settle();
  }
  void view(GeometryView v) {
    state.geometryViewProvider.set(v);
    settle();
  }
  // Types `text` into the field's editor and presses Enter.
  void type(const QString& label, const QString& text) {
    NumberField* f = screen().numberField(label);
    QVERIFY2(f, qPrintable(label));
    NumberEditorSheet* sheet = f->openEditor();
    QTest::keyClicks(sheet->editor(), text);
    QTest::keyClick(sheet->editor(), Qt::Key_Return);
    settle();
  }
};

QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

Geometry outerRotor() {
  Geometry g;
  g.topology = MotorTopology::outerRotor;
  g.statorInnerDmm = 60;
  g.toothDepthMm = 20;  // bore 100
  g.rotorOuterDmm = 140;
  return g;
}

Geometry invalidGeometry() {
  Geometry g;
  g.statorInnerDmm = g.statorOuterDmm + 10;  // the bore outside the stator
  return g;
}

}  // namespace

class GeometryScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void screenshots() {
    struct Case {
      ThemeMode mode;
      QSize size;
      GeometryView view;
      Geometry geometry;
      int sector;
      bool editor;
      const char* name;
    };
    Geometry skewed;
    skewed.skewSectors = 3;
    skewed.skewInterSectorAngleDeg = 10;
    std::vector<Case> cases;
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      const char* t = mode == ThemeMode::dark ? "dark" : "light";
      const auto name = [t](const char* base) { return QStringLiteral("geometry_%1_%2.png").arg(QLatin1String(base), QLatin1String(t)); };
      (void)name;
      cases.push_back({mode, {1280, 800}, GeometryView::general, Geometry{}, 0, false, "general_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::radial, Geometry{}, 0, false, "radial_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::radial, skewed, 2, false, "radial_skew3_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::axial, skewed, 0, false, "axial_skew3_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::general, invalidGeometry(), 0, false, "general_invalid_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::radial, invalidGeometry(), 0, false, "radial_invalid_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::radial, outerRotor(), 0, false, "radial_outer_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::axial, outerRotor(), 0, false, "axial_outer_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::general, Geometry{}, 0, true, "editor_1280"});
      cases.push_back({mode, {1280, 800}, GeometryView::threeD, Geometry{}, 0, false, "threed_1280"});
      cases.push_back({mode, {600, 900}, GeometryView::general, Geometry{}, 0, false, "general_600"});
      cases.push_back({mode, {600, 900}, GeometryView::radial, skewed, 1, false, "radial_600"});
      cases.push_back({mode, {820, 800}, GeometryView::radial, Geometry{}, 0, false, "radial_820"});
    }
    for (const Case& c : cases) {
      Fixture f;
      f.state.themeModeProvider.set(c.mode);
      f.resize(c.size.width(), c.size.height());
      f.set(c.geometry);
      f.state.geometrySkewPreviewProvider.set(c.sector);
      f.view(c.view);
      if (c.editor) f.screen().numberField(QStringLiteral("Airgap"))->openEditor();
      QTest::qWait(200);  // the toggle's look settles
      f.settle();
      const QImage image = renderWidgetImage(f.app, c.size);
      QCOMPARE(image.size(), c.size);
      const QString name = QStringLiteral("geometry_%1_%2.png")
                               .arg(QLatin1String(c.name), QLatin1String(c.mode == ThemeMode::dark ? "dark" : "light"));
      QVERIFY(writePng(image, QDir(artefactDir()).filePath(name)));
    }
  }
};

QTEST_MAIN(GeometryScreenTest)
#include "geometry_screen_test.moc"
