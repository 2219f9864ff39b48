#pragma once
// The design part of the application's state: the machine's records, the
// view choices of the design screens and the analytical figures derived from
// the records on every edit. Created once inside the AppState (or by a test);
// used on the UI thread only.
#include <memory>
#include <optional>

#include "logic/winding_logic.h"
#include "models/design_config.h"
#include "models/geometry.h"
#include "providers/state.h"

namespace corvane {

struct RunDesign;     // logic/run_input.h
class CoilMassCells;  // providers/coil_mass_cells.h

// Owners of the design cells. Only the geometry's owner has logic of its own:
// it keeps the coil pitch consistent with the slot and pole count.
using WindingConfigNotifier = StateCell<WindingConfig>;
using CoilConfigNotifier = StateCell<CoilConfig>;
using MachineMaterialsNotifier = StateCell<MachineMaterials>;
using OperatingNotifier = StateCell<OperatingPoint>;
using MeshNotifier = StateCell<MeshOptions>;
using EmSolveNotifier = StateCell<EmSolveSettings>;
using LossesNotifier = StateCell<LossesSettings>;

class GeometryNotifier : public StateCell<Geometry> {
 public:
  GeometryNotifier(WindingConfigNotifier& winding, QObject* parent = nullptr)
      : StateCell<Geometry>(Geometry{}, parent), winding_(winding) {}

  // Replaces the geometry; when the slot or pole-pair count changed, re-derives
  // the coil pitch (derivedCoilPitch) and writes the winding record only when
  // the pitch differs. The geometry is always set first.
  void update(const Geometry& g);

 private:
  WindingConfigNotifier& winding_;
};

class DesignState {
 public:
  DesignState();
  ~DesignState();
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

  // The coil and mass cells (declared in providers/coil_mass_cells.h).
  CoilMassCells& coilMass() { return *coilMass_; }
  const CoilMassCells& coilMass() const { return *coilMass_; }

  // The records a run reads, as the cells hold them now.
  RunDesign runDesign() const;

 private:
  // Last: it reads the cells above.
  std::unique_ptr<CoilMassCells> coilMass_;
};

}  // namespace corvane
