#include "logic/field_loss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

namespace {

// A thin ring of magnet material one element deep, `divisions` triangle
// pairs round; the elements between angle 0 and `span` are one magnet piece,
// the rest air. The ring's potential at step k is F(phi - rho_k) cos(2 pi h
// k / steps), turned with the rotor (one pole pair, so rho_k = 2 pi k /
// steps), so a point of the piece sees F(its angle) in time; divisions is a
// multiple of steps, so each step turns the ring by whole elements.
SolvedField magnetRing(const std::function<double(double)>& shape, int divisions, int pieceDivisions, int steps,
                       int order) {
  const double r1 = 0.095, r2 = 0.1;
  SolvedField f;
  f.nSteps = steps;
  f.nNodes = 2 * divisions;
  f.nElems = 2 * divisions;
  f.symmetry = 1;
  f.polePairs = 1;
  f.magnetHeightM = r2 - r1;
  const double step = 2 * kPi / divisions;
  for (int j = 0; j < divisions; ++j)
    for (double r : {r1, r2}) {
      f.nodesXyM.push_back(r * std::cos(j * step));
      f.nodesXyM.push_back(r * std::sin(j * step));
    }
  for (int j = 0; j < divisions; ++j) {
    const int a = 2 * j, b = 2 * j + 1, c = 2 * ((j + 1) % divisions), d = c + 1;
    for (std::int32_t n : {a, c, d, a, d, b}) f.tris.push_back(n);
    const bool magnet = j < pieceDivisions;
    for (int t = 0; t < 2; ++t) {
      f.regions.push_back(magnet ? kRegionMagnet : kRegionAir);
      f.magnetPole.push_back(magnet ? 0 : -1);
    }
  }
  const double span = pieceDivisions * step;
  SolvedSkewSector s;
  s.bx.assign(static_cast<std::size_t>(steps) * f.nElems, 0.0);
  s.by = s.bx;
  for (int k = 0; k < steps; ++k) {
    const double rho = 2 * kPi * k / steps;
    for (int j = 0; j < divisions; ++j) {
      double psi = std::fmod(j * step - rho + 4 * kPi, 2 * kPi);
      if (psi > 2 * kPi - 1e-12) psi = 0;
      const double a = psi <= span + 1e-12 ? shape(psi / span) : 0.0;
      for (int t = 0; t < 2; ++t) s.az.push_back(a * std::cos(2 * kPi * order * k / steps));
    }
  }
  f.sectors = {s};
  return f;
}

}  // namespace

// The magnet's 3-D end effect per circumferential mode of J: a single mode
// across one wide piece loses the analytic factor of its own half-wavelength;
// a linear J (a uniform field's) loses the rectangle series of the whole
// width; short loops keep their 2-D loss.
TEST(FieldLoss, MagnetEndEffectPerCurrentMode) {
  const int divisions = 1504, piece = 96, steps = 16;
  // 96 of 1504 divisions, across at the mid radius.
  const double width = 2 * kPi * piece / divisions * 0.0975;
  struct Case {
    const char* name;
    std::function<double(double)> shape;  // F(u / w)
    double length;
    double expected, tolerance;  // of the loss per length against the 2-D loss per length
  };
  const Case cases[] = {
      {"mode 1, L = w", [](double u) { return std::cos(kPi * u); }, width, magnetModeEndFactor(width, width), 0.02},
      {"mode 2, L = w / 2", [](double u) { return std::cos(2 * kPi * u); }, width / 2,
       magnetModeEndFactor(width / 2, width / 2), 0.02},
      {"linear J, L = w", [](double u) { return u - 0.5; }, width, magnetEndEffectFactor(width, width), 0.03},
      {"short loops (mode 12), L = 2 w", [](double u) { return std::cos(12 * kPi * u); }, 2 * width, 1.0, 0.04},
  };
  for (const Case& c : cases) {
    const FieldLossSpectra spectra = analyseFieldLosses(magnetRing(c.shape, divisions, piece, steps, 3));
    ASSERT_EQ(spectra.magnets.size(), 1u) << c.name;
    EXPECT_NEAR(spectra.magnets[0].widthM, width, 1e-3 * width) << c.name;
    FieldLossSettings st;
    st.speedRpm = 3000;
    st.polePairs = 1;
    st.magnetConductivitySM = 6.7e5;
    st.stackLengthM = c.length;
    const double lossPerLength = evaluateFieldLosses(spectra, st).magnetW / c.length;
    st.stackLengthM = 1e4;
    const double planePerLength = evaluateFieldLosses(spectra, st).magnetW / st.stackLengthM;
    ASSERT_GT(planePerLength, 0) << c.name;
    EXPECT_NEAR(lossPerLength / planePerLength, c.expected, c.tolerance) << c.name;
  }
  // The factor of one mode: 1 - tanh(x) / x at x = pi L / (2 lambda).
  EXPECT_NEAR(magnetModeEndFactor(0.01, 0.01), 1 - std::tanh(kPi / 2) / (kPi / 2), 1e-12);
  EXPECT_NEAR(magnetModeEndFactor(1.0, 1e-6), std::pow(kPi * 1e-6 / 2, 2) / 3, 1e-20);
  EXPECT_EQ(magnetModeEndFactor(0, 1), 1.0);
}

// A laminated stack's B read back to the steel's: exact at the table's own
// field strengths, the identity at k = 1 (every figure bit for bit as the
// unlaminated one), and more core loss at k 0.90 than at k 1 for the same
// stack-average field.
TEST(FieldLoss, LaminationReadsTheSteelsFluxDensity) {
  const std::vector<double> b{0.0, 1.0, 1.5, 1.8}, h{0.0, 100.0, 1000.0, 10000.0};
  const SteelReading r = SteelReading::of(b, h, 0.9);
  ASSERT_FALSE(r.identity());
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_NEAR(r.steelT_at(0.9 * b[i] + 0.1 * kMu0 * h[i]), b[i], 1e-12) << i;
  EXPECT_TRUE(SteelReading::of(b, h, 1.0).identity());
  EXPECT_TRUE(SteelReading::of(b, {0.0, 1.0}, 0.9).identity());  // lengths differ

  const FiftyHertz fifty;
  const FieldLossSettings unit = fifty.settings();
  auto loss = [&](double k) {
    SolvedField f = statorTriangle({1.2, 0.0, -1.2, 0.0}, {0.0, 0.4, 0.0, -0.4});
    f.statorSteel = SteelReading::of(b, h, k);
    FieldLossSettings st = unit;
    st.stackingFactor = k;
    const FieldLossSpectra s = analyseFieldLosses(f);
    return std::pair{evaluateFieldLosses(s, st).statorCoreW, s.statorIron};
  };
  const FieldLossSpectra plain = analyseFieldLosses(statorTriangle({1.2, 0.0, -1.2, 0.0}, {0.0, 0.4, 0.0, -0.4}));
  const auto [atOne, fluxOne] = loss(1.0);
  EXPECT_EQ(atOne, evaluateFieldLosses(plain, unit).statorCoreW);
  EXPECT_EQ(fluxOne.peakT, plain.statorIron.peakT);
  EXPECT_EQ(fluxOne.meanT, plain.statorIron.meanT);
  const auto [atNinety, fluxNinety] = loss(0.9);
  EXPECT_GT(atNinety, atOne);
  EXPECT_GT(fluxNinety.peakT, fluxOne.peakT);
}

// The regional peak is reached over 0.1 % of the region, not in one small
// element: a tiny hot element beside a large one does not set it, a large
// hot one does.
TEST(FieldLoss, RegionalPeakIgnoresOneSmallElement) {
  struct Case {
    const char* name;
    double hotArea;  // share of the region
    double peak;
  };
  for (const Case c : {Case{"hot element of 0.05 %", 0.0005, 1.0}, Case{"hot element of 0.2 %", 0.002, 3.0}}) {
    SolvedField f;
    f.nSteps = 1;
    f.nElems = 2;
    f.nNodes = 6;
    const double s = std::sqrt(2 * c.hotArea);  // right triangle of legs s: area s^2 / 2 of a unit region
    const double t = std::sqrt(2 * (1 - c.hotArea));
    f.nodesXyM = {1, 0, 1 + s, 0, 1, s, 2, 0, 2 + t, 0, 2, t};
    f.tris = {0, 1, 2, 3, 4, 5};
    f.regions = {kRegionStatorIron, kRegionStatorIron};
    f.magnetPole = {-1, -1};
    f.sectors = {SolvedSkewSector{{3.0, 1.0}, {0.0, 0.0}, std::vector<double>(6, 0.0), 0}};
    EXPECT_NEAR(analyseFieldLosses(f).statorIron.peakT, c.peak, 1e-12) << c.name;
  }
}
