#include "logic/bearing_loss.h"

#include <cmath>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(BearingLoss, SpeedAxis) {
  const std::vector<double> s = speedSamples(6000);
  ASSERT_EQ(s.size(), 41u);
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_DOUBLE_EQ(s[i], 150.0 * static_cast<double>(i));
  EXPECT_EQ(speedSamples(0), std::vector<double>{0.0});
  EXPECT_EQ(speedSamples(-10), std::vector<double>{0.0});
}

TEST(BearingLoss, LubricantViscosity) {
  struct Case {
    double tempC, expected;
  };
  const Case cases[] = {{40, 32.0}, {25, 48.703}, {-100, 500.0}, {200, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempC);
    EXPECT_NEAR(lubricantViscosityMm2s(c.tempC), c.expected, 1e-3);
  }
}

// 20 x 47 mm bearing, 500 N radial, 3000 rpm, 40 °C.
TEST(BearingLoss, ReferencePointOfEachFormula) {
  struct Case {
    BearingType type;
    double lossW;
  };
  const Case cases[] = {
      {BearingType::deepGroove62, 3.8502},
      {BearingType::angularContact, 16.522},
      {BearingType::cylindricalRoller, 10.590},
      {BearingType::taperedRoller, 15.260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(BearingTypeApi::text(c.type));
    EXPECT_NEAR(skfBearingPowerW(c.type, 20, 47, 500, 3000, 40), c.lossW, 5e-4);
  }
  EXPECT_NEAR(skfBearingMomentNmm(BearingType::deepGroove62, 20, 47, 500, 3000, 40), 12.223, 5e-4);
  // The other deep-groove rows use their own constants.
  EXPECT_NE(skfBearingPowerW(BearingType::deepGroove63, 20, 47, 500, 3000, 40),
            skfBearingPowerW(BearingType::deepGroove62, 20, 47, 500, 3000, 40));
  // A value outside the enumeration takes the first row.
  EXPECT_EQ(skfBearingPowerW(static_cast<BearingType>(99), 20, 47, 500, 3000, 40),
            skfBearingPowerW(BearingType::deepGroove62, 20, 47, 500, 3000, 40));
}

TEST(BearingLoss, CurvesAndDegenerateInputs) {
  const std::vector<double> speeds = speedSamples(6000);
  for (const BearingType type : BearingTypeApi::kAll) {
    SCOPED_TRACE(BearingTypeApi::text(type));
    const auto curve = bearingLossCurveW(type, speeds, 20, 1.0, 47, 0.05, 40, 25);
    ASSERT_EQ(curve.size(), speeds.size());
    EXPECT_EQ(curve[0], 0.0);  // standstill
    EXPECT_GT(curve.back(), curve[20]);
    // Torque sign does not matter; the load is k·|T| / r.
    EXPECT_EQ(bearingLossCurveW(type, speeds, 20, 1.0, 47, 0.05, 40, -25), curve);
    EXPECT_NEAR(curve[20], skfBearingPowerW(type, 20, 47, 500, 3000, 40), 1e-12);
  }
  // No torque still loads the bearing with the minimum 0.001 N.
  const auto unloaded = bearingLossCurveW(BearingType::deepGroove62, {3000}, 20, 1, 47, 0.05, 40, 0);
  EXPECT_EQ(unloaded[0], skfBearingPowerW(BearingType::deepGroove62, 20, 47, 0.001, 3000, 40));
  EXPECT_GT(unloaded[0], 0.0);
  // A lever radius of 0 is taken as 1e-4 m.
  EXPECT_NEAR(bearingLossCurveW(BearingType::deepGroove62, {3000}, 20, 1, 47, 0, 40, 0.05)[0],
              skfBearingPowerW(BearingType::deepGroove62, 20, 47, 500, 3000, 40), 1e-9);
  // A degenerate section (D = d) skips the replenishment factor instead of dividing by zero.
  EXPECT_TRUE(std::isfinite(skfBearingPowerW(BearingType::deepGroove62, 20, 20, 500, 3000, 40)));
}

}  // namespace
}  // namespace corvane
