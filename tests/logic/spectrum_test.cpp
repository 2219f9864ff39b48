#include "logic/spectrum.h"

#include <cmath>

#include <gtest/gtest.h>

#include "models/numeric.h"

namespace corvane {
namespace {

TEST(HarmonicSpectrum, OrdersAndAmplitudes) {
  EXPECT_TRUE(harmonicSpectrum({}).empty());
  EXPECT_TRUE(harmonicSpectrum({3.0}).empty());

  // The order n/2 keeps the factor 2/n.
  const auto nyquist = harmonicSpectrum({1, -1, 1, -1});
  ASSERT_EQ(nyquist.size(), 2u);
  EXPECT_NEAR(nyquist.at(1), 0.0, 1e-12);
  EXPECT_NEAR(nyquist.at(2), 2.0, 1e-12);

  std::vector<double> x;
  for (int i = 0; i < 100; ++i) {
    const double t = 2 * kPi * i / 100;
    x.push_back(3 * std::sin(t + 0.4) + 0.5 * std::cos(5 * t) + 0.25 * std::sin(24 * t));
  }
  const auto s = harmonicSpectrum(x);
  ASSERT_EQ(s.size(), 24u);
  EXPECT_EQ(s.begin()->first, 1);
  EXPECT_EQ(s.rbegin()->first, 24);
  EXPECT_NEAR(s.at(1), 3.0, 1e-12);
  EXPECT_NEAR(s.at(5), 0.5, 1e-12);
  EXPECT_NEAR(s.at(24), 0.25, 1e-12);
  EXPECT_NEAR(s.at(2), 0.0, 1e-12);
}

}  // namespace
}  // namespace corvane
