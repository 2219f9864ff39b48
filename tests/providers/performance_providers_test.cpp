// The sweep controller against a scripted runner: a whole sweep, the empty
// pre-filter, cancellation before, between and during points, a point without
// a result, a failing point, reset, a runner that ends points synchronously,
// a single run and a sweep under way together, and several points solved at
// once with the states of the sequential sweep.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <map>
#include <set>

#include "../support/scripted_runner.h"
#include "logic/design_calculations.h"
#include "logic/coil_logic.h"
#include "logic/request_payload.h"
#include "logic/run_input.h"
#include "providers/app_state.h"
#include "providers/performance_providers.h"
#include "support/test_class.h"

namespace performance_providers_test {
namespace {

using namespace corvane;
using corvane::testing::ScriptedRun;
using corvane::testing::ScriptedRunner;

ResultPtr resultWithTorque(double torque) {
  SimulationResult r;
  r.summary.avgTorqueNm = torque;
  r.summary.efficiencyPct = 90;
  r.summary.iRmsA = 14;
  return std::make_shared<const SimulationResult>(std::move(r));
}

// Ten points, one per speed, so that every solved point is one map point.
PerformanceConfig tenSpeeds() {
  return PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{20, 20, 1},
                                       .phaseAdvanceRange = SweepRange{0, 0, 1},
                                       .speedRange = SweepRange{1000, 10000, 10}});
}

RunInputPtr defaultInput() { return std::make_shared<const RunInput>(RunInput::of({})); }

Json defaultPayload() { return requestPayloadOf(*defaultInput()); }

struct Fixture {
  SimulationCancelNotifier cancel;
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  PerformanceConfig config = tenSpeeds();
  double dcBus = 400.0;
  int workers = 1;
  PerformanceRunController sweep{{&cancel, [this] { return runner; }, [] { return defaultInput(); },
                                  [this] { return config; }, [this] { return dcBus; }, [this] { return workers; }}};
  SimulationController single{
      {&cancel, [this] { return runner; }, [] { return defaultInput(); }, [] { return QString(); }}};

  // The points being solved, by point index (runs start in point order).
  std::vector<std::size_t> inFlight() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < runner->all.size(); ++i) {
      if (!runner->all[i]->ended) out.push_back(i);
    }
    return out;
  }

  // Delivers a result to the point in flight, n times.
  void solvePoints(int n, double torque = 5.0) {
    for (int i = 0; i < n; ++i) runner->last->deliverResult(resultWithTorque(torque + i));
  }
};

// Which point in flight ends next.
using Pick = std::function<std::size_t(const std::vector<std::size_t>& inFlight, int step)>;
const Pick kInOrder = [](const std::vector<std::size_t>& v, int) { return v.front(); };
const Pick kNewestFirst = [](const std::vector<std::size_t>& v, int) { return v.back(); };
const Pick kScrambled = [](const std::vector<std::size_t>& v, int step) {
  return v[static_cast<std::size_t>(step * 7 + 3) % v.size()];
};

// Runs a whole sweep, ending the points in flight in the order `pick` gives:
// point i gets torque 5 + i, or fails with failures[i]. Returns every state
// the sweep published.
std::vector<PerformanceRunState> driveSweep(Fixture& f, const Pick& pick,
                                            const std::map<std::size_t, QString>& failures = {}) {
  std::vector<PerformanceRunState> states;
  QObject::connect(&f.sweep, &Cell::changed, [&] { states.push_back(f.sweep.value()); });
  f.sweep.solve();
  for (int step = 0; f.sweep.value().phase == PerfRunPhase::running && step < 1000; ++step) {
    const auto inFlight = f.inFlight();
    if (inFlight.empty() || inFlight.size() > static_cast<std::size_t>(f.workers)) break;  // caught below
    const std::size_t i = pick(inFlight, step);
    if (auto it = failures.find(i); it != failures.end()) {
      f.runner->all[i]->endWith(RunFailure::error(it->second));
    } else {
      f.runner->all[i]->deliverResult(resultWithTorque(5.0 + static_cast<double>(i)));
    }
  }
  f.sweep.disconnect();
  return states;
}

// A runner with workers for a whole sweep whose jobs the test ends by hand:
// points that differ only in speed come as one job.
class ScriptedSweepRunner : public ScriptedRunner, public SweepRunner {
 public:
  struct Job {
    std::size_t id;
    std::vector<RunInputPtr> inputs;
    std::vector<Json> payloads;  // their requests, to read their values by key
    std::size_t reported = 0;
    bool aborted = false;
  };
  class Session : public SweepSession {
   public:
    Session(ScriptedSweepRunner& runner, Events events) : runner_(&runner), events_(std::move(events)) {}
    // The controller may let go of its session after the test's runner is
    // gone (a deferred delete): the two forget each other, whichever goes first.
    ~Session() override {
      if (runner_) runner_->session = nullptr;
    }
    void submit(std::size_t job, std::vector<RunInputPtr> inputs) override {
      std::vector<Json> payloads;
      for (const RunInputPtr& input : inputs) payloads.push_back(requestPayloadOf(*input));
      runner_->jobs.push_back({job, std::move(inputs), std::move(payloads)});
      runner_->mostUnderWay = std::max(runner_->mostUnderWay, runner_->underWay());
    }
    void abort(std::size_t job) override {
      for (Job& j : runner_->jobs)
        if (j.id == job) j.aborted = true;
    }
    void close() override {
      if (runner_) runner_->closed = true;
    }
    // Ends the next point of the job submitted as number `n`.
    void next(std::size_t n, std::optional<QString> failure = std::nullopt) {
      Job& j = runner_->jobs[n];
      const std::size_t k = j.reported++;
      if (failure) {
        events_.failed(j.id, k, RunFailure::error(*failure));
      } else {
        events_.solved(j.id, k, resultWithTorque(speedOf(j.payloads[k]) / 1000.0));
      }
    }
    // The worker of the job submitted as number `n` tells how far it is.
    void progress(std::size_t n, double fraction) { events_.progress(runner_->jobs[n].id, fraction); }

   private:
    friend class ScriptedSweepRunner;
    ScriptedSweepRunner* runner_;  // not owned; null once the runner is gone
    Events events_;
  };

  ScriptedSweepRunner() = default;
  ScriptedSweepRunner(const ScriptedSweepRunner&) = delete;
  ScriptedSweepRunner& operator=(const ScriptedSweepRunner&) = delete;
  ~ScriptedSweepRunner() override {
    if (session) session->runner_ = nullptr;
  }

  std::unique_ptr<SweepSession> openSweep(std::size_t workerCount, SweepSession::Events events) override {
    workers = workerCount;
    auto s = std::make_unique<Session>(*this, std::move(events));
    session = s.get();
    return s;
  }
  int underWay() const {
    int n = 0;
    for (const Job& j : jobs) n += !closed && !j.aborted && j.reported < j.payloads.size();
    return n;
  }
  static double speedOf(const Json& payload) { return payload["operating_point"]["speed_rpm"].get<double>(); }
  std::size_t currentsPerJob() const override { return currents; }

  std::size_t currents = 1;  // the currents a job may hold
  std::vector<Job> jobs;     // in the order submitted
  Session* session = nullptr;
  bool closed = false;  // every worker ended
  std::size_t workers = 0;
  int mostUnderWay = 0;
};

// Three speeds x 10, 20 and 30 A: nine points, three currents.
PerformanceConfig threeByThree() {
  return PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{10, 30, 3},
                                       .phaseAdvanceRange = SweepRange{0, 0, 1},
                                       .speedRange = SweepRange{1000, 3000, 3}});
}

class PerformanceControllerTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { QCoreApplication::processEvents(); }  // detached runs are deleted later

  void sweepRunsEveryPointInTurnToTheMap() {
    Fixture f;
    std::vector<PerformanceRunState> states;
    connect(&f.sweep, &Cell::changed, [&] { states.push_back(f.sweep.value()); });
    f.cancel.request();  // a stale flag never carries into a sweep
    f.sweep.solve();
    QCOMPARE(f.cancel.value(), false);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
    QCOMPARE(f.sweep.value().total, 10);
    QCOMPARE(f.sweep.value().skipped, 0);
    QCOMPARE(performanceProgressText(f.sweep.value()), QString::fromUtf8("FEA 0/10 \u00B7 skipped 0"));
    for (int j = 0; j < 10; ++j) {
      QCOMPARE(static_cast<int>(f.runner->all.size()), j + 1);  // the next starts only after this one
      const Json& op = f.runner->last->payload["operating_point"];
      QCOMPARE(op["speed_rpm"].get<double>(), 1000.0 + 1000.0 * j);
      QCOMPARE(op["current_mode"].get<std::string>(), std::string("idiq"));
      QCOMPARE(op["iq_a"].get<double>(), 20.0);
      f.runner->last->deliverProgress(0.5);  // a point's progress is not shown
      QCOMPARE(f.sweep.value().progress, j / 10.0);
      f.runner->last->deliverResult(resultWithTorque(5));
    }
    QCOMPARE(f.runner->maxLive, 1);
    const PerformanceRunState& end = f.sweep.value();
    QCOMPARE(end.phase, PerfRunPhase::done);
    QCOMPARE(end.progress, 1.0);
    QCOMPARE(end.done, 10);
    QCOMPARE(end.map.size(), std::size_t{10});
    QCOMPARE(end.map[3].speedRpm, 4000.0);
    QCOMPARE(end.map[3].torqueNm, 5.0);
    QCOMPARE(performanceMapCaption(end),
             QString::fromUtf8("10 envelope points (least current per torque, all advances) \u00B7 0 pre-filtered"));
    // running 0, ten point updates, done.
    QCOMPARE(states.size(), std::size_t{12});
    QCOMPARE(states[3].done, 3);
    QCOMPARE(states[3].progress, 0.3);
    QVERIFY(states[3].map.empty());
    QCOMPARE(perfRunPhaseText(end.phase), QStringLiteral("PerfRunPhase.done"));
  }

  void noPointAfterThePreFilterIsAnError() {
    Fixture f;
    // The default design has a positive phase resistance, so a DC current
    // limit below 0 rejects every point.
    f.config = PerformanceConfig{}.copyWith({.maxDcCurrentA = -1});
    f.cancel.request();
    f.sweep.solve();
    const PerformanceRunState& s = f.sweep.value();
    QCOMPARE(s.phase, PerfRunPhase::error);
    QCOMPARE(*s.error, QStringLiteral("No sweep points after pre-filter"));
    QCOMPARE(s.total, 96);
    QCOMPARE(s.skipped, 96);
    QCOMPARE(s.done, 0);
    QVERIFY(f.runner->all.empty());
    QCOMPARE(f.cancel.value(), true);  // left as it was
  }

  // A plan over the point limit ends before a list of its points is made;
  // one point fewer than the limit would still run. Steps at the Performance
  // page's largest (200 each) plan millions.
  void sweepOverThePointLimitIsRefused() {
    Fixture f;
    f.config = PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{10, 80, 200},
                                             .phaseAdvanceRange = SweepRange{0, 60, 200},
                                             .speedRange = SweepRange{500, 6000, 200}});
    f.sweep.solve();
    const PerformanceRunState& s = f.sweep.value();
    QCOMPARE(s.phase, PerfRunPhase::error);
    QCOMPARE(*s.error, QStringLiteral("The sweep plans 8000000 points, more than the 100000 one sweep may solve"));
    QCOMPARE(s.total, 8000000);
    QVERIFY(f.runner->all.empty());
  }

  void preFilterCountsWhatItRemoves() {
    Fixture f;
    // Phase limit at 400 V DC: 400 * 0.95 / sqrt 3 = 219.4 V; with the default
    // design's resistance (about 2.9 Ohm) only the lower currents pass.
    const double r = phaseResistanceOf(*defaultInput());
    QVERIFY(r > 0);
    f.config = PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{10, 200, 20},
                                             .phaseAdvanceRange = SweepRange{0, 0, 1},
                                             .speedRange = SweepRange{1000, 1000, 1}});
    int expectedKept = 0;
    for (const SweepPoint& p : generateSweepPoints(f.config)) expectedKept += preFilterSweepPoint(f.config, p, r, 400);
    QVERIFY(expectedKept > 0 && expectedKept < 20);
    f.sweep.solve();
    QCOMPARE(f.sweep.value().total, expectedKept);
    QCOMPARE(f.sweep.value().skipped, 20 - expectedKept);
  }

  void cancelEndsTheSweepAtOnce() {
    struct Case {
      const char* name;
      int solvedFirst;
    };
    for (const Case& c : {Case{"before the first point", 0}, Case{"after three of ten", 3}}) {
      Fixture f;
      f.sweep.solve();
      f.solvePoints(c.solvedFirst);
      ScriptedRun* inFlight = f.runner->last;
      f.sweep.cancel();
      const PerformanceRunState& s = f.sweep.value();
      QVERIFY2(s.phase == PerfRunPhase::cancelled, c.name);
      QCOMPARE(s.done, c.solvedFirst);
      QCOMPARE(s.progress, 0.0);
      QCOMPARE(s.total, 10);
      QCOMPARE(s.map.size(), std::size_t(c.solvedFirst));  // built from the points solved so far
      QVERIFY2(inFlight->ended, c.name);                   // the running point's worker is stopped
      QCOMPARE(f.cancel.value(), false);
      QCOMPARE(static_cast<int>(f.runner->all.size()), c.solvedFirst + 1);
    }
  }

  void cancelBetweenPointsAndFromAWatcher() {
    Fixture f;
    // A watcher that cancels as soon as the third point is in: no fourth point
    // is started.
    connect(&f.sweep, &Cell::changed, [&] {
      if (f.sweep.value().phase == PerfRunPhase::running && f.sweep.value().done == 3) f.sweep.cancel();
    });
    f.sweep.solve();
    f.solvePoints(3);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::cancelled);
    QCOMPARE(f.sweep.value().done, 3);
    QCOMPARE(f.sweep.value().map.size(), std::size_t{3});
    QCOMPARE(f.runner->all.size(), std::size_t{3});
  }

  void runnerSeesTheCancellation() {
    Fixture f;
    f.sweep.solve();
    f.solvePoints(2);
    f.runner->last->endWith(RunFailure::cancelled());
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::cancelled);
    QCOMPARE(f.sweep.value().done, 2);
    QCOMPARE(f.sweep.value().map.size(), std::size_t{2});
  }

  void pointWithoutResultCountsButAddsNothing() {
    Fixture f;
    f.sweep.solve();
    f.runner->last->deliverResult(nullptr);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
    QCOMPARE(f.sweep.value().done, 1);
    QCOMPARE(f.sweep.value().progress, 0.1);
    f.solvePoints(9);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::done);
    QCOMPARE(f.sweep.value().done, 10);
    QCOMPARE(f.sweep.value().map.size(), std::size_t{9});
    QCOMPARE(f.sweep.value().map.front().speedRpm, 2000.0);
  }

  void failingPointKeepsTheMapSoFar() {
    const char* texts[] = {"boom", "Connection refused"};  // shown as they are, never reworded
    for (const char* text : texts) {
      Fixture f;
      f.sweep.solve();
      f.solvePoints(2);
      f.runner->last->endWith(RunFailure::error(QString::fromUtf8(text)));
      const PerformanceRunState& s = f.sweep.value();
      QCOMPARE(s.phase, PerfRunPhase::error);
      QCOMPARE(*s.error, QString::fromUtf8(text));
      QCOMPARE(s.done, 2);
      QCOMPARE(s.total, 10);
      QCOMPARE(s.map.size(), std::size_t{2});
      QCOMPARE(f.runner->all.size(), std::size_t{3});
    }
    // Failing at the first point: no map at all.
    Fixture f;
    f.sweep.solve();
    f.runner->last->endWith(RunFailure::error("x"));
    QVERIFY(f.sweep.value().map.empty());
  }

  void resetAndRestartDropTheOldSweep() {
    Fixture f;
    f.sweep.solve();
    f.solvePoints(2);
    ScriptedRun* old = f.runner->last;
    f.sweep.reset();
    QCOMPARE(f.sweep.value(), PerformanceRunState::idle());
    QVERIFY(old->unsubscribed);
    old->deliverResult(resultWithTorque(1));  // never reaches the state
    QCOMPARE(f.sweep.value(), PerformanceRunState::idle());

    f.sweep.solve();
    f.solvePoints(1);
    ScriptedRun* first = f.runner->last;
    f.sweep.solve();  // a second solve starts afresh
    QVERIFY(first->unsubscribed);
    QCOMPARE(f.sweep.value().done, 0);
    f.solvePoints(10);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::done);
    QCOMPARE(f.sweep.value().map.size(), std::size_t{10});
  }

  void pointsEndingWithinStartDoNotRecurse_data() {
    QTest::addColumn<int>("workers");
    QTest::newRow("one_worker") << 1;
    QTest::newRow("four_workers") << 4;
  }

  // Its rows run apart (the registration below): 40,000 points each.
  void pointsEndingWithinStartDoNotRecurse() {
    QFETCH(int, workers);
    {
      Fixture f;
      f.workers = workers;
      // 200 speeds x 200 currents, each point solved inside start().
      f.config = PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{1, 2, 200},
                                               .phaseAdvanceRange = SweepRange{0, 0, 1},
                                               .speedRange = SweepRange{1, 200, 200}});
      f.runner->startHook = [](ScriptedRun& run) { run.deliverResult(resultWithTorque(1)); };
      f.sweep.solve();
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::done);
      QCOMPARE(f.sweep.value().done, 40000);
      QCOMPARE(f.runner->maxLive, 1);
      QCOMPARE(f.sweep.value().map.size(), std::size_t{200});
    }
  }

  // A single run and a sweep under way together: a cancel reaches only the
  // run it was meant for, although both share the flag cell.
  void cancelReachesOnlyItsOwnRun() {
    {
      Fixture f;
      f.single.run();
      ScriptedRun* singleRun = f.runner->last;
      f.sweep.solve();
      // A raised flag cell alone stops neither: each run asks its own token.
      f.cancel.request();
      singleRun->deliverProgress(0.5);
      f.runner->last->deliverProgress(0.5);
      QCOMPARE(f.single.value().phase, RunPhase::running);
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
      f.single.cancel();
      QCOMPARE(f.single.value().phase, RunPhase::cancelled);
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
      QVERIFY(singleRun->ended);
      f.solvePoints(10);
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::done);
      QCOMPARE(f.sweep.value().map.size(), std::size_t{10});
    }
    {
      Fixture f;
      f.sweep.solve();
      f.solvePoints(2);
      f.single.run();  // clears the shared flag at its start
      ScriptedRun* singleRun = f.runner->last;
      f.sweep.cancel();
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::cancelled);
      QCOMPARE(f.sweep.value().map.size(), std::size_t{2});
      QVERIFY(!singleRun->ended);
      singleRun->deliverProgress(0.5);
      singleRun->deliverResult(resultWithTorque(3));
      QCOMPARE(f.single.value().phase, RunPhase::done);
      QCOMPARE(f.single.value().result->summary.avgTorqueNm, 3.0);
    }
  }

  // Several points at once publish exactly the states of the sequential
  // sweep, whatever order the points end in: done counts points in point
  // order, one state each, and the map is the same.
  void concurrentSweepPublishesTheSequentialStates() {
    Fixture sequential;
    const std::vector<PerformanceRunState> expected = driveSweep(sequential, kInOrder);
    QCOMPARE(expected.size(), std::size_t{12});
    QCOMPARE(expected.back().phase, PerfRunPhase::done);
    QCOMPARE(sequential.runner->maxLive, 1);

    struct Case {
      const char* name;
      int workers;
      Pick pick;
    };
    for (const Case& c : {Case{"4, in order", 4, kInOrder}, Case{"4, newest first", 4, kNewestFirst},
                          Case{"3, scrambled", 3, kScrambled}, Case{"more workers than points", 16, kScrambled}}) {
      Fixture f;
      f.workers = c.workers;
      const std::vector<PerformanceRunState> states = driveSweep(f, c.pick);
      QVERIFY2(states == expected, c.name);
      QVERIFY2(f.runner->maxLive == std::min(c.workers, 10), c.name);
      // Started in point order, each with its own point's payload.
      QCOMPARE(f.runner->all.size(), std::size_t{10});
      for (std::size_t j = 0; j < 10; ++j) {
        QCOMPARE(f.runner->all[j]->payload["operating_point"]["speed_rpm"].get<double>(), 1000.0 + 1000.0 * j);
      }
      QVERIFY2(f.inFlight().empty(), c.name);
    }
  }

  // A failing point ends the sweep with exactly the points before it, once
  // they have finished: later points are stopped, an earlier failure wins.
  void concurrentFailureKeepsThePointsBeforeIt() {
    const std::map<std::size_t, QString> fifthFails{{4, QStringLiteral("fifth")}};
    Fixture sequential;
    const std::vector<PerformanceRunState> expected = driveSweep(sequential, kInOrder, fifthFails);
    QCOMPARE(expected.back().phase, PerfRunPhase::error);
    QCOMPARE(expected.back().done, 4);
    QCOMPARE(expected.back().map.size(), std::size_t{4});
    for (const Pick& pick : {kNewestFirst, kScrambled}) {
      Fixture f;
      f.workers = 4;
      QVERIFY(driveSweep(f, pick, fifthFails) == expected);
    }

    // The fifth fails while the first four and the sixth are still being
    // solved: the sixth is stopped, nothing more starts, and the sweep waits
    // for the first four.
    Fixture f;
    f.workers = 4;
    f.sweep.solve();
    f.runner->all[3]->deliverResult(resultWithTorque(8));
    f.runner->all[2]->deliverResult(resultWithTorque(7));
    QCOMPARE(f.inFlight(), (std::vector<std::size_t>{0, 1, 4, 5}));
    f.runner->all[4]->endWith(RunFailure::error("fifth"));
    QVERIFY(f.runner->all[5]->unsubscribed);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
    QCOMPARE(f.sweep.value().done, 0);
    // Point 2 fails as well: being earlier, its text ends the sweep.
    f.runner->all[1]->endWith(RunFailure::error("second"));
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
    f.runner->all[0]->deliverResult(resultWithTorque(5));
    const PerformanceRunState& s = f.sweep.value();
    QCOMPARE(s.phase, PerfRunPhase::error);
    QCOMPARE(*s.error, QStringLiteral("second"));
    QCOMPARE(s.done, 1);
    QCOMPARE(s.total, 10);
    QCOMPARE(s.map.size(), std::size_t{1});
    QCOMPARE(s.map[0].torqueNm, 5.0);
    QCOMPARE(f.runner->all.size(), std::size_t{6});
    QVERIFY(f.inFlight().empty());
    QCOMPARE(f.cancel.value(), false);
  }

  // Cancel ends every point in flight at once; the map holds the points
  // counted as done (the first ones, in point order), not later ones that
  // happened to finish.
  void concurrentCancelEndsEveryPoint() {
    struct Case {
      const char* name;
      std::vector<std::size_t> finishedFirst;
      bool runnerSeesIt;  // the runner reports the cancellation instead of cancel()
      int done;
    };
    for (const Case& c :
         {Case{.name = "none finished", .finishedFirst = {}, .runnerSeesIt = false, .done = 0},
          Case{.name = "later ones finished", .finishedFirst = {1, 2}, .runnerSeesIt = false, .done = 0},
          Case{.name = "first and third finished", .finishedFirst = {0, 2}, .runnerSeesIt = false, .done = 1},
          Case{.name = "seen by the runner", .finishedFirst = {0, 1}, .runnerSeesIt = true, .done = 2}}) {
      Fixture f;
      f.workers = 4;
      f.sweep.solve();
      for (std::size_t i : c.finishedFirst) f.runner->all[i]->deliverResult(resultWithTorque(5));
      QCOMPARE(f.inFlight().size(), std::size_t{4});
      if (c.runnerSeesIt) {
        f.runner->all[f.inFlight().back()]->endWith(RunFailure::cancelled());
      } else {
        f.sweep.cancel();
      }
      const PerformanceRunState& s = f.sweep.value();
      QVERIFY2(s.phase == PerfRunPhase::cancelled, c.name);
      QVERIFY2(s.done == c.done, c.name);
      QVERIFY2(s.map.size() == static_cast<std::size_t>(c.done), c.name);
      QVERIFY2(f.inFlight().empty(), c.name);
      QCOMPARE(f.cancel.value(), false);
    }
  }

  // A single run beside a sweep of three points at a time: neither cancel
  // reaches the other.
  void concurrentSweepAndSingleRunCancelApart() {
    {
      Fixture f;
      f.workers = 3;
      f.sweep.solve();
      f.single.run();
      ScriptedRun* singleRun = f.runner->last;
      f.single.cancel();
      QCOMPARE(f.single.value().phase, RunPhase::cancelled);
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
      QCOMPARE(f.inFlight(), (std::vector<std::size_t>{0, 1, 2}));
      QVERIFY(singleRun->ended);
    }
    {
      Fixture f;
      f.workers = 3;
      f.single.run();
      ScriptedRun* singleRun = f.runner->last;
      f.sweep.solve();
      f.sweep.cancel();
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::cancelled);
      QCOMPARE(f.inFlight(), std::vector<std::size_t>{0});  // the single run alone
      QVERIFY(!singleRun->ended);
      singleRun->deliverResult(resultWithTorque(3));
      QCOMPARE(f.single.value().phase, RunPhase::done);
    }
  }

  // The worker count: the stored preference when it is a whole number from 1
  // up, else the number of cores.
  void workerCountPreference() {
    const int cores = std::max(1, QThread::idealThreadCount());
    struct Case {
      const char* stored;  // nullptr: nothing stored
      int expected;
    };
    for (const Case& c :
         {Case{nullptr, cores}, Case{"1", 1}, Case{"3", 3}, Case{" 2 ", 2}, Case{"0", cores}, Case{"-4", cores},
          Case{"2.5", cores}, Case{"many", cores}, Case{"99999999999", cores}, Case{"100000", 256}}) {
      QTemporaryDir dir;
      Preferences prefs(dir.filePath("prefs.ini"));
      if (c.stored) prefs.setString(kSweepWorkersKey, QString::fromLatin1(c.stored));
      QVERIFY2(sweepWorkerCount(prefs) == c.expected, c.stored ? c.stored : "none");
    }

    // The sweep cell reads it when a sweep starts.
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("prefs.ini"));
    prefs.setString(kSweepWorkersKey, QStringLiteral("2"));
    auto runner = std::make_shared<ScriptedRunner>();
    AppState app(prefs, runner);
    PerformanceState perf(app.design, app.run, prefs);
    perf.performanceRunController.solve();
    QCOMPARE(runner->live, 2);
    perf.performanceRunController.reset();
    prefs.setString(kSweepWorkersKey, QStringLiteral("5"));
    perf.performanceRunController.solve();
    QCOMPARE(runner->live, 5);
  }

  // Each point's request is the design's with its operating point moved to
  // the point through the record: the section keeps its place and its keys,
  // the temperatures and the bus voltage stay the design's, every other
  // section is the design's own.
  void pointRequestsMoveTheOperatingPoint() {
    Fixture f;
    f.sweep.solve();
    QCOMPARE(f.runner->all.size(), std::size_t{1});
    const Json design = defaultPayload();
    const Json& point = f.runner->last->payload;
    auto keysOf = [](const Json& j) {
      std::vector<std::string> keys;
      for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
      return keys;
    };
    QVERIFY(keysOf(point) == keysOf(design));
    QVERIFY(keysOf(point["operating_point"]) == keysOf(design["operating_point"]));
    for (const char* section : {"geometry", "materials", "winding", "mesh", "em_solve", "losses"}) {
      QVERIFY2(point[section] == design[section], section);
    }
    const OperatingPoint op = OperatingPoint::fromJson(point["operating_point"]);
    QCOMPARE(op, sweepOperatingPoint(OperatingPoint{}, {.speedRpm = 1000.0, .idA = op.idA, .iqA = 20.0}));
    QCOMPARE(op.idA, 0.0);
    // The point's input is the design's copied at the point.
    QVERIFY(*f.runner->last->input == defaultInput()->withOperatingPoint(op));
    f.sweep.cancel();
  }

  // A local run solves the rotor iron on the rotor's grade, which the
  // server's request does not name: both controllers hand the runner the
  // design's input, its grades resolved.
  void runsCarryTheDesignsGrades() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("prefs.ini"));
    auto runner = std::make_shared<ScriptedRunner>();
    AppState app(prefs, runner);
    PerformanceState perf(app.design, app.run, prefs);
    app.design.machineMaterialsProvider.set(
        app.design.machineMaterialsProvider.value().copyWith({.rotorSteelKey = "Hiperco50"}));
    app.run.simulationController.run();
    QCOMPARE(runner->last->input, app.run.runInputProvider.value());
    QCOMPARE(runner->last->input->rotorSteel, steelByKey("Hiperco50"));
    perf.performanceRunController.solve();
    QCOMPARE(perf.performanceRunController.value().phase, PerfRunPhase::running);
    QCOMPARE(runner->last->input->rotorSteel, steelByKey("Hiperco50"));
    perf.performanceRunController.cancel();
    app.run.simulationController.cancel();
  }

  void cellsOnTheRootState() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("prefs.ini"));
    auto runner = std::make_shared<ScriptedRunner>();
    AppState app(prefs, runner);
    PerformanceState perf(app.design, app.run, prefs);

    QCOMPARE(perf.performanceMapFieldProvider.value(), PerformanceMapField::efficiency);
    QCOMPARE(perf.performanceExportFieldsProvider.value().size(), std::size_t{16});
    QCOMPARE(perf.performanceExportFieldsProvider.value().back(), PerformanceMapField::dcBusCurrent);
    QCOMPARE(perf.performanceRunController.value(), PerformanceRunState::idle());

    QSignalSpy count(&perf.performancePointCountProvider, &Cell::changed);
    QCOMPARE(perf.performancePointCountProvider.value(), 96);
    const PerformanceConfig c = perf.performanceConfigProvider.value();
    perf.performanceConfigProvider.set(c.copyWith({.quadrant = QuadrantMode::both}));
    QCOMPARE(perf.performancePointCountProvider.value(), 288);
    perf.performanceConfigProvider.set(c.copyWith({.sweepMode = SweepCurrentMode::idIq}));
    QCOMPARE(perf.performancePointCountProvider.value(), 96);  // 6 x 4 x 4, iq all positive
    perf.performanceConfigProvider.set(c.copyWith({.speedRange = SweepRange{0, 1, 2}}));
    QCOMPARE(perf.performancePointCountProvider.value(), 32);

    // The sweep reads the DC-bus voltage and the run input of the design cells
    // and raises the shared flag cell on cancel.
    app.design.operatingProvider.set(app.design.operatingProvider.value().copyWith({.dcBusVoltageV = 1.0}));
    perf.performanceConfigProvider.set(c);
    perf.performanceRunController.solve();
    QCOMPARE(perf.performanceRunController.value().phase, PerfRunPhase::error);  // 1 V passes nothing
    app.design.operatingProvider.set(app.design.operatingProvider.value().copyWith({.dcBusVoltageV = 400.0}));
    perf.performanceRunController.solve();
    QCOMPARE(perf.performanceRunController.value().phase, PerfRunPhase::running);
    QVERIFY(runner->last->input->geometry == app.run.runInputProvider.value()->geometry);
    QSignalSpy flag(&app.run.simulationCancelProvider, &Cell::changed);
    perf.performanceRunController.cancel();
    QVERIFY(flag.count() >= 2);  // raised, then cleared at the end
    QCOMPARE(app.run.simulationCancelProvider.value(), false);
    QCOMPARE(perf.performanceRunController.value().phase, PerfRunPhase::cancelled);
    QCOMPARE(performanceProgressText(perf.performanceRunController.value()),
             QString::fromUtf8("FEA 0/72 \u00B7 skipped 24"));  // the 80 A points exceed the phase voltage
  }

  // A runner with workers for the whole sweep gets one job per current, the
  // speeds of each in point order, jobs started in the order of their first
  // points, never more than the workers at once; whatever order the points
  // end in, the sweep publishes the states of the sequential sweep.
  void sharedJobsPublishTheSequentialStates() {
    Fixture sequential;
    sequential.config = threeByThree();
    // The torque of each point is its speed / 1000, as the scripted session gives it.
    std::vector<PerformanceRunState> expected;
    {
      QObject::connect(&sequential.sweep, &Cell::changed, [&] { expected.push_back(sequential.sweep.value()); });
      sequential.sweep.solve();
      while (sequential.sweep.value().phase == PerfRunPhase::running) {
        ScriptedRun* run = sequential.runner->last;
        run->deliverResult(resultWithTorque(ScriptedSweepRunner::speedOf(run->payload) / 1000.0));
      }
      sequential.sweep.disconnect();
    }
    QCOMPARE(expected.back().phase, PerfRunPhase::done);
    QCOMPARE(expected.size(), std::size_t{11});

    struct Case {
      const char* name;
      int workers;
      std::vector<std::size_t> order;  // which job (by submission) ends its next point
    };
    for (const Case& c : {Case{"one worker", 1, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
                          Case{"two, later job first", 2, {1, 1, 1, 0, 0, 2, 0, 2, 2}},
                          Case{"three, interleaved", 3, {2, 1, 0, 2, 1, 0, 0, 1, 2}}}) {
      Fixture f;
      f.config = threeByThree();
      f.workers = c.workers;
      auto runner = std::make_shared<ScriptedSweepRunner>();
      f.runner = runner;
      std::vector<PerformanceRunState> states;
      QObject::connect(&f.sweep, &Cell::changed, [&] { states.push_back(f.sweep.value()); });
      f.sweep.solve();
      QCOMPARE(runner->workers, std::size_t(c.workers));
      for (std::size_t n : c.order) {
        QVERIFY2(n < runner->jobs.size(), c.name);
        runner->session->next(n);
      }
      f.sweep.disconnect();
      QVERIFY2(states == expected, c.name);
      QVERIFY2(runner->mostUnderWay <= c.workers, c.name);
      QCOMPARE(runner->jobs.size(), std::size_t{3});
      for (std::size_t j = 0; j < 3; ++j) {
        const auto& payloads = runner->jobs[j].payloads;
        QCOMPARE(payloads.size(), std::size_t{3});
        for (std::size_t k = 0; k < 3; ++k) {
          const Json& op = payloads[k]["operating_point"];
          QCOMPARE(op["speed_rpm"].get<double>(), 1000.0 * static_cast<double>(k + 1));
          QCOMPARE(op["iq_a"].get<double>(), 10.0 * static_cast<double>(j + 1));
        }
      }
      QVERIFY(runner->runs == 0);  // no single runs
    }
  }

  // A runner whose jobs take several currents gets them in the order of
  // their first points, as many to a job as it takes, each job's points in
  // point order; the states published are those of the sequential sweep.
  void seriesJobsHoldSeveralCurrents() {
    Fixture f;
    f.config = threeByThree();  // point i: speed i / 3, current i % 3
    f.workers = 4;
    auto runner = std::make_shared<ScriptedSweepRunner>();
    runner->currents = 2;
    f.runner = runner;
    f.sweep.solve();
    QCOMPARE(runner->workers, std::size_t{2});  // no more workers than jobs
    QCOMPARE(runner->jobs.size(), std::size_t{2});
    const std::vector<std::vector<std::pair<double, double>>> expected = {
        {{1000, 10}, {1000, 20}, {2000, 10}, {2000, 20}, {3000, 10}, {3000, 20}}, {{1000, 30}, {2000, 30}, {3000, 30}}};
    for (std::size_t j = 0; j < 2; ++j) {
      const auto& payloads = runner->jobs[j].payloads;
      QCOMPARE(payloads.size(), expected[j].size());
      for (std::size_t k = 0; k < payloads.size(); ++k) {
        QCOMPARE(ScriptedSweepRunner::speedOf(payloads[k]), expected[j][k].first);
        QCOMPARE(payloads[k]["operating_point"]["iq_a"].get<double>(), expected[j][k].second);
      }
    }
    for (int k = 0; k < 3; ++k) runner->session->next(1);  // the later job first: nothing counts as done yet
    QCOMPARE(f.sweep.value().done, 0);
    for (int k = 0; k < 6; ++k) runner->session->next(0);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::done);
    QCOMPARE(f.sweep.value().done, 9);
  }

  // A job's later currents start from its earlier ones, so the split of the
  // currents into jobs decides the figures: it must not follow the worker
  // count, or the map would differ from one machine to the next.
  void seriesJobsAreTheSameWhateverTheWorkerCount_data() {
    QTest::addColumn<int>("workers");
    for (int w : {1, 2, 3, 8, 64}) QTest::addRow("%d workers", w) << w;
  }
  void seriesJobsAreTheSameWhateverTheWorkerCount() {
    QFETCH(int, workers);
    Fixture f;
    // Twenty currents at two speeds: forty points, twenty fields.
    f.config = PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{1, 20, 20},
                                             .phaseAdvanceRange = SweepRange{0, 0, 1},
                                             .speedRange = SweepRange{1000, 2000, 2}});
    f.workers = workers;
    auto runner = std::make_shared<ScriptedSweepRunner>();
    runner->currents = 64;
    f.runner = runner;
    f.sweep.solve();
    // Later jobs start as earlier ones end: every point is ended in turn.
    for (std::size_t j = 0; j < runner->jobs.size(); ++j) {
      while (runner->jobs[j].reported < runner->jobs[j].payloads.size()) runner->session->next(j);
    }
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::done);
    std::vector<std::set<double>> currentsOfJobs;
    for (const auto& job : runner->jobs) {
      std::set<double>& currents = currentsOfJobs.emplace_back();
      for (const auto& payload : job.payloads) currents.insert(payload["operating_point"]["iq_a"].get<double>());
    }
    // Three jobs of seven, seven and six consecutive currents, on any count.
    QCOMPARE(currentsOfJobs.size(), std::size_t{3});
    QCOMPARE(currentsOfJobs[0].size(), std::size_t{7});
    QCOMPARE(currentsOfJobs[1].size(), std::size_t{7});
    QCOMPARE(currentsOfJobs[2].size(), std::size_t{6});
    QCOMPARE(*currentsOfJobs[0].rbegin() < *currentsOfJobs[1].begin(), true);
    QCOMPARE(*currentsOfJobs[1].rbegin() < *currentsOfJobs[2].begin(), true);
    QCOMPARE(runner->workers, std::min<std::size_t>(workers, 3));
  }

  // A job's worker telling how far it is moves the bar, never back and not
  // the points counted as done; its points then count as they end.
  void jobProgressMovesTheBarNotTheCount() {
    Fixture f;
    f.config = threeByThree();
    auto runner = std::make_shared<ScriptedSweepRunner>();
    runner->currents = 3;  // one job of nine points
    f.runner = runner;
    f.sweep.solve();
    QCOMPARE(runner->jobs.size(), std::size_t{1});
    const struct {
      double told;
      int pointsEnded;  // points of the job ended after it is told
      double progress;
      int done;
    } steps[] = {
        {0.5, 0, 0.5, 0}, {0.4, 0, 0.5, 0}, {0.5004, 0, 0.5, 0}, {0.5, 1, 0.5, 1}, {0.9, 0, (1 + 0.9 * 8) / 9, 1}};
    for (const auto& s : steps) {
      runner->session->progress(0, s.told);
      for (int k = 0; k < s.pointsEnded; ++k) runner->session->next(0);
      QCOMPARE(f.sweep.value().phase, PerfRunPhase::running);
      QCOMPARE(f.sweep.value().progress, s.progress);
      QCOMPARE(f.sweep.value().done, s.done);
    }
    for (int k = 0; k < 8; ++k) runner->session->next(0);
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::done);
    QCOMPARE(f.sweep.value().progress, 1.0);
  }

  // A point failing inside a shared job ends the sweep with the points before
  // it in point order; jobs holding only later points are stopped, and
  // Cancel closes the session.
  void sharedJobFailureAndCancel() {
    Fixture f;
    f.config = threeByThree();  // point i: speed i / 3, current i % 3
    f.workers = 3;
    auto runner = std::make_shared<ScriptedSweepRunner>();
    f.runner = runner;
    f.sweep.solve();
    QCOMPARE(runner->jobs.size(), std::size_t{3});
    runner->session->next(0);            // point 0
    runner->session->next(1, "second");  // point 1 fails at 1000 rpm
    QVERIFY(!runner->jobs[0].aborted);   // holds point 0, before the failure
    QVERIFY(runner->jobs[2].aborted);    // only points after it
    QVERIFY(runner->closed);             // the sweep has ended
    QCOMPARE(f.sweep.value().phase, PerfRunPhase::error);
    QCOMPARE(*f.sweep.value().error, QStringLiteral("second"));
    QCOMPARE(f.sweep.value().done, 1);
    QCOMPARE(f.sweep.value().map.size(), std::size_t{1});
    QCoreApplication::processEvents(QEventLoop::AllEvents);  // the closed session goes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!runner->session);

    Fixture g;
    g.config = threeByThree();
    g.workers = 2;
    auto second = std::make_shared<ScriptedSweepRunner>();
    g.runner = second;
    g.sweep.solve();
    second->session->next(1);  // point 1 is in, point 0 is not
    QCOMPARE(second->underWay(), 2);
    g.sweep.cancel();
    QCOMPARE(g.sweep.value().phase, PerfRunPhase::cancelled);
    QCOMPARE(g.sweep.value().done, 0);
    QVERIFY(second->closed);
    QCOMPARE(second->underWay(), 0);
  }

  // A design that cannot be built is not swept: no point reaches the runner
  // and the reason is the sweep's outcome; a fitting design then sweeps.
  void sweepOfAnUnbuildableDesignIsRefused() {
    SimulationCancelNotifier cancel;
    auto runner = std::make_shared<ScriptedRunner>();
    RunDesign design;
    design.coil = design.coil.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 50.0});
    RunInputPtr input = std::make_shared<const RunInput>(RunInput::of(design));
    PerformanceRunController sweep{{&cancel, [&] { return runner; }, [&] { return input; }, [] { return tenSpeeds(); },
                                    [] { return 400.0; }, [] { return 1; }}};
    sweep.solve();
    QCOMPARE(sweep.value().phase, PerfRunPhase::error);
    QCOMPARE(runner->runs, 0);
    QVERIFY(sweep.value().map.empty());
    QVERIFY2(sweep.value().error && sweep.value().error->contains(QStringLiteral("do not fit in the slot")),
             qPrintable(sweep.value().error.value_or(QString())));
    input = defaultInput();
    sweep.solve();
    QCOMPARE(sweep.value().phase, PerfRunPhase::running);
    QCOMPARE(runner->runs, 1);
  }
};

CORVANE_GUILESS_TEST_CLASS(PerformanceControllerTest, "pointsEndingWithinStartDoNotRecurse")

}  // namespace
}  // namespace performance_providers_test
#include "performance_providers_test.moc"
