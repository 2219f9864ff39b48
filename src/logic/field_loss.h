#pragma once
// Iron and magnet losses from a solved field, and the regional flux densities.
//
// The field solution does not depend on the speed: the speed only sets the
// time scale. So the work is split in two. analyseFieldLosses takes the solved
// sector (every step's B and A) once and reduces it to speed-free spectra;
// evaluateFieldLosses turns those spectra into watts at a speed and with the
// loss settings. The same solution evaluated at another speed gives exactly
// what a separate run at that speed gives.
//
// Frames. The mesh is fixed to the stator; a rotor turn only relabels the
// rotor-side elements. Stator elements are followed in place, over one
// electrical period. A point of the rotor material is followed with the
// rotor: at each step it is located in the sector (through the sector's
// periodic or anti-periodic tie to its neighbours) and its flux density is
// turned into the rotor frame. The rotor sees the stator repeat only after
// p / gcd(p, period) electrical periods (4 for 9 slots/8 poles, 5 for 12/10,
// 2 for 18/8, 1 for integral-slot windings), so its series covers that many.
//
// Core loss. Each harmonic h of an element's flux-density vector traces an
// ellipse; its semi-axes (independent of the frame) are taken as two
// alternating fields at h times the base frequency, each costing the grade's
// specific loss. Mass = area x stack length x density x stacking factor.
//
// Magnet loss. In each magnet piece J = -sigma (dA/dt - its mean over the
// piece), since a piece carries no net current; dA/dt is taken spectrally
// over the rotor's period (exact for every resolved harmonic, where a central
// difference loses much of the slot-passing harmonic at 40 steps). The 2-D
// loss is scaled by a 3-D end-effect factor of the piece's width and length
// (magnetEndEffectFactor).
#include <cstdint>
#include <vector>

#include "logic/core_loss_law.h"

namespace corvane {

// One skew sector's solution, step-major as the solver's getters give it.
struct SolvedSkewSector {
  std::vector<double> bx, by;  // n_steps x n_elems (T)
  std::vector<double> az;      // n_steps x n_nodes (Wb/m)
  double rotorOffsetRad = 0;   // mechanical rotor offset of this sector
};

// What the loss analysis reads from a solved handle. Lengths in metres.
struct SolvedField {
  int nSteps = 0;
  int nElems = 0;
  int nNodes = 0;
  std::vector<double> nodesXyM;          // 2 x n_nodes
  std::vector<std::int32_t> tris;        // 3 x n_elems
  std::vector<std::int32_t> regions;     // at rotor angle 0 (kRegion... codes)
  std::vector<std::int32_t> magnetPole;  // pole of each magnet element at rotor angle 0, else -1
  int symmetry = 1;                      // sectors in the whole machine
  bool antiPeriodic = false;             // the neighbouring sector holds -A
  int polePairs = 1;
  double airgapInnerRadiusM = 0;  // the mechanical airgap band, for its flux density
  double airgapOuterRadiusM = 0;
  double magnetHeightM = 0;               // radial magnet thickness, for the pieces' widths
  std::vector<SolvedSkewSector> sectors;  // at least one
};

// Peak over the period and time mean of the area-weighted mean of |B| (T).
struct RegionFlux {
  double peakT = 0;
  double meanT = 0;
};

// One loss term: an element's harmonic ellipse, weighted by its share of the
// machine's area.
struct EllipseTerm {
  double areaM2 = 0;  // element area x sectors in the machine / skew sectors
  int harmonic = 0;   // of the frame's base frequency
  double majorT = 0;  // semi-axes (peak flux densities)
  double minorT = 0;
};

// One magnet piece's harmonics: sum over its elements of area x mean square of
// (A_h - piece mean of A_h), weighted like EllipseTerm (m^2 (Wb/m)^2).
struct MagnetPieceSpectrum {
  double widthM = 0;               // area / magnet height
  std::vector<double> meanSquare;  // index h - 1, h = 1 .. n/2 - 1
};

// The speed-free reduction of one solved field.
struct FieldLossSpectra {
  int rotorPeriods = 1;             // electrical periods the rotor's series covers
  std::vector<EllipseTerm> stator;  // base frequency: electrical
  std::vector<EllipseTerm> rotor;   // base frequency: electrical / rotorPeriods
  std::vector<MagnetPieceSpectrum> magnets;
  RegionFlux airgap, statorIron, rotorIron, magnet;
};

// Electrical periods after which a rotor point sees the same field again:
// the least n with n (2 pi / p) a multiple of the field's spatial period
// (2 pi / g, doubled when the sector is anti-periodic). 1 for bad input.
int rotorFieldPeriods(int polePairs, int symmetry, bool antiPeriodic);

// Reduces a solved field to its loss spectra. An empty or inconsistent field
// (array lengths that do not match the counts) gives empty spectra.
FieldLossSpectra analyseFieldLosses(const SolvedField& field);

// The settings that turn spectra into watts.
struct FieldLossSettings {
  double speedRpm = 0;
  int polePairs = 1;
  double stackLengthM = 0;
  double stackingFactor = 1;
  const CoreLossLaw* statorLaw = nullptr;  // lent; null or empty: no loss
  const CoreLossLaw* rotorLaw = nullptr;
  double statorDensityKgM3 = 0;
  double rotorDensityKgM3 = 0;
  double magnetConductivitySM = 0;
  bool coreLossOn = true;
  double coreLossMultiplier = 1;
  bool magnetLossOn = true;
  double magnetLossMultiplier = 1;
};

struct FieldLosses {
  double statorCoreW = 0;
  double rotorCoreW = 0;
  double magnetW = 0;
  double coreW() const { return statorCoreW + rotorCoreW; }
};

// Losses at the settings' speed. Zero speed (no frequency) gives 0 for all.
FieldLosses evaluateFieldLosses(const FieldLossSpectra& spectra, const FieldLossSettings& settings);

// 3-D end-effect factor of the eddy-current loss of a magnet block of width
// w (across the 2-D plane) and axial length L, both > 0 (else 1):
//   k = 1 - (192 / pi^5) (w / L) sum over odd n of tanh(n pi L / (2 w)) / n^5.
// The eddy currents of a thin block in a uniform alternating normal field
// follow a stream function with the Poisson equation and boundary of
// Saint-Venant's torsion of a rectangular bar, whose rectangle series this is
// (Timoshenko and Goodier, Theory of Elasticity, the torsion of a bar of
// rectangular cross-section): the loss is the torsion constant's share of the
// infinitely long block, which the 2-D model with zero net current computes.
// k tends to 1 as L / w grows; a square block keeps 0.42 of its 2-D loss.
double magnetEndEffectFactor(double widthM, double lengthM);

}  // namespace corvane
