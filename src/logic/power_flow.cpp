/*
 * Sorts an operating point into motoring, generating or neither by the signs of shaft and
 * electrical power, then books the losses between input and output.
 */
#include "logic/power_flow.h"

#include <cmath>

namespace corvane {

PowerBalance balancePowers(double emPowerW, double dragW, double copperW, bool openCircuit) {
  PowerBalance b;
  const double losses = dragW + copperW;
  const double shaft = emPowerW - dragW;
  const double electrical = emPowerW + copperW;
  if (!openCircuit && shaft > 0) {
    b.flow = PowerFlow::motoring;
    b.outputW = shaft;
    b.inputW = shaft + losses;
    b.electricalW = b.inputW;
  } else if (!openCircuit && electrical < 0) {
    b.flow = PowerFlow::generating;
    // For -100 W EM, 10 W drag and 5 W copper, 110 W enters and 95 W leaves.
    b.inputW = -shaft;
    b.outputW = b.inputW - losses;
    b.electricalW = b.outputW;
  } else {
    b.inputW = losses;
    b.electricalW = openCircuit || !(electrical > 0) ? 0.0 : electrical;
  }
  b.efficiencyPct = b.inputW > 0 && b.outputW > 0 ? std::fmin(100.0 * b.outputW / b.inputW, 100.0) : 0.0;
  return b;
}

PowerFlow powerFlowOf(const SimulationSummary& s) {
  // Negated so that a NaN output also gives none.
  if (!(s.outputPowerW > 0)) return PowerFlow::none;
  return s.avgMechTorqueNm < 0 ? PowerFlow::generating : PowerFlow::motoring;
}

}  // namespace corvane
