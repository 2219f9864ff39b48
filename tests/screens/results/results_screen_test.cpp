// The Results destination against the scripted runner: progress texts and
// the spinning indicator, failures with and without text, cancelling after a
// finished run, view choices kept across runs, sectors and the frame cell,
// the last rows of each page clear of the Run button; end to end on the
// local engine on a coarse mesh, on the FEA page and on the Numerical and
// Graphics pages; and screenshots of every state in both themes and both
// window sizes (written to the build folder's screenshots/).
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/field_result.h"
#include "support/results_fixtures.h"
#include "support/screenshots.h"
#include "support/scripted_runner.h"
#include "logic/format_si.h"
#include "logic/spectrum.h"
#include "logic/waveform_logic.h"
#include "models/number_text.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/progress_ring.h"
#include "screens/results/results_readouts.h"
#include "screens/results/results_screen.h"
#include "services/local_engine.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/views/field_view.h"
#include "widgets/chrome/floating_button.h"
#include "widgets/forms/chip.h"
#include "widgets/painters/image_render.h"

namespace results_screen_test {
namespace {

using namespace corvane;
using corvane::testing::fieldResult;
using corvane::testing::FieldResultOptions;
using corvane::testing::makeResult;
using corvane::testing::ResultsWindow;
using corvane::testing::screenshotPath;
using corvane::testing::ScriptedRunner;
using Fixture = corvane::testing::ResultsScreenAlone;

// Takes the magnitude before comparing, so a negative sample counts as much as a positive one, and
// widens each float to double because the result is formatted as a double. With no frames, or
// frames without samples, it returns 0.
double largestB(const std::vector<FieldFrame>& frames) {
  double m = 0;
  for (const FieldFrame& f : frames)
    for (float b : f.bmagT) m = std::max(m, static_cast<double>(std::abs(b)));
  return m;
}

// Qt Test runs the slots in the order they are declared, and one pair depends on it:
// endToEndOnTheLocalEngine stores the solved result that screenshots draws later. Keep that order
// when adding or moving slots. The other slots build their own state and can run alone.
class ResultsScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test calls this once before the first slot, so the application's fonts are loaded before
  // any widget measures its text. The layout checks and the screenshots depend on those text
  // sizes.
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // One run serves all the cases, so each starts from the screen the one before it left. The last
  // case goes back from 0.996 to 0.125, which shows that the text follows the latest value
  // delivered and not the highest.
  void progressShowsWholePercentages() {
    Fixture f;
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::empty);
    f.run();
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::progress);
    // The percentage is rounded, not cut off: 0.996 gives 99.6 and reads 100%, and 0.125 gives
    // 12.5 and reads 13%. The ring spins only in the case at 0, where there is no share to draw
    // yet.
    const struct {
      double p;
      const char* text;
      bool spinning;
    } cases[] = {{0.0, "Solving FEA \u00B7 0%", true},
                 {0.5, "Solving FEA \u00B7 50%", false},
                 {0.996, "Solving FEA \u00B7 100%", false},
                 {0.125, "Solving FEA \u00B7 13%", false}};
    for (const auto& c : cases) {
      // The case at 0 delivers nothing: it checks what the screen shows straight after the start,
      // before the runner has reported at all.
      if (c.p > 0) f.runner->last->deliverProgress(c.p);
      QCOMPARE(f.screen.progressText(), QString::fromUtf8(c.text));
      QCOMPARE(f.screen.progressRing()->isSpinning(), c.spinning);
    }
  }

  // The failure is scripted through the runner's last call and read back from the screen. An empty
  // message must still give the user some text, and a message with tags must come out with the
  // tags readable, not applied as formatting.
  void failuresShowTheControllersText() {
    const struct {
      const char* name;
      QString message;
      QString shown;
    } cases[] = {
        {"text", QStringLiteral("Error en la malla"), QStringLiteral("Error en la malla")},
        {"no text", QString(), QStringLiteral("Unknown error")},
        {"markup stays text", QStringLiteral("<b>bad</b>"), QStringLiteral("<b>bad</b>")},
    };
    // Each case has its own fixture, so the error text of one case cannot satisfy the check of the
    // next.
    for (const auto& c : cases) {
      Fixture f;
      f.run();
      f.runner->last->endWith(RunFailure::error(c.message));
      QCOMPARE(f.screen.currentView(), ResultsScreen::View::error);
      QVERIFY2(f.screen.errorText() == c.shown, c.name);
    }
    // A run that ends without a result is a failure too.
    Fixture f;
    // Here the run ends through the result path with a null result, not through the failure path.
    // The screen has to land in the same error view with the same fallback text.
    f.run();
    f.finish(nullptr);
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::error);
    QCOMPARE(f.screen.errorText(), QStringLiteral("Unknown error"));
  }

  // A design that cannot be built is refused with the reason in place of
  // results; one that can then runs as before.
  void refusedRunShowsTheReason() {
    // Each edit changes one value of the default design, so the refusal can only come from that
    // value. The reasons are fragments looked for inside the text shown, so the wording around
    // them may change freely.
    const struct {
      const char* name;
      std::function<void(AppState&)> edit;
      const char* reason;
    } cases[] = {
        {"a 50 mm conductor",
         [](AppState& s) {
           s.design.coilConfigProvider.set(
               s.design.coilConfigProvider.value().copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 50.0}));
         },
         "do not fit in the slot"},
        {"an airgap of 1000 mm",
         [](AppState& s) {
           s.design.geometryProvider.set(s.design.geometryProvider.value().copyWith({.airgapMm = 1000.0}));
         },
         "The geometry cannot be built: "},
    };
    // The edit comes before the run because the design is checked at the start. A run count of 0
    // proves that the refusal happened before the runner was asked for anything.
    for (const auto& c : cases) {
      Fixture f;
      c.edit(f.state);
      f.run();
      QCOMPARE(f.runner->runs, 0);
      QCOMPARE(f.screen.currentView(), ResultsScreen::View::refused);
      QVERIFY2(f.screen.refusalText().contains(QLatin1String(c.reason)), qPrintable(f.screen.refusalText()));
    }
  }

  // The notices over the pages: a loaded point past the bus, the steel's
  // table and the cooling gets all three with their figures; the same
  // figures on an open circuit only the core loss's.
  void noticesOverThePages() {
    // The share in the notice follows from these figures: 114 W of 120 W is 95 %. The stator peak
    // of 2.9 T lies well above the table's top of 1.7 T.
    auto loaded = corvane::testing::makeResult(40);
    loaded->summary.coreLossW = 120;
    loaded->summary.coreLossAboveTableW = 114;
    loaded->summary.coreLossTableTopT = 1.7;
    loaded->summary.bPeakStatorT = 2.9;
    // Both passes use the same result object and a new fixture, so the difference in the notices
    // comes from the study type alone.
    for (const bool open : {false, true}) {
      Fixture f;
      // The limit is stored as text in the preferences and read back through the callback below.
      // The 5 written here appears as 5.0 in the notice checked further down.
      f.prefs.setString(kCurrentDensityLimitKey, QStringLiteral("5"));
      // The screen gets a function and not a number, so the limit is read from the preferences
      // when it is called. The lambda holds the fixture by reference, so it must not be used after
      // the fixture is gone.
      f.screen.setCurrentDensityLimit([&f] { return currentDensityLimitAmm2(f.prefs); });
      // A 10 V bus against the 30 V EMF of the fixture.
      OperatingPoint op = f.state.design.operatingProvider.value().copyWith({.dcBusVoltageV = 10.0});
      // The copy keeps the 10 V bus. The open circuit therefore drops the voltage notice although
      // the bus is just as low as in the loaded pass.
      if (open) op = op.copyWith({.studyType = StudyType::openCircuit});
      f.state.design.operatingProvider.set(op);
      f.run();
      f.finish(loaded);
      QApplication::processEvents();
      // The order counts: for the loaded point the bus comes first and the current density last,
      // at index 2. On the open circuit the core loss notice moves up to index 0.
      const QStringList notices = f.screen.noticeTexts();
      if (open) {
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0].startsWith(QStringLiteral("95 % of the core loss")));
      } else {
        QCOMPARE(notices.size(), 3);
        QVERIFY2(notices[0].contains(QStringLiteral("10 V bus")), qPrintable(notices[0]));
        QVERIFY2(notices[2].contains(QStringLiteral("above the 5.0 A/mm")), qPrintable(notices[2]));
      }
      // Visible on every page, and gone with the result.
      for (ResultsPage page : {ResultsPage::fea, ResultsPage::numerical, ResultsPage::graphics}) {
        // isVisibleTo asks whether the widget would show if the screen itself were shown, so the
        // check also holds while the screen is not on display.
        f.screen.choosePage(page);
        QVERIFY(f.screen.findChild<QWidget*>(QStringLiteral("resultNotices"))->isVisibleTo(&f.screen));
      }
      f.state.run.simulationController.reset();
      QVERIFY(f.screen.noticeTexts().isEmpty());
    }
  }

  // Cancelling the second run must not bring the first result back. The view returns to empty and
  // the stored result is null, so nobody reads old figures as those of the cancelled run.
  void cancelAfterAFinishedRunShowsNoResults() {
    Fixture f;
    f.run();
    f.finish(fieldResult());
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::pages);
    QVERIFY(f.viewer());
    f.run();  // a new run drops the pages at once
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::progress);
    QVERIFY(!f.viewer());
    f.state.run.simulationController.cancel();
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::empty);
    QVERIFY(!f.screen.result());
  }

  // The pages are dropped at each new run and built again for its result, so a choice survives
  // only if it is kept in the screen's view state or in the frame cell. This slot makes choices on
  // the first result and looks for them on the second.
  void viewChoicesSurviveRuns() {
    FieldResultOptions skewed;
    skewed.sectors = 3;
    Fixture f;
    f.run();
    f.finish(fieldResult(skewed));
    // Choosing sector 2 asks through the viewer; the screen stores it and the frame returns to 0.
    f.state.run.frameIndexProvider.set(5);
    QCOMPARE(f.viewer()->shownFrameIndex(), 5);
    // The sector is changed from the keyboard as a user would, which covers the path from the
    // dropdown through the viewer to the stored index. One step down from the first entry gives
    // index 1.
    f.viewer()->sectorDropdown()->setFocus();
    QTest::keyClick(f.viewer()->sectorDropdown(), Qt::Key_Down);
    QCOMPARE(f.screen.viewState().sectorIndex, 1);
    QCOMPARE(f.state.run.frameIndexProvider.value(), 0);
    // The addresses are compared, not the contents: the viewer must refer to the frames held by
    // the result, at index 1 for the second sector. A copy with equal values would fail here.
    QCOMPARE(&f.viewer()->frames(), &(*f.screen.result()->sectorFieldFrames)[1]);
    // A stored index past the frames: the last one shows, the cell keeps its value.
    f.state.run.frameIndexProvider.set(40);
    // The fixture has eight frames, so the stored 40 is shown as frame 7, the last one. The limit
    // is applied on display only, which is why the cell still reads 40.
    QCOMPARE(f.viewer()->shownFrameIndex(), 7);
    QCOMPARE(f.state.run.frameIndexProvider.value(), 40);
    f.screen.choosePage(ResultsPage::graphics);
    // The category is written straight into the view state while the Graphics page is up, without
    // a Numerical page to click on. It must survive the next run all the same.
    f.screen.viewState().category = NumericalCategory::losses;

    f.run();
    f.finish(fieldResult(skewed));
    QCOMPARE(f.screen.viewState().page, ResultsPage::graphics);
    QCOMPARE(f.screen.viewState().category, NumericalCategory::losses);
    QCOMPARE(f.screen.viewState().sectorIndex, 1);
    // The toggle is checked as well as the stored page, since a rebuilt toggle could show another
    // segment than the page below it. Index 2 is the Graphics segment.
    QCOMPARE(f.screen.pageToggle()->selectedIndex(), 2);
    f.screen.choosePage(ResultsPage::fea);
    QCOMPARE(f.viewer()->sectorDropdown()->shownText(), QStringLiteral("Sector 2"));
  }

  // First the built-in Numerical page is found by its title, then a builder replaces it. The page
  // choice is not repeated after the second run, so the replacement has to come up from the stored
  // choice.
  void sidePagesPlugIn() {
    Fixture f;
    f.run();
    f.finish(fieldResult());
    f.screen.choosePage(ResultsPage::numerical);
    auto* title = f.screen.currentPage()->findChild<QLabel*>(QStringLiteral("pageTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Numerical"));
    int built = 0;
    // The builder is installed while the Numerical page is showing, and the count of 1 below
    // proves that the page is rebuilt at once. The count goes up only if the result handed over is
    // the screen's current one, so building with an old result would leave it short.
    f.screen.setNumericalPageBuilder([&](ResultsScreen& s, const ResultPtr& r) -> QWidget* {
      if (r == s.result()) ++built;
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("numericalPage"));
      return w;
    });
    QCOMPARE(built, 1);
    QVERIFY(f.screen.currentPage()->findChild<QWidget*>(QStringLiteral("numericalPage")));
    f.run();
    f.finish(fieldResult());
    // The second run adds exactly one call. A higher count would mean that the page is built more
    // than once for one result.
    QCOMPARE(built, 2);
  }

  // Scrolled to its end, each results page shows its last row or chart clear
  // of the floating Run button, in both layouts; and at no scroll position
  // does the scrolling view reach under the button (the Losses table at the
  // top once ended beneath it).
  void lastRowsClearOfTheRunButton() {
    struct Case {
      const char* name;
      QSize size;
      ResultsPage page;
    };
    // The widths cover both sides of the layout change. The Numerical page also gets 700, a middle
    // width. The names become part of the failure texts and of the screenshot file names.
    const Case cases[] = {
        {"numerical wide", {1280, 800}, ResultsPage::numerical},
        {"numerical narrow", {600, 900}, ResultsPage::numerical},
        {"numerical 700", {700, 800}, ResultsPage::numerical},
        {"graphics wide", {1280, 800}, ResultsPage::graphics},
        {"graphics narrow", {600, 900}, ResultsPage::graphics},
        {"fea narrow", {600, 900}, ResultsPage::fea},
    };
    for (const Case& c : cases) {
      // A whole application window is needed here, because the Run button belongs to the home
      // screen and not to the Results screen. The category is set before the result arrives, so
      // the Numerical page is built with the Losses table from the start.
      ResultsWindow f(c.size);
      f.screen().viewState().category = NumericalCategory::losses;
      f.finish(makeResult(40));
      f.screen().choosePage(c.page);
      f.settle();
      // The widget that ends each page: the table's card, the fifth chart block (index 4) or the
      // field viewer. If there are fewer than five blocks, value() returns null and the check
      // below names the case instead of reading past the list.
      QWidget* last = nullptr;
      if (c.page == ResultsPage::numerical) last = f.screen().findChild<QWidget*>(QStringLiteral("numericalCard"));
      if (c.page == ResultsPage::graphics)
        last = f.screen().findChildren<QWidget*>(QStringLiteral("quantityBlock")).value(-1 + 5);
      if (c.page == ResultsPage::fea) last = f.screen().findChild<FeaFieldViewer*>();
      QVERIFY2(last, c.name);
      // Climbs from the last widget to the nearest scroll area around it, which is the one that
      // has to move it clear of the button. A search from the top of the screen could find some
      // other scroll area first.
      QScrollArea* scroll = nullptr;
      for (QWidget* w = last->parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea*>(w);
      QVERIFY2(scroll, c.name);
      const FloatingButton* run = f.app.home()->runButton();
      // Both rectangles are mapped into the home screen's coordinates so that they can be compared
      // with the button's geometry. The lambda reads the positions anew at each call, because
      // scrolling moves the last widget.
      auto viewClear = [&] {
        const QRect view(scroll->viewport()->mapTo(f.app.home(), QPoint(0, 0)), scroll->viewport()->size());
        const QRect shown(last->mapTo(f.app.home(), QPoint(0, 0)), last->size());
        return !view.intersects(run->geometry()) && !(shown & view).intersects(run->geometry());
      };
      // Starts from the top explicitly, then goes to the maximum. Each move is followed by
      // settle() so that the positions are read after the layout has caught up.
      scroll->verticalScrollBar()->setValue(0);
      f.settle();
      QVERIFY2(run->isVisible(), c.name);
      QVERIFY2(viewClear(), qPrintable(QStringLiteral("%1 at the top").arg(c.name)));
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      f.settle();
      QVERIFY2(viewClear(), qPrintable(QStringLiteral("%1 at the end").arg(c.name)));
      // The y just below the widget's last pixel row. It may equal the top of the button: with
      // both at 700 the widget ends at row 699 and nothing overlaps.
      const int bottom = last->mapTo(f.app.home(), QPoint(0, last->height())).y();
      QVERIFY2(bottom <= run->geometry().top(),
               qPrintable(QStringLiteral("%1: %2 > %3").arg(c.name).arg(bottom).arg(run->geometry().top())));
      const QString file = QStringLiteral("results_end_%1.png").arg(QString::fromLatin1(c.name).replace(' ', '_'));
      QVERIFY(writePng(renderWidgetImage(f.app, c.size), screenshotPath(file)));
    }
  }

  // Nothing on this screen changes the design.
  void designCellsUntouched() {
    // The copies are taken before the run, so a change made by the run or by the arrival of the
    // result would show up as well as one made by the viewer.
    Fixture f;
    const Geometry g = f.state.design.geometryProvider.value();
    const MeshOptions m = f.state.design.meshProvider.value();
    f.run();
    f.finish(fieldResult());
    // The three ways to act on the viewer: choosing a quantity, probing a point and moving the
    // slider. They need the viewer, which exists only once the result is in.
    f.viewer()->chooseQuantity(FieldQuantity::mur);
    f.viewer()->tapField(QPointF(200, 200));
    f.viewer()->slider()->setValue(2000);
    QVERIFY(f.state.design.geometryProvider.value() == g);
    QVERIFY(f.state.design.meshProvider.value() == m);
  }

  // The real local engine on a coarse mesh: Run switches to Results, one
  // frame per rotor step, and the colour bar's top label is the largest |B|.
  void endToEndOnTheLocalEngine() {
    // The preferences live in a temporary folder, so the user's own settings neither affect the
    // run nor get changed. The order of the declarations matters: the app is destroyed first, then
    // the state it uses, then the preferences, then the folder.
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    AppState state(prefs, std::make_shared<LocalEngine>());
    CorvaneApp app(state);
    QCoreApplication::processEvents();
    // Must be set before show(): the window is then laid out and handles events as if shown,
    // without appearing on the desktop.
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(1280, 800);
    app.show();
    state.design.meshProvider.set(
        MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}));
    HomeScreen& home = *app.home();
    home.setTabIndex(0);
    home.setTabIndex(HomeScreen::kResultsTab);
    // The run is started by clicking the real button, so its wiring is covered too. The phase must
    // be running as soon as the click returns, before the event loop turns.
    QTest::mouseClick(home.runButton(), Qt::LeftButton);
    QCOMPARE(state.run.simulationController.value().phase, RunPhase::running);
    home.setTabIndex(0);  // the finished run brings Results back
    // The macro keeps the event loop turning while it waits, which lets the engine's result reach
    // the controller. It waits for the phase to leave running, so a failure ends the wait at once
    // and is caught by the next line.
    QTRY_VERIFY_WITH_TIMEOUT(state.run.simulationController.value().phase != RunPhase::running, 120000);
    QCOMPARE(state.run.simulationController.value().phase, RunPhase::done);
    QCOMPARE(home.tabIndex(), HomeScreen::kResultsTab);
    auto* screen = qobject_cast<ResultsScreen*>(home.pages()->widget(HomeScreen::kResultsTab));
    QVERIFY(screen);
    FeaFieldViewer* viewer = screen->feaPage()->viewer();
    QVERIFY(viewer);
    // The eight rotor steps set above give eight frames.
    QCOMPARE(viewer->frames().size(), std::size_t(8));
    const double top = largestB(viewer->frames());
    // A floor for the field: with an all-zero solution the label and the computed maximum would
    // agree at 0.00 T and the next check would prove nothing.
    QVERIFY(top > 0.2);
    QCOMPARE(viewer->fieldView()->colourBarTop(), QString::fromStdString(formatFixed(top, 2)) + QStringLiteral(" T"));
    // Stored as the last step, so it stays null if a check above fails. The screenshots slot then
    // skips instead of drawing a doubtful result.
    defaultResult_ = state.run.simulationController.value().result;
  }

  // The motor constants on the local engine, checked against each other by
  // hand: with the current on the q axis and a small current (no
  // saturation), T = 3/2 p psi iq, so Kt per RMS ampere = 3 / sqrt 2 times
  // the open circuit's Ke in V s/rad (= p psi). On the default inner rotor and
  // on a 24-slot / 22-pole outer-rotor hub with tooth coils.
  void motorConstantsOnTheLocalEngine() {
    // The two machines share the slot count and differ in poles and topology. With 11 pole pairs,
    // 24 slots face 22 poles, far from the four poles of the default.
    const struct {
      const char* name;
      int slots, polePairs;
      MotorTopology topology;
    } machines[] = {{"default 24/4 inner rotor", 24, 2, MotorTopology::innerRotor},
                    {"24/22 outer-rotor hub", 24, 11, MotorTopology::outerRotor}};
    for (const auto& m : machines) {
      QTemporaryDir dir;
      Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
      AppState state(prefs, std::make_shared<LocalEngine>());
      state.design.meshProvider.set(
          MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 24}));
      state.design.geometryProvider.set(state.design.geometryProvider.value().copyWith(
          {.topology = m.topology, .slots = m.slots, .polePairs = m.polePairs}));
      // A coil pitch of 1 puts each coil around a single tooth. The condition limits this to the
      // outer-rotor hub, so the default machine keeps its own winding.
      if (m.slots == 24 && m.polePairs == 11)
        state.design.windingConfigProvider.set(state.design.windingConfigProvider.value().copyWith({.coilPitch = 1}));
      // Index 0 holds the open circuit and index 1 the load. Both must be solved before the
      // comparison, since Ke is read from the first and Kt from the second.
      MotorConstants k[2];
      for (const StudyType study : {StudyType::openCircuit, StudyType::load}) {
        // Starts from a default operating point each time, so nothing carries over from the study
        // before. The two studies share the speed and differ only in the study type.
        state.design.operatingProvider.set(
            OperatingPoint{}.copyWith({.studyType = study, .currentMode = CurrentMode::idiq, .idA = 0, .iqA = 2}));
        state.run.simulationController.run();
        QTRY_VERIFY_WITH_TIMEOUT(state.run.simulationController.value().phase != RunPhase::running, 300000);
        const ResultPtr r = state.run.simulationController.value().result;
        // Without a result the check prints the engine's error, or the machine's name if there is
        // none, so a failed solve can be told from a wrong constant.
        QVERIFY2(r, qPrintable(state.run.simulationController.value().error.value_or(QString::fromUtf8(m.name))));
        k[study == StudyType::load ? 1 : 0] = motorConstantsOf(*r, *numericalInputsOf(*r));
      }
      const MotorConstants& open = k[0];
      const MotorConstants& load = k[1];
      // Printed so that the figures can be read when a limit below is missed. Kt should be near
      // 2.1213 times Ke: a Ke of 0.1 V s/rad calls for about 0.2121 N m/A rms and, in the other
      // unit, 12.825 V per 1000 rpm.
      qInfo("%s: Ke %.4f V s/rad, %.3f V/krpm L-L; Kt %.4f N m/A rms; 3/sqrt2 Ke %.4f; cogging %.4f N m", m.name,
            open.keVsPerRad, open.keLineRmsPerKrpmV, load.ktNmPerArms, 3 / std::sqrt(2.0) * open.keVsPerRad,
            open.coggingPeakToPeakNm);
      // A comparison with NaN is false, so this also fails when a constant has no value, which is
      // how a constant that does not belong to the study is reported.
      QVERIFY2(open.keVsPerRad > 0 && load.ktNmPerArms > 0, m.name);
      // The ratio may be off by 5 %, which leaves room for the coarse mesh and for effects that
      // the hand formula leaves out.
      QVERIFY2(std::fabs(load.ktNmPerArms / (3 / std::sqrt(2.0) * open.keVsPerRad) - 1) < 0.05, m.name);
      // The two Ke figures are one constant in two units: sqrt 3 / sqrt 2 x 2 pi / 60 x 1000.
      QVERIFY(std::fabs(open.keLineRmsPerKrpmV / open.keVsPerRad - std::sqrt(1.5) * 2 * M_PI / 60 * 1000) < 0.5);
    }
  }

  // The back-EMF spectrum of the default design on the local engine at 40
  // rotor steps against 240: the orders 40 steps resolve (to 13) agree, and
  // the 17th, which 40 steps fold the 23rd onto, is not shown. Two solves of
  // minutes on a busy machine, so only on request:
  //   CORVANE_SPECTRUM_CHECK=1 screen_tests ResultsScreenTest emfSpectrumAgainstFineStepping
  void emfSpectrumAgainstFineStepping() {
    // The variable only has to be non-empty, so any text turns the check on, even 0.
    if (qEnvironmentVariableIsEmpty("CORVANE_SPECTRUM_CHECK")) QSKIP("set CORVANE_SPECTRUM_CHECK=1");
    std::map<int, double> spectra[2];
    const int steps[2] = {40, 240};
    for (int k = 0; k < 2; ++k) {
      QTemporaryDir dir;
      Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
      AppState state(prefs, std::make_shared<LocalEngine>());
      // Everything but the number of rotor steps is the same in both solves, so a difference
      // between the spectra comes from the stepping.
      state.design.meshProvider.set(
          MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = steps[k]}));
      state.design.operatingProvider.set(OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit}));
      state.run.simulationController.run();
      QTRY_VERIFY_WITH_TIMEOUT(state.run.simulationController.value().phase != RunPhase::running, 1800000);
      const ResultPtr r = state.run.simulationController.value().result;
      QVERIFY(r);
      const auto& w = r->waveforms;
      // The sample at the end of the 2 pi period repeats the first one, so it is left out before
      // the transform; otherwise the start of the period would count twice.
      spectra[k] = harmonicSpectrum(withoutClosingSample(w.angleElecRad, w.emfAV, 2 * M_PI));
      const auto resolved = resolvedHarmonicSpectrum(withoutClosingSample(w.angleElecRad, w.emfAV, 2 * M_PI));
      // The highest order shown is a third of the steps, rounded down, and at most 24: 40 steps
      // give 13, and 240 would give 80 but stop at 24.
      QCOMPARE(resolved.rbegin()->first, std::min(24, steps[k] / 3));
    }
    // These come from the full spectrum, so order 19 is present at 40 steps, where the resolved
    // one ends at 13. The 17th shows the folding, since 40 - 23 = 17. This loop only prints.
    for (int n : {1, 5, 7, 11, 13, 17, 19})
      qInfo("order %d: %.4f V at 40 steps, %.4f V at 240 (ratio %.2f)", n, spectra[0].at(n), spectra[1].at(n),
            spectra[0].at(n) / spectra[1].at(n));
    // The limit is 5 % of the fundamental at 240 steps, not of each order itself. A small harmonic
    // is thus judged by its weight in the whole waveform.
    for (int n : {1, 5, 7})
      QVERIFY2(std::fabs(spectra[0].at(n) - spectra[1].at(n)) < 0.05 * spectra[1].at(1),
               qPrintable(QString::number(n)));
  }

  // The real local engine on a coarse mesh, on the Numerical and Graphics
  // pages: every category's values are the summary's through the same
  // formatting; five blocks for load.
  void pagesOnTheLocalEngine() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    AppState state(prefs, std::make_shared<LocalEngine>());
    CorvaneApp app(state);
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(1280, 800);
    app.show();
    state.design.meshProvider.set(
        MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}));
    // Started through the controller instead of the button, as the click is covered by the
    // end-to-end slot.
    state.run.simulationController.run();
    QTRY_VERIFY_WITH_TIMEOUT(state.run.simulationController.value().phase != RunPhase::running, 120000);
    QCOMPARE(state.run.simulationController.value().phase, RunPhase::done);
    const ResultPtr result = state.run.simulationController.value().result;
    auto* screen = qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab));
    screen->choosePage(ResultsPage::numerical);
    // Lets the chosen page be built and laid out before it is searched for and clicked.
    ResultsWindow::settle();
    auto* page = screen->findChild<NumericalPage*>();
    QVERIFY(page);
    QTest::mouseClick(page->chip(NumericalCategory::torque), Qt::LeftButton);
    ResultsWindow::settle();
    // Relies on the average EM torque being the first row of the first section. The expected text
    // comes from the summary through the same formatter, so no solved number is written down here.
    QCOMPARE(page->table()->sections()[0].rows[0].value,
             QString::fromStdString(formatSi(result->summary.avgTorqueNm, 3, "N·m")));
    QTest::mouseClick(page->chip(NumericalCategory::bField), Qt::LeftButton);
    ResultsWindow::settle();
    // The flux density is formatted with three fixed decimals and its unit appended, unlike the
    // torque, whose formatter chooses the prefix.
    QCOMPARE(page->table()->sections()[0].rows[0].value,
             QString::fromStdString(formatFixed(result->summary.bPeakAirgapT, 3)) + QStringLiteral(" T"));
    screen->choosePage(ResultsPage::graphics);
    ResultsWindow::settle();
    QCOMPARE(screen->findChild<GraphicsPage*>()->blockCount(), 5);
    // The solved airgap curve, scrolled into view, in both themes and layouts.
    for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
      for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        app.resize(size);
        state.session.themeModeProvider.set(mode);
        ResultsWindow::settle();
        // After the change of size and theme the tab and the page are chosen again and the widgets
        // are looked up anew, so nothing depends on pointers taken before the change.
        app.home()->setTabIndex(HomeScreen::kResultsTab);
        qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab))
            ->choosePage(ResultsPage::graphics);
        ResultsWindow::settle();
        auto* graphics = app.home()->findChild<GraphicsPage*>();
        QVERIFY(graphics);
        QScrollArea* scroll = graphics->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // The airgap block is the last one on the page, so the end of the scroll range brings it
        // into view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        ResultsWindow::settle();
        // Four files result, from two widths and two themes; 1280 is named wide and 700 narrow.
        const QString name = QStringLiteral("results_airgap_solved_%1_%2.png")
                                 .arg(size.width() >= 1280 ? QStringLiteral("wide") : QStringLiteral("narrow"))
                                 .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(writePng(renderWidgetImage(app, size), screenshotPath(name)));
      }
    }
  }

  void screenshots() {
    // The result comes from endToEndOnTheLocalEngine, so this slot skips when it is run alone or
    // when that one failed.
    if (!defaultResult_) QSKIP("needs the local engine's result");
    FieldResultOptions skew;
    skew.sectors = 3;
    const ResultPtr skewed = fieldResult(skew);
    const QString longMessage = QStringLiteral(
        "The solver stopped: the mesh of the sector could not be built because the magnet outline crosses the "
        "rotor surface at two points; check the magnet height, the magnet arc and the airgap, then run again.");
    // Lines are added until the text holds at least 65536 characters. They carry terminal colour
    // codes, a bell, markup and CRLF endings, the sort of output a worker process may print, to
    // show how the error view copes with it.
    QString hugeMessage;
    for (int i = 0; hugeMessage.size() < 64 * 1024; ++i)
      hugeMessage += QStringLiteral("line %1 \x1b[1m<i>worker</i>\x1b[0m\x07 error text\r\n").arg(i);
    enum class State { progress0, progress50, failure, failureHuge, refused, empty, result };
    // The result is used only in the result state. The set-up step may be empty, and it needs the
    // field viewer, so only shots with a result may have one.
    struct Shot {
      const char* name;
      State state;
      ResultPtr result;
      std::function<void(FeaFieldViewer&)> setUp;
    };
    const std::vector<Shot> shots = {
        {.name = "progress_0", .state = State::progress0, .result = nullptr, .setUp = {}},
        {.name = "progress_50", .state = State::progress50, .result = nullptr, .setUp = {}},
        {.name = "failure", .state = State::failure, .result = nullptr, .setUp = {}},
        {.name = "failure_huge", .state = State::failureHuge, .result = nullptr, .setUp = {}},
        {.name = "refused", .state = State::refused, .result = nullptr, .setUp = {}},
        {.name = "empty", .state = State::empty, .result = nullptr, .setUp = {}},
        {.name = "fea_b", .state = State::result, .result = defaultResult_, .setUp = {}},
        {.name = "fea_br",
         .state = State::result,
         .result = defaultResult_,
         .setUp = [](FeaFieldViewer& v) { v.chooseComponent(BFieldComponent::radial); }},
        {.name = "fea_mur",
         .state = State::result,
         .result = defaultResult_,
         .setUp = [](FeaFieldViewer& v) { v.chooseQuantity(FieldQuantity::mur); }},
        {.name = "fea_h",
         .state = State::result,
         .result = defaultResult_,
         .setUp = [](FeaFieldViewer& v) { v.chooseQuantity(FieldQuantity::h); }},
        {.name = "fea_eddy",
         .state = State::result,
         .result = defaultResult_,
         .setUp = [](FeaFieldViewer& v) { v.chooseQuantity(FieldQuantity::eddyJ); }},
        {.name = "fea_mesh",
         .state = State::result,
         .result = defaultResult_,
         .setUp = [](FeaFieldViewer& v) { v.toggleMesh(); }},
        {.name = "fea_probe",
         .state = State::result,
         .result = defaultResult_,
         .setUp =
             [](FeaFieldViewer& v) {
               // The point is given as a share of the view, so the same part of the machine is
               // probed at all three window sizes.
               const QSize s = v.fieldView()->size();
               v.tapField(QPointF(s.width() * 0.55, s.height() * 0.35));
             }},
        {.name = "fea_zoom3_probe",
         .state = State::result,
         .result = defaultResult_,
         .setUp =
             [](FeaFieldViewer& v) {
               const QSize s = v.fieldView()->size();
               const QPointF at(s.width() * 0.5, s.height() * 0.4);
               v.tapField(at);
               // The zoom to 3 is made about the very point just probed, so that the marked spot
               // is what the enlarged picture shows.
               v.fieldView()->viewport().setScaleAbout(at, 3);
             }},
        {.name = "fea_skewed", .state = State::result, .result = skewed, .setUp = {}},
    };
    // Two themes, three sizes and fifteen shots give 90 images.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (QSize size : {QSize(1280, 800), QSize(780, 700), QSize(600, 900)}) {
        for (const Shot& shot : shots) {
          // Each shot gets its own preferences, runner and app, so no zoom, probe or chosen
          // quantity leaks from one image into the next.
          QTemporaryDir dir;
          Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
          auto runner = std::make_shared<ScriptedRunner>();
          AppState state(prefs, runner);
          CorvaneApp app(state);
          QCoreApplication::processEvents();
          state.session.themeModeProvider.set(mode);
          app.setAttribute(Qt::WA_DontShowOnScreen);
          app.resize(size);
          app.show();
          app.home()->setTabIndex(HomeScreen::kResultsTab);
          // Has to come before the run is started, since the design is checked at that moment. The
          // run is then refused, and none of the scripted deliveries below applies.
          if (shot.state == State::refused)
            state.design.coilConfigProvider.set(state.design.coilConfigProvider.value().copyWith(
                {.unit = ConductorUnit::metric, .conductorDiaMm = 50.0}));
          // Only the empty state does without a run. For progress_0 the run is started and nothing
          // is delivered, which leaves the screen at 0 %.
          if (shot.state != State::empty) state.run.simulationController.run();
          if (shot.state == State::progress50) runner->last->deliverProgress(0.5);
          if (shot.state == State::failure) runner->last->endWith(RunFailure::error(longMessage));
          if (shot.state == State::failureHuge) runner->last->endWith(RunFailure::error(hugeMessage));
          if (shot.state == State::result) runner->last->deliverResult(shot.result);
          // Handles the posted events first and then the rest, so the view for the delivered state
          // is in place before the screen is looked up and drawn.
          QApplication::sendPostedEvents();
          QApplication::processEvents();
          auto* screen = qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab));
          QVERIFY(screen);
          renderWidgetImage(app, size);  // lay out before a set-up that needs the view's size
          if (shot.setUp) shot.setUp(*screen->feaPage()->viewer());
          // Rendered a second time, because the first pass was made before the set-up step changed
          // the view.
          const QImage image = renderWidgetImage(app, size);
          const QString name = QStringLiteral("results_%1_%2x%3_%4.png")
                                   .arg(QLatin1String(shot.name))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
          QVERIFY(writePng(image, screenshotPath(name)));
        }
      }
    }
  }

  // The fine mesh (radial layers 120, airgap layers 48) of the default design
  // at 1280 x 800; its solve takes minutes, so only on request:
  //   CORVANE_FINE_SCREENSHOTS=1 results_screen_test fineMeshScreenshots
  void fineMeshScreenshots() {
    if (qEnvironmentVariableIsEmpty("CORVANE_FINE_SCREENSHOTS")) QSKIP("set CORVANE_FINE_SCREENSHOTS=1");
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    AppState state(prefs, std::make_shared<LocalEngine>());
    CorvaneApp app(state);
    QCoreApplication::processEvents();
    // Two rotor steps are enough for a still picture and keep the number of solves on this fine
    // mesh small.
    state.design.meshProvider.set(
        MeshOptions{}.copyWith({.radialLayers = 120, .airgapRadialLayers = 48, .rotorSteps = 2}));
    state.run.simulationController.run();
    // The limit is one hour, in milliseconds.
    QTRY_VERIFY_WITH_TIMEOUT(state.run.simulationController.value().phase != RunPhase::running, 3600000);
    QCOMPARE(state.run.simulationController.value().phase, RunPhase::done);
    // The solve is done once and its result is drawn in both themes.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      state.session.themeModeProvider.set(mode);
      app.setAttribute(Qt::WA_DontShowOnScreen);
      app.resize(1280, 800);
      app.show();
      // Chosen in each pass, after the theme change, so the picture shows Results whatever tab the
      // window came up with.
      app.home()->setTabIndex(HomeScreen::kResultsTab);
      QApplication::processEvents();
      const QString name = QStringLiteral("results_fea_fine_1280x800_%1.png")
                               .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
      QVERIFY(writePng(renderWidgetImage(app, QSize(1280, 800)), screenshotPath(name)));
    }
  }

 private:
  // Null until endToEndOnTheLocalEngine has passed its checks. It is shared with the screenshots
  // slot so that the engine need not solve the same design again.
  ResultPtr defaultResult_;
};

CORVANE_TEST_CLASS(ResultsScreenTest)

}  // namespace
}  // namespace results_screen_test
#include "results_screen_test.moc"
