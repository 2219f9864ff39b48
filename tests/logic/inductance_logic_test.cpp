#include "logic/inductance_logic.h"

#include <cmath>
#include <complex>
#include <limits>

#include <gtest/gtest.h>

#include "logic/packing_logic.h"
#include "logic/run_input.h"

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

TEST(SlotLeakage, PermeanceOfTheDefaultSlot) {
  const Geometry g;
  EXPECT_NEAR(slotLeakagePermeance(g), 1.72860, 1e-5);
  EXPECT_NEAR(slotLeakagePermeance(g.copyWith({.toothAngleDeg = 0.4})), 1.36768, 1e-5);
  EXPECT_NEAR(slotLeakageInductanceH(g, 192, 0.05), 2.0019e-3, 1e-7);
}

TEST(SlotLeakage, AnOpeningAsWideAsTheSlotHasNoWedge) {
  const Geometry g = Geometry{}.copyWith({.slotOpeningMm = 10.0});
  const double rt = 0.0287, rb = 0.0415;
  const double wt = 2 * 3.141592653589793 * rt / 24 - 0.004;
  const double wb = 2 * 3.141592653589793 * rb / 24 - 0.004;
  EXPECT_NEAR(slotLeakagePermeance(g), (rb - rt) / (3 * (wt + wb) / 2) + 0.0012 / 0.01, 1e-12);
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

TEST(CoilSideArea, PackedBoundingBoxOrTheTrapezoidShare) {
  const Geometry g;
  const CoilConfig c;
  const double d = c.bareDiaMm() + 2 * c.insulationMm;
  const Region slot = slotTrapezoid(24, 27.5, 14, 1.2, 4, false);
  WindingConfig dbl;
  EXPECT_DOUBLE_EQ(windingCuboidAreaPerLayerM2(c, g, dbl),
                   windingCuboidAreaMm2(packCircles(48, slot, 0.2, d), d) / 2 * 1e-6);
  const CoilConfig sep = c.copyWith({.separator = "horizontal"});
  double total = 0;
  for (const Region& part : applySeparator(slot, "horizontal", 0.2)) {
    total += windingCuboidAreaMm2(packCircles(24, part, 0.2, d), d);
  }
  EXPECT_DOUBLE_EQ(windingCuboidAreaPerLayerM2(sep, g, dbl), total / 2 * 1e-6);
  // A wire too thick for the slot places nothing: the trapezoid's share.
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
