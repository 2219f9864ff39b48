#pragma once
// Input power, output power and efficiency of one operating point, in the
// sense the power actually flows.
//
// With the EM (airgap) power P_em = T_em w, the drag (iron, magnet, bearing
// and windage loss, all taken off the shaft) and the copper loss:
//   shaft power      P_shaft = P_em - drag
//   electrical power P_elec  = P_em + copper   (drawn from the supply when > 0)
// - motoring, P_shaft > 0: input P_elec, output P_shaft;
// - generating, P_elec < 0: input -P_shaft (from the shaft), output -P_elec;
// - otherwise neither port gives power out (the losses exceed the EM power,
//   or the machine turns open-circuit or stands still): output 0, input the
//   losses, efficiency 0.
// Input = output + every loss in all three, and the efficiency 100 output /
// input lies in 0 .. 100 %.
#include "models/simulation_result.h"

namespace corvane {

enum class PowerFlow {
  motoring,    // electrical in, mechanical out
  generating,  // mechanical in, electrical out
  none,        // no output: every watt taken in is lost
};

struct PowerBalance {
  PowerFlow flow = PowerFlow::none;
  double inputW = 0;
  double outputW = 0;
  double electricalW = 0;  // |power at the terminals|, for the DC-bus current
  double efficiencyPct = 0;
};

// The balance of EM power `emPowerW`, drag `dragW` and copper loss `copperW`
// (W). Open circuit carries no electrical power: output 0, input the losses.
PowerBalance balancePowers(double emPowerW, double dragW, double copperW, bool openCircuit);

// The sense of a summary's powers: motoring or generating when it has an
// output (by the shaft torque's sign), none without.
PowerFlow powerFlowOf(const SimulationSummary& s);

}  // namespace corvane
