#include "logic/inductance_logic.h"

#include <cmath>
#include <complex>
#include <limits>

#include <gtest/gtest.h>

#include "logic/packing_logic.h"
#include "logic/run_input.h"
#include "models/numeric.h"

namespace corvane {
namespace {

RunInput runOf(const Geometry& g, const WindingConfig& w, const CoilConfig& c, double multiplier = 1.0) {
  return RunInput::of({g, w, c, MachineMaterials{}, OperatingPoint{}, MeshOptions{},
                       EmSolveSettings{}.copyWith({.endWindingLengthMultiplier = multiplier}), LossesSettings{}});
}

void expectSame(const AnalyticalInductances& a, const AnalyticalInductances& b) {
  EXPECT_DOUBLE_EQ(a.endWindingH, b.endWindingH);
  EXPECT_DOUBLE_EQ(a.harmonicH, b.harmonicH);
  EXPECT_DOUBLE_EQ(a.slotH, b.slotH);
  EXPECT_DOUBLE_EQ(a.totalH, b.totalH);
}

// The textbook permeance of a copper-filled trapezoid h deep, `top` wide on
// the opening's side and `bottom` wide at the slot bottom (h / 3b when the
// two are equal):
//   h (t^4 - 4 t^2 b^2 + 3 b^4 + 4 b^4 ln(t / b)) / (4 (t - b)^3 (t + b)^2).
double trapezoidPermeance(double h, double t, double b) {
  if (std::abs(t - b) < 1e-9 * b) return h / (3 * b);
  const double num = t * t * t * t - 4 * t * t * b * b + 3 * b * b * b * b + 4 * b * b * b * b * std::log(t / b);
  return h * num / (4 * (t - b) * (t - b) * (t - b) * (t + b) * (t + b));
}

// The slot's permeance against the hand calculation: a trapezoidal body hb
// deep from the chamfer's end (width bw) to the slot bottom (b2) holding the
// copper A_b, a chamfer from the opening b0 to bw over hw holding A_c, and the
// opening's tip h0:
//   lambda = (A_b / A)^2 trapezoid(hb, bw, b2) + f^2 hw / (bw - b0) ln(bw / b0) + h0 / b0,
// f = (A_b + A_c / 2) / A the share of the copper below the chamfer's middle.
// An open slot has neither chamfer nor a narrower opening.
TEST(SlotLeakage, PermeanceOfOpenAndSemiClosedSlotsByHand) {
  struct Case {
    const char* name;
    Geometry g;
  };
  const Geometry large = Geometry{}.copyWith({.statorOuterDmm = 1100,
                                              .statorInnerDmm = 1000,
                                              .slots = 200,
                                              .toothWidthMm = 7.7,
                                              .toothDepthMm = 20,
                                              .toothTipDepthMm = 1,
                                              .toothAngleDeg = 30,
                                              .slotFilletMm = 0});
  const Case cases[] = {
      {"open, large bore", large.copyWith({.slotOpeningMm = 20})},
      {"semi-closed, large bore", large.copyWith({.slotOpeningMm = 2})},
      {"semi-closed, default bore", Geometry{}.copyWith({.slotFilletMm = 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Geometry& g = c.g;
    const double rTip = g.rBore() + g.toothTipDepthMm, rYoke = g.rBore() + g.toothDepthMm;
    auto width = [&](double r) { return 2 * kPi * r / g.slots - g.toothWidthMm; };
    const double b0 = std::min(g.slotOpeningMm, width(rTip));
    const double hw = (width(rTip) - b0) / 2 * std::tan(g.toothAngleDeg * kPi / 180);
    const double bw = width(rTip + hw), b2 = width(rYoke);
    const double hb = rYoke - rTip - hw;
    const double ab = (bw + b2) / 2 * hb, ac = (b0 + bw) / 2 * hw, a = ab + ac;
    double hand = (ab / a) * (ab / a) * trapezoidPermeance(hb, bw, b2) + g.toothTipDepthMm / b0;
    if (hw > 0) {
      const double f = (ab + ac / 2) / a;
      hand += f * f * hw / (bw - b0) * std::log(bw / b0);
    }
    // The drawing's slot bottom is a chord, 0.14 mm short of the arc the hand
    // calculation takes on the default slot's 12.8 mm.
    EXPECT_NEAR(slotLeakagePermeance(g), hand, 1e-2 * hand);
  }
}

TEST(EndWindingLeakage, ExampleAndLargeBundle) {
  EXPECT_NEAR(endWindingInductanceH(6, 8, 1, 24, 24, 1.0, 0.0345, 5e-5), 0.47127e-3, 1e-8);
  const double big = endWindingInductanceH(6, 8, 1, 24, 24, 1.0, 0.0345, 1.0);
  const double le = 6 * 2 * 3.141592653589793 * 0.0345 / 24;
  EXPECT_LT(big, 0.0);
  EXPECT_NEAR(big, 8 * 1.2566370614359173e-6 * le * 576 / 2 * (std::log(1.0001) - 0.75), 1e-15);
  // Zero counts are held at one; nothing divides by zero.
  EXPECT_TRUE(std::isfinite(endWindingInductanceH(0, 0, 0, 0, 0, 1.0, 0.0345, 0.0)));
}

TEST(HarmonicLeakage, NoAirgapNoLeakage) {
  EXPECT_EQ(airgapHarmonicLeakageH(6, 2, 4, 24, WindingLayers::double_, 0.0, 0.055, 192, 0.05), 0.0);
  EXPECT_EQ(airgapHarmonicLeakageH(6, 2, 4, 24, WindingLayers::double_, -1e-3, 0.055, 192, 0.05), 0.0);
  EXPECT_GT(airgapHarmonicLeakageH(6, 2, 4, 24, WindingLayers::double_, 0.8e-3, 0.055, 192, 0.05), 0.0);
  // Series turns enter squared.
  EXPECT_NEAR(airgapHarmonicLeakageH(6, 2, 4, 24, WindingLayers::double_, 0.8e-3, 0.055, 384, 0.05),
              4 * airgapHarmonicLeakageH(6, 2, 4, 24, WindingLayers::double_, 0.8e-3, 0.055, 192, 0.05), 1e-15);
  EXPECT_TRUE(std::isfinite(airgapHarmonicLeakageH(6, 0, 0, 0, WindingLayers::double_, 0.8e-3, 0.055, 192, 0.05)));
}

// A single layer's harmonic leakage takes the factors of its coils as laid:
// 12 slots / 10 poles at pitch 1 lay phase A as A+ 0, A- 1, A- 6, A+ 7, the
// sides' phasors written out here, not the belts' kd kp.
TEST(HarmonicLeakage, SingleLayerTakesTheLaidSides) {
  const int slots = 12, pp = 5;
  const double g = 0.8e-3, d = 0.055, turns = 96, stack = 0.05;
  const int side[] = {0, 1, 6, 7};
  const int sign[] = {+1, -1, -1, +1};
  double sum = 0;
  for (int n = 2; n <= 49; ++n) {
    if (n % 3 == 0) continue;
    std::complex<double> z = 0;
    for (int k = 0; k < 4; ++k) z += double(sign[k]) * std::polar(1.0, n * pp * 2 * M_PI * side[k] / slots);
    const double f = std::abs(z) / 4 / n;
    sum += f * f;
  }
  const double mu0OverPi = 4e-7;
  const double want = 3.0 / g * mu0OverPi * d * stack * (turns / pp) * (turns / pp) * 2.0 * sum;
  EXPECT_NEAR(airgapHarmonicLeakageH(1, pp, 2 * pp, slots, WindingLayers::single, g, d, turns, stack), want,
              want * 1e-12);
  // The double layer of the same slots keeps kd kp, a different figure.
  EXPECT_GT(std::fabs(airgapHarmonicLeakageH(1, pp, 2 * pp, slots, WindingLayers::double_, g, d, turns, stack) - want),
            want * 1e-3);
}

TEST(CoilSideArea, PackedBoundingBoxOrTheSlotsShare) {
  const Geometry g;
  const CoilConfig c;
  const double d = c.bareDiaMm() + 2 * c.insulationMm;
  const Region slot = slotConductorRegion(g);
  WindingConfig dbl;
  EXPECT_DOUBLE_EQ(windingCuboidAreaPerLayerM2(c, g, dbl),
                   windingCuboidAreaMm2(packCircles(48, slot, 0.2, d), d) / 2 * 1e-6);
  const CoilConfig sep = c.copyWith({.separator = "horizontal"});
  double total = 0;
  for (const Region& part : applySeparator(slot, "horizontal", 0.2)) {
    total += windingCuboidAreaMm2(packCircles(24, part, 0.2, d), d);
  }
  EXPECT_DOUBLE_EQ(windingCuboidAreaPerLayerM2(sep, g, dbl), total / 2 * 1e-6);
  // A wire too thick for the slot places nothing: the slot's share.
  const CoilConfig thick = c.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 30.0});
  EXPECT_DOUBLE_EQ(windingCuboidAreaPerLayerM2(thick, g, dbl), slotCuboidAreaM2(g) / 2);
  WindingConfig single;
  single.layers = WindingLayers::single;
  EXPECT_DOUBLE_EQ(windingCuboidAreaPerLayerM2(thick, g, single), slotCuboidAreaM2(g));
  EXPECT_NEAR(slotCuboidAreaM2(g), slot.area() * 1e-6, 1e-18);
}

TEST(LeakagesOfRun, AreThoseOfItsRecords) {
  struct Case {
    const char* name;
    Geometry g;
    WindingConfig w;
    CoilConfig c;
    double multiplier;
  };
  WindingConfig twoPaths;
  twoPaths.parallelPaths = 2;
  WindingConfig single;
  single.layers = WindingLayers::single;
  single.coilPitch = 5;
  const Case cases[] = {
      {.name = "default", .g = {}, .w = {}, .c = {}, .multiplier = 1.0},
      {.name = "outer rotor",
       .g = Geometry{}.copyWith({.topology = MotorTopology::outerRotor}),
       .w = {},
       .c = {},
       .multiplier = 1.0},
      {.name = "12 slots 10 poles",
       .g = Geometry{}.copyWith({.slots = 12, .polePairs = 5}),
       .w = WindingConfig{}.copyWith({.coilPitch = 1}),
       .c = {},
       .multiplier = 1.2},
      {.name = "two paths, vertical",
       .g = {},
       .w = twoPaths,
       .c = CoilConfig{}.copyWith({.separator = "vertical"}),
       .multiplier = 1.0},
      {.name = "single layer",
       .g = {},
       .w = single,
       .c = CoilConfig{}.copyWith({.turnsPerCoil = 40, .subConductors = 2}),
       .multiplier = 0.8},
      {.name = "gauge 26",
       .g = Geometry{}.copyWith({.airgapMm = 1.5, .stackLengthMm = 80}),
       .w = {},
       .c = CoilConfig{}.copyWith({.awg = 26}),
       .multiplier = 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectSame(analyticalLeakagesOf(runOf(c.g, c.w, c.c, c.multiplier)),
               computeAnalyticalLeakages(c.c, c.g, c.w, c.multiplier));
  }
  // The outer rotor really moves the slot.
  EXPECT_NE(analyticalLeakagesOf(runOf(cases[1].g, {}, {})).slotH, analyticalLeakagesOf(runOf({}, {}, {})).slotH);
}

TEST(LeakagesOfRun, DegenerateDesignsStayFinite) {
  struct Case {
    Geometry g;
    WindingConfig w;
    CoilConfig c;
  };
  const Case cases[] = {
      {Geometry{}.copyWith({.slots = 0, .polePairs = 0}), WindingConfig{}.copyWith({.parallelPaths = -3}),
       CoilConfig{}.copyWith({.turnsPerCoil = 0})},
      {Geometry{}.copyWith({.slots = -24}), WindingConfig{}.copyWith({.coilPitch = -6}), {}},
      {Geometry{}.copyWith({.slots = 2147483647}), {}, {}},
      {Geometry{}.copyWith({.toothDepthMm = 0, .toothTipDepthMm = 5}),
       {},
       CoilConfig{}.copyWith({.subConductors = 2147483647})},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const AnalyticalInductances a = analyticalLeakagesOf(runOf(cases[i].g, cases[i].w, cases[i].c));
    EXPECT_TRUE(std::isfinite(a.slotH));
    EXPECT_TRUE(std::isfinite(a.harmonicH));
    EXPECT_FALSE(std::isnan(a.endWindingH));
  }
}

}  // namespace
}  // namespace corvane
