#include "logic/field_loss.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/numeric.h"
#include "models/simulation_result.h"

using namespace corvane;

namespace {

// One stator-iron triangle of 0.5 cm^2 whose flux density runs through the
// series (bx, by) over one period, at one pole pair.
SolvedField statorTriangle(std::vector<double> bx, std::vector<double> by) {
  SolvedField f;
  f.nSteps = static_cast<int>(bx.size());
  f.nElems = 1;
  f.nNodes = 3;
  f.nodesXyM = {0.05, 0.0, 0.06, 0.0, 0.05, 0.01};
  f.tris = {0, 1, 2};
  f.regions = {kRegionStatorIron};
  f.magnetPole = {-1};
  f.symmetry = 1;
  f.polePairs = 1;
  SolvedSkewSector s;
  s.az.assign(3 * bx.size(), 0.0);
  s.bx = std::move(bx);
  s.by = std::move(by);
  f.sectors = {s};
  return f;
}

// A law known at 50 Hz alone (so p grows as f), and the settings that
// evaluate statorTriangle with it at 50 Hz over a 0.1 m stack.
struct FiftyHertz {
  CoreLossLaw law = fitCoreLossLaw({{50, {{0.5, 1.0}, {1.0, 3.0}, {1.5, 6.0}}}});
  static constexpr double kMassKg = 0.5 * 0.01 * 0.01 * 0.1 * 7650;
  FieldLossSettings settings() const {
    FieldLossSettings st;
    st.speedRpm = 3000;
    st.polePairs = 1;
    st.stackLengthM = 0.1;
    st.statorLaw = &law;
    st.statorDensityKgM3 = 7650;
    return st;
  }
};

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
    std::vector<double> bx, by;
    for (int k = 0; k < steps; ++k) {
      const double t = 2 * kPi * k / steps;
      const double x = 1.5 * std::cos(t), y = ratio * 1.5 * std::sin(t);
      bx.push_back(std::cos(tilt) * x - std::sin(tilt) * y);
      by.push_back(std::sin(tilt) * x + std::cos(tilt) * y);
    }
    return statorTriangle(bx, by);
  };
  const FiftyHertz fifty;
  const FieldLossSettings st = fifty.settings();
  const double mass = FiftyHertz::kMassKg;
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

// One stator-iron triangle whose flux density alternates along x with a few
// harmonics: each order present must come out as its own term, of its own
// amplitude, and cost the law's loss at its own frequency. The solver
// derives the second half period as the negated first where the field
// allows it; such a series holds odd orders only and is summed over its
// first half, which must agree with the series computed at every step.
TEST(FieldLoss, EachHarmonicOrderIsItsOwnTerm) {
  const int steps = 16;
  struct Harmonic {
    int order;
    double amplitudeT;
  };
  struct Case {
    const char* name;
    std::vector<Harmonic> harmonics;
    bool mirrored;  // second half period = -first half, exactly
  };
  const Case cases[] = {
      {.name = "odd orders, second half mirrored", .harmonics = {{1, 1.2}, {3, 0.3}, {5, 0.1}}, .mirrored = true},
      {.name = "odd orders, every step computed", .harmonics = {{1, 1.2}, {3, 0.3}, {5, 0.1}}, .mirrored = false},
      {.name = "even orders", .harmonics = {{1, 1.2}, {2, 0.4}, {7, 0.05}}, .mirrored = false},
      {.name = "the highest order", .harmonics = {{1, 1.0}, {8, 0.2}}, .mirrored = false},
  };
  const FiftyHertz fifty;
  for (const Case& c : cases) {
    std::vector<double> bx(steps, 0.0);
    for (int k = 0; k < steps; ++k) {
      if (c.mirrored && k >= steps / 2) {
        bx[k] = -bx[k - steps / 2];
        continue;
      }
      for (const Harmonic& h : c.harmonics) {
        const double phase = 2 * h.order == steps ? 0.0 : 0.3 * h.order;  // the highest order keeps no phase
        bx[k] += h.amplitudeT * std::cos(2 * kPi * h.order * k / steps + phase);
      }
    }
    const FieldLossSpectra spectra = analyseFieldLosses(statorTriangle(bx, std::vector<double>(steps, 0.0)));
    ASSERT_EQ(spectra.stator.size(), c.harmonics.size()) << c.name;
    double expectedW = 0;
    for (std::size_t i = 0; i < c.harmonics.size(); ++i) {
      const Harmonic& h = c.harmonics[i];
      EXPECT_EQ(spectra.stator[i].harmonic, h.order) << c.name;
      EXPECT_NEAR(spectra.stator[i].majorT, h.amplitudeT, 1e-12) << c.name << ", order " << h.order;
      EXPECT_NEAR(spectra.stator[i].minorT, 0.0, 1e-6) << c.name << ", order " << h.order;
      expectedW += fifty.law.specificLossWkg(h.amplitudeT, 50.0 * h.order) * FiftyHertz::kMassKg;
    }
    EXPECT_NEAR(evaluateFieldLosses(spectra, fifty.settings()).statorCoreW, expectedW, 1e-9 * expectedW) << c.name;
  }
}

// A single step has no harmonics: no loss terms, a magnet piece without
// orders, and the regional |B| of that one step.
TEST(FieldLoss, OneStepHasNoHarmonics) {
  for (const std::int32_t region : {kRegionStatorIron, kRegionMagnet}) {
    SolvedField f = statorTriangle({0.6}, {0.8});
    f.regions = {region};
    f.magnetPole = {region == kRegionMagnet ? 0 : -1};
    const FieldLossSpectra s = analyseFieldLosses(f);
    EXPECT_TRUE(s.stator.empty()) << region;
    EXPECT_TRUE(s.rotor.empty()) << region;
    const RegionFlux& flux = region == kRegionMagnet ? s.magnet : s.statorIron;
    EXPECT_NEAR(flux.peakT, 1.0, 1e-12) << region;
    EXPECT_NEAR(flux.meanT, 1.0, 1e-12) << region;
    if (region == kRegionMagnet) {
      ASSERT_EQ(s.magnets.size(), 1u);
      EXPECT_TRUE(s.magnets[0].meanSquare.empty());
    }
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
