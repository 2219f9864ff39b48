#pragma once
// The design's own derived values that the design state keeps up to date and
// the solver input falls back on: the coil pitch a slot and pole count gives,
// the winding layout with a feasible path count, the current density, and the
// operating point of one performance-sweep point.
#include <optional>

#include "logic/performance_logic.h"
#include "logic/winding_logic.h"
#include "models/design_config.h"
#include "models/geometry.h"

namespace corvane {

// The coil pitch, in slots, of Q = `slots` slots and p = `polePairs` pole
// pairs when none is given: single layer, singleLayerPitch(Q, 2p); double
// layer, fullPitchSlots(Q, 2p) clamped to 1 .. Q div 2, since a double-layer
// coil longer than half the slots is the shorter coil wound the other way.
// Below 2 slots that range is empty and the pitch is 1. The pole count
// saturates (poleCount), so no pole-pair count overflows.
int derivedCoilPitch(int slots, int polePairs, WindingLayers layers);

// The winding layout of the design: the requested path count when feasible,
// else the largest feasible count below it, else the smallest feasible one.
WindingLayout designWindingLayout(const Geometry& g, const WindingConfig& w);

// Current density in A/mm^2 (0 for an open-circuit study; nothing when the
// conductor area is not positive).
std::optional<double> designCurrentDensity(const OperatingPoint& op, const CoilConfig& coil,
                                           const WindingConfig& winding);

// The design's operating point `base` moved to one sweep point: a load study
// at the point's speed with its d- and q-axis currents (d/q mode, no phase
// advance); the temperatures and the bus voltage stay the design's.
OperatingPoint sweepOperatingPoint(const OperatingPoint& base, const SweepPoint& point);

}  // namespace corvane
