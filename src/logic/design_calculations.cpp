/*
 * Derives winding and operating values from the design's inputs. The functions keep no state and
 * call none of each other, so they can be used in any order.
 */
#include "logic/design_calculations.h"

#include <algorithm>
#include <cmath>

#include "logic/machine_rules.h"
#include "logic/waveform_logic.h"
#include "models/numeric.h"

namespace corvane {

int derivedCoilPitch(int slots, int polePairs, WindingLayers layers) {
  const int poles = poleCount(polePairs);
  if (layers == WindingLayers::single) return singleLayerPitch(slots, poles);
  // At least 1, because std::clamp is undefined when its upper bound is below its lower one, as
  // slots / 2 = 0 would be for one slot.
  const int upper = std::max(slots / 2, 1);
  return std::clamp(fullPitchSlots(slots, poles), 1, upper);
}

WindingLayout designWindingLayout(const Geometry& g, const WindingConfig& w) {
  const std::vector<int> feasible = feasibleParallelPaths(g.slots, g.polePairs, w.layers);
  int paths = feasible.empty() ? 1 : feasible.front();
  if (std::find(feasible.begin(), feasible.end(), w.parallelPaths) != feasible.end()) {
    paths = w.parallelPaths;
  } else {
    // With feasible counts 1, 2 and 4, a request for 3 ends at 2; a request for 0 matches nothing
    // and keeps the first.
    for (int f : feasible) {
      if (f <= w.parallelPaths) paths = f;  // ascending: the last one kept is the largest
    }
  }
  return computeWinding(g.slots, g.polePairs, w.coilPitch, w.layers, paths);
}

std::optional<double> designCurrentDensity(const OperatingPoint& op, const CoilConfig& coil,
                                           const WindingConfig& winding) {
  // Answered before the area is looked at, so an open-circuit study gives 0 even without a valid
  // conductor.
  if (op.studyType == StudyType::openCircuit) return 0.0;
  const double current = peakPhaseCurrentA(op);
  const double d = coil.bareDiaMm();
  const double area = d * d * kPi / 4.0 * coil.subConductors * winding.parallelPaths;
  // Negated so that a NaN area is refused as well.
  if (!(area > 0.0)) return std::nullopt;
  return (current / std::sqrt(2.0)) / area;
}

OperatingPoint sweepOperatingPoint(const OperatingPoint& base, const SweepPoint& point) {
  return base.copyWith({.studyType = StudyType::load,
                        .speedRpm = point.speedRpm,
                        .currentMode = CurrentMode::idiq,
                        .idA = point.idA,
                        .iqA = point.iqA,
                        .phaseAdvanceDeg = 0.0});
}

}  // namespace corvane
