/*
 * Turns air temperature into viscosity and density, forms the Taylor number from them, and lets it
 * pick the friction coefficient that scales the loss.
 */
#include "logic/windage_loss.h"

#include <algorithm>
#include <cmath>

#include "logic/machine_rules.h"
#include "models/numeric.h"

namespace corvane {

double windageLossW(double airgapM, double rotorOdM, double speedRpm, double stackM, double airTempC) {
  const double omega = angularSpeedRadS(speedRpm);
  if (omega <= 0) return 0.0;
  const double tk = airTempC + 273.15;
  const double mu = 1.81e-5 * std::pow(tk / 293.15, 0.7);  // dynamic viscosity, Pa·s
  const double rho = 101325.0 / (287.05 * tk);             // density, kg/m³
  const double nu = mu / rho;                              // kinematic viscosity, m²/s
  // A zero or negative gap is raised to 0.01 mm, so the square root below stays real.
  const double g = std::max(airgapM, 1e-5);
  const double r = rotorOdM / 2.0;
  const double taylor = (g * r * omega / nu) * std::sqrt(g / r);
  // The branches meet at 400, where both give about 0.0063; the floor of 1 keeps the negative
  // power finite.
  const double cf = taylor > 400 ? 1e-3 * 6.3 * std::pow(taylor / 400.0, -0.141)
                                 : 1e-3 * 23.0 * std::pow(std::max(taylor, 1.0) / 10.0, -0.351);
  return 0.5 * cf * rho * kPi * stackM * std::pow(r, 4.0) * std::pow(omega, 3.0);
}

}  // namespace corvane
