// The Results destination against the scripted runner: progress texts and
// the spinning indicator, failures with and without text, cancelling after a
// finished run, the wide and the scrolling FEA layout, view choices kept
// across runs, sectors and the frame cell; end to end on the local engine on
// a coarse mesh; and screenshots of every state in both themes and both
// window sizes (written to the build folder's screenshots/).
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/field_result.h"
#include "support/scripted_runner.h"
#include "models/number_text.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/progress_ring.h"
#include "screens/results/results_screen.h"
#include "services/local_engine.h"
#include "theme/app_fonts.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/views/field_view.h"
#include "widgets/chrome/floating_button.h"
#include "widgets/painters/image_render.h"

using namespace corvane;
using corvane::testing::fieldResult;
using corvane::testing::FieldResultOptions;
using corvane::testing::ScriptedRunner;

namespace {

struct Fixture {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  AppState state{prefs, runner};
  ResultsScreen screen{state};

  Fixture() {
    screen.resize(1000, 760);
    screen.show();
    QApplication::processEvents();
  }
  void run() { state.simulationProvider.run(); }
  void finish(ResultPtr r) { runner->last->deliverResult(std::move(r)); }
  void resize(int w, int h) {
    screen.resize(w, h);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  FeaFieldViewer* viewer() { return screen.feaPage()->viewer(); }
};

QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

double largestB(const std::vector<FieldFrame>& frames) {
  double m = 0;
  for (const FieldFrame& f : frames)
    for (float b : f.bmagT) m = std::max(m, static_cast<double>(std::abs(b)));
  return m;
}

}  // namespace

class ResultsScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void progressShowsWholePercentages() {
    Fixture f;
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::empty);
    f.run();
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::progress);
    const struct {
      double p;
      const char* text;
      bool spinning;
    } cases[] = {{0.0, "Solving FEA \u00B7 0%", true},
                 {0.5, "Solving FEA \u00B7 50%", false},
                 {0.996, "Solving FEA \u00B7 100%", false},
                 {0.125, "Solving FEA \u00B7 13%", false}};
    for (const auto& c : cases) {
      if (c.p > 0) f.runner->last->deliverProgress(c.p);
      QCOMPARE(f.screen.progressText(), QString::fromUtf8(c.text));
      QCOMPARE(f.screen.progressRing()->isSpinning(), c.spinning);
    }
  }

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
    for (const auto& c : cases) {
      Fixture f;
      f.run();
      f.runner->last->endWith(RunFailure::error(c.message));
      QCOMPARE(f.screen.currentView(), ResultsScreen::View::error);
      QVERIFY2(f.screen.errorText() == c.shown, c.name);
    }
    // A run that ends without a result is a failure too.
    Fixture f;
    f.run();
    f.finish(nullptr);
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::error);
    QCOMPARE(f.screen.errorText(), QStringLiteral("Unknown error"));
  }

  void cancelAfterAFinishedRunShowsNoResults() {
    Fixture f;
    f.run();
    f.finish(fieldResult());
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::pages);
    QVERIFY(f.viewer());
    f.run();  // a new run drops the pages at once
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::progress);
    QVERIFY(!f.viewer());
    f.state.simulationProvider.cancel();
    QCOMPARE(f.screen.currentView(), ResultsScreen::View::empty);
    QVERIFY(!f.screen.result());
  }

  void feaLayoutFollowsTheAvailableWidth() {
    Fixture f;
    f.run();
    f.finish(fieldResult());
    FeaResultsPage* page = f.screen.feaPage();
    for (int width : {700, 699, 1200, 420}) {
      f.resize(width, 760);
      // The page is as wide as the screen; the toggle sits above it.
      QCOMPARE(page->width(), width);
      const bool wide = width >= 700;
      QCOMPARE(page->isWide(), wide);
      const auto h = f.viewer()->props().viewerHeight;
      if (wide) {
        QVERIFY(h);
        QCOMPARE(*h, page->height() - 8.0);
        QVERIFY(!page->findChild<QScrollArea*>()->isVisible());
        // The viewer fills the page within its insets, controls included.
        QVERIFY(f.viewer()->geometry().bottom() <= page->height() - FeaResultsPage::kWideBottomInset);
      } else {
        QVERIFY(!h);
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll->isVisible());
        QVERIFY(scroll->widget()->isAncestorOf(f.viewer()));
        QCOMPARE(f.viewer()->fieldView()->height(), 380);
      }
    }
  }

  void viewChoicesSurviveRuns() {
    FieldResultOptions skewed;
    skewed.sectors = 3;
    Fixture f;
    f.run();
    f.finish(fieldResult(skewed));
    // Choosing sector 2 asks through the viewer; the screen stores it and the frame returns to 0.
    f.state.frameIndexProvider.set(5);
    QCOMPARE(f.viewer()->shownFrameIndex(), 5);
    f.viewer()->sectorDropdown()->setFocus();
    QTest::keyClick(f.viewer()->sectorDropdown(), Qt::Key_Down);
    QCOMPARE(f.screen.viewState().sectorIndex, 1);
    QCOMPARE(f.state.frameIndexProvider.value(), 0);
    QCOMPARE(&f.viewer()->frames(), &(*f.screen.result()->sectorFieldFrames)[1]);
    // A stored index past the frames: the last one shows, the cell keeps its value.
    f.state.frameIndexProvider.set(40);
    QCOMPARE(f.viewer()->shownFrameIndex(), 7);
    QCOMPARE(f.state.frameIndexProvider.value(), 40);
    f.screen.choosePage(ResultsPage::graphics);
    f.screen.viewState().category = NumericalCategory::losses;

    f.run();
    f.finish(fieldResult(skewed));
    QCOMPARE(f.screen.viewState().page, ResultsPage::graphics);
    QCOMPARE(f.screen.viewState().category, NumericalCategory::losses);
    QCOMPARE(f.screen.viewState().sectorIndex, 1);
    QCOMPARE(f.screen.pageToggle()->selectedIndex(), 2);
    f.screen.choosePage(ResultsPage::fea);
    QCOMPARE(f.viewer()->sectorDropdown()->shownText(), QStringLiteral("Sector 2"));
  }

  void sidePagesPlugIn() {
    Fixture f;
    f.run();
    f.finish(fieldResult());
    f.screen.choosePage(ResultsPage::numerical);
    auto* title = f.screen.currentPage()->findChild<QLabel*>(QStringLiteral("pageTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Numerical"));
    int built = 0;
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
    QCOMPARE(built, 2);
  }

  // Nothing on this screen changes the design.
  void designCellsUntouched() {
    Fixture f;
    const Geometry g = f.state.geometryProvider.value();
    const MeshOptions m = f.state.meshProvider.value();
    f.run();
    f.finish(fieldResult());
    f.viewer()->chooseQuantity(FieldQuantity::mur);
    f.viewer()->tapField(QPointF(200, 200));
    f.viewer()->slider()->setValue(2000);
    QVERIFY(f.state.geometryProvider.value() == g);
    QVERIFY(f.state.meshProvider.value() == m);
  }

  // The real local engine on a coarse mesh: Run switches to Results, one
  // frame per rotor step, and the colour bar's top label is the largest |B|.
  void endToEndOnTheLocalEngine() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    AppState state(prefs, std::make_shared<LocalEngine>());
    CorvaneApp app(state);
    QCoreApplication::processEvents();
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(1280, 800);
    app.show();
    state.meshProvider.set(MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}));
    HomeScreen& home = *app.home();
    home.setTabIndex(0);
    home.setTabIndex(HomeScreen::kResultsTab);
    QTest::mouseClick(home.runButton(), Qt::LeftButton);
    QCOMPARE(state.simulationProvider.value().phase, RunPhase::running);
    home.setTabIndex(0);  // the finished run brings Results back
    QTRY_VERIFY_WITH_TIMEOUT(state.simulationProvider.value().phase != RunPhase::running, 120000);
    QCOMPARE(state.simulationProvider.value().phase, RunPhase::done);
    QCOMPARE(home.tabIndex(), HomeScreen::kResultsTab);
    auto* screen = qobject_cast<ResultsScreen*>(home.pages()->widget(HomeScreen::kResultsTab));
    QVERIFY(screen);
    FeaFieldViewer* viewer = screen->feaPage()->viewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->frames().size(), std::size_t(8));
    const double top = largestB(viewer->frames());
    QVERIFY(top > 0.2);
    QCOMPARE(viewer->fieldView()->colourBarTop(), QString::fromStdString(formatFixed(top, 2)) + QStringLiteral(" T"));
    defaultResult_ = state.simulationProvider.value().result;
  }

  void screenshots() {
    if (!defaultResult_) QSKIP("needs the local engine's result");
    FieldResultOptions skew;
    skew.sectors = 3;
    const ResultPtr skewed = fieldResult(skew);
    const QString longMessage = QStringLiteral(
        "The solver stopped: the mesh of the sector could not be built because the magnet outline crosses the "
        "rotor surface at two points; check the magnet height, the magnet arc and the airgap, then run again.");
    enum class State { progress0, progress50, failure, empty, result };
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
               v.fieldView()->viewport().setScaleAbout(at, 3);
             }},
        {.name = "fea_skewed", .state = State::result, .result = skewed, .setUp = {}},
    };
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (QSize size : {QSize(1280, 800), QSize(600, 900)}) {
        for (const Shot& shot : shots) {
          QTemporaryDir dir;
          Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
          auto runner = std::make_shared<ScriptedRunner>();
          AppState state(prefs, runner);
          CorvaneApp app(state);
          QCoreApplication::processEvents();
          state.themeModeProvider.set(mode);
          app.setAttribute(Qt::WA_DontShowOnScreen);
          app.resize(size);
          app.show();
          app.home()->setTabIndex(HomeScreen::kResultsTab);
          if (shot.state != State::empty) state.simulationProvider.run();
          if (shot.state == State::progress50) runner->last->deliverProgress(0.5);
          if (shot.state == State::failure) runner->last->endWith(RunFailure::error(longMessage));
          if (shot.state == State::result) runner->last->deliverResult(shot.result);
          QApplication::sendPostedEvents();
          QApplication::processEvents();
          auto* screen = qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab));
          QVERIFY(screen);
          renderWidgetImage(app, size);  // lay out before a set-up that needs the view's size
          if (shot.setUp) shot.setUp(*screen->feaPage()->viewer());
          const QImage image = renderWidgetImage(app, size);
          const QString name = QStringLiteral("results_%1_%2x%3_%4.png")
                                   .arg(QLatin1String(shot.name))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
          QVERIFY(writePng(image, QDir(artefactDir()).filePath(name)));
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
    state.meshProvider.set(MeshOptions{}.copyWith({.radialLayers = 120, .airgapRadialLayers = 48, .rotorSteps = 2}));
    state.simulationProvider.run();
    QTRY_VERIFY_WITH_TIMEOUT(state.simulationProvider.value().phase != RunPhase::running, 3600000);
    QCOMPARE(state.simulationProvider.value().phase, RunPhase::done);
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      state.themeModeProvider.set(mode);
      app.setAttribute(Qt::WA_DontShowOnScreen);
      app.resize(1280, 800);
      app.show();
      app.home()->setTabIndex(HomeScreen::kResultsTab);
      QApplication::processEvents();
      const QString name = QStringLiteral("results_fea_fine_1280x800_%1.png")
                               .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
      QVERIFY(writePng(renderWidgetImage(app, QSize(1280, 800)), QDir(artefactDir()).filePath(name)));
    }
  }

 private:
  ResultPtr defaultResult_;
};

QTEST_MAIN(ResultsScreenTest)
#include "results_screen_test.moc"
