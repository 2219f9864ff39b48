#pragma once
// The loss analysis' steps and the reading of a solved field they share
// (analyseFieldLosses calls them in order): the stator and the airgap in
// place, then the rotor's points and magnet pieces, then for each skew
// sector its samples in the rotor frame and its magnet harmonics and modes.
#include <complex>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "logic/field_loss.h"
#include "logic/field_loss_dft.h"
#include "logic/field_loss_locator.h"

namespace corvane::field_loss_parts {

using Complex = std::complex<double>;

// |B| of one sample. Flux densities are a few tesla, far from where x^2 + y^2
// could overflow, so this needs none of std::hypot's (slow) care.
inline double magnitude(double x, double y) { return std::sqrt(x * x + y * y); }

// Accumulates the time mean of the area-weighted mean |B|, and each
// element's peak over the period with its area, for the peak over
// kPeakAreaShare of the region.
struct FluxTally {
  double sum = 0, area = 0;
  std::vector<std::pair<double, double>> peaks;  // (peak |B|, area)
  void add(double b, double a) {
    sum += b * a;
    area += a;
  }
  void addPeak(double peak, double a) { peaks.emplace_back(peak, a); }
  RegionFlux result();
};

// Turns the stack's average flux density (x, y) into the steel's; returns
// the steel's |B|.
inline double readSteel(const SteelReading& steel, double& x, double& y) {
  const double m = magnitude(x, y);
  if (steel.identity() || !(m > 0)) return m;
  const double b = steel.steelT_at(m);
  const double scale = b / m;
  x *= scale;
  y *= scale;
  return b;
}

// Every order's phasors of one series, by the half-wave sum where it applies.
// `work` holds 2 x width() doubles: re, then im.
void seriesPhasors(const Dft& dft, const double* x, bool halfWave, double* work);

// The ellipses of one element's flux-density series, each weighted by `area`.
void addEllipseTerms(const Dft& dft, const double* bx, const double* by, double area, std::vector<EllipseTerm>& out,
                     std::vector<double>& work);

// Whether the array lengths match the counts and every index is in range.
bool consistent(const SolvedField& f);

// One reading of a solved field into its loss spectra. The counts, the
// element areas and the four tallies serve every step; the rest is the rotor
// side's: the material points followed with the rotor over n steps, the
// magnet pieces with their modes, and each skew sector's samples and magnet
// harmonics. The steps below fill `out` in the order analyseFieldLosses
// calls them.
struct LossReading {
  explicit LossReading(const SolvedField& field);

  const SolvedField& f;
  const std::size_t ne;
  const int S;  // steps over one electrical period
  const double nSkew, g;
  std::vector<double> area;
  FluxTally gapTally, statorTally, rotorTally, magnetTally;
  std::vector<double> work;
  FieldLossSpectra out;

  // The rotor side: n steps over its own period, the sector and step angles.
  const int nR, n;
  const Dft dft;
  const double sectorAngle, stepAngle;
  const TriangleLocator locator;
  // The points followed: the rotor iron's elements, then the magnets'.
  std::vector<std::size_t> rotorElems, magnetElems, followed;
  std::size_t nf = 0, nMag = 0, nRot = 0;
  std::vector<double> pr, pth;  // each point's radius and angle at rotor angle 0
  double thetaLo = 0, thetaHi = 0;

  // Pieces: a pole cut by a sector side is one piece with its image beyond
  // the side, which carries -A in an anti-periodic sector.
  int polesInSector = 1, nPieces = 0, orders = 0;
  std::vector<int> pieceOf;
  std::vector<double> pieceSign, pieceArea;
  std::vector<std::size_t> modeStart, cosStart;
  std::vector<double> modeCos, modeRe, modeIm;

  // One skew sector's samples in the rotor frame (bx, by of every point,
  // A of every magnet point, n each) and its magnet harmonics.
  std::vector<double> sbx, sby, sa, pointPeak;
  std::size_t H = 0;
  std::vector<double> ph;  // each magnet element's phasors, re then im
  std::vector<Complex> means;
  std::vector<double> share, weighted;

  Complex phasor(std::size_t i, int h) const {
    const std::size_t b = 2 * H * i + static_cast<std::size_t>(h - 1);
    return Complex{ph[b], ph[b + H]};
  }
};

// The steps.
// Stator iron and airgap: in place, over one electrical period.
void readStatorAndGap(LossReading& r);
// The rotor iron's and the magnets' material points, followed with the rotor.
void findRotorPoints(LossReading& r);
// The magnet pieces, their widths and the modes of J each resolves.
void setUpMagnetPieces(LossReading& r);
// Every rotor point of skew sector `s` at each step, in the rotor frame.
void sampleInRotorFrame(LossReading& r, const SolvedSkewSector& s);
// Each magnet piece's harmonics less their piece mean.
void addMagnetMeanSquares(LossReading& r);
// Those harmonics split by the circumferential modes of J.
void addMagnetModes(LossReading& r);
// The modes held to no more than their order's whole.
void capModesAtTheWhole(std::vector<MagnetPieceSpectrum>& magnets);

}  // namespace corvane::field_loss_parts
