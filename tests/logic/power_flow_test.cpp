#include "logic/power_flow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

namespace {

// Every sense of operation: the efficiency lies in 0 .. 100 % and input =
// output + every loss, whichever way the power flows.
TEST(PowerFlow, SenseFollowsThePowerThatFlows) {
  struct Case {
    const char* name;
    double emW, dragW, copperW;
    bool openCircuit;
    PowerFlow flow;
    double inputW, outputW, efficiencyPct;
  };
  const Case cases[] = {
      {"motoring", 1000, 50, 30, false, PowerFlow::motoring, 1030, 950, 100.0 * 950 / 1030},
      {"generating", -1000, 50, 30, false, PowerFlow::generating, 1050, 970, 100.0 * 970 / 1050},
      // A small motoring torque below the drag: the shaft is driven too.
      {"drag only, torque below the drag", 20, 50, 5, false, PowerFlow::none, 55, 0, 0},
      // A small generating torque below the copper loss: the supply feeds it.
      {"drag only, generating below the copper loss", -10, 50, 30, false, PowerFlow::none, 80, 0, 0},
      {"open circuit", 0.3, 40, 0, true, PowerFlow::none, 40, 0, 0},
      {"standstill", 0, 0, 30, false, PowerFlow::none, 30, 0, 0},
  };
  for (const Case& c : cases) {
    const PowerBalance b = balancePowers(c.emW, c.dragW, c.copperW, c.openCircuit);
    EXPECT_EQ(b.flow, c.flow) << c.name;
    EXPECT_NEAR(b.inputW, c.inputW, 1e-9) << c.name;
    EXPECT_NEAR(b.outputW, c.outputW, 1e-9) << c.name;
    EXPECT_NEAR(b.efficiencyPct, c.efficiencyPct, 1e-9) << c.name;
    EXPECT_GE(b.efficiencyPct, 0.0) << c.name;
    EXPECT_LE(b.efficiencyPct, 100.0) << c.name;
    EXPECT_NEAR(b.inputW, b.outputW + c.dragW + c.copperW, 1e-9) << c.name;
    // The summary read back gives the same sense.
    SimulationSummary s;
    s.outputPowerW = b.outputW;
    s.avgMechTorqueNm = c.emW - c.dragW;  // at 1 rad/s
    EXPECT_EQ(powerFlowOf(s), c.flow) << c.name;
  }
  // No number is no output.
  EXPECT_EQ(balancePowers(NAN, 10, 5, false).efficiencyPct, 0.0);
}

}  // namespace
