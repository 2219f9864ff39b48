/*
 * Turns a bearing type, its size, a load and a speed into friction loss in watts. The curve
 * function derives one radial load from the torque, then gets the power at each speed, which is
 * friction moment times speed. The moment combines a row of constants, the viscosity at the
 * bearing temperature and the row's load terms.
 */
#include "logic/bearing_loss.h"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

// The bearing constants by type; built once, never changed.
const SkfBearingParams& bearingParams(BearingType type) {
  // The values fill SkfBearingParams by position, so reordering or inserting a field there shifts
  // them. The rows are static because the reference returned must outlive the call.
  static const SkfBearingParams deepGroove62{SkfFormula::deepGroove, 3.1, 3.9e-7, 1.7, 0, 3.23e-3, 36.5, 0, 0.05};
  static const SkfBearingParams deepGroove63{SkfFormula::deepGroove, 3.1, 3.7e-7, 1.7, 0, 2.84e-3, 92.8, 0, 0.05};
  static const SkfBearingParams deepGroove42{SkfFormula::deepGroove, 3.1, 5.4e-7, 0.96, 0, 3.0e-3, 40.0, 0, 0.05};
  static const SkfBearingParams angularContact{
      SkfFormula::angularContact, 4.4, 5.03e-7, 1.97, 1.9e-12, 0.013, 0.68, 1.91e-12, 0.05};
  static const SkfBearingParams cylindricalRoller{
      SkfFormula::cylindricalRoller, 5.1, 1.09e-6, 0, 0, 0.16, 0.0015, 0, 0.02};
  static const SkfBearingParams taperedRoller{SkfFormula::taperedRoller, 6.0, 1.76e-6, 10.9, 0, 0.017, 2.0, 0, 0.002};
  switch (type) {
    case BearingType::deepGroove62:
      return deepGroove62;
    case BearingType::deepGroove63:
      return deepGroove63;
    case BearingType::deepGroove42:
      return deepGroove42;
    case BearingType::angularContact:
      return angularContact;
    case BearingType::cylindricalRoller:
      return cylindricalRoller;
    case BearingType::taperedRoller:
      return taperedRoller;
  }
  return deepGroove62;  // a value outside the enumeration
}

}  // namespace

std::vector<double> speedSamples(double maxSpeedRpm) {
  if (maxSpeedRpm <= 0) return {0.0};
  std::vector<double> out;
  out.reserve(41);
  // Both ends are included: a maximum of 6000 gives 0, 150, 300 and so on up to 6000.
  for (int i = 0; i <= 40; ++i) out.push_back(i * maxSpeedRpm / 40);
  return out;
}

std::vector<double> bearingLossCurveW(BearingType type, const std::vector<double>& speedsRpm, double boreMm,
                                      double loadMultiplier, double outsideMm, double leverRadiusM, double bearingTempC,
                                      double torqueNm) {
  // The torque's sign is dropped, so either direction loads the bearing alike. With multiplier 1,
  // 10 N·m on 0.05 m gives 200 N; the floor prevents division by a zero radius.
  const double radialLoad = loadMultiplier * std::fabs(torqueNm) / std::max(leverRadiusM, 1e-4);
  std::vector<double> out;
  out.reserve(speedsRpm.size());
  for (const double n : speedsRpm) {
    out.push_back(skfBearingPowerW(type, boreMm, outsideMm, radialLoad, n, bearingTempC));
  }
  return out;
}

// Viscosity falls exponentially with temperature: 100 °C gives about 6, and the lower clamp takes
// over from roughly 139 °C.
double lubricantViscosityMm2s(double tempC) { return std::clamp(32.0 * std::exp(-0.028 * (tempC - 40.0)), 2.0, 500.0); }

SkfMomentTerms skfGrrGsl(const SkfBearingParams& row, double dm, double /*axialLoadN*/, double fr, double nu) {
  switch (row.formula) {
    case SkfFormula::angularContact: {
      const double dm4 = std::pow(dm, 4.0);
      const double slidingSpeedTerm = row.S3 * dm4 * nu * nu;
      return {row.R1 * std::pow(dm, 1.97) * std::pow(3.0 * fr + row.R3 * dm4 * nu * nu, 0.54),
              row.S1 * std::pow(dm, 0.26) * std::pow(3.0 * fr + slidingSpeedTerm * slidingSpeedTerm, 4.0 / 3.0)};
    }
    case SkfFormula::cylindricalRoller:
      return {row.R1 * std::pow(dm, 2.41) * std::pow(fr, 0.31), row.S2 * dm * fr};
    case SkfFormula::taperedRoller:
      return {row.R1 * std::pow(dm, 2.38) * std::pow(fr, 0.31), row.S1 * std::pow(dm, 0.82) * fr};
    case SkfFormula::deepGroove:
      break;
  }
  return {row.R1 * std::pow(dm, 1.96) * std::pow(fr, 0.54), row.S1 * std::pow(dm, -0.26) * std::pow(fr, 5.0 / 3.0)};
}

double skfBearingMomentNmm(BearingType type, double d, double D, double fr, double n, double tempC) {
  const SkfBearingParams& row = bearingParams(type);
  const double nu = lubricantViscosityMm2s(tempC);
  // A negative load raised to a fractional power would be NaN.
  fr = std::max(fr, 0.001);
  const double dm = 0.5 * (d + D);
  const SkfMomentTerms g = skfGrrGsl(row, dm, 0.0, fr, nu);

  const double phiIsh = 1.0 / (1.0 + 1.84e-9 * std::pow(n * dm, 1.28) * std::pow(nu, 0.64));
  const double section = 2.0 * row.Kz * (D - d);
  // With D equal to or below d the section is not positive and the quotient would be meaningless,
  // so the factor becomes 1.
  const double phiRs = section >= 1e-6 ? std::exp(-6e-8 * nu * n * (d + D) / section) : 1.0;
  const double phiBl = 1.0 / (std::exp(2.6e-8 * std::pow(nu * n, 1.4) * dm) + 1.0);
  const double muSl = 0.12 * phiBl + (1.0 - phiBl) * row.muEHL;
  return phiIsh * phiRs * g.Grr * std::pow(nu * n, 0.6) + g.Gsl * muSl;
}

double skfBearingPowerW(BearingType type, double d, double D, double fr, double n, double tempC) {
  // 1.05e-4 is about 2 pi / 60 / 1000, taking N·mm times rpm to watts: 100 N·mm at 3000 rpm is
  // 31.5 W.
  return skfBearingMomentNmm(type, d, D, fr, n, tempC) * 1.05e-4 * n;
}

}  // namespace corvane
