// The main window against a scripted runner: the layout breakpoints, the
// page column beside the preview, the run button's states, a run to the end
// and a cancelled one, the theme flip that rebuilds the page tree, and
// screenshots of both layouts in both themes (written to the build folder).
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/dialog_env.h"
#include "support/machine_geometries.h"

#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "services/local_engine.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/performance/action_button.h"
#include "screens/performance/cancel_sweep_dialog.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/export_page.h"
#include "screens/performance/linear_progress.h"
#include "screens/performance/performance_screen.h"
#include "screens/performance/range_fields.h"
#include "screens/performance/result_page.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/chrome/bottom_nav_bar.h"
#include "widgets/chrome/floating_button.h"
#include "widgets/painters/image_render.h"
#include "widgets/forms/number_field.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/chrome/nav_rail.h"
#include "widgets/chrome/rail_brand.h"

namespace home_screen_test {
namespace {

using namespace corvane;
using corvane::testing::artefactDir;
using corvane::testing::invalidGeometry;
using corvane::testing::ScriptedRun;
using corvane::testing::ScriptedRunner;

// A sweep state as the main window sees it: a cell and whether it runs.
struct FakeSweep {
  // The flag is both the thing the window watches and what the getter passed to watchSweep reads,
  // so setting it acts out the start and end of a sweep without a solver.
  StateCell<bool> running{false};
};

// One complete window over its own settings file and a runner that the test plays by hand. The
// order of the members matters: each is built from the ones above it and destroyed before them, so
// the window goes first and the temporary folder last.
struct Fixture {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  // Shared with the state so that the test keeps its own handle: it counts the runs here and ends
  // them through runner->last.
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  AppState state{prefs, runner};
  CorvaneApp app{state};

  Fixture() {
    QCoreApplication::processEvents();  // the stored theme mode is read
    // With this attribute the widgets are laid out and report isVisible() as usual, but no window
    // appears on the screen.
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.show();
  }
  // Looked up on each call because a change of theme replaces the home screen. A reference or
  // child pointer taken from it must not be kept across such a change.
  HomeScreen& home() { return *app.home(); }
  void resize(int w, int h = 800) {
    app.resize(w, h);
    // Resizing posts layout requests. They are delivered here, so that the widths and visibility a
    // test reads next belong to the new size.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
};

// Each test builds its own window, so what passes from one to the next is process-wide: the loaded
// fonts, the palette in AppColors and that of qApp. A test that turns the palette light must
// reckon with the ones after it.
class HomeScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void layoutFollowsTheWindowWidth() {
    struct Case {
      int width;
      bool wide;
      bool extended;
    };
    // The widths sit on both sides of each breakpoint: 819 is the last narrow one and 820 the
    // first with the rail, 1179 the last with a collapsed rail and 1180 the first with an extended
    // one.
    const Case cases[] = {{600, false, false}, {819, false, false}, {820, true, false},
                          {1179, true, false}, {1180, true, true},  {1600, true, true}};
    // One window goes through all the widths, so the layouts are reached by changing the live
    // window and not by building it at that size.
    Fixture f;
    for (const Case& c : cases) {
      f.resize(c.width);
      HomeScreen& h = f.home();
      QCOMPARE(h.isWide(), c.wide);
      QCOMPARE(h.rail()->isVisible(), c.wide);
      QCOMPARE(h.titleBar()->isVisible(), !c.wide);
      QCOMPARE(h.bottomNav()->isVisible(), !c.wide);
      QCOMPARE(h.overflowButton()->isVisible(), !c.wide);
      if (c.wide) {
        QCOMPARE(h.rail()->isExtended(), c.extended);
        QCOMPARE(h.railBrand()->isExtended(), c.extended);
        // The collapsed rail is 76 px wide, so 820 and 1179 give 76, while 1180 and 1600 give
        // kExtendedWidth.
        QCOMPARE(h.rail()->width(), c.extended ? NavRail::kExtendedWidth : 76);
      }
    }
  }

  void destinationsKeepTheirStateAcrossLayouts() {
    Fixture f;
    f.resize(1280);
    // The press goes through the rail's own mouse handling, at the middle of the third destination
    // (they count from 0), so hit testing is covered as well as the change of tab.
    QTest::mouseClick(f.home().rail(), Qt::LeftButton, {}, f.home().rail()->destinationRect(2).center());
    QCOMPARE(f.home().tabIndex(), 2);
    // Kept to compare addresses after the window turns narrow: the same widget must still be
    // current, which shows that the page was moved over and not built anew.
    QWidget* coilPage = f.home().pages()->currentWidget();
    f.resize(700);
    QCOMPARE(f.home().tabIndex(), 2);
    QCOMPARE(f.home().pages()->currentWidget(), coilPage);
    QCOMPARE(f.home().bottomNav()->selectedIndex(), 2);
    QTest::mouseClick(f.home().bottomNav(), Qt::LeftButton, {}, f.home().bottomNav()->destinationRect(5).center());
    QCOMPARE(f.home().tabIndex(), 5);
    QVERIFY(qobject_cast<PerformanceScreen*>(f.home().pages()->currentWidget()));
  }

  void pressOnNothingTakesTheFocusAway() {
    Fixture f;
    // Focus needs an active window: show this one for real (offscreen).
    f.app.hide();
    // Qt looks at this attribute when the window is shown, and the fixture has already shown it
    // once. That is why it is cleared between hide() and show().
    f.app.setAttribute(Qt::WA_DontShowOnScreen, false);
    f.app.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.app));
    f.resize(1280);
    // The page owns the field. It is in no layout, so it needs its own show() and stays at the
    // page's top left corner, clear of the press at (300, 400).
    auto* field = new QLineEdit(f.home().pages()->widget(0));
    field->show();
    f.app.activateWindow();
    field->setFocus();
    // Focus arrives with the activation of the window, which may take some turns of the event
    // loop. Without this wait the last check could pass on a field that never had the focus.
    QTRY_VERIFY(field->hasFocus());
    QTest::mouseClick(f.home().pages()->widget(0), Qt::LeftButton, {}, QPoint(300, 400));
    QVERIFY(!field->hasFocus());
  }

  // The preview gives way in these cases: the radial view on tab 0, the database sub-page on tab
  // 3, tabs 4 and 5, and a preview switched off. The radial view on tab 1 shows that the geometry
  // view does not count there.
  void pageColumnBesideThePreview() {
    struct Case {
      int tab;
      GeometryView view;
      SetupPage setup;
      bool showPreview;
      bool full;
    };
    const Case cases[] = {
        {.tab = 0, .view = GeometryView::general, .setup = SetupPage::study, .showPreview = true, .full = false},
        {.tab = 0, .view = GeometryView::axial, .setup = SetupPage::study, .showPreview = true, .full = false},
        {.tab = 0, .view = GeometryView::threeD, .setup = SetupPage::study, .showPreview = true, .full = false},
        {.tab = 0, .view = GeometryView::radial, .setup = SetupPage::study, .showPreview = true, .full = true},
        {.tab = 1, .view = GeometryView::radial, .setup = SetupPage::study, .showPreview = true, .full = false},
        {.tab = 2, .view = GeometryView::general, .setup = SetupPage::study, .showPreview = true, .full = false},
        {.tab = 3, .view = GeometryView::general, .setup = SetupPage::losses, .showPreview = true, .full = false},
        {.tab = 3, .view = GeometryView::general, .setup = SetupPage::database, .showPreview = true, .full = true},
        {.tab = 4, .view = GeometryView::general, .setup = SetupPage::study, .showPreview = true, .full = true},
        {.tab = 5, .view = GeometryView::general, .setup = SetupPage::study, .showPreview = true, .full = true},
        {.tab = 1, .view = GeometryView::general, .setup = SetupPage::study, .showPreview = false, .full = true},
        // shown again
        {.tab = 2, .view = GeometryView::general, .setup = SetupPage::study, .showPreview = true, .full = false},
    };
    // The cases share one window and run in order, so each also tests the change from the one
    // before. The last row needs this: it follows the row with the preview off and expects the
    // slot to come back.
    Fixture f;
    f.resize(1280);
    for (const Case& c : cases) {
      // All four inputs are set for every case, so that nothing is left over from the row before.
      f.state.design.geometryViewProvider.set(c.view);
      f.app.setupPageProvider().set(c.setup);
      f.home().setShowPreview(c.showPreview);
      f.home().setTabIndex(c.tab);
      // The size is the same as before; the call is made for the events it delivers, so that the
      // column has its new width when it is measured.
      f.resize(1280);
      QCOMPARE(f.home().pageTakesFullWidth(), c.full);
      QCOMPARE(f.home().previewSlot()->isVisible(), !c.full);
      if (!c.full) {
        QCOMPARE(f.home().pageColumn()->width(), HomeScreen::kPageColumnWidth);
      } else {
        // At 1280 the rail is extended, since that starts at 1180. The column then gets everything
        // but the rail and one more pixel.
        QCOMPARE(f.home().pageColumn()->width(), 1280 - NavRail::kExtendedWidth - 1);
      }
    }
  }

  // Two kinds of bad design are told apart: an invalid geometry leaves the button enabled and
  // refuses the press, while a valid geometry with an infeasible winding disables it. The steps
  // build on each other, and the run started near the end is still going in the sweep part.
  void runButtonFollowsRunAndDesign() {
    Fixture f;
    f.resize(1280);
    FloatingButton* button = f.home().runButton();
    QVERIFY(!button->isVisible());  // Geometry: no button
    f.home().setTabIndex(HomeScreen::kResultsTab);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Run"));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->background(), AppColors::accent());

    // A copy, not a reference, because the cell is overwritten twice before this value is put
    // back.
    const Geometry good = f.state.design.geometryProvider.value();
    f.state.design.geometryProvider.update(invalidGeometry());
    QVERIFY(f.state.design.geometryProvider.value().validationError().has_value());
    // Run stays: the press is refused with the reason on the Results page,
    // and nothing is solved.
    QCOMPARE(button->text(), QStringLiteral("Run"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // The refusal comes before the runner is asked for anything, so its count stays at 0 although
    // the phase has changed.
    QCOMPARE(f.runner->runs, 0);
    QCOMPARE(f.state.run.simulationController.value().phase, RunPhase::refused);
    QCOMPARE(button->text(), QStringLiteral("Run"));

    // A valid geometry whose winding is not feasible.
    Geometry g = good;
    // 18 slots for 18 poles put neighbouring slots 9 × 360 / 18 = 180 electrical degrees apart.
    // Each slot is then in phase or in opposition with the others, which leaves no 120 degree
    // shift for three phases.
    g.slots = 18;
    g.polePairs = 9;
    f.state.design.geometryProvider.update(g);
    QVERIFY(!f.state.design.geometryProvider.value().validationError().has_value());
    QVERIFY(!f.state.design.windingLayoutProvider.value().feasible);
    QVERIFY(!button->isEnabled());

    f.state.design.geometryProvider.update(good);
    QVERIFY(button->isEnabled());
    // The earlier refusal must not stick: with the good geometry back, the same button starts a
    // run. The scripted runner delivers nothing by itself, so the phase stays at running.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(f.state.run.simulationController.value().phase, RunPhase::running);
    QCOMPARE(button->text(), QStringLiteral("Cancel"));
    QCOMPARE(button->glyph(), IconGlyph::stopRounded);
    QCOMPARE(button->background(), AppColors::danger());
    QVERIFY(button->isEnabled());

    // While a sweep runs, Results has no run button at all.
    FakeSweep sweep;
    f.home().watchSweep(&sweep.running, [&sweep] { return sweep.running.value(); });
    sweep.running.set(true);
    QVERIFY(!button->isVisible());
    // The simulation is still running, so ending the sweep must bring the button back without
    // another press or change of tab.
    sweep.running.set(false);
    QVERIFY(button->isVisible());
  }

  void runToTheEndShowsResults() {
    Fixture f;
    f.resize(1280);
    // Any frame but 0 will do: it makes the reset at the start of the run visible in the check
    // below.
    f.state.run.frameIndexProvider.set(7);
    f.home().setTabIndex(HomeScreen::kResultsTab);
    QTest::mouseClick(f.home().runButton(), Qt::LeftButton);
    QCOMPARE(f.runner->runs, 1);
    QCOMPARE(f.state.run.frameIndexProvider.value(), 0);
    QCOMPARE(f.state.run.simulationController.value().phase, RunPhase::running);
    f.home().setTabIndex(0);  // the user looks at Geometry meanwhile
    // Progress alone must not move the window to Results; only the end of the run does.
    f.runner->last->deliverProgress(0.5);
    QCOMPARE(f.home().tabIndex(), 0);
    // An empty result is enough, as only the phase and the tab are checked. Both are read straight
    // after the call, so the change must be complete when deliverResult returns.
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>());
    QCOMPARE(f.state.run.simulationController.value().phase, RunPhase::done);
    QCOMPARE(f.home().tabIndex(), HomeScreen::kResultsTab);
    QCOMPARE(f.home().rail()->selectedIndex(), HomeScreen::kResultsTab);
    QCOMPARE(f.home().runButton()->text(), QStringLiteral("Run"));
    // A later change that is still "done" does not pull the window back.
    f.home().setTabIndex(1);
    f.state.run.simulationController.set(f.state.run.simulationController.value());
    QCOMPARE(f.home().tabIndex(), 1);
  }

  // The counterpart of the run that ends well: neither a cancel nor an error may change the tab.
  // It also shows that a new run can start from the cancelled phase.
  void cancelledOrFailedRunStaysPut() {
    Fixture f;
    f.resize(700);  // narrow: the button floats above the bottom bar
    f.home().setTabIndex(HomeScreen::kResultsTab);
    FloatingButton* button = f.home().runButton();
    // The top of the bar is mapped into the home screen's coordinates, to be compared with the
    // button's own rectangle.
    QVERIFY(button->geometry().bottom() < f.home().bottomNav()->mapTo(&f.home(), QPoint(0, 0)).y());
    QTest::mouseClick(button, Qt::LeftButton);
    ScriptedRun* run = f.runner->last;
    // Leaving Results and returning during a run must leave the button as Cancel; if it had gone
    // back to Run, the next press would not cancel.
    f.home().setTabIndex(2);
    f.home().setTabIndex(HomeScreen::kResultsTab);
    QTest::mouseClick(button, Qt::LeftButton);  // Cancel
    QCOMPARE(f.state.run.simulationController.value().phase, RunPhase::cancelled);
    // The phase belongs to the controller; this flag shows that the cancel also reached the run
    // itself.
    QVERIFY(run->ended);
    QCOMPARE(button->text(), QStringLiteral("Run"));
    QVERIFY(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    // Results is left before the failure, so that a jump back to it, as after a good run, would
    // show in the last check.
    f.home().setTabIndex(1);
    f.runner->last->endWith(RunFailure::error(QStringLiteral("solver failed")));
    QCOMPARE(f.state.run.simulationController.value().phase, RunPhase::error);
    QCOMPARE(f.home().tabIndex(), 1);
  }

  // The real engine, when the worker and the solver library are built beside
  // the test: Run on the default design (a coarse mesh, to keep it short)
  // ends done on Results, and a second run is cancelled at once.
  void realEngineRunsTheDefaultDesign() {
    const QDir here(QCoreApplication::applicationDirPath());
    // The test goes on only if the worker exists and at least one of the two library names is
    // found beside the test program. Otherwise it is skipped, not failed.
    if (!QFileInfo::exists(LocalEngine::defaultWorkerProgram()) ||
        (!here.exists(QStringLiteral("libhalvik.so")) && !here.exists(QStringLiteral("halvik.dll")))) {
      QSKIP("solver worker or library not built");
    }
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    // The fixture is built around the scripted runner, so the same parts are put together here
    // with the real engine. This window is never shown, so the checks read texts, tab and phase
    // but no visibility.
    AppState state(prefs, std::make_shared<LocalEngine>());
    CorvaneApp app(state);
    app.resize(1280, 800);
    MeshOptions mesh;
    mesh.radialLayers = 8;
    mesh.airgapRadialLayers = 2;
    mesh.angularDivisions = 48;
    mesh.rotorSteps = 4;
    state.design.meshProvider.set(mesh);
    HomeScreen& home = *app.home();
    home.setTabIndex(HomeScreen::kResultsTab);
    QTest::mouseClick(home.runButton(), Qt::LeftButton);
    QCOMPARE(state.run.simulationController.value().phase, RunPhase::running);
    home.setTabIndex(0);
    // The wait ends with any phase other than running, so a failure is reported at once and not
    // after the full 120 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(state.run.simulationController.value().phase != RunPhase::running, 120000);
    // Compared before the phase, so that a failed solve prints the engine's own message and not
    // just a wrong phase.
    QCOMPARE(state.run.simulationController.value().error.value_or(QString()), QString());
    QCOMPARE(state.run.simulationController.value().phase, RunPhase::done);
    QVERIFY(state.run.simulationController.value().result != nullptr);
    QCOMPARE(home.tabIndex(), HomeScreen::kResultsTab);

    QTest::mouseClick(home.runButton(), Qt::LeftButton);
    QCOMPARE(home.runButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(home.runButton(), Qt::LeftButton);
    QCOMPARE(state.run.simulationController.value().phase, RunPhase::cancelled);
    QCOMPARE(home.runButton()->text(), QStringLiteral("Run"));
  }

  void themeFlipRebuildsThePageTree() {
    Fixture f;
    f.resize(1280);
    // One build only: nothing is stored in the fresh settings file, so reading the mode leaves the
    // dark start as it is.
    QCOMPARE(f.app.pageTreeBuilds(), 1);
    QCOMPARE(AppColors::palette(), AppPalette::dark());
    f.home().setTabIndex(3);
    f.home().setShowPreview(false);
    Geometry g = f.state.design.geometryProvider.value();
    g.stackLengthMm = 77;
    f.state.design.geometryProvider.update(g);
    // A QPointer turns null when its object is destroyed, which lets the test see that the old
    // tree really goes away.
    QPointer<HomeScreen> before = f.app.home();

    f.state.session.themeModeProvider.set(ThemeMode::light);
    QCOMPARE(f.app.pageTreeBuilds(), 2);
    QCOMPARE(AppColors::palette(), AppPalette::light());
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor::fromRgba(AppPalette::light().bg));
    QVERIFY(f.app.home() != before.data());
    // processEvents() does not ordinarily carry out deferred deletes posted at the same loop
    // level, so they are sent here by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(before.isNull());
    // The destination stays (the new tree shows what the old one did), the
    // cells keep their values.
    QCOMPARE(f.home().tabIndex(), 3);
    // It was switched off before the flip. This switch lives in the home screen and not in a state
    // cell, so the new screen starts with the preview on.
    QVERIFY(f.home().showPreview());
    QCOMPARE(f.state.design.geometryProvider.value().stackLengthMm, 77.0);
    // The title still names the design and marks the edit.
    QTRY_COMPARE(f.app.windowTitle(), QStringLiteral("Untitled[*] — Corvane"));
    // The [*] in the title is Qt's place for the mark of unsaved changes. windowTitle() returns it
    // as written, so the modified state needs its own check.
    QTRY_VERIFY(f.app.isWindowModified());

    // The mode in force again changes nothing.
    f.state.session.themeModeProvider.set(ThemeMode::light);
    QCOMPARE(f.app.pageTreeBuilds(), 2);

    // System mode follows the platform; a flip of the platform flips the palette.
    f.app.setPlatformBrightness(Brightness::light);
    f.state.session.themeModeProvider.set(ThemeMode::system);
    QCOMPARE(f.app.pageTreeBuilds(), 2);
    f.app.setPlatformBrightness(Brightness::dark);
    QCOMPARE(f.app.pageTreeBuilds(), 3);
    QCOMPARE(AppColors::palette(), AppPalette::dark());
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor::fromRgba(AppPalette::dark().bg));
  }

  void everyValueBoxHoldsItsLongestValue() {
    // Every number field of every destination and sub-page, at the longest
    // value its box is made for: negative, with all its whole digits.
    for (const QSize size : {QSize(1400, 900), QSize(700, 900)}) {
      Fixture f;
      f.resize(size.width(), size.height());
      int checked = 0;
      // The search goes through the whole tree, hidden pages included, so no tab is changed. A
      // failed check returns from this lambda only: the test is marked as failed and goes on with
      // the next sub-page.
      const auto checkAll = [&] {
        QCoreApplication::processEvents();
        for (NumberField* field : f.home().findChildren<NumberField*>()) {
          const double whole = field->decimals() <= 0 ? 99999 : 9999;
          // With 2 decimals this is -(9999 + 1 - 0.01) = -9999.99, and with none -(99999 + 1 - 1)
          // = -99999. A negative number of decimals counts as none.
          field->setValue(-(whole + 1 - std::pow(10.0, -std::max(0, field->decimals()))));
          QVERIFY2(field->showsWholeText(), qPrintable(field->label() + QStringLiteral(": ") + field->shownText() +
                                                       QLatin1Char(' ') + field->unit()));
          ++checked;
        }
      };
      for (SetupPage page :
           {SetupPage::study, SetupPage::emSolve, SetupPage::losses, SetupPage::weight, SetupPage::database}) {
        f.app.setupPageProvider().set(page);
        checkAll();
      }
      // Guards against passing with nothing tested, should the search find no fields. Fields
      // present under several sub-pages are counted each time.
      QVERIFY(checked > 30);
    }
  }

  void storedLightModeTurnsTheWindowLight() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    // Written before the state and the window exist. The fixture has no gap for this, since its
    // constructor already reads the stored mode.
    prefs.setString(QStringLiteral("theme_mode"), QStringLiteral("light"));
    AppState state(prefs, std::make_shared<ScriptedRunner>());
    CorvaneApp app(state);
    QCOMPARE(app.effectiveBrightness(), Brightness::dark);  // until the stored mode is read
    QCoreApplication::processEvents();
    QCOMPARE(app.effectiveBrightness(), Brightness::light);
    QCOMPARE(AppColors::palette(), AppPalette::light());
    // The first build is the dark one from the constructor, the second follows the stored mode.
    QCOMPARE(app.pageTreeBuilds(), 2);
    // The palette is shared by the whole process, so dark is put back for the tests that follow.
    state.session.themeModeProvider.set(ThemeMode::dark);
  }

  void widgetTextUsesPlexSans() {
    if (!AppFonts::load(AppFonts::defaultFolder()).hasSans) QSKIP("IBM Plex fonts not installed (scripts/setup.sh)");
    Fixture f;
    f.resize(1280);
    // A card title of the Geometry page: 14 px.
    auto* title = f.home().pages()->widget(0)->findChild<QLabel*>(QStringLiteral("sectionCardTitle"));
    QVERIFY(title);
    // QFontInfo describes the font really in use, while QFont only repeats what was asked for. A
    // silent fallback to another family is caught this way.
    QCOMPARE(QFontInfo(title->font()).family(), AppFonts::sansFamily());
    QCOMPARE(QFontInfo(title->font()).pixelSize(), 14);
  }

  void screenshots() {
    struct Case {
      ThemeMode mode;
      QSize size;
      int tab;
      bool running;
      const char* name;
    };
    // The sizes cover the narrow layout (600), the collapsed rail (1000) and the extended rail
    // (1280). In the running rows the scripted run is never ended, so the picture keeps its
    // running state.
    const Case cases[] = {
        {.mode = ThemeMode::dark, .size = {1280, 800}, .tab = 0, .running = false, .name = "home_1280x800_dark.png"},
        {.mode = ThemeMode::light, .size = {1280, 800}, .tab = 0, .running = false, .name = "home_1280x800_light.png"},
        {.mode = ThemeMode::dark, .size = {600, 900}, .tab = 4, .running = false, .name = "home_600x900_dark.png"},
        {.mode = ThemeMode::light, .size = {600, 900}, .tab = 4, .running = false, .name = "home_600x900_light.png"},
        {.mode = ThemeMode::dark,
         .size = {1000, 700},
         .tab = 4,
         .running = true,
         .name = "home_1000x700_running_dark.png"},
        {.mode = ThemeMode::light,
         .size = {1000, 700},
         .tab = 4,
         .running = true,
         .name = "home_1000x700_running_light.png"},
    };
    for (const Case& c : cases) {
      Fixture f;
      // Set before home() is used, because a change of mode replaces the page tree and would drop
      // a tab or a press applied to the old one.
      f.state.session.themeModeProvider.set(c.mode);
      f.resize(c.size.width(), c.size.height());
      f.home().setTabIndex(c.tab);
      if (c.running) QTest::mouseClick(f.home().runButton(), Qt::LeftButton);
      const QImage image = renderWidgetImage(f.app, c.size);
      // QImage counts device pixels, so this also requires one image pixel for each logical pixel
      // of the window.
      QCOMPARE(image.size(), c.size);
      const QString path = QDir(artefactDir()).filePath(QLatin1String(c.name));
      QVERIFY(writePng(image, path));
      // The page background shows where nothing else is drawn (between the
      // Geometry page's two cards, which start right under the toggle, in the
      // wide layout).
      const QPoint empty = c.size.width() >= HomeScreen::kWideFrom ? QPoint(300, 431) : QPoint(300, 500);
      // Compared with the palette in force, so a page still painted in the other theme's
      // background fails here.
      QCOMPARE(image.pixelColor(empty).rgba(), AppColors::palette().bg);
    }
  }
};

CORVANE_TEST_CLASS(HomeScreenTest)

}  // namespace
}  // namespace home_screen_test
#include "home_screen_test.moc"
