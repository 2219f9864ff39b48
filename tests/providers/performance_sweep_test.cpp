// A small real sweep of the default design through the local engine (worker
// process and solver library) on a coarse mesh, a sweep point against the
// single run at the same amplitude and advance, and sweeps of several worker
// processes at once against one after another.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <type_traits>

#include "../support/child_processes.h"
#include "providers/app_state.h"
#include "providers/performance_providers.h"
#include "services/local_engine.h"
#include "logic/coil_logic.h"
#include "logic/design_calculations.h"
#include "logic/run_input.h"

#include <unistd.h>

#include "support/test_class.h"

namespace performance_sweep_test {
namespace {

using namespace corvane;
using corvane::testing::childrenSettledAt;
using corvane::testing::livingChildren;

const MeshOptions kCoarse = MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8});

struct Fixture {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath("prefs.ini")};
  AppState app;
  PerformanceState perf{app.design, app.run, prefs};
  explicit Fixture(std::shared_ptr<SimulationRunner> runner = std::make_shared<LocalEngine>(), int workers = 1)
      : app(prefs, std::move(runner)) {
    app.design.meshProvider.set(kCoarse);
    prefs.setString(kSweepWorkersKey, QString::number(workers));
  }
};

// The local engine, except that the run started as number `failing` (from 1)
// goes to a worker that exits without a word.
class FailingNthRunner : public SimulationRunner {
 public:
  explicit FailingNthRunner(int failing) : failing_(failing) {}
  std::unique_ptr<RunStream> runWithProgress(RunInputPtr payload, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override {
    LocalEngine& engine = ++started_ == failing_ ? mute_ : real_;
    return engine.runWithProgress(std::move(payload), std::move(onResult), std::move(isCancelled));
  }

 private:
  int failing_;
  int started_ = 0;
  LocalEngine real_;
  LocalEngine mute_{QStringLiteral("/bin/false")};
};

// A runner of single runs only, through the local engine: every point of a
// sweep a run and a worker process of its own.
class SingleRunsOf : public SimulationRunner {
 public:
  explicit SingleRunsOf(std::shared_ptr<LocalEngine> engine) : engine_(std::move(engine)) {}
  std::unique_ptr<RunStream> runWithProgress(RunInputPtr payload, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override {
    return engine_->runWithProgress(std::move(payload), std::move(onResult), std::move(isCancelled));
  }

 private:
  std::shared_ptr<LocalEngine> engine_;
};

// Three speeds x 10, 30 and 50 A at no advance: nine points, all kept (at
// 1500 rpm the 50 A point's terminal voltage reaches the bus's line limit).
const PerformanceConfig kThreeByThree = PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{10, 50, 3},
                                                                      .phaseAdvanceRange = SweepRange{0, 0, 1},
                                                                      .speedRange = SweepRange{500, 1200, 3}});

struct SweepRecord {
  PerformanceRunState last;
  QStringList progressTexts;  // of every running state, in order
  int mostChildren = 0;       // worker processes alive at once, at most
};

SweepRecord recordSweep(Fixture& f, int timeoutMs) {
  SweepRecord rec;
  QObject::connect(&f.perf.performanceRunController, &Cell::changed, [&] {
    const PerformanceRunState& s = f.perf.performanceRunController.value();
    // Each text shown once: the bar moves between them as the workers tell.
    if (s.phase != PerfRunPhase::running) return;
    const QString text = performanceProgressText(s);
    if (rec.progressTexts.isEmpty() || rec.progressTexts.back() != text) rec.progressTexts << text;
  });
  f.perf.performanceRunController.solve();
  QElapsedTimer t;
  t.start();
  while (f.perf.performanceRunController.value().phase == PerfRunPhase::running && t.elapsed() < timeoutMs) {
    rec.mostChildren = std::max(rec.mostChildren, livingChildren());
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  f.perf.performanceRunController.disconnect();
  rec.last = f.perf.performanceRunController.value();
  return rec;
}

// Map entries equal bit for bit: every figure has the same bytes.
// Where two maps of the same points differ by more than `tol` of a figure
// (a point's speed exactly, each of its doubles relative to the larger of
// the two, or absolutely below 1e-9); empty when they agree.
std::string mapDifferences(const std::vector<PerformanceMapPoint>& a, const std::vector<PerformanceMapPoint>& b,
                           double tol) {
  static_assert(sizeof(PerformanceMapPoint) % sizeof(double) == 0);  // doubles only, no padding
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  constexpr std::size_t kDoubles = sizeof(PerformanceMapPoint) / sizeof(double);
  std::string out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double x[kDoubles], y[kDoubles];
    std::memcpy(x, &a[i], sizeof x);
    std::memcpy(y, &b[i], sizeof y);
    if (a[i].speedRpm != b[i].speedRpm) out += " point " + std::to_string(i) + " speed;";
    for (std::size_t k = 1; k < kDoubles; ++k) {
      const double bound = std::fmax(tol * std::fmax(std::fabs(x[k]), std::fabs(y[k])), 1e-9);
      if (!(std::fabs(x[k] - y[k]) <= bound))
        out += " point " + std::to_string(i) + " double " + std::to_string(k) + ": " + std::to_string(x[k]) + " vs " +
               std::to_string(y[k]) + ";";
    }
  }
  return out;
}

bool sameBits(const std::vector<PerformanceMapPoint>& a, const std::vector<PerformanceMapPoint>& b) {
  static_assert(std::is_trivially_copyable_v<PerformanceMapPoint>);
  static_assert(sizeof(PerformanceMapPoint) % sizeof(double) == 0);  // doubles only, no padding
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PerformanceMapPoint)) == 0);
}

struct RunOutcome {
  ResultPtr result;
  std::optional<RunFailure> failure;
};

// The input of a sweep point: the design's at the point's speed and currents.
RunInputPtr pointInput(const RunInputPtr& design, const SweepPoint& point) {
  return std::make_shared<const RunInput>(
      design->withOperatingPoint(sweepOperatingPoint(design->operatingPoint, point)));
}

RunOutcome runOnce(SimulationRunner& runner, RunInputPtr payload) {
  RunOutcome out;
  bool ended = false;
  auto run = runner.runWithProgress(
      payload, [&](ResultPtr r) { out.result = std::move(r); }, [] { return false; });
  QObject::connect(run.get(), &RunStream::finished, [&] { ended = true; });
  QObject::connect(run.get(), &RunStream::failed, [&](const RunFailure& f) {
    out.failure = f;
    ended = true;
  });
  run->start();
  QElapsedTimer t;
  t.start();
  while (!ended && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return out;
}

bool waitWhileRunning(const PerformanceRunController& sweep, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (sweep.value().phase == PerfRunPhase::running && t.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return sweep.value().phase != PerfRunPhase::running;
}

class PerformanceSweepTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { QCoreApplication::processEvents(); }

  // The same amplitude and advance as a single run (phase-advance mode) and as
  // a sweep point (d/q mode) reach the solver as the same input and give the
  // same torque.
  void sweepPointAndSingleRunAgree() {
    Fixture f;
    const double amplitude = 40.0, advance = 30.0, speed = 1500.0;
    f.app.design.operatingProvider.set(f.app.design.operatingProvider.value().copyWith(
        {.speedRpm = speed, .currentMode = CurrentMode::phaseAdvance, .iqA = amplitude, .phaseAdvanceDeg = advance}));
    const RunInputPtr single = f.app.run.runInputProvider.value();

    const auto points =
        generateSweepPoints(PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{amplitude, amplitude, 1},
                                                          .phaseAdvanceRange = SweepRange{advance, advance, 1},
                                                          .speedRange = SweepRange{speed, speed, 1}}));
    QCOMPARE(points.size(), std::size_t{1});
    const RunInputPtr point = pointInput(single, points[0]);

    const FeaInputData a = single->fea;
    FeaInputData b = point->fea;
    QVERIFY(a.idA > 0);  // the advance weakens the field in both
    QCOMPARE(b.idA, a.idA);
    QCOMPARE(b.iqA, a.iqA);
    // The current amplitude is read back as |iq_a| in one mode and as
    // hypot(id, iq) in the other; the solver does not use it, and the two
    // differ by rounding at most.
    QVERIFY(std::fabs(b.currentA - a.currentA) <= 4 * std::numeric_limits<double>::epsilon() * a.currentA);
    b.currentA = a.currentA;
    QVERIFY(a == b);

    LocalEngine engine;
    const RunOutcome s = runOnce(engine, single);
    const RunOutcome p = runOnce(engine, point);
    QVERIFY2(!s.failure && s.result, s.failure ? qPrintable(s.failure->message) : "no result");
    QVERIFY2(!p.failure && p.result, p.failure ? qPrintable(p.failure->message) : "no result");
    QCOMPARE(p.result->summary.avgTorqueNm, s.result->summary.avgTorqueNm);
    QCOMPARE(sweepTorqueNm(p.result->summary), sweepTorqueNm(s.result->summary));
  }

  // Cancelling while a point is being solved ends the sweep at once and ends
  // that point's worker process.
  void cancelStopsTheRunningPoint() {
    Fixture f;
    f.app.design.meshProvider.set(MeshOptions{});  // long enough to be caught mid-point
    f.perf.performanceConfigProvider.set(PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{20, 20, 1},
                                                                       .phaseAdvanceRange = SweepRange{0, 0, 1},
                                                                       .speedRange = SweepRange{1000, 2000, 2}}));
    f.perf.performanceRunController.solve();
    QElapsedTimer t;
    t.start();
    while (livingChildren() == 0 && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(100);
    QCOMPARE(f.perf.performanceRunController.value().phase, PerfRunPhase::running);
    f.perf.performanceRunController.cancel();
    QCOMPARE(f.perf.performanceRunController.value().phase, PerfRunPhase::cancelled);
    QVERIFY(f.perf.performanceRunController.value().done < 2);
    QCOMPARE(childrenSettledAt(0), 0);
    QCOMPARE(f.app.run.simulationCancelProvider.value(), false);
  }

  // One worker and four give the same map, entry by entry and bit for bit,
  // and the same progress texts in the same order.
  void fourWorkersGiveTheSequentialSweep() {
    Fixture one(std::make_shared<LocalEngine>(), 1), four(std::make_shared<LocalEngine>(), 4);
    one.perf.performanceConfigProvider.set(kThreeByThree);
    four.perf.performanceConfigProvider.set(kThreeByThree);
    const SweepRecord a = recordSweep(one, 300000);
    const SweepRecord b = recordSweep(four, 300000);
    QVERIFY2(a.last.phase == PerfRunPhase::done, a.last.error ? qPrintable(*a.last.error) : "not done");
    QVERIFY2(b.last.phase == PerfRunPhase::done, b.last.error ? qPrintable(*b.last.error) : "not done");
    QCOMPARE(a.last.done, 9);
    QVERIFY(!a.last.map.empty());
    QVERIFY(sameBits(a.last.map, b.last.map));
    QCOMPARE(b.progressTexts, a.progressTexts);
    QCOMPARE(a.progressTexts.size(), 10);  // 0 of 9, then each point
    QCOMPARE(a.progressTexts.back(), QString::fromUtf8("FEA 9/9 \u00B7 skipped 0"));
    QCOMPARE(a.mostChildren, 1);
    QVERIFY(b.mostChildren > 1 && b.mostChildren <= 4);
    QCOMPARE(childrenSettledAt(0), 0);
  }

  // The fifth point's worker fails: with one worker and with four the sweep
  // ends in the error state with the map of exactly the first four points.
  void fifthPointFailingKeepsTheFirstFour() {
    // The first four points solved one by one give the map to expect.
    std::vector<RawSweepResult> firstFour;
    {
      Fixture f;
      LocalEngine engine;
      const auto points = generateSweepPoints(kThreeByThree);
      for (std::size_t j = 0; j < 4; ++j) {
        const RunOutcome o = runOnce(engine, pointInput(f.app.run.runInputProvider.value(), points[j]));
        QVERIFY2(o.result, o.failure ? qPrintable(o.failure->message) : "no result");
        firstFour.push_back({points[j], o.result});
      }
    }
    const auto expected = buildPerformanceMap(kThreeByThree, firstFour, 400.0);
    QVERIFY(!expected.empty());

    for (int workers : {1, 4}) {
      Fixture f(std::make_shared<FailingNthRunner>(5), workers);
      f.perf.performanceConfigProvider.set(kThreeByThree);
      const SweepRecord rec = recordSweep(f, 300000);
      QCOMPARE(rec.last.phase, PerfRunPhase::error);
      QCOMPARE(*rec.last.error, QStringLiteral("The solver stopped without a result (exit code 1)."));
      QCOMPARE(rec.last.done, 4);
      QCOMPARE(rec.last.total, 9);
      QVERIFY2(sameBits(rec.last.map, expected), qPrintable(QString::number(workers)));
      QCOMPARE(rec.progressTexts.back(), QString::fromUtf8("FEA 4/9 \u00B7 skipped 0"));
      QCOMPARE(childrenSettledAt(1), 1);  // the single runs' worker, kept for the next run
    }
  }

  // Cancel with the sweep's four currents being solved (one series on one
  // worker) ends its worker process at once; a single run under way beside
  // the sweep goes on to its result.
  void cancelEndsEveryWorkerButNotTheSingleRun() {
    Fixture f(std::make_shared<LocalEngine>(), 4);
    f.app.design.meshProvider.set(MeshOptions{});  // long enough to be caught mid-point
    f.perf.performanceConfigProvider.set(PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{10, 40, 4},
                                                                       .phaseAdvanceRange = SweepRange{0, 0, 1},
                                                                       .speedRange = SweepRange{1000, 2000, 2}}));
    f.app.run.simulationController.run();
    f.perf.performanceRunController.solve();
    QElapsedTimer t;
    t.start();
    while (livingChildren() < 2 && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCOMPARE(livingChildren(), 2);  // the series' worker and the single run
    QCOMPARE(f.perf.performanceRunController.value().phase, PerfRunPhase::running);
    f.perf.performanceRunController.cancel();
    QCOMPARE(f.perf.performanceRunController.value().phase, PerfRunPhase::cancelled);
    QCOMPARE(childrenSettledAt(1), 1);
    QCOMPARE(f.app.run.simulationController.value().phase, RunPhase::running);
    t.restart();
    while (f.app.run.simulationController.value().phase == RunPhase::running && t.elapsed() < 120000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QCOMPARE(f.app.run.simulationController.value().phase, RunPhase::done);
    QVERIFY(f.app.run.simulationController.value().result);
    QCOMPARE(childrenSettledAt(1), 1);  // the single run's worker, kept for the next run
  }

  // Points that differ only in speed share one field solution: the sweep
  // solves three fields for three currents at three speeds, the three as
  // one series of the solver, each current starting from the one before.
  // Its map is that of every point run on its own within the solver's
  // Newton tolerance: the series stops each solve where the Newton test
  // passes, as a run of its own does, from another start (bit for bit at
  // the first current, whose solves start as a run of its own does).
  void sharedFieldsGiveTheMapOfSeparateRuns() {
    auto engine = std::make_shared<LocalEngine>();
    Fixture shared(engine, 2), separate(std::make_shared<SingleRunsOf>(engine), 2);
    shared.perf.performanceConfigProvider.set(kThreeByThree);
    separate.perf.performanceConfigProvider.set(kThreeByThree);
    const SweepRecord a = recordSweep(shared, 300000);
    QVERIFY2(a.last.phase == PerfRunPhase::done, a.last.error ? qPrintable(*a.last.error) : "not done");
    QCOMPARE(engine->sweepFieldSolves(), std::uint64_t{3});
    const SweepRecord b = recordSweep(separate, 300000);
    QVERIFY2(b.last.phase == PerfRunPhase::done, b.last.error ? qPrintable(*b.last.error) : "not done");
    QCOMPARE(engine->sweepFieldSolves(), std::uint64_t{3});  // single runs are not sweep solves
    QCOMPARE(a.last.map.size(), std::size_t{9});
    const std::string differ = mapDifferences(a.last.map, b.last.map, 1e-3);
    QVERIFY2(differ.empty(), differ.c_str());
    QCOMPARE(a.progressTexts, b.progressTexts);
    QCOMPARE(childrenSettledAt(1), 1);  // the single runs' worker, kept for the next run
  }

  void smallSweepOfTheDefaultDesign() {
    Fixture f;
    {
      LocalEngine engine;
      const RunOutcome probe = runOnce(engine, f.app.run.runInputProvider.value());
      QVERIFY2(!probe.failure && probe.result, probe.failure ? qPrintable(probe.failure->message) : "no result");
      if (sweepTorqueNm(probe.result->summary) == 0.0) QSKIP("the field solver does not solve yet");
    }
    // Two speeds x 10, 50 and 90 A at no advance. With the default design's
    // phase resistance (about 2.9 Ohm) 90 A needs more than the 219 V phase
    // limit of a 400 V bus, so the pre-filter removes those points; 50 A
    // stays within the line limit up to 1200 rpm.
    const double r = phaseResistanceOf(*f.app.run.runInputProvider.value());
    const PerformanceConfig config = PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{10, 90, 3},
                                                                   .phaseAdvanceRange = SweepRange{0, 0, 1},
                                                                   .speedRange = SweepRange{500, 1200, 2}});
    QVERIFY(r * 90 > config.maxPeakPhaseVoltageV(400));
    QVERIFY(r * 50 < config.maxPeakPhaseVoltageV(400));
    f.perf.performanceConfigProvider.set(config);
    QCOMPARE(f.perf.performancePointCountProvider.value(), 6);

    f.perf.performanceRunController.solve();
    QCOMPARE(f.perf.performanceRunController.value().total, 4);
    QCOMPARE(f.perf.performanceRunController.value().skipped, 2);
    QVERIFY(waitWhileRunning(f.perf.performanceRunController, 300000));
    const PerformanceRunState& s = f.perf.performanceRunController.value();
    QVERIFY2(s.phase == PerfRunPhase::done, s.error ? qPrintable(*s.error) : qPrintable(perfRunPhaseText(s.phase)));
    QCOMPARE(s.done, 4);

    // Per speed, ascending torque bands: the torque rises with the current.
    for (double speed : {500.0, 1200.0}) {
      std::vector<const PerformanceMapPoint*> atSpeed;
      for (const auto& p : s.map) {
        if (p.speedRpm == speed) atSpeed.push_back(&p);
      }
      QCOMPARE(atSpeed.size(), std::size_t{2});
      QVERIFY(atSpeed[0]->torqueNm > 0);
      QVERIFY(atSpeed[1]->torqueNm > atSpeed[0]->torqueNm);
      QCOMPARE(atSpeed[0]->summary.peakCurrentA, 10.0);
      QCOMPARE(atSpeed[1]->summary.peakCurrentA, 50.0);
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(PerformanceSweepTest)

}  // namespace
}  // namespace performance_sweep_test
#include "performance_sweep_test.moc"
