#include "logic/field_loss.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/numeric.h"
#include "models/simulation_result.h"

using namespace corvane;

namespace {

TEST(FieldLoss, RotorSeesTheStatorRepeatAfterWholeElectricalPeriods) {
  struct Case {
    const char* machine;
    int polePairs, symmetry;
    bool antiPeriodic;
    int periods;
  };
  // Sector symmetry g = gcd(Q, 2p); anti-periodic when the sector holds an
  // odd number of poles.
  const Case cases[] = {
      {.machine = "9 slots, 8 poles", .polePairs = 4, .symmetry = 1, .antiPeriodic = false, .periods = 4},
      {.machine = "12 slots, 10 poles", .polePairs = 5, .symmetry = 2, .antiPeriodic = true, .periods = 5},
      {.machine = "18 slots, 8 poles", .polePairs = 4, .symmetry = 2, .antiPeriodic = false, .periods = 2},
      {.machine = "24 slots, 4 poles", .polePairs = 2, .symmetry = 4, .antiPeriodic = true, .periods = 1},
      {.machine = "no poles", .polePairs = 0, .symmetry = 4, .antiPeriodic = true, .periods = 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rotorFieldPeriods(c.polePairs, c.symmetry, c.antiPeriodic), c.periods) << c.machine;
}

TEST(FieldLoss, EndEffectFactorOfARectangularBlock) {
  struct Case {
    double width, length, factor, tolerance;
  };
  const Case cases[] = {
      {10e-3, 10e-3, 0.4217, 2e-4},  // square: the torsion constant 0.1406 of a^4 over 1/3
      {10e-3, 1.0, 0.9936, 2e-4},    // long block: nearly the 2-D loss
      {10e-3, 20e-3, 0.6860, 2e-4},  // L = 2 w: beta = 0.229 of 1/3
      {0, 1.0, 1.0, 0},              // nothing to scale
      {10e-3, -1.0, 1.0, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(magnetEndEffectFactor(c.width, c.length), c.factor, c.tolerance) << c.width << " x " << c.length;
}

// One stator-iron triangle whose flux density turns at constant magnitude:
// a circle, whose two semi-axes both cost loss. Turning the whole field by a
// fixed angle must not change the loss (summing x and y separately would).
TEST(FieldLoss, RotatingFieldLossIsFrameFree) {
  const int steps = 16;
  auto field = [&](double tilt, double ratio) {
    SolvedField f;
    f.nSteps = steps;
    f.nElems = 1;
    f.nNodes = 3;
    f.nodesXyM = {0.05, 0.0, 0.06, 0.0, 0.05, 0.01};
    f.tris = {0, 1, 2};
    f.regions = {kRegionStatorIron};
    f.magnetPole = {-1};
    f.symmetry = 1;
    f.polePairs = 1;
    SolvedSkewSector s;
    for (int k = 0; k < steps; ++k) {
      const double t = 2 * kPi * k / steps;
      const double x = 1.5 * std::cos(t), y = ratio * 1.5 * std::sin(t);
      s.bx.push_back(std::cos(tilt) * x - std::sin(tilt) * y);
      s.by.push_back(std::sin(tilt) * x + std::cos(tilt) * y);
    }
    s.az.assign(3 * steps, 0.0);
    f.sectors = {s};
    return f;
  };
  const CoreLossLaw law = fitCoreLossLaw({{50, {{0.5, 1.0}, {1.0, 3.0}, {1.5, 6.0}}}});
  FieldLossSettings st;
  st.speedRpm = 3000;
  st.polePairs = 1;
  st.stackLengthM = 0.1;
  st.statorLaw = &law;
  st.statorDensityKgM3 = 7650;
  const double area = 0.5 * 0.01 * 0.01;
  const double mass = area * 0.1 * 7650;
  struct Case {
    double ratio, expectedWkg;
  };
  // 50 Hz: a circle of 1.5 T costs twice the alternating 1.5 T loss; a line
  // costs it once.
  for (const Case c : {Case{1.0, 12.0}, Case{0.0, 6.0}}) {
    const double straight = evaluateFieldLosses(analyseFieldLosses(field(0.0, c.ratio)), st).statorCoreW;
    const double turned = evaluateFieldLosses(analyseFieldLosses(field(0.7, c.ratio)), st).statorCoreW;
    EXPECT_NEAR(straight, c.expectedWkg * mass, 1e-9 * mass) << c.ratio;
    EXPECT_NEAR(turned, straight, 1e-9 * straight) << c.ratio;
  }
}

TEST(FieldLoss, InconsistentFieldGivesNothing) {
  SolvedField f;
  f.nSteps = 4;
  f.nElems = 1;
  f.nNodes = 3;
  f.nodesXyM = {0, 0, 1, 0, 0, 1};
  f.tris = {0, 1, 7};  // node out of range
  f.regions = {kRegionStatorIron};
  f.magnetPole = {-1};
  f.sectors = {SolvedSkewSector{std::vector<double>(4, 1.0), std::vector<double>(4, 0.0), std::vector<double>(12), 0}};
  const FieldLossSpectra s = analyseFieldLosses(f);
  EXPECT_TRUE(s.stator.empty());
  EXPECT_TRUE(s.rotor.empty());
  EXPECT_TRUE(s.magnets.empty());
}

}  // namespace
