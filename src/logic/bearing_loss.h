#pragma once
// Friction loss of one rolling bearing against speed: a rolling moment plus a
// sliding moment, with inlet shear heating, kinematic replenishment and a
// weighting between boundary and full-film sliding friction. Zero axial load.
//
// Units: bore d and outside diameter D in mm, radial load in N, speed in rpm,
// temperature in degrees Celsius, kinematic viscosity in mm²/s, friction
// moment in N·mm, loss in W. The callers apply the loss multipliers and the
// enable switches of LossesSettings.
#include <vector>

#include "models/design_config.h"

namespace corvane {

// Which load terms a bearing row uses.
enum class SkfFormula { deepGroove, angularContact, cylindricalRoller, taperedRoller };

// One row of the bearing constants: the geometry constant Kz, the rolling (R)
// and sliding (S) constants and the full-film friction coefficient.
struct SkfBearingParams {
  SkfFormula formula = SkfFormula::deepGroove;
  double Kz = 0.0;
  double R1 = 0.0;
  double R2 = 0.0;
  double R3 = 0.0;
  double S1 = 0.0;
  double S2 = 0.0;
  double S3 = 0.0;
  double muEHL = 0.0;
};

struct SkfMomentTerms {
  double Grr = 0.0;  // rolling term
  double Gsl = 0.0;  // sliding term
};

// The speed axis of the loss charts: 41 speeds i·max/40, or the single 0 when
// max <= 0.
std::vector<double> speedSamples(double maxSpeedRpm);

// The loss of `type` at each speed, radial load k·|T| / max(r, 1e-4) from the
// torque T (N·m) on a lever radius r (m).
std::vector<double> bearingLossCurveW(BearingType type, const std::vector<double>& speedsRpm, double boreMm,
                                      double loadMultiplier, double outsideMm, double leverRadiusM, double bearingTempC,
                                      double torqueNm);

double skfBearingPowerW(BearingType type, double boreMm, double outsideMm, double radialLoadN, double speedRpm,
                        double tempC);
double skfBearingMomentNmm(BearingType type, double boreMm, double outsideMm, double radialLoadN, double speedRpm,
                           double tempC);

// Rolling and sliding terms of `row` at mean diameter dm (mm), axial load
// (the model always passes 0), radial load Fr (N) and viscosity nu (mm²/s).
SkfMomentTerms skfGrrGsl(const SkfBearingParams& row, double dmMm, double axialLoadN, double radialLoadN,
                         double viscosityMm2s);

// Kinematic viscosity of the grease base oil, 32 mm²/s at 40 °C, clamped to 2..500.
double lubricantViscosityMm2s(double tempC);

}  // namespace corvane
