#pragma once
// Masses of the machine's active parts from the cross-section, the stack, the
// coil result and the material densities.
#include <string>
#include <vector>

#include "logic/coil_logic.h"
#include "models/design_config.h"
#include "models/geometry.h"

namespace corvane {

struct ComponentWeight {
  std::string name;
  // NaN when the mass has no value: a stack length of zero (the end windings
  // are counted per unit of stack) or areas that overflow. Read-outs show it
  // as a dash.
  double massKg = 0.0;
  friend bool operator==(const ComponentWeight&, const ComponentWeight&) = default;
};

struct WeightResult {
  // Always four: "Stator core", "Rotor core", "Magnets", "Winding".
  std::vector<ComponentWeight> components;
  friend bool operator==(const WeightResult&, const WeightResult&) = default;
  // Sum of the component masses in list order, kg; NaN when any has no value.
  double totalKg() const;
};

// `stackingFactor` scales both cores. The stator is weighed as the slot
// outline cuts it; the winding from the coil's own wire length and conductor
// (the figures its resistance reads), so `winding` and `bareDiaMm` are no
// longer read: the coil result carries them.
WeightResult computeWeights(const CoilResult& coil, const Geometry& geometry, const MachineMaterials& materials,
                            const WindingConfig& winding, double bareDiaMm, double stackingFactor);

}  // namespace corvane
