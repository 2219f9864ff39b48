#pragma once
// Winding layouts made by hand, for the winding drawings' tests.
#include "logic/winding_logic.h"

namespace corvane::testing {

// Every side of phase 0, sign +1, path 0.
inline WindingLayout uniformLayout(int slots, int poles, WindingLayers layers) {
  WindingLayout l;
  l.slots = slots;
  l.poles = poles;
  l.coilPitch = 1;
  l.layers = layers;
  l.feasible = true;
  l.phase.assign(slots, 0);
  l.sign.assign(slots, 1);
  l.path.assign(slots, 0);
  return l;
}

}  // namespace corvane::testing
