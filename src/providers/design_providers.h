#pragma once
// Owners of the design cells. Only the geometry's owner has logic of its own:
// it keeps the coil pitch consistent with the slot and pole count.
#include "models/design_config.h"
#include "models/geometry.h"
#include "providers/state.h"

namespace corvane {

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

}  // namespace corvane
