/*
 * Turns a cross-section into loss inputs, bearing diameters in millimetres, the rest in metres.
 */
#include "logic/drag_loss_inputs.h"

#include <algorithm>

#include "models/numeric.h"

namespace corvane {

DragLossInputs DragLossInputs::of(const Geometry& g) {
  DragLossInputs d;
  d.boreMm = g.rotorInnerDmm;
  // A 10 mm bore gives 18, raised to 25; 20 mm gives 36.
  d.bearingOutsideMm = std::max(1.8 * g.rotorInnerDmm, 25.0);
  d.leverRadiusM = g.rShaft() * kMetresPerMm;
  d.rotorOdM = 2 * g.rRotorOuter() * kMetresPerMm;
  d.airgapM = g.airgapMm * kMetresPerMm;
  d.stackLengthM = g.stackLengthMm * kMetresPerMm;
  return d;
}

}  // namespace corvane
