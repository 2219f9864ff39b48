#pragma once
// The three-phase winding of Q slots and p pole pairs: phase belts, winding
// and MMF factors for the space harmonics 1..30, feasibility, single-layer
// pitches and the parallel-path split. Pure functions of their integers.
//
// Phases are 0 = A, 1 = B, 2 = C; a slot's sign (+1 / -1) is the direction in
// which its coil side belongs to the phase.
//
// Slot counts below 1 or above kMaxWindingSlots, and pole-pair counts below 1,
// which a file can carry, never crash: such a layout is not feasible, and above
// the slot bound its per-slot lists are empty and its factors 0.
#include <map>
#include <string>
#include <vector>

#include "models/design_config.h"
#include "models/winding_paths.h"

namespace corvane {

// Largest slot count the layout is computed for; far beyond any machine, it
// bounds the work and memory of a layout read from a file.
inline constexpr int kMaxWindingSlots = 10000;
// Harmonics rated by the layout: 1..kWindingHarmonics.
inline constexpr int kWindingHarmonics = 30;

struct WindingLayout {
  int slots = 0;      // Q
  int poles = 0;      // 2p
  int coilPitch = 0;  // slots
  WindingLayers layers = WindingLayers::double_;
  int parallelPaths = 1;
  bool feasible = false;     // a balanced three-phase winding
  std::vector<int> phase;    // per slot, 0..2
  std::vector<int> sign;     // per slot, +1 / -1
  std::vector<int> path;     // per slot, 0..parallelPaths-1
  std::map<int, double> kw;  // harmonic 1..30 -> winding factor
  // The three-phase MMF's space harmonics (threePhaseMmfPu), by mechanical
  // order: the orders of at least kMmfShownShare of the fundamental up to
  // mmfHighestOrder(slots, poles / 2).
  std::map<int, double> mmfPu;
  bool singleLayerPitchOk = false;

  friend bool operator==(const WindingLayout&, const WindingLayout&) = default;

  // Slots per pole and phase as a reduced fraction, always with the slash
  // ("2/5", "1/1").
  std::string qLabel() const;
};

struct PhaseSigns {
  std::vector<int> phase;
  std::vector<int> sign;
};

// The smallest MMF harmonic the layout lists, as a share of the fundamental.
inline constexpr double kMmfShownShare = 0.01;
// The highest mechanical order the layout lists: the first slot-harmonic pair
// (Q - p, Q + p) and at least the 6th of the fundamental, max(6p, Q + p),
// bounded by kMaxMmfOrder.
inline constexpr int kMaxMmfOrder = 2000;
int mmfHighestOrder(int slots, int polePairs);

// The airgap MMF of the three phases' coil sides together, fed by balanced
// currents, at the mechanical orders 1..highestOrder: each order's travelling
// waves (forward plus backward peak) over those of a full-pitch winding of
// one slot per pole and phase with as many coil sides, so that the
// fundamental (order p) reads kw1 and order nu reads kw(nu) p / nu. Triplen
// orders cancel; a fractional-slot winding's sub-harmonics (nu < p) appear.
// Sides as laid (laidPhaseSigns): a double layer's slot also holds the
// return side of the coil begun coilPitch slots before. Empty for an
// infeasible layout or one without slots.
std::map<int, double> threePhaseMmfPu(const WindingLayout& layout, int highestOrder);

WindingLayout computeWinding(int slots, int polePairs, int coilPitch, WindingLayers layers, int parallelPaths);

// 60-degree phase belts of slot i at electrical angle p*360*i/Q.
PhaseSigns phaseAssignment(int slots, int polePairs);
// Each slot's phase and sign as the coils are laid, the way the field solver
// winds them. A double layer: the belts (each slot's upper side). A single
// layer: an even slot holds its own belt, the start of a coil; an odd slot
// the end of the coil started max(pitch, 1) slots before it (that coil's
// phase, reversed).
PhaseSigns laidPhaseSigns(int slots, int polePairs, int coilPitch, WindingLayers layers);
// Distribution factor of harmonic n over the phase-A slots; 0 without any.
double distributionFactor(int slots, int polePairs, const std::vector<int>& phase, const std::vector<int>& sign,
                          int harmonic);
// |sin(n * (y / (Q / poles)) * pi / 2)| with y = max(pitch, 1); note the pole count.
double pitchFactor(int slots, int poles, int pitch, int harmonic);
bool isWindingFeasible(int slots, int polePairs);
bool singleLayerPitchFeasible(int slots, int polePairs, int pitch);
// The following three take the pole count 2p.
int fullPitchSlots(int slots, int poles);
int oddFullPitchSlots(int slots, int poles);
int singleLayerPitch(int slots, int poles);
std::vector<int> singleLayerPitchOptions(int slots, int polePairs);
int parallelPathUnit(int slots, int polePairs);
// Greatest common divisor of |a| and |b|; _gcd(a, 0) = |a|.
int _gcd(int a, int b);

}  // namespace corvane
