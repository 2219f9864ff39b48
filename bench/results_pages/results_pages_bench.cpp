// Medians over repeated runs, offscreen:
//  - the numerical and the graphics page rebuilt and repainted after an edit
//    of the winding temperature, for a result of 120 rotor steps;
//  - one hover update (pointer move, tooltip, repaint) of a waveform chart of
//    10,000 samples in three series.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "../../tests/support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/results_readouts.h"
#include "theme/app_fonts.h"
#include "widgets/charts/waveform_chart.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

// Times each call of work on its own and takes the middle of the sorted times, so a few slow runs
// do not shift the figure. An odd count has a true middle (21 runs: index 10); an even one gives
// the upper of the two middle values. At least one run is needed, since the middle element is read
// without a check. The run's index goes to work so that it can vary its input.
double medianMs(int runs, const std::function<void(int)>& work) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = Clock::now();
    work(i);
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Handling one event may post others, so the queue is emptied in three rounds; a longer chain of
// follow-up events would still be pending on return.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Builds a synthetic result without a solve: one electrical period of balanced three-phase
// waveforms, the phases shifted by 2.0944 rad (a third of a turn), and airgap curves with one
// sample per degree.
std::shared_ptr<SimulationResult> result(int steps) {
  auto r = std::make_shared<SimulationResult>();
  r->summary.peakCurrentA = 20;
  r->summary.iqA = 20;
  r->summary.iRmsA = 14.1;
  auto& w = r->waveforms;
  for (int i = 0; i < steps; ++i) {
    // Divided by steps, not steps - 1, so the period's end is not a second copy of its start: 120
    // steps lie 3 degrees apart and end at 357.
    const double a = 2 * M_PI * i / steps;
    w.angleElecRad.push_back(a);
    w.timeS.push_back(i * 1e-5);
    w.torqueNm.push_back(5 + 0.3 * std::sin(6 * a));
    w.fluxAWb.push_back(0.05 * std::cos(a));
    w.fluxBWb.push_back(0.05 * std::cos(a - 2.0944));
    w.fluxCWb.push_back(0.05 * std::cos(a + 2.0944));
    w.emfAV.push_back(-30 * std::sin(a));
    w.emfBV.push_back(-30 * std::sin(a - 2.0944));
    w.emfCV.push_back(-30 * std::sin(a + 2.0944));
  }
  std::vector<double> ag, br, bt;
  for (int i = 0; i < 360; ++i) {
    ag.push_back(i);
    br.push_back(0.9 * std::sin(i * M_PI / 180));
    bt.push_back(0.1 * std::cos(i * M_PI / 180));
  }
  r->airgapAngleDeg = ag;
  r->airgapBrT = br;
  r->airgapBtT = bt;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the QApplication, which picks its platform plugin when it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppFonts::load(AppFonts::defaultFolder());
  QTemporaryDir dir;
  Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
  auto runner = std::make_shared<corvane::testing::ScriptedRunner>();
  AppState state(prefs, runner);
  CorvaneApp window(state);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(1280, 800);
  window.show();
  settle();
  // The run is started first, because the result is then handed in through runner->last; the pages
  // looked up further down are filled from it.
  state.run.simulationController.run();
  runner->last->deliverResult(result(120));
  settle();
  window.home()->setTabIndex(HomeScreen::kResultsTab);
  auto* screen = qobject_cast<ResultsScreen*>(window.home()->pages()->widget(HomeScreen::kResultsTab));
  screen->viewState().category = NumericalCategory::voltage;
  screen->choosePage(ResultsPage::numerical);
  settle();
  auto* numerical = screen->findChild<NumericalPage*>();
  auto* graphics = screen->findChild<GraphicsPage*>();
  numerical->resize(1000, 760);
  graphics->resize(1000, 760);
  settle();
  // The edit itself, with everything else that watches the operating point.
  const double edit = medianMs(21, [&](int i) {
    // Alternates between 25 and 26, so no run after the first sets the value already held, which
    // could pass as no change at all.
    state.design.operatingProvider.set(state.design.operatingProvider.value().copyWith({.windingTempC = 25.0 + i % 2}));
    settle();
  });
  std::printf("edit of the winding temperature, every watcher of the window: %.2f ms\n", edit);
  for (QWidget* page : {static_cast<QWidget*>(numerical), static_cast<QWidget*>(graphics)}) {
    // Here refresh() is called directly, so the time is that of one page alone, without the other
    // watchers counted in the edit above. grab() renders into a pixmap and so also works for a
    // page that is not the one on show.
    const double ms = medianMs(21, [&](int) {
      if (page == numerical) {
        numerical->refresh();
      } else {
        graphics->refresh();
      }
      settle();
      (void)page->grab();  // lays out and paints the page as the next frame would
    });
    std::printf("%s page rebuild and paint (120 steps): %.2f ms\n", page == numerical ? "numerical" : "graphics ", ms);
  }

  WaveformChartData d;
  const int n = 10000;
  // Divided by n - 1 so that the last sample falls exactly on 360, the xMax set below.
  for (int i = 0; i < n; ++i) d.xs.push_back(360.0 * i / (n - 1));
  for (int k = 0; k < 3; ++k) {
    Series s{{}, QColor::fromHsv(120 * k, 200, 230), QStringLiteral("s%1").arg(k)};
    for (int i = 0; i < n; ++i) s.values.push_back(std::sin(2 * M_PI * i / n + k * 2.0944));
    d.series.push_back(std::move(s));
  }
  d.xMin = 0;
  d.xMax = 360;
  d.height = 300;
  WaveformChart chart(d);
  chart.resize(1000, 340);
  chart.show();
  settle();
  const double hover = medianMs(41, [&](int i) {
    // Moves the pointer 17 px each run, so every hover lands on another spot: run 0 at x = 100,
    // run 1 at 117, run 40 at 780. The modulo would keep x below 900, inside the 1000 px chart,
    // for higher run counts too.
    const QPointF at(100 + (i * 17) % 800, 120);
    QMouseEvent move(QEvent::MouseMove, at, chart.area()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent returns only after the chart has handled the move, and repaint() paints at once
    // where update() would merely queue it, so both fall inside the measured time.
    QCoreApplication::sendEvent(chart.area(), &move);
    chart.area()->repaint();
  });
  std::printf("waveform chart hover update, 3 x %d samples: %.2f ms\n", n, hover);
  return 0;
}
