#pragma once
// The design part of the application's state: the machine's records, the
// view choices of the design screens and the analytical figures derived from
// the records on every edit. Created once inside the AppState (or by a test);
// used on the UI thread only.
#include <optional>

#include "logic/coil_logic.h"
#include "logic/weights_logic.h"
#include "logic/winding_logic.h"
#include "providers/design_providers.h"
#include "providers/state.h"

namespace corvane {

struct RunDesign;  // logic/run_input.h

class DesignState {
 public:
  DesignState();
  DesignState(const DesignState&) = delete;
  DesignState& operator=(const DesignState&) = delete;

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

  // The records a run reads, as the cells hold them now.
  RunDesign runDesign() const;
};

}  // namespace corvane
