#pragma once
// The design's coil and mass figures: the conductors packed in one slot with
// their fill and phase resistance, and the masses of every component. They
// are derived from the design cells on every edit, like the other figures of
// the design part, and live in this header of their own so that a screen that
// shows neither does not compile the packing and the material data behind
// them. Owned by the DesignState (DesignState::coilMass()); UI thread only.
#include "logic/coil_logic.h"
#include "logic/weights_logic.h"
#include "providers/state.h"

namespace corvane {

class DesignState;

class CoilMassCells {
 public:
  // Reads the cells of `design` (not owned), which outlives this.
  explicit CoilMassCells(DesignState& design);
  CoilMassCells(const CoilMassCells&) = delete;
  CoilMassCells& operator=(const CoilMassCells&) = delete;

  DerivedCell<CoilResult> coilResultProvider;
  DerivedCell<WeightResult> weightsProvider;
};

}  // namespace corvane
