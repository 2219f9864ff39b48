#pragma once
// Analytical leakage inductances per phase: the parts of the phase inductance
// that the two-dimensional field solution does not hold (end winding) or does
// not resolve (slot leakage, airgap harmonics). All in henry.
#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"

namespace corvane {

struct RunInput;

struct AnalyticalInductances {
  double endWindingH = 0.0;
  double harmonicH = 0.0;
  double slotH = 0.0;
  double totalH = 0.0;  // endWindingH + harmonicH + slotH
  friend bool operator==(const AnalyticalInductances&, const AnalyticalInductances&) = default;
};

// The leakages of a run's design.
AnalyticalInductances analyticalLeakagesOf(const RunInput& input);

// `endWindingMultiplier` scales the end-winding inductance.
AnalyticalInductances computeAnalyticalLeakages(const CoilConfig& coil, const Geometry& geometry,
                                                const WindingConfig& winding, double endWindingMultiplier);

// Slot permeance coefficient (dimensionless) of the slot as drawn (its slot
// outline): the copper-filled region from the tip line to the bottom, chamfer
// and fillets included, and the opening from the tip line to the bore.
double slotLeakagePermeance(const Geometry& geometry);
// 12 / Q mu0 L N^2 lambda; N series turns per phase, L stack length in m.
double slotLeakageInductanceH(const Geometry& geometry, double seriesTurns, double stackM);
// Differential leakage of the airgap harmonics 2..49 (not multiples of 3);
// 0 without an airgap. The winding factors are those of the coils as laid
// (laidPhaseSigns). Lengths in metres.
double airgapHarmonicLeakageH(int coilPitch, int polePairs, int poles, int slots, WindingLayers layers, double airgapM,
                              double boreDiaM, double seriesTurns, double stackM);
// End-winding leakage of one phase; `meanRadiusM` the mean winding radius,
// `bundleAreaM2` the conductor bundle cross-section. Not clamped: negative
// when the bundle is large against its span.
double endWindingInductanceH(int coilPitch, int coilsPerPhase, int parallelPaths, int slots, int turnsPerCoil,
                             double multiplier, double meanRadiusM, double bundleAreaM2);
// Bounding-box area of one coil side's packed wires, m^2; the trapezoid's
// share when no wire can be placed.
double windingCuboidAreaPerLayerM2(const CoilConfig& coil, const Geometry& geometry, const WindingConfig& winding);
// Area of the slot trapezoid, m^2.
double slotCuboidAreaM2(const Geometry& geometry);

}  // namespace corvane
