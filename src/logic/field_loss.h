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
// specific loss. In a laminated stack the steel carries the flux: the solved
// B is the stack's average, k B_steel(H) + (1 - k) mu0 H, so each sample is
// read back to the steel's own flux density at the same H (SteelReading)
// before its loss is taken, over the steel's mass: area x stack length x
// density x stacking factor. The regional flux densities of the iron are the
// steel's too.
//
// Magnet loss. In each magnet piece J = -sigma (dA/dt - its mean over the
// piece), since a piece carries no net current; dA/dt is taken spectrally
// over the rotor's period (exact for every resolved harmonic, where a central
// difference loses much of the slot-passing harmonic at 40 steps). The 3-D
// end effect is taken per circumferential mode of J within the piece
// (magnetModeEndFactor): each mode's loss by its own half-wavelength and the
// piece's axial length, what no mode holds (J's radial variation and the
// orders past the resolved ones) at its 2-D loss.
//
// Regional peak |B|. One element at a sharp corner of the iron carries the
// singular field of that corner, which grows as the mesh is refined; the
// peak reported is the largest |B| reached (at some time of the period) over
// at least kPeakAreaShare of the region's area, which does not hinge on one
// element.
#include <cstdint>
#include <vector>

#include "logic/core_loss_law.h"

namespace corvane {

// Reads a laminated stack's average flux density back to the steel's own at
// the same field strength. The solver's laminated curve holds, at each field
// strength H_i of the steel's table, B_eff,i = k B_i + (1 - k) mu0 H_i, and
// both are linear in H between points and beyond the last one; so is B_steel
// in B_eff, and this map is exact. Empty (k = 1 or no table): the identity,
// which leaves every figure bit for bit as the unlaminated one.
struct SteelReading {
  std::vector<double> effectiveT;  // ascending, first 0
  std::vector<double> steelT;      // the steel's B at the same H
  // The reading of a table (b, h ascending from (0, 0)) at stacking factor
  // k; empty for k = 1, a bad factor or a table of fewer than two points.
  static SteelReading of(const std::vector<double>& bT, const std::vector<double>& hAm, double k);
  bool identity() const { return effectiveT.size() < 2; }
  // The steel's |B| at stack average |B| = bEff >= 0.
  double steelT_at(double bEff) const;

 private:
  // A start for the segment search: for each of kBins equal bins up to the
  // table's last B, the segment holding the bin's lower edge.
  static constexpr int kBins = 256;
  std::vector<std::size_t> binSegment_;
  double binsPerT_ = 0;
};

// Share of a region's area over which the reported peak |B| is reached.
inline constexpr double kPeakAreaShare = 0.001;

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
  SteelReading statorSteel, rotorSteel;   // identity for an unlaminated stack
};

// Peak and mean |B| of a region (T): the peak is the largest |B| that
// elements covering at least kPeakAreaShare of the region's area reach at some
// time of the period; the mean is the time mean of the area-weighted mean.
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
// Each order's share is also split by the circumferential modes m = 1 ..
// modes of J across the piece (cos(m pi u / w), u from one edge), in
// modeSquare[(h - 1) modes + m - 1], the same weighting; what they do not hold
// is meanSquare less their sum.
struct MagnetPieceSpectrum {
  double widthM = 0;               // area / magnet height
  std::vector<double> meanSquare;  // index h - 1, h = 1 .. n/2 - 1
  int modes = 0;
  std::vector<double> modeSquare;
};

// The speed-free reduction of one solved field.
struct FieldLossSpectra {
  int rotorPeriods = 1;             // electrical periods the rotor's series covers
  std::vector<EllipseTerm> stator;  // base frequency: electrical
  std::vector<EllipseTerm> rotor;   // base frequency: electrical / rotorPeriods
  std::vector<MagnetPieceSpectrum> magnets;
  // Axial magnet segments: the skew sectors of a stepped-skew rotor, whose
  // magnets are taken to be separate pieces per step; 1 when unskewed.
  int magnetAxialSegments = 1;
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
  // The part of the core loss whose flux density lies above the grade's last
  // tabulated one, where the law extrapolates.
  double coreAboveTableW = 0;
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
// It is magnetModeEndFactor summed over the modes of the uniform field's J
// (odd m, weights 1/m^4).
double magnetEndEffectFactor(double widthM, double lengthM);

// 3-D end-effect factor of one circumferential mode of the eddy-current
// density, J_z = J cos(pi u / lambda) across the piece (lambda its
// half-wavelength, the piece's width over m), in a piece of axial length L:
//   k = 1 - tanh(x) / x,   x = pi L / (2 lambda).
// Derivation (resistance-limited eddy currents in the plane of the width
// and the length, driven by E_z(u) uniform along the length, closing at the
// ends where J_z = 0): J = sigma (E - grad phi), laplace(phi) = 0, phi =
// E cos(k u) sinh(k z) / (k cosh(k L / 2)), k = pi / lambda; integrating
// |J|^2 over the piece gives L - 2 tanh(k L / 2) / k times the 2-D loss per
// length. Short loops (lambda << L) keep their 2-D loss; summing the modes of
// a uniform field's J gives magnetEndEffectFactor. Both > 0, else 1.
double magnetModeEndFactor(double halfWavelengthM, double lengthM);

}  // namespace corvane
