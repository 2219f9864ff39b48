#include "logic/rotor_step_sampling.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

// Phases visited, checked against a count of the distinct positions modulo
// the cogging period taken one by one (k c mod N over the N steps).
int phasesByCounting(int q, int p, int n) {
  int l = q;
  while (l % (2 * p) != 0) l += q;
  const int c = l / p;
  std::vector<char> seen(static_cast<size_t>(n), 0);
  int distinct = 0;
  for (int k = 0; k < n; ++k) {
    const int at = static_cast<int>((static_cast<long long>(k) * c) % n);
    if (!seen[static_cast<size_t>(at)]) ++distinct;
    seen[static_cast<size_t>(at)] = 1;
  }
  return distinct;
}

TEST(RotorStepSampling, PhasesOfTheCoggingPeriod) {
  struct Case {
    int q, p, n, phases;
  };
  const Case cases[] = {
      {24, 2, 40, 10},                   // the default design at the default count
      {24, 2, 48, 4},                    // the count that read a quarter of its cogging torque
      {24, 2, 30, 5},  {24, 4, 40, 20},  // 24 slots, 8 poles: 6 cycles per period
      {12, 5, 40, 10},                   // fractional slot: lcm 60, 12 cycles
      {9, 3, 36, 6},   {36, 3, 120, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coggingPhases(c.q, c.p, c.n), c.phases) << c.q << "/" << c.p << " at " << c.n;
    EXPECT_EQ(coggingPhases(c.q, c.p, c.n), phasesByCounting(c.q, c.p, c.n)) << c.q << "/" << c.p << " at " << c.n;
  }
  for (int n = 6; n <= 120; n += 2)
    for (int p : {1, 2, 4, 5})
      ASSERT_EQ(coggingPhases(24, p, n), phasesByCounting(24, p, n)) << "24/" << p << " at " << n;
  EXPECT_EQ(coggingPhases(0, 2, 40), 0);
  EXPECT_EQ(coggingPhases(24, 0, 40), 0);
  EXPECT_EQ(coggingPhases(24, 2, 0), 0);
  // Counts from a file far beyond a design's: no overflow, a phase count
  // between 1 and the steps.
  const int huge = coggingPhases(2000000000, 1999999999, 120);
  EXPECT_GE(huge, 1);
  EXPECT_LE(huge, 120);
}

TEST(RotorStepSampling, ResolvingCountOnTheStepperGrid) {
  EXPECT_TRUE(stepsResolveCogging(24, 2, 40));
  EXPECT_FALSE(stepsResolveCogging(24, 2, 48));
  EXPECT_FALSE(stepsResolveCogging(24, 2, 30));
  // 48 steps: 46 (23 phases) and 50 (25) are as near; the larger is named.
  EXPECT_EQ(resolvingSteps(24, 2, 48, 6, 120, 2), 50);
  EXPECT_EQ(resolvingSteps(24, 2, 30, 6, 120, 2), 34);
  EXPECT_EQ(resolvingSteps(24, 2, 40, 6, 120, 2), 40);
  // Below the grid's first count that resolves: the first one.
  EXPECT_EQ(resolvingSteps(24, 2, 6, 6, 120, 2), 22);
  // A grid where no count resolves, and grids that are not grids.
  EXPECT_EQ(resolvingSteps(24, 2, 12, 12, 12, 2), 0);
  EXPECT_EQ(resolvingSteps(24, 2, 40, 6, 120, 0), 0);
  EXPECT_EQ(resolvingSteps(24, 2, 40, 120, 6, 2), 0);
}

}  // namespace
}  // namespace corvane
