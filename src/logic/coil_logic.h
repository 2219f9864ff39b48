#pragma once
// Everything about the coils that follows from the geometry, the winding and
// the conductor: wire packing in the slot, copper and wire fill, lengths per
// turn, phase and line resistance at the winding temperature, the phase copper
// area and the three-phase copper loss.
#include <cstdint>
#include <vector>

#include "logic/packing_logic.h"
#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"
#include "models/material_db.h"

namespace corvane {

struct RunInput;

// A phase of `parallelPaths` paths, each of seriesTurnsPerPath turns in
// series: the phase resistance is rho l_path / (a A_path), l_path the path's
// wire length and A_path one conductor's copper.
struct WindingMetrics {
  double lineResistance = 0.0;         // Ohm, between two line terminals
  double totalWireLengthM = 0.0;       // m, conductor length of one phase, all paths together
  std::int64_t turnsPerPhase = 0;      // all paths together
  double phaseConductorAreaMm2 = 0.0;  // mm^2, copper of one phase over all paths
  int parallelPaths = 1;
  std::int64_t seriesTurnsPerPath = 0;
  double pathWireLengthM = 0.0;       // m, one path
  double pathConductorAreaMm2 = 0.0;  // mm^2, one path's conductor (its strands)
  double activeLengthPerTurnMm = 0.0;
  double endWindingLengthPerTurnMm = 0.0;
  double meanTurnLengthMm = 0.0;
  friend bool operator==(const WindingMetrics&, const WindingMetrics&) = default;
};

struct CoilResult {
  std::vector<Region> regions;    // the slot's conductor region, or its two halves with a separator
  std::vector<PackResult> packs;  // one per region
  std::vector<Pt> outline;        // the whole slot with its opening (slotHoleOutline)
  double slotAreaMm2 = 0.0;       // the conductor region's area
  bool allFit = false;
  std::int64_t conductorsPerSlot = 0;  // turns x strands x layers
  double copperFill = 0.0;             // bare copper over the usable slot area
  double wireFill = 0.0;               // insulated wire over the usable slot area
  double phaseResistance = 0.0;        // Ohm at the winding temperature
  WindingMetrics metrics;
  friend bool operator==(const CoilResult&, const CoilResult&) = default;
};

// The coil of one design. `endWindingMultiplier` scales the end-winding arc;
// `windingTempC` is the winding temperature in degC. Never fails: degenerate
// slots are held up by the shape clamps and the area floors, wires that do not
// fit only clear allFit. Parallel-path counts below 1 count as one path. A
// real figure whose computation divides by zero or overflows (no slots for
// the end-winding arc, an insulation or end-winding multiplier near the
// largest double) is NaN, its "nothing": read-outs show a dash.
CoilResult computeCoil(const CoilConfig& coil, const ConductorGrade& conductor, const Geometry& geometry,
                       const WindingConfig& winding, double endWindingMultiplier, double windingTempC);

// The phase resistance (Ohm) of a run's design at its winding temperature;
// 0, "no resistance known" (no copper loss, no resistive limit), when it has
// no finite value.
double phaseResistanceOf(const RunInput& input);

// Three-phase copper loss (W) of a peak phase current (A) in a phase
// resistance (Ohm): 3 (I / sqrt 2)^2 R, 0 unless both are positive.
double copperLossW(double peakCurrentA, double phaseResistanceOhm);

// Sum of the edge lengths of the closed polygon, mm.
double _perimeter(const Region& region);

}  // namespace corvane
