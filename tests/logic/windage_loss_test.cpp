#include "logic/windage_loss.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(WindageLoss, BothRegimesAndStandstill) {
  EXPECT_NEAR(windageLossW(0.0008, 0.1, 3000, 0.05, 25), 0.18295, 5e-6);  // Ta ≈ 103, laminar law
  EXPECT_NEAR(windageLossW(0.0008, 0.1, 30000, 0.05, 25), 99.384, 5e-3);  // Ta ≈ 1027, turbulent law
  EXPECT_EQ(windageLossW(0.0008, 0.1, 0, 0.05, 25), 0.0);
  EXPECT_EQ(windageLossW(0.0008, 0.1, -100, 0.05, 25), 0.0);
  // A zero gap is taken as 1e-5 m.
  EXPECT_EQ(windageLossW(0, 0.1, 3000, 0.05, 25), windageLossW(1e-5, 0.1, 3000, 0.05, 25));
}

}  // namespace
}  // namespace corvane
