/*
 * Holds the steel, magnet and conductor tables and computes curves from their rows. The build
 * functions assemble each table from short number lists, and the public accessors keep the result
 * in a function-local static, so the references that the lookups return stay valid until the
 * program ends. The steel sample functions run the grid of steelLogHGrid through steelBAt, while
 * steelMuRAt interpolates the same table the other way, from B to H. The magnet methods work only
 * from their own row's figures and the temperature passed in.
 */
#include "models/material_db.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "models/series_colours.h"

namespace corvane {

namespace {

// Flux densities shared by the B-H tables of the US gauge grades (T).
constexpr double kGaugeB[] = {0, 0.2, 0.5, 0.8, 1.05, 1.25, 1.4, 1.52, 1.65, 1.8, 1.95, 2.1};
// Flux densities of the loss tables (T); M270-35A has its own seven points.
constexpr double kLossB[] = {0.3, 0.5, 0.8, 1.0, 1.2, 1.4, 1.5, 1.6, 1.7};
constexpr double kLossBShort[] = {0.5, 1.0, 1.2, 1.4, 1.5, 1.6, 1.7};

// Pairs the values by position with kGaugeB, so the list may hold at most its twelve entries. In
// the M-19 list the third value, 50, becomes the point 0.5 T at 50 A/m.
std::vector<BhPoint> gaugeCurve(std::initializer_list<double> hs) {
  std::vector<BhPoint> curve;
  std::size_t i = 0;
  for (double h : hs) curve.push_back({kGaugeB[i++], h});
  return curve;
}

// Each pair is written as B, then H, the same order as the fields of BhPoint.
std::vector<BhPoint> pairsCurve(std::initializer_list<std::pair<double, double>> bh) {
  std::vector<BhPoint> curve;
  for (const auto& [b, h] : bh) curve.push_back({b, h});
  return curve;
}

// Takes the flux densities as an array reference so that tables of different lengths fit. ps must
// not be longer than bs; a shorter list simply gives a shorter curve.
template <std::size_t N>
std::vector<LossPoint> lossCurve(const double (&bs)[N], std::initializer_list<double> ps) {
  std::vector<LossPoint> curve;
  std::size_t i = 0;
  for (double p : ps) curve.push_back({bs[i++], p});
  return curve;
}

// Each list needs one loss for each of the nine entries of kLossB to cover the full range. The
// order 50, 60, 400 is kept in the vector, and steelLossSeries picks its colours by that position.
LossCurveMap losses(std::initializer_list<double> at50, std::initializer_list<double> at60,
                    std::initializer_list<double> at400) {
  return {{50, lossCurve(kLossB, at50)}, {60, lossCurve(kLossB, at60)}, {400, lossCurve(kLossB, at400)}};
}

// The material tables keep one curve per line, as they are read.
// clang-format off
std::vector<SteelGrade> buildSteels() {
  // Shared by the two M330 rows, which each get a copy; a change here alters both grades.
  const auto m330Curve = pairsCurve({{0, 0}, {0.25, 42}, {0.55, 63}, {0.85, 94}, {1.1, 136}, {1.25, 210},
                                     {1.4, 368}, {1.49, 2500}, {1.6, 5000}, {1.7, 10000}, {1.85, 23100},
                                     {2.1, 84000}});
  const auto m330Losses =
      losses({0.06, 0.17, 0.36, 0.58, 0.97, 2.18, 3.3, 5.1, 7.38},
             {0.07, 0.21, 0.46, 0.74, 1.22, 2.75, 4.12, 6.36, 9.16},
             {4.1, 14.4, 33.4, 61.7, 113.0, 246.6, 370.0, 565.2, 796.5});
  // The first row is what steelByKey returns for an unknown key, so a new grade must not be put
  // ahead of it. The interpolation walks each curve from its start and takes the first segment
  // that reaches the wanted value, which is why the points have to ascend in both b and h.
  return {
      {"M15_29G", "M-15 29 Ga (NO)", 7650, 6000, 2.1,
       gaugeCurve({0, 25, 41, 57, 82, 123, 205, 410, 1230, 4100, 16400, 65600}),
       losses({0.04, 0.13, 0.28, 0.44, 0.74, 1.67, 2.52, 3.89, 5.63},
              {0.06, 0.17, 0.36, 0.57, 0.95, 2.13, 3.2, 4.94, 7.11},
              {3.1, 11.0, 25.5, 47.1, 86.3, 188.3, 282.5, 431.6, 608.2})},
      {"M19_29G", "M-19 29 Ga (NO)", 7650, 5000, 2.1,
       gaugeCurve({0, 30, 50, 70, 100, 150, 250, 500, 1500, 5000, 20000, 80000}),
       losses({0.12, 0.35, 0.75, 1.2, 2.0, 4.5, 6.8, 10.5, 15.2},
              {0.14, 0.42, 0.9, 1.45, 2.4, 5.4, 8.1, 12.5, 18.0},
              {0.8, 2.8, 6.5, 12.0, 22.0, 48.0, 72.0, 110.0, 155.0})},
      {"M27_29G", "M-27 29 Ga (NO)", 7650, 4800, 2.1,
       gaugeCurve({0, 32, 54, 76, 108, 162, 270, 540, 1620, 5400, 21600, 86400}),
       losses({0.05, 0.16, 0.34, 0.54, 0.9, 2.02, 3.05, 4.71, 6.82},
              {0.07, 0.2, 0.43, 0.69, 1.14, 2.57, 3.86, 5.96, 8.58},
              {3.8, 13.3, 30.9, 57.0, 104.5, 228.0, 341.9, 522.4, 736.1})},
      {"M36_29G", "M-36 29 Ga (NO)", 7700, 4400, 2.1,
       gaugeCurve({0, 34, 57, 80, 115, 172, 288, 575, 1725, 5750, 23000, 92000}),
       losses({0.06, 0.17, 0.36, 0.57, 0.95, 2.14, 3.23, 4.99, 7.22},
              {0.07, 0.21, 0.45, 0.73, 1.21, 2.72, 4.08, 6.3, 9.07},
              {4.0, 14.1, 32.7, 60.4, 110.6, 241.4, 362.1, 553.2, 779.6})},
      {"M43_26G", "M-43 26 Ga (NO)", 7700, 4000, 2.1,
       gaugeCurve({0, 37, 61, 85, 122, 183, 305, 610, 1830, 6100, 24400, 97600}),
       losses({0.06, 0.17, 0.38, 0.6, 1.0, 2.25, 3.4, 5.25, 7.6},
              {0.07, 0.22, 0.48, 0.77, 1.27, 2.87, 4.3, 6.64, 9.56},
              {4.2, 14.8, 34.4, 63.5, 116.5, 254.1, 381.2, 582.4, 820.6})},
      {"M47_26G", "M-47 26 Ga (NO)", 7680, 3500, 2.1,
       gaugeCurve({0, 44, 72, 102, 145, 218, 362, 725, 2175, 7250, 29000, 116000}),
       losses({0.09, 0.25, 0.54, 0.86, 1.44, 3.23, 4.88, 7.54, 10.91},
              {0.11, 0.32, 0.69, 1.1, 1.83, 4.11, 6.17, 9.52, 13.71},
              {6.1, 21.3, 49.4, 91.2, 167.2, 364.7, 547.1, 835.8, 1177.8})},
      {"M235_35A", "M235-35A (NO)", 7600, 5500, 2.1,
       pairsCurve({{0, 0}, {0.25, 31}, {0.55, 48}, {0.85, 75}, {1.1, 106}, {1.25, 154}, {1.4, 246},
                   {1.49, 2500}, {1.6, 5000}, {1.7, 10000}, {1.85, 22000}, {2.1, 80000}}),
       losses({0.04, 0.12, 0.26, 0.41, 0.69, 1.56, 2.35, 3.63, 5.25},
              {0.05, 0.15, 0.33, 0.53, 0.88, 1.98, 2.97, 4.58, 6.6},
              {2.9, 10.2, 23.8, 43.9, 80.5, 175.6, 263.5, 402.5, 567.2})},
      {"M250_50A", "M250-50A (NO)", 7600, 5200, 2.1,
       pairsCurve({{0, 0}, {0.25, 37}, {0.55, 55}, {0.85, 83}, {1.1, 120}, {1.25, 184}, {1.4, 322},
                   {1.49, 2500}, {1.6, 5000}, {1.7, 10000}, {1.85, 20240}, {2.1, 73600}}),
       losses({0.04, 0.13, 0.28, 0.44, 0.74, 1.65, 2.5, 3.86, 5.59},
              {0.06, 0.17, 0.36, 0.57, 0.95, 2.14, 3.21, 4.95, 7.13},
              {3.1, 10.9, 25.3, 46.7, 85.6, 186.9, 280.3, 428.2, 603.4})},
      {"M270_35A", "M270-35A (NO)", 7600, 4000, 2.1,
       pairsCurve({{0, 0}, {0.25, 40}, {0.55, 60}, {0.85, 90}, {1.1, 130}, {1.3, 200}, {1.45, 350},
                   {1.56, 700}, {1.68, 2000}, {1.82, 6000}, {1.96, 22000}, {2.1, 80000}}),
       {{50, lossCurve(kLossBShort, {0.28, 0.95, 1.65, 3.8, 5.9, 9.2, 13.5})},
        {60, lossCurve(kLossBShort, {0.34, 1.14, 1.98, 4.56, 7.08, 11.0, 16.2})},
        {400, lossCurve(kLossBShort, {2.2, 9.5, 18.0, 42.0, 65.0, 98.0, 145.0})}}},
      {"M330_35A", "M330-35A (NO)", 7650, 4500, 2.1, m330Curve, m330Losses},
      {"M330_50A", "M330-50A (NO)", 7650, 4200, 2.1, m330Curve, m330Losses},
      {"M400_50A", "M400-50A (NO)", 7700, 3800, 2.1,
       pairsCurve({{0, 0}, {0.25, 45}, {0.55, 70}, {0.85, 100}, {1.1, 145}, {1.25, 220}, {1.4, 380},
                   {1.53, 2500}, {1.63, 5000}, {1.73, 10000}, {1.88, 25000}, {2.1, 80000}}),
       losses({0.07, 0.21, 0.44, 0.71, 1.18, 2.65, 4.0, 6.18, 8.94},
              {0.09, 0.26, 0.57, 0.91, 1.51, 3.4, 5.1, 7.87, 11.33},
              {5.0, 17.4, 40.5, 74.7, 137.0, 299.0, 448.4, 685.1, 965.4})},
      {"M470_50A", "M470-50A (NO)", 7700, 3500, 2.1,
       pairsCurve({{0, 0}, {0.25, 48}, {0.55, 74}, {0.85, 108}, {1.1, 155}, {1.25, 235}, {1.4, 410},
                   {1.54, 2500}, {1.64, 5000}, {1.74, 10000}, {1.88, 25500}, {2.1, 82000}}),
       losses({0.08, 0.24, 0.52, 0.83, 1.38, 3.11, 4.7, 7.26, 10.51},
              {0.1, 0.31, 0.66, 1.06, 1.75, 3.93, 5.9, 9.1, 13.11},
              {5.9, 20.5, 47.6, 87.8, 161.0, 351.3, 526.9, 805.0, 1134.3})},
      {"M800_50A", "M800-50A (NO)", 7800, 3200, 2.1,
       pairsCurve({{0, 0}, {0.25, 55}, {0.55, 85}, {0.85, 125}, {1.1, 180}, {1.25, 270}, {1.4, 460},
                   {1.6, 2500}, {1.7, 5000}, {1.78, 10000}, {1.9, 26000}, {2.1, 85000}}),
       losses({0.14, 0.41, 0.88, 1.41, 2.35, 5.29, 8.0, 12.35, 17.88},
              {0.17, 0.52, 1.12, 1.8, 2.98, 6.71, 10.06, 15.52, 22.36},
              {10.0, 34.9, 81.0, 149.5, 274.0, 597.9, 896.9, 1370.2, 1930.8})},
      {"Hiperco50", "Hiperco 50 (CoFe)", 8120, 8000, 2.4,
       pairsCurve({{0, 0}, {0.4, 30}, {0.9, 60}, {1.4, 100}, {1.8, 160}, {2.1, 300}, {2.25, 800},
                   {2.32, 3000}, {2.38, 12000}, {2.4, 60000}}),
       {}},
  };
}

// Fills in what the grades have in common: density 7500, recoil permeability 1.05 and conductivity
// 625000. demagCurve has its own 1.05 for the recoil slope, so changing the value here does not
// move that curve.
MagnetGrade magnet(const char* key, const char* label, double br, double alpha, double hcb, double hcj,
                   double maxTemp) {
  return {key, label, 7500, br, alpha, hcb, hcj, 1.05, maxTemp, 625000};
}

std::vector<MagnetGrade> buildMagnets() {
  // The position of the rows matters, because magnetByKey takes its fallback by index.
  return {
      magnet("N35", "NdFeB N35", 1.2, -0.12, 868, 955, 80),
      magnet("N38", "NdFeB N38", 1.23, -0.12, 899, 1114, 80),
      magnet("N40", "NdFeB N40", 1.27, -0.12, 907, 955, 80),
      magnet("N42", "NdFeB N42", 1.3, -0.12, 915, 955, 80),
      magnet("N45", "NdFeB N45", 1.36, -0.12, 923, 955, 80),
      magnet("N48", "NdFeB N48", 1.4, -0.12, 923, 955, 80),
      magnet("N35SH", "NdFeB N35SH", 1.17, -0.11, 868, 1353, 150),
      magnet("N38SH", "NdFeB N38SH", 1.22, -0.11, 899, 1353, 150),
      magnet("N40SH", "NdFeB N40SH", 1.26, -0.11, 907, 1353, 150),
      magnet("N42SH", "NdFeB N42SH", 1.3, -0.11, 915, 1353, 150),
      magnet("N42UH", "NdFeB N42UH", 1.29, -0.1, 907, 1990, 180),
      magnet("N42EH", "NdFeB N42EH", 1.28, -0.09, 907, 2388, 200),
  };
}
// clang-format on

template <typename T>
const T& byKey(const std::vector<T>& table, const std::string& key, const T& fallback) {
  // The first row with exactly this key wins, and case counts: "Copper" does not match "copper".
  // The result refers to the table's own row or to the fallback, so both must outlive the caller's
  // use of it.
  for (const T& row : table) {
    if (row.key == key) return row;
  }
  return fallback;
}

}  // namespace

const std::vector<SteelGrade>& steelGrades() {
  // Built on the first call, and the language makes that initialisation happen once even when
  // threads race for it. Building on demand also lets other static objects use the table during
  // start-up.
  static const std::vector<SteelGrade> table = buildSteels();
  return table;
}

const std::vector<MagnetGrade>& magnetGrades() {
  static const std::vector<MagnetGrade> table = buildMagnets();
  return table;
}

const std::vector<ConductorGrade>& conductorGrades() {
  // Copper has to stay first, since conductorByKey falls back to the front row.
  static const std::vector<ConductorGrade> table = {
      {"copper", "Copper", 8960, 1.72e-8, 0.003862},
      {"aluminum", "Aluminium", 2700, 2.82e-8, 0.00403},
  };
  return table;
}

const SteelGrade& steelByKey(const std::string& key) {
  const auto& table = steelGrades();
  return byKey(table, key, table.front());
}

const MagnetGrade& magnetByKey(const std::string& key) {
  const auto& table = magnetGrades();
  // Adding or removing a row ahead of N42 would shift this index to another grade.
  return byKey(table, key, table[3]);  // N42
}

const ConductorGrade& conductorByKey(const std::string& key) {
  const auto& table = conductorGrades();
  return byKey(table, key, table.front());
}

// --- Magnets ---------------------------------------------------------------------

double MagnetGrade::brAt(double tempC) const { return br20T * (1.0 + alphaBrPctPerK / 100.0 * (tempC - 20.0)); }

// Samples the polarisation j over the field and adds mu0 H to get b. j falls along a straight
// recoil line down to a knee at 92 % of HcJ, then bends smoothly to zero at HcJ. For N42 at 20
// degC, HcJ is 955000 A/m, the knee lies at 878600 A/m and the sweep ends at -974.1 kA/m.
std::vector<DemagPoint> MagnetGrade::demagCurve(double tempC) const {
  // Written so that a NaN temperature gives no curve as well.
  if (!(tempC <= maxOperatingTempC + 0.5)) return {};
  const double br = brAt(tempC);
  // HcJ loses 0.55 % of its 20 degC value per kelvin: 955 kA/m becomes about 640 kA/m at 80 degC.
  // The factor reaches zero near 201.8 degC; the floor of 1 A/m keeps hcj - hk, a divisor below,
  // above zero.
  const double hcj = std::max(1.0, hcj20KAm * (1.0 - 0.0055 * (tempC - 20.0)) * 1000.0);  // A/m
  const double hk = 0.92 * hcj;
  // Going 2 % past HcJ makes the curve show the stretch where the polarisation is already gone.
  const double hEnd = -1.02 * hcj / 1000.0;  // kA/m
  // Recoil slope of the straight part; the same for every grade.
  const double s = (1.05 - 1.0) * kMu0;
  // Polarisation at the knee. Starting the bend from this value makes the two pieces meet there
  // without a jump; for N42 at 20 degC it is about 1.245 T.
  const double jk = br - s * hk;
  std::vector<DemagPoint> points;
  points.reserve(121);
  for (int k = 0; k <= 120; ++k) {
    const double h = hEnd * k / 120.0;
    // h stays in kA/m for the stored point, while H in A/m goes with hcj, hk and kMu0. Mixing them
    // up would be wrong by a factor of 1000.
    const double H = 1000.0 * h;
    double j;
    // Only k = 0 gets here, as hEnd is below zero.
    if (H >= 0) {
      j = br;
    } else if (H >= -hk) {
      j = br + s * H;
    } else {
      // t runs from 0 at the knee to 1 at HcJ, and the clamp holds it at 1 over the last 2 %. The
      // cubic 3t^2 - 2t^3 is flat at both ends: t = 0.5 gives half of jk, t = 1 gives zero.
      const double t = std::clamp((-H - hk) / (hcj - hk), 0.0, 1.0);
      j = jk * (1.0 - t * t * (3.0 - 2.0 * t));
    }
    if (j < 0) j = 0;
    // The lower limit does cut in for grades of high coercivity: N42EH at 20 degC ends with mu0 H
    // near -3.06 T and is held at -2.56 T. There the stored b is no longer mu0 H + j.
    const double b = std::clamp(kMu0 * H + j, -2.0 * br, 1.05 * br);
    points.push_back({b, h, std::clamp(j, 0.0, 1.05 * br)});
  }
  return points;
}

std::vector<double> MagnetGrade::chartTempsC() const {
  std::vector<double> temps{20.0};
  for (double t : {60.0, 80.0, 100.0, 120.0, 150.0, 180.0}) {
    // Steps above the grade's limit are left out; a step equal to it stays.
    if (!(t > maxOperatingTempC)) temps.push_back(t);
  }
  // The strict comparison avoids listing the limit twice. A limit of 80 gives 20, 60, 80, while a
  // limit of 200 is added after 180.
  if (maxOperatingTempC > temps.back()) temps.push_back(maxOperatingTempC);
  return temps;
}

// --- Steels ---------------------------------------------------------------------

double steelBAt(const SteelGrade& grade, double h) {
  const auto& c = grade.bhCurve;
  if (c.empty() || h <= 0) return 0.0;
  if (h <= c[0].h) return c[0].b;
  for (std::size_t i = 1; i < c.size(); ++i) {
    if (h <= c[i].h) {
      // The 1e-9 floor prevents a division by zero if two points share the same h.
      return c[i - 1].b + (h - c[i - 1].h) / std::max(c[i].h - c[i - 1].h, 1e-9) * (c[i].b - c[i - 1].b);
    }
  }
  return c.back().b;
}

// Interpolates H from B on the same segments as steelBAt, then returns B / (mu0 H). M-19 at 0.35 T
// gives 40 A/m and so a permeability of about 6960.
double steelMuRAt(const SteelGrade& grade, double b) {
  const auto& c = grade.bhCurve;
  // At the origin B / H would be 0 / 0, so the grade's stated initial value stands in.
  if (c.empty() || b <= 1e-6) return grade.initialMuR;
  for (std::size_t i = 1; i < c.size(); ++i) {
    if (b <= c[i].b) {
      const double h = c[i - 1].h + (b - c[i - 1].b) / std::max(c[i].b - c[i - 1].b, 1e-9) * (c[i].h - c[i - 1].h);
      return h > 1e-9 ? b / (kMu0 * h) : grade.initialMuR;
    }
  }
  const double hLast = c.back().h;
  return hLast > 1e-9 ? b / (kMu0 * hLast) : grade.initialMuR;
}

std::vector<double> steelLogHGrid(const SteelGrade& grade) {
  const double hLast = grade.bhCurve.empty() ? 1.0 : grade.bhCurve.back().h;
  // Without a positive last field the exponent range is zero and all 100 entries become 1 A/m.
  const double top = hLast > 0 ? std::log10(hLast) : 0.0;
  std::vector<double> grid;
  grid.reserve(100);
  // Dividing by 99 rather than 100 puts the last entry at the end of the table. For M-19, top is
  // about 4.9, the logarithm of 80000. Rounding in pow may land just off that field, which
  // steelBAt absorbs by holding the last B.
  for (int i = 0; i < 100; ++i) grid.push_back(std::pow(10.0, i / 99.0 * top));
  return grid;
}

std::vector<BhPoint> steelBhSamples(const SteelGrade& grade) {
  std::vector<BhPoint> samples;
  samples.reserve(100);
  // The grid starts at 1 A/m, so the table's point at zero is not among the samples.
  for (double h : steelLogHGrid(grade)) samples.push_back({steelBAt(grade, h), h});
  return samples;
}

std::vector<MuRPoint> steelMuRhSamples(const SteelGrade& grade) {
  std::vector<MuRPoint> samples;
  samples.reserve(100);
  for (double h : steelLogHGrid(grade)) {
    const double b = steelBAt(grade, h);
    // MuRPoint takes h first, unlike BhPoint above; both fields are doubles, so a swap would still
    // compile. A grade without a curve has b = 0 throughout and gets initialMuR in every sample.
    samples.push_back({h, (h > 0 && b > 1e-9) ? b / (h * kMu0) : grade.initialMuR});
  }
  return samples;
}

// A grade without loss curves, such as Hiperco50, gives an empty result.
std::vector<LineSeriesData> steelLossSeries(const SteelGrade& grade) {
  std::vector<LineSeriesData> series;
  std::size_t i = 0;
  for (const auto& [frequency, curve] : grade.lossCurves) {
    LineSeriesData s;
    for (const LossPoint& pt : curve) {
      s.xs.push_back(pt.b);
      s.ys.push_back(pt.p);
    }
    s.label = std::to_string(frequency) + " Hz";
    // The colour follows the position in the map, not the frequency: in the compiled-in tables 50
    // Hz takes index 0, 60 Hz index 1 and 400 Hz index 2.
    s.color = seriesColour(i);
    series.push_back(std::move(s));
    ++i;
  }
  return series;
}

}  // namespace corvane
