/*
 * Checks the step that turns a machine's stored settings into the inputs of a calculation: coil
 * pitch, winding layout, conductor current density and the operating point of a sweep. Most cases
 * start from default-constructed configs and change one or two fields through copyWith, so the
 * expected numbers depend on those defaults. The tests share no state and can run in any order.
 * Out-of-range input is part of what they pin down: pitch and path count fall back to a usable
 * number, while current density comes back without a value.
 */
#include "logic/design_calculations.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "models/numeric.h"

namespace corvane {
namespace {

// The double-layer rows expect slots per pole, rounded, then held between 1 and slots div 2. For
// 24 slots and 10 poles, 2.4 gives 2; for 9 slots and 2 poles, 4.5 is capped at 9 div 2 = 4. The
// single-layer rows take their expected value from singleLayerPitch, so they check that the two
// functions agree, not a fixed number.
TEST(DerivedCoilPitch, SingleAndDoubleLayer) {
  const struct {
    const char* name;
    int slots, polePairs;
    WindingLayers layers;
    int pitch;
  } cases[] = {
      {.name = "24/4 double", .slots = 24, .polePairs = 2, .layers = WindingLayers::double_, .pitch = 6},
      {.name = "36/4 double", .slots = 36, .polePairs = 2, .layers = WindingLayers::double_, .pitch = 9},
      {.name = "24/10 double", .slots = 24, .polePairs = 5, .layers = WindingLayers::double_, .pitch = 2},
      {.name = "36/4 single",
       .slots = 36,
       .polePairs = 2,
       .layers = WindingLayers::single,
       .pitch = singleLayerPitch(36, 4)},
      // round(3 / 2) = 2 would be the one-slot coil wound the other way.
      {.name = "3/2 double: at most Q div 2", .slots = 3, .polePairs = 1, .layers = WindingLayers::double_, .pitch = 1},
      {.name = "9/2 double", .slots = 9, .polePairs = 1, .layers = WindingLayers::double_, .pitch = 4},
      {.name = "1 slot: the empty range leaves 1",
       .slots = 1,
       .polePairs = 1,
       .layers = WindingLayers::double_,
       .pitch = 1},
      {.name = "no slots", .slots = 0, .polePairs = 2, .layers = WindingLayers::double_, .pitch = 1},
      {.name = "no poles", .slots = 24, .polePairs = 0, .layers = WindingLayers::double_, .pitch = 1},
      {.name = "pole pairs that would overflow 2p",
       .slots = 24,
       .polePairs = INT_MAX,
       .layers = WindingLayers::double_,
       .pitch = 1},
      {.name = "single layer, pole pairs that would overflow 2p",
       .slots = 24,
       .polePairs = INT_MAX,
       .layers = WindingLayers::single,
       .pitch = singleLayerPitch(24, INT_MAX)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(derivedCoilPitch(c.slots, c.polePairs, c.layers), c.pitch) << c.name;
  }
}

TEST(DesignWindingLayout, TakesAFeasiblePathCount) {
  // The default 24 slots / 2 pole pairs double layer allows 1, 2 and 4 paths.
  const struct { int requested, effective; } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {0, 1}, {-5, 1}, {7, 4}};
  // The result is the largest feasible count not above the request, so 3 gives 2 and 7 gives 4;
  // zero and negative requests give 1.
  for (const auto& c : cases) {
    const WindingLayout w = designWindingLayout(Geometry{}, WindingConfig{}.copyWith({.parallelPaths = c.requested}));
    EXPECT_EQ(w.parallelPaths, c.effective) << c.requested;
    // Adjusting the path count must leave the configured pitch alone.
    EXPECT_EQ(w.coilPitch, WindingConfig{}.coilPitch);
  }
}

TEST(DesignCurrentDensity, PerConductorArea) {
  const double d = CoilConfig{}.bareDiaMm();
  const auto j = designCurrentDensity(OperatingPoint{}, CoilConfig{}, WindingConfig{});
  ASSERT_TRUE(j.has_value());
  // The default 20 A is a peak value: it becomes 14.14 A rms, spread over the round bare
  // cross-section.
  EXPECT_DOUBLE_EQ(*j, 20.0 / std::sqrt(2.0) / (d * d * kPi / 4.0));
  // Two strands and two paths share the current four ways.
  const auto shared = designCurrentDensity(OperatingPoint{}, CoilConfig{}.copyWith({.subConductors = 2}),
                                           WindingConfig{}.copyWith({.parallelPaths = 2}));
  EXPECT_DOUBLE_EQ(*shared, *j / 4.0);
  // With no strands there is nothing to divide by, yet open circuit still reads 0.0 and not an
  // empty result.
  EXPECT_EQ(designCurrentDensity(OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit}),
                                 CoilConfig{}.copyWith({.subConductors = 0}), WindingConfig{}),
            0.0);
  EXPECT_FALSE(designCurrentDensity(OperatingPoint{}, CoilConfig{}.copyWith({.subConductors = 0}), WindingConfig{}));
  // Unlike designWindingLayout, which reads -5 paths as 1, a negative count here yields no value.
  EXPECT_FALSE(designCurrentDensity(OperatingPoint{}, CoilConfig{}, WindingConfig{}.copyWith({.parallelPaths = -1})));
}

TEST(SweepOperatingPoint, ALoadAtThePointKeepingTheDesignsTemperatures) {
  const OperatingPoint base = OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit,
                                                         .speedRpm = 1200,
                                                         .magnetTempC = 80,
                                                         .windingTempC = 95,
                                                         .bearingTempC = 60,
                                                         .dcBusVoltageV = 48,
                                                         .currentMode = CurrentMode::phaseAdvance,
                                                         .phaseAdvanceDeg = 30});
  const OperatingPoint op = sweepOperatingPoint(base, {.speedRpm = 4500, .idA = -12, .iqA = 35, .peakCurrentA = 37});
  // Building on base makes the comparison also cover the temperatures and the 48 V bus, which must
  // carry over. The 30 degree phase advance must be reset to 0, since the current is now given as
  // id and iq.
  const OperatingPoint expected = base.copyWith({.studyType = StudyType::load,
                                                 .speedRpm = 4500,
                                                 .currentMode = CurrentMode::idiq,
                                                 .idA = -12,
                                                 .iqA = 35,
                                                 .phaseAdvanceDeg = 0});
  EXPECT_EQ(op, expected);
}

}  // namespace
}  // namespace corvane
