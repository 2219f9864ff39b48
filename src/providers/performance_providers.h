#pragma once
// The performance sweep: its settings, its run state and controller, the
// number of points the settings generate, and the two view choices of the map
// and its export.
//
// A sweep solves its points through the same runner as a single run, each
// with the point's own input (a copy of the design's at the point's speed and
// currents), on up to the worker count of workers at once.
// A runner that can keep workers for a whole sweep (SweepRunner) gets the
// points of as many currents as its jobs take (each with all its speeds) as
// one job, which solves each current's field once; the local engine's jobs
// take many currents, solved as one series of the solver, every current
// after the first starting from the one before, so that its figures equal
// a run of its own within the solver's Newton tolerance;
// any other runner solves each point as a run of its own. Whatever the
// worker count and the grouping, the sweep publishes exactly what a sweep of
// one point after another would: points count as done in point order, so the
// progress, the map and a failure's map are those of the sequential sweep.
// The sweep's workers are its own: the shared cancel flag cell is raised and
// cleared as the views expect, but only the sweep's cancel stops the sweep,
// so cancelling a single run never stops the sweep and cancelling the sweep
// never stops a single run.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "logic/performance_logic.h"
#include "models/design_config.h"
#include "logic/run_input_ptr.h"
#include "models/performance_config.h"
#include "providers/run_handle.h"
#include "providers/simulation_providers.h"
#include "providers/state.h"
#include "services/preferences.h"
#include "services/simulation_runner.h"
#include "services/sweep_runner.h"

namespace corvane {

class DesignState;
class RunState;

enum class PerfRunPhase { idle, running, done, error, cancelled };

QString perfRunPhaseText(PerfRunPhase phase);  // "PerfRunPhase.<name>"

inline const QString kNoSweepPointsText = QStringLiteral("No sweep points after pre-filter");
inline const QString kSolveCancelledText = QStringLiteral("Solve cancelled");

struct PerformanceRunState {
  PerfRunPhase phase = PerfRunPhase::idle;
  double progress = 0.0;                 // points solved / points to solve, and the jobs' share under way
  int done = 0;                          // points solved so far
  int total = 0;                         // points to solve; all generated points when none survived the pre-filter
  int skipped = 0;                       // points removed by the pre-filter
  std::vector<PerformanceMapPoint> map;  // empty until the sweep ends
  std::optional<QString> error;          // in the error state
  // The solved points the map leaves out past the voltage or DC current
  // limit, and the strategy the map's envelope was taken by.
  std::vector<PastLimitPoint> pastLimit;
  ControlStrategy strategy = ControlStrategy::mtpa;

  static PerformanceRunState idle() { return {}; }
  friend bool operator==(const PerformanceRunState&, const PerformanceRunState&) = default;
};

// "FEA <done>/<total> · skipped <skipped>", the line shown while running.
QString performanceProgressText(const PerformanceRunState& state);
// What the map shows and leaves out, shown with it: "<n> envelope points
// (<how the strategy picks them>) · <skipped> pre-filtered", then
// " · <n> past the voltage limit" and " · <n> past the DC current limit"
// where there are any.
QString performanceMapCaption(const PerformanceRunState& state);
// What the map of a sweep that ended early says wherever it is shown or
// exported, so that a partial map is never taken for a whole one:
// "Cancelled after 32 of 1,575 points" for a cancelled sweep, "Stopped by an
// error after 32 of 1,575 points" for a failed one that kept a map; empty
// otherwise.
QString performanceMapNote(const PerformanceRunState& state);

// The preference holding how many points a sweep solves at once.
inline const QString kSweepWorkersKey = QStringLiteral("sweep_workers");
// The stored worker count when it is a whole number from 1 up (at most 256),
// else the number of cores (at least 1).
int sweepWorkerCount(const Preferences& prefs);

using PerformanceConfigNotifier = StateCell<PerformanceConfig>;
// The fields chosen for the map export: distinct, in the order given.
using PerformanceMapFieldList = std::vector<PerformanceMapField>;

// The sweep: its state cell and the controller that solves, cancels and resets it.
class PerformanceRunController : public StateCell<PerformanceRunState> {
 public:
  struct Wiring {
    SimulationCancelNotifier* cancelFlag = nullptr;             // simulationCancelProvider; not owned
    std::function<std::shared_ptr<SimulationRunner>()> runner;  // the runner in use
    std::function<RunInputPtr()> input;                         // the run input of the current design
    std::function<PerformanceConfig()> config;                  // performanceConfigProvider
    std::function<double()> dcBusVoltageV;                      // of the operating-point cell
    // Points solved at once; none or below 1: one after another.
    std::function<int()> workerCount;
  };
  explicit PerformanceRunController(Wiring wiring, QObject* parent = nullptr);
  ~PerformanceRunController() override;

  // Runs the whole sweep of the current design and settings. A sweep still
  // under way is stopped first: only one sweep exists at a time. A design
  // that cannot be analysed (runRefusal) ends at once in the error state
  // with the reason, no point solved.
  void solve();
  // Raises the shared cancel flag and ends the sweep under way at once as
  // cancelled, with the map of the points counted as done; every point being
  // solved is stopped.
  void cancel();
  // Back to idle; a sweep under way is stopped and never reports again.
  void reset();

 private:
  // One kept point of the sweep under way.
  struct Slot {
    ResultPtr result;       // its summary, once delivered
    bool finished = false;  // ended normally (with or without a result)
  };
  // Points solved together, in point order: those of the currents a job of
  // the runner's sweep workers takes, else a single point.
  struct Job {
    std::vector<std::size_t> points;
    std::size_t reported = 0;  // points of it ended so far
    bool underWay = false;
    double fraction = 0.0;  // of its solving done, as its worker last told
  };

  // Stops whatever sweep is under way without publishing a state.
  void stop();
  // Cuts the kept points into jobs: one point each without sweep workers,
  // else the points of as many currents (all their speeds) as the runner's
  // jobs take.
  void planJobs(const SweepRunner* sweepRunner);
  // Starts jobs until the worker count is under way; loops instead of
  // recursing when a session ends a point within submit().
  void fill();
  void startJob(std::size_t job);
  // One more point of the job has ended.
  void jobPointEnded(std::size_t job);
  void onPointFinished(std::size_t index);
  // A job's worker told how far it is: the state's progress rises with it
  // (the points counted as done do not).
  void onJobProgress(std::size_t job, double fraction);
  double progressNow() const;
  void onPointFailed(std::size_t index, const RunFailure& failure);
  // Counts the points finished in point order, one published state each, and
  // ends the sweep when nothing before its end or its first failure is left.
  void advancePrefix();
  void finishCancelled(int done);
  // Ends the sweep under way with its last state.
  void finish(PerformanceRunState last);
  // `s` with the envelope of the points counted as done (the last state's
  // when there are none).
  PerformanceRunState withMapSoFar(PerformanceRunState s) const;
  // The first point that need not be solved: the first failed one, or the end.
  std::size_t neededEnd() const { return failedAt_ ? *failedAt_ : points_.size(); }

  Wiring wiring_;
  // The sweep under way, read once at its start.
  PerformanceConfig config_;
  double dcBusVoltageV_ = 0.0;
  RunInputPtr input_;  // each point is a copy at its own operating point
  std::shared_ptr<SimulationRunner> runner_;
  std::unique_ptr<SweepSession> session_;
  std::size_t workers_ = 1;
  std::vector<SweepPoint> points_;  // kept by the pre-filter
  std::vector<Slot> slots_;         // one per kept point
  std::vector<Job> jobs_;           // in the order of their first points
  // The results of the points counted as done, in point order.
  std::vector<RawSweepResult> results_;
  std::size_t nextJob_ = 0;   // the next job to start
  std::size_t prefix_ = 0;    // points counted as done: all finished, in point order
  std::size_t underWay_ = 0;  // jobs under way
  // The first point (in point order) that failed, and its text.
  std::optional<std::size_t> failedAt_;
  QString failureText_;
  // A sweep is under way, and cancel() was asked of it.
  bool running_ = false;
  bool cancelled_ = false;
  unsigned generation_ = 0;  // changes whenever a sweep ends or is stopped
  bool filling_ = false;
  unsigned fillingGeneration_ = 0;
};

// The sweep's cells, built on the design (the DC-bus voltage) and the run
// part of the state (the runner, the run input and the shared cancel flag),
// with the worker count from the preferences. Not owned: all three outlive it.
// Used on the UI thread only.
class PerformanceState {
 public:
  PerformanceState(const DesignState& design, RunState& run, Preferences& prefs);
  PerformanceState(const PerformanceState&) = delete;
  PerformanceState& operator=(const PerformanceState&) = delete;

  PerformanceConfigNotifier performanceConfigProvider;
  PerformanceRunController performanceRunController;
  // Points the settings generate, before the pre-filter.
  DerivedCell<int> performancePointCountProvider;
  StateCell<PerformanceMapField> performanceMapFieldProvider{PerformanceMapField::efficiency};
  StateCell<PerformanceMapFieldList> performanceExportFieldsProvider{
      PerformanceMapFieldList(std::begin(kAllPerformanceMapFields), std::end(kAllPerformanceMapFields))};
};

}  // namespace corvane
