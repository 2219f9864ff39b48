#pragma once
// What the bearing and windage losses read from a machine's cross-section and
// stack: the bearing on the rotor's bore, the lever its radial load acts on,
// and the rotor turning in the airgap. The Losses page draws its curves and a
// run computes its losses with the same figures.
#include "models/geometry.h"

namespace corvane {

struct DragLossInputs {
  double boreMm = 0;             // the bearing's bore: the rotor's inner diameter
  double bearingOutsideMm = 25;  // its outside diameter, at least 25 mm
  double leverRadiusM = 0;       // the shaft radius the torque's radial load acts on
  double rotorOdM = 0;
  double airgapM = 0;
  double stackLengthM = 0;

  static DragLossInputs of(const Geometry& g);
};

}  // namespace corvane
