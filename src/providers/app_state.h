#pragma once
// The root state scope: every named cell of the application, in one place.
// Created once by the entry point (or by a test) and passed by reference to
// the screens; all cells live as long as it does and are used on the UI
// thread only.
#include <memory>
#include <optional>

#include "logic/coil_logic.h"
#include "logic/design_calculations.h"
#include "logic/run_input_ptr.h"
#include "logic/weights_logic.h"
#include "logic/winding_logic.h"
#include "models/json.h"
#include "providers/cloud_state.h"
#include "providers/design_providers.h"
#include "providers/performance_providers.h"
#include "providers/simulation_providers.h"
#include "providers/state.h"
#include "providers/theme_mode_provider.h"
#include "services/preferences.h"
#include "services/session_credential_store.h"

namespace corvane {

class AppState {
 public:
  // `runner` is the runner in use (the local engine in the application).
  // `credentials` and `dialogs` (not owned) are the platform's credential
  // store and file dialogs; without them the scope keeps secrets for this
  // process only and every file dialog reads as cancelled.
  AppState(Preferences& prefs, std::shared_ptr<SimulationRunner> runner, CredentialStore* credentials = nullptr,
           FileDialogs* dialogs = nullptr);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Preferences& preferences;

  // Design cells, each starting from the default design.
  WindingConfigNotifier windingConfigProvider;
  GeometryNotifier geometryProvider;
  CoilConfigNotifier coilConfigProvider;
  MachineMaterialsNotifier machineMaterialsProvider;
  OperatingNotifier operatingProvider;
  MeshNotifier meshProvider;
  EmSolveNotifier emSolveProvider;
  LossesNotifier lossesProvider;

  // View cells.
  StateCell<GeometryView> geometryViewProvider{GeometryView::general};
  StateCell<int> geometrySkewPreviewProvider{0};
  StateCell<WindingView> windingViewProvider{WindingView::radial};

  // Derived cells.
  DerivedCell<WindingLayout> windingLayoutProvider;
  DerivedCell<std::optional<double>> currentDensityProvider;  // A/mm^2
  DerivedCell<CoilResult> coilResultProvider;
  DerivedCell<WeightResult> weightsProvider;
  // The input of a run of the current design, built once per change of a record.
  DerivedCell<RunInputPtr> runInputProvider;

  // The single run.
  SimulationCancelNotifier simulationCancelProvider;
  std::shared_ptr<SimulationRunner> simulationRunnerProvider;
  FrameIndexNotifier frameIndexProvider;
  SimulationController simulationProvider;

  // Appearance.
  ThemeModeNotifier themeModeProvider;

  // The API base address every request uses (set at start-up).
  QString resolvedApiBase;

  // The performance sweep; after the cells it uses.
  PerformanceState performance{*this};

 private:
  SessionCredentialStore sessionCredentials_;
  NoFileDialogs noDialogs_;

 public:
  // Sign-in, the open project and the cloud library; last of all.
  CloudState cloud;
};

}  // namespace corvane
