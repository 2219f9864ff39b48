#pragma once
// The performance sweep: its settings, its run state and controller, the
// number of points the settings generate, and the two view choices of the map
// and its export.
//
// A sweep solves its points strictly one after another through the same
// runner as a single run, each with the point's own payload. It keeps a cancel
// token of its own: the shared cancel flag cell is raised and cleared as the
// views expect, but only the sweep's token stops the sweep, so cancelling a
// single run never stops the sweep and cancelling the sweep never stops a
// single run.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "logic/performance_logic.h"
#include "models/json.h"
#include "models/performance_config.h"
#include "providers/simulation_providers.h"
#include "providers/state.h"
#include "services/simulation_runner.h"

namespace corvane {

class AppState;

enum class PerfRunPhase { idle, running, done, error, cancelled };

QString perfRunPhaseText(PerfRunPhase phase);  // "PerfRunPhase.<name>"

inline const QString kNoSweepPointsText = QStringLiteral("No sweep points after pre-filter");
inline const QString kSolveCancelledText = QStringLiteral("Solve cancelled");

struct PerformanceRunState {
  PerfRunPhase phase = PerfRunPhase::idle;
  double progress = 0.0;  // points solved / points to solve
  int done = 0;           // points solved so far
  int total = 0;          // points to solve; all generated points when none survived the pre-filter
  int skipped = 0;        // points removed by the pre-filter
  std::vector<PerformanceMapPoint> map;  // empty until the sweep ends
  std::optional<QString> error;          // in the error state

  static PerformanceRunState idle() { return {}; }
  friend bool operator==(const PerformanceRunState&, const PerformanceRunState&) = default;
};

// "FEA <done>/<total> · skipped <skipped>", the line shown while running.
QString performanceProgressText(const PerformanceRunState& state);
// "<map points> envelope points · <skipped> pre-filtered", shown with the map.
QString performanceMapCaption(const PerformanceRunState& state);

using PerformanceConfigNotifier = StateCell<PerformanceConfig>;
// The fields chosen for the map export: distinct, in the order given.
using PerformanceMapFieldList = std::vector<PerformanceMapField>;

// Owner of performanceRunProvider.
class PerformanceRunController : public StateCell<PerformanceRunState> {
 public:
  struct Wiring {
    SimulationCancelNotifier* cancelFlag = nullptr;              // simulationCancelProvider; not owned
    std::function<std::shared_ptr<SimulationRunner>()> runner;  // simulationRunnerProvider
    std::function<Json()> payload;                               // requestPayloadProvider
    std::function<PerformanceConfig()> config;                   // performanceConfigProvider
    std::function<double()> dcBusVoltageV;                       // of the operating-point cell
  };
  explicit PerformanceRunController(Wiring wiring, QObject* parent = nullptr);
  ~PerformanceRunController() override;

  // Runs the whole sweep of the current design and settings. A sweep still
  // under way is stopped first: only one sweep exists at a time.
  void solve();
  // Raises the shared cancel flag and ends the sweep under way at once as
  // cancelled, with the map of the points solved so far; the running point's
  // computation is stopped.
  void cancel();
  // Back to idle; a sweep under way is stopped and never reports again.
  void reset();

 private:
  // Stops whatever sweep is under way without publishing a state.
  void stop();
  void detachStream();
  // Starts the point at index_; loops instead of recursing when a runner ends
  // a point within start().
  void advance();
  void startPoint();
  void onPointFinished();
  void onPointFailed(const RunFailure& failure);
  void finishCancelled(int done);
  // Ends the sweep under way with its last state.
  void finish(PerformanceRunState last);
  std::vector<PerformanceMapPoint> mapSoFar() const;

  Wiring wiring_;
  // The sweep under way, read once at its start.
  PerformanceConfig config_;
  double dcBusVoltageV_ = 0.0;
  Json payload_;
  std::shared_ptr<SimulationRunner> runner_;
  std::vector<SweepPoint> points_;  // kept by the pre-filter
  std::vector<RawSweepResult> results_;
  std::size_t index_ = 0;           // the point being solved
  std::unique_ptr<RunStream> stream_;
  std::shared_ptr<bool> cancelToken_;  // this sweep's own; raised by cancel(), stop()
  ResultPtr pendingResult_;
  unsigned generation_ = 0;  // changes whenever a sweep ends or is stopped
  bool advancing_ = false;
  bool advanceAgain_ = false;
};

// The sweep's cells, built on the application's root state scope (which
// supplies the runner, the payload, the DC-bus voltage and the shared cancel
// flag). Lives as long as the AppState it was built on, and is used on the UI
// thread only.
class PerformanceState {
 public:
  explicit PerformanceState(AppState& app);
  PerformanceState(const PerformanceState&) = delete;
  PerformanceState& operator=(const PerformanceState&) = delete;

  PerformanceConfigNotifier performanceConfigProvider;
  PerformanceRunController performanceRunProvider;
  // Points the settings generate, before the pre-filter.
  DerivedCell<int> performancePointCountProvider;
  StateCell<PerformanceMapField> performanceMapFieldProvider{PerformanceMapField::efficiency};
  StateCell<PerformanceMapFieldList> performanceExportFieldsProvider{
      PerformanceMapFieldList(std::begin(kAllPerformanceMapFields), std::end(kAllPerformanceMapFields))};
};

}  // namespace corvane
