#pragma once
// The Results screen's tests share these: the screen on its own over a
// scripted runner, the Results tab of the whole main window, and a load
// result with sinusoidal waveforms and airgap samples to deliver to either,
// and the loop that writes a page's screenshots in both themes.
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/app_window.h"
#include "support/screenshots.h"
#include "support/scripted_runner.h"
#include "models/simulation_result.h"
#include "providers/app_state.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/results_readouts.h"
#include "screens/results/results_screen.h"
#include "widgets/painters/image_render.h"

namespace corvane::testing {

// A load result over `steps` steps with sinusoidal waveforms and airgap samples.
inline std::shared_ptr<SimulationResult> makeResult(int steps = 12) {
  auto r = std::make_shared<SimulationResult>();
  SimulationSummary& s = r->summary;
  s.avgTorqueNm = 5.2;
  s.avgMechTorqueNm = 5.0;
  s.inputPowerW = 1700;
  s.outputPowerW = 1570;
  s.efficiencyPct = 92.35;
  s.fluxDAvgWb = 0.012345;
  s.peakCurrentA = 20;
  s.idA = 0;
  s.iqA = 20;
  s.iRmsA = 14.142;
  s.copperLossW = 30;
  s.totalLossW = 130;
  s.ldH = 0.0012;
  s.lqH = 0.0013;
  s.endWindingLeakageH = 0.0001;
  auto& w = r->waveforms;
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / steps;
    w.angleElecRad.push_back(a);
    w.timeS.push_back(i * 1e-4);
    w.torqueNm.push_back(5 + 0.2 * std::sin(6 * a));
    w.fluxAWb.push_back(0.05 * std::cos(a));
    w.fluxBWb.push_back(0.05 * std::cos(a - 2.0944));
    w.fluxCWb.push_back(0.05 * std::cos(a + 2.0944));
    w.emfAV.push_back(-30 * std::sin(a));
    w.emfBV.push_back(-30 * std::sin(a - 2.0944));
    w.emfCV.push_back(-30 * std::sin(a + 2.0944));
  }
  r->airgapAngleDeg = std::vector<double>{-10, 370, 100};
  r->airgapBrT = std::vector<double>{0.1, 0.2, 0.3};
  r->airgapBtT = std::vector<double>{0.01, 0.02, 0.03};
  return r;
}

// The screen alone in a 1000 x 760 window.
struct ResultsScreenAlone {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  AppState state{prefs, runner};
  ResultsScreen screen{state.run};

  ResultsScreenAlone() {
    screen.resize(1000, 760);
    screen.show();
    QApplication::processEvents();
  }
  void run() { state.run.simulationController.run(); }
  void finish(ResultPtr r) { runner->last->deliverResult(std::move(r)); }
  void resize(int w, int h) {
    screen.resize(w, h);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  FeaFieldViewer* viewer() { return screen.feaPage()->viewer(); }
};

// The whole main window.
struct ResultsWindow : AppWindow {
  using AppWindow::AppWindow;
  ResultsScreen& screen() {
    return *qobject_cast<ResultsScreen*>(app.home()->pages()->widget(HomeScreen::kResultsTab));
  }
  // Ends the run with `r` and shows the Results tab.
  void finish(std::shared_ptr<const SimulationResult> r) {
    state.run.simulationController.run();
    runner->last->deliverResult(std::move(r));
    settle();
    app.home()->setTabIndex(HomeScreen::kResultsTab);
    settle();
  }
  NumericalPage* numerical() {
    screen().choosePage(ResultsPage::numerical);
    settle();
    return screen().findChild<NumericalPage*>();
  }
  GraphicsPage* graphics() {
    screen().choosePage(ResultsPage::graphics);
    settle();
    return screen().findChild<GraphicsPage*>();
  }
};

// One screenshot of the Results tab: the page, its view state and the study.
struct ResultsShot {
  const char* name;
  QSize size;
  ResultsPage page;
  NumericalCategory category;
  ResultsDomain domain;
  bool lineToLine;
  bool openCircuit;
  bool noLossData = false;  // stator steel without loss tables
};

// Writes results_<name>_<category>_<w>x<h>_<theme>.png for every shot in
// the dark and then the light theme, each over a fresh window finished with
// a 40-step result; `extra` runs on the shown page before the image is taken.
inline void writeResultsScreenshots(const std::vector<ResultsShot>& shots,
                                    const std::function<void(ResultsWindow&, const ResultsShot&)>& extra = {}) {
  for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
    for (const ResultsShot& c : shots) {
      ResultsWindow f(c.size);
      f.state.session.themeModeProvider.set(mode);
      f.settle();
      if (c.noLossData)
        f.state.design.machineMaterialsProvider.set(
            f.state.design.machineMaterialsProvider.value().copyWith({.statorSteelKey = "Hiperco50"}));
      if (c.openCircuit)
        f.state.design.operatingProvider.set(
            f.state.design.operatingProvider.value().copyWith({.studyType = StudyType::openCircuit}));
      f.screen().viewState().category = c.category;
      f.screen().viewState().domain = c.domain;
      f.screen().viewState().lineToLine = c.lineToLine;
      f.finish(makeResult(40));
      f.screen().choosePage(c.page);
      f.settle();
      if (extra) extra(f, c);
      QTest::qWait(200);
      const QString name = QStringLiteral("results_%1_%2_%3x%4_%5.png")
                               .arg(QLatin1String(c.name))
                               .arg(c.page == ResultsPage::numerical ? numericalCategoryLabel(c.category) : QString())
                               .arg(c.size.width())
                               .arg(c.size.height())
                               .arg(mode == ThemeMode::dark ? "dark" : "light");
      QVERIFY(writePng(renderWidgetImage(f.app, c.size), screenshotPath(name)));
    }
  }
}

}  // namespace corvane::testing
