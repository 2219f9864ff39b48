/*
 * Checks four small arithmetic helpers at ordinary values and at the edges of their ranges: pole
 * doubling, electrical frequency, time step within a period and sample spacing. The tests are
 * independent of each other; only the period table uses the two non-finite constants.
 */
#include "logic/machine_rules.h"

#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PoleCount, DoublesAndSaturates) {
  EXPECT_EQ(poleCount(2), 4);
  EXPECT_EQ(poleCount(0), 0);
  EXPECT_EQ(poleCount(-3), -6);
  // Beyond half the range 2p would overflow: it stops at the ends.
  EXPECT_EQ(poleCount(INT_MAX / 2), INT_MAX - 1);
  // INT_MAX / 2 + 1 is 1073741824, whose double is one more than INT_MAX, so this is the first
  // input that must clamp.
  EXPECT_EQ(poleCount(INT_MAX / 2 + 1), INT_MAX);
  EXPECT_EQ(poleCount(INT_MAX), INT_MAX);
  // INT_MIN / 2 doubles to exactly INT_MIN, so the lower end is reached without clamping.
  EXPECT_EQ(poleCount(INT_MIN / 2), INT_MIN);
  EXPECT_EQ(poleCount(INT_MIN), INT_MIN);
  // Compiles only while poleCount stays constexpr.
  static_assert(poleCount(5) == 10);
}

TEST(ElectricalFrequency, PolePairsTimesSpeedOverSixty) {
  EXPECT_DOUBLE_EQ(electricalFrequencyHz(2, 3000), 100.0);
  EXPECT_DOUBLE_EQ(electricalFrequencyHz(4, -1500), -100.0);
  EXPECT_EQ(electricalFrequencyHz(5, 0), 0.0);
}

TEST(PeriodStep, OneStepOfThePeriodAndTheStandstillRule) {
  const struct {
    const char* name;
    // standstill is the period in seconds used when fe is not above the limit: 1 s over 4 steps
    // gives 0.25, while 0 gives a step of 0.
    double fe, steps, standstill, step;
  } cases[] = {
      {.name = "100 Hz, 40 steps", .fe = 100, .steps = 40, .standstill = 0, .step = 0.01 / 40},
      {.name = "time axis at standstill", .fe = 0, .steps = 40, .standstill = 0, .step = 0},
      {.name = "EMF at standstill: a period of 1 s", .fe = 0, .steps = 4, .standstill = 1, .step = 0.25},
      {.name = "just below the standstill limit", .fe = 1e-9, .steps = 2, .standstill = 1, .step = 0.5},
      {.name = "just above it", .fe = 2e-9, .steps = 2, .standstill = 1, .step = 0.5 / 2e-9},
      {.name = "reverse speed counts as standstill", .fe = -50, .steps = 10, .standstill = 0, .step = 0},
      {.name = "not a number counts as standstill", .fe = kNaN, .steps = 10, .standstill = 1, .step = 0.1},
      {.name = "no steps", .fe = 100, .steps = 0, .standstill = 1, .step = 0},
      {.name = "an endless frequency has a step of 0", .fe = kInf, .steps = 8, .standstill = 1, .step = 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(periodStepS(c.fe, c.steps, c.standstill), c.step) << c.name;
  }
  // The period is divided by the steps, in that order.
  EXPECT_EQ(periodStepS(3.0, 7.0, 0.0), (1.0 / 3.0) / 7.0);
}

TEST(SampleSpacing, OfEvenlySpacedSamples) {
  // Four samples have three gaps: 0.003 / 3 = 0.001.
  EXPECT_DOUBLE_EQ(sampleSpacing(0.0, 0.003, 4), 0.001);
  EXPECT_DOUBLE_EQ(sampleSpacing(0.003, 0.0, 2), -0.003);  // a falling list gives a negative spacing
  // Fewer than two samples have no gap, so the result is 0 instead of a division by zero or by -1.
  EXPECT_EQ(sampleSpacing(1.0, 1.0, 1), 0.0);
  EXPECT_EQ(sampleSpacing(1.0, 5.0, 0), 0.0);
}

}  // namespace
}  // namespace corvane
