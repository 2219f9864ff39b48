#pragma once
// The compiled-in material library: electrical steels, permanent-magnet grades
// and winding conductors, looked up by key, and the curves the application
// plots or hands to the solver. Every table is constant and shared; a key that
// is not in a table gives that table's fallback row, never an error.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "solver/field/lamination.h"  // kMu0

namespace corvane {

// One point of a B-H curve or B-H sample: flux density (T) at field strength (A/m).
struct BhPoint {
  double b = 0.0;
  double h = 0.0;
  friend bool operator==(const BhPoint&, const BhPoint&) = default;
};

// One point of a specific core-loss curve: loss (W/kg) at peak flux density (T).
struct LossPoint {
  double b = 0.0;
  double p = 0.0;
  friend bool operator==(const LossPoint&, const LossPoint&) = default;
};

// One point of a magnet's second-quadrant curve: flux density b (T) and
// polarisation j (T) at field strength h (kA/m, <= 0).
struct DemagPoint {
  double b = 0.0;
  double h = 0.0;
  double j = 0.0;
  friend bool operator==(const DemagPoint&, const DemagPoint&) = default;
};

// Relative permeability B / (mu0 H) at field strength h (A/m).
struct MuRPoint {
  double h = 0.0;
  double muR = 0.0;
  friend bool operator==(const MuRPoint&, const MuRPoint&) = default;
};

// A plain chart series; color is 32-bit ARGB.
struct LineSeriesData {
  std::vector<double> xs;
  std::vector<double> ys;
  std::string label;
  std::uint32_t color = 0;
  friend bool operator==(const LineSeriesData&, const LineSeriesData&) = default;
};

// Loss curves by frequency (Hz), in table order (50, 60, 400 Hz).
using LossCurveMap = std::vector<std::pair<int, std::vector<LossPoint>>>;

struct SteelGrade {
  std::string key;
  std::string label;
  double densityKgM3 = 0.0;
  double initialMuR = 0.0;
  double saturationBT = 0.0;
  std::vector<BhPoint> bhCurve;  // strictly ascending in b and h, first point (0, 0)
  LossCurveMap lossCurves;       // empty for grades without loss data
  friend bool operator==(const SteelGrade&, const SteelGrade&) = default;
};

struct MagnetGrade {
  std::string key;
  std::string label;
  double densityKgM3 = 0.0;
  double br20T = 0.0;           // remanence at 20 degC, T
  double alphaBrPctPerK = 0.0;  // temperature coefficient of remanence, %/K
  double hcb20KAm = 0.0;        // coercivity at 20 degC, kA/m
  double hcj20KAm = 0.0;        // intrinsic coercivity at 20 degC, kA/m
  double recoilMuR = 0.0;
  double maxOperatingTempC = 0.0;
  double conductivitySM = 0.0;  // S/m
  friend bool operator==(const MagnetGrade&, const MagnetGrade&) = default;

  // Remanence (T) at `tempC` degC: br20 * (1 + alpha/100 * (T - 20)).
  double brAt(double tempC) const;
  // 121 points from h = 0 down to -1.02 HcJ, or empty when `tempC` exceeds the
  // grade's maximum operating temperature by more than 0.5 K.
  std::vector<DemagPoint> demagCurve(double tempC) const;
  // Temperatures (degC) the magnet chart draws: 20, the standard steps up to
  // the grade's limit, and the limit itself.
  std::vector<double> chartTempsC() const;
};

struct ConductorGrade {
  std::string key;
  std::string label;
  double densityKgM3 = 0.0;
  double resistivity20OhmM = 0.0;  // Ohm m at 20 degC
  double tempCoeffPerK = 0.0;      // 1/K
  friend bool operator==(const ConductorGrade&, const ConductorGrade&) = default;
};

// The tables in library order (the order the materials screens list).
const std::vector<SteelGrade>& steelGrades();
const std::vector<MagnetGrade>& magnetGrades();
const std::vector<ConductorGrade>& conductorGrades();

// Exact-text lookups. Fallbacks: steel M15_29G (the first row), magnet N42,
// conductor copper.
const SteelGrade& steelByKey(const std::string& key);
const MagnetGrade& magnetByKey(const std::string& key);
const ConductorGrade& conductorByKey(const std::string& key);

// B (T) at field strength `h` (A/m): linear in H between table points, 0 for
// H <= 0, the last point's B beyond the table (no extrapolation).
double steelBAt(const SteelGrade& grade, double h);
// Relative permeability at flux density `b` (T), from the field interpolated
// in B; initialMuR near zero field.
double steelMuRAt(const SteelGrade& grade, double b);
// 100 field strengths (A/m), logarithmically spaced from 1 A/m to the table's
// last field, both ends included.
std::vector<double> steelLogHGrid(const SteelGrade& grade);
std::vector<BhPoint> steelBhSamples(const SteelGrade& grade);
std::vector<MuRPoint> steelMuRhSamples(const SteelGrade& grade);
// One series per loss curve, labelled "<frequency> Hz".
std::vector<LineSeriesData> steelLossSeries(const SteelGrade& grade);

}  // namespace corvane
