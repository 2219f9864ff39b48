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

// Sampling folds order n - k onto order k: at 40 samples a 23rd harmonic
// reads as a 17th. The resolved spectrum keeps orders up to n / 3 only, so
// the folded 17th is left out and the orders it keeps read their own.
TEST(HarmonicSpectrum, ResolvedOrdersLeaveOutFoldedHarmonics) {
  const struct {
    std::size_t samples;
    int resolved;
  } orders[] = {{0, 0}, {2, 0}, {3, 1}, {40, 13}, {41, 13}, {42, 14}, {240, 80}};
  for (const auto& o : orders) EXPECT_EQ(resolvedHarmonicOrder(o.samples), o.resolved) << o.samples;

  std::vector<double> x;
  for (int i = 0; i < 40; ++i) {
    const double t = 2 * kPi * i / 40;
    x.push_back(std::sin(t) + 0.2 * std::sin(11 * t) + 0.1 * std::sin(23 * t));
  }
  EXPECT_NEAR(harmonicSpectrum(x).at(17), 0.1, 1e-12);  // the 23rd, folded
  const auto resolved = resolvedHarmonicSpectrum(x);
  ASSERT_EQ(resolved.rbegin()->first, 13);
  EXPECT_EQ(resolved.count(17), 0u);
  EXPECT_NEAR(resolved.at(1), 1.0, 1e-12);
  EXPECT_NEAR(resolved.at(11), 0.2, 1e-12);
  EXPECT_TRUE(resolvedHarmonicSpectrum({1.0, 2.0}).empty());
}

}  // namespace
}  // namespace corvane
