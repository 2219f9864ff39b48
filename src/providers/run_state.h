#pragma once
// The run part of the application's state: the run input built from the
// design records, the single run (its cancel flag, the runner in use, its
// controller and the field frame on display) and the performance sweep.
// Created once inside the AppState (or by a test), after the design part it
// reads; used on the UI thread only.
#include <functional>
#include <memory>

#include <QString>

#include "logic/run_input_ptr.h"
#include "providers/performance_providers.h"
#include "providers/simulation_providers.h"
#include "providers/state.h"

namespace corvane {

class DesignState;
class Preferences;

class RunState {
 public:
  // Not owned: `design` and `prefs` outlive it. `runner` is the runner in use
  // (the local engine in the application); `apiBase` gives the API address a
  // failed remote run names.
  RunState(DesignState& design, Preferences& prefs, std::shared_ptr<SimulationRunner> runner,
           std::function<QString()> apiBase);
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The input of a run of the current design, built once per change of a record.
  DerivedCell<RunInputPtr> runInputProvider;

  // The single run.
  SimulationCancelNotifier simulationCancelProvider;
  std::shared_ptr<SimulationRunner> simulationRunner;
  FrameIndexNotifier frameIndexProvider;
  SimulationController simulationController;

  // The performance sweep; after the cells it uses.
  PerformanceState performance;
};

}  // namespace corvane
