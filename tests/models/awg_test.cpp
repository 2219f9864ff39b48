/*
 * Checks the gauge-to-millimetre conversion against five known sizes, then at both ends of the int
 * range, where the result has to be finite at one end and infinite at the other.
 */
#include "models/awg.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Awg, GaugeToDiameter) {
  struct Case {
    int gauge;
    double mm;
    double tol;
  };
  const Case cases[] = {
      {36, 0.127, 1e-15}, {22, 0.6438, 1e-4}, {0, 8.2515, 1e-4}, {10, 2.5882, 1e-4}, {40, 0.0799, 1e-4},
  };
  for (const auto& c : cases) EXPECT_NEAR(awgToMm(c.gauge), c.mm, c.tol) << c.gauge;
  // Extreme gauges stay defined (no integer overflow).
  EXPECT_TRUE(std::isfinite(awgToMm(INT_MAX)));
  EXPECT_TRUE(std::isinf(awgToMm(INT_MIN)));
}

}  // namespace
}  // namespace corvane
