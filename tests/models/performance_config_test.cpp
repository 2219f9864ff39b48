/*
 * Checks the settings of a performance run: how a sweep range expands to values, how the
 * modulation type and bus margin limit the voltage, and how the whole configuration goes to JSON
 * and back. Variants are made with copyWith, which returns a changed copy, so one base value
 * serves many rows. Reading is lenient about missing members, nulls and unknown enumeration texts,
 * which take defaults, but mostly strict about kinds, where a wrong one throws JsonTypeError. The
 * defaults of a constructed value and those of an empty JSON object are checked separately because
 * their ranges differ.
 */
#include "models/performance_config.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SweepRange, ExpandsToEvenlySpacedValues) {
  struct Case {
    SweepRange range;
    std::vector<double> values;
  };
  // The spacing is (max - min) / (steps - 1): for 10 to 80 in 4 steps it is 70 / 3, or about
  // 23.33. A count of 1 or less gives min alone, since that division would have no meaning there.
  const Case cases[] = {
      {{10, 80, 4}, {10, 33.33333333333333, 56.666666666666664, 80}},
      {{500, 6000, 6}, {500, 1600, 2700, 3800, 4900, 6000}},
      {{-40, 0, 4}, {-40, -26.666666666666664, -13.333333333333332, 0}},
      {{5, 5, 3}, {5, 5, 5}},
      {{0, 10, 0}, {0}},
      {{0, 10, -3}, {0}},
      {{7, 10, 1}, {7}},
      {{10, 0, 3}, {10, 5, 0}},  // max below min runs downwards
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range.min << ".." << c.range.max << " x" << c.range.steps);
    EXPECT_EQ(c.range.values(), c.values);  // exact: the examples are the doubles themselves
  }
  const std::vector<double> many = SweepRange{0, 1, 1000}.values();
  // A count of 1000 is held to 200 values, and those still span the whole range.
  ASSERT_EQ(many.size(), 200u);
  EXPECT_EQ(many.front(), 0.0);
  EXPECT_DOUBLE_EQ(many.back(), 1.0);
  // Subtracting 1 from the smallest int would overflow, so this row fails for code that does so
  // before raising the count to 1.
  EXPECT_EQ((SweepRange{0, 1, std::numeric_limits<int>::min()}.values().size()), 1u);
}

TEST(PerformanceConfig, VoltageLimits) {
  const PerformanceConfig svm;
  const PerformanceConfig spwm = svm.copyWith({.pwmType = PwmType::sineTriangle});
  // The default margin of 95 % leaves 380 of 400 V. Space vector modulation allows all of that
  // between lines and 380 / √3 = 219.39 per phase; sine-triangle allows 380 * √3 / 2 = 329.09 and
  // 380 / 2 = 190. The comparisons are exact, so even reordering the multiplications may fail here
  // by a last bit.
  EXPECT_EQ(svm.maxPeakLineVoltageV(400), 380.0);
  EXPECT_EQ(spwm.maxPeakLineVoltageV(400), 329.08965343808666);
  EXPECT_EQ(svm.maxPeakPhaseVoltageV(400), 219.39310229205782);
  EXPECT_EQ(spwm.maxPeakPhaseVoltageV(400), 190.0);
  EXPECT_EQ(PwmTypeApi::peakLineVoltageFactor(PwmType::spaceVector), 1.0);
  EXPECT_EQ(PwmTypeApi::peakLineVoltageFactor(PwmType::sineTriangle), 0.8660254037844386);
  EXPECT_EQ(PwmTypeApi::peakPhaseVoltageFactor(PwmType::spaceVector), 0.5773502691896258);
}

TEST(PerformanceConfig, VoltageNoteNamesTheModulationLimits) {
  // Written with the characters themselves, so a wrong escape in the source shows.
  EXPECT_STREQ(PwmTypeApi::voltageNote(PwmType::spaceVector),
               "Peak line (L-L) = Vdc; peak phase = Vdc/√3 ≈ 0.577 × Vdc");
  EXPECT_STREQ(PwmTypeApi::voltageNote(PwmType::sineTriangle),
               "Peak line (L-L) = (√3/2) × Vdc; peak phase = 0.5 × Vdc");
}

TEST(PerformanceConfig, DefaultsAreThoseOfTheDefaultDesign) {
  const PerformanceConfig c;
  EXPECT_EQ(c.peakCurrentRange, (SweepRange{10, 80, 4}));
  EXPECT_EQ(c.phaseAdvanceRange, (SweepRange{0, 60, 4}));
  EXPECT_EQ(c.idRange, (SweepRange{0, 40, 4}));  // the weakening side
  EXPECT_EQ(c.iqRange, (SweepRange{10, 80, 4}));
  EXPECT_EQ(c.speedRange, (SweepRange{500, 6000, 6}));
  EXPECT_EQ(c.dcBusMarginPct, 95.0);
  EXPECT_EQ(c.maxDcCurrentA, 200.0);
  EXPECT_EQ(c.constantPhaseAdvanceDeg, 30.0);
  EXPECT_EQ(c.strategy, ControlStrategy::mtpa);
  EXPECT_EQ(c.quadrant, QuadrantMode::motor);
}

TEST(PerformanceConfig, EmptyMapReadsAllRangesAsZeroToHundred) {
  const PerformanceConfig c = PerformanceConfig::fromJson(Json::object());
  // A range missing from the JSON reads as 0 to 100 in 5 steps, not as the constructor's default
  // for that range. The margin, current limit, strategy, phase advance and quadrant are the same
  // either way.
  const SweepRange open{0, 100, 5};
  EXPECT_EQ(c.pwmType, PwmType::spaceVector);
  EXPECT_EQ(c.dcBusMarginPct, 95.0);
  EXPECT_EQ(c.maxDcCurrentA, 200.0);
  EXPECT_EQ(c.sweepMode, SweepCurrentMode::peakPhaseAdvance);
  for (const SweepRange& r : {c.peakCurrentRange, c.phaseAdvanceRange, c.idRange, c.iqRange, c.speedRange}) {
    EXPECT_EQ(r, open);
  }
  EXPECT_EQ(c.strategy, ControlStrategy::mtpa);
  EXPECT_EQ(c.constantPhaseAdvanceDeg, 30.0);
  EXPECT_EQ(c.quadrant, QuadrantMode::motor);
}

TEST(PerformanceConfig, JsonFormKeepsOrderAndRoundTrips) {
  const PerformanceConfig c = PerformanceConfig{}.copyWith({.pwmType = PwmType::sineTriangle,
                                                            .sweepMode = SweepCurrentMode::idIq,
                                                            .speedRange = SweepRange{100, 200, 2},
                                                            .strategy = ControlStrategy::maxEfficiency,
                                                            .quadrant = QuadrantMode::both});
  const Json j = c.toJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // The order of keys is part of the saved form, so a new member changes this list too.
  EXPECT_EQ(keys, (std::vector<std::string>{"pwm_type", "dc_bus_margin_pct", "max_dc_current_a", "sweep_mode",
                                            "peak_current_range", "phase_advance_range", "id_range", "iq_range",
                                            "speed_range", "strategy", "constant_phase_advance_deg", "quadrant"}));
  // The limits are written as reals and the count as an integer, which matters on the way back,
  // since a real is refused for steps.
  EXPECT_EQ(writeJson(j["speed_range"], JsonLayout::compact), R"({"min":100.0,"max":200.0,"steps":2})");
  EXPECT_EQ(j["pwm_type"], "sine_triangle");
  EXPECT_EQ(j["sweep_mode"], "id_iq");
  EXPECT_EQ(j["strategy"], "max_efficiency");
  EXPECT_EQ(j["quadrant"], "both");
  EXPECT_EQ(PerformanceConfig::fromJson(j), c);
  // The constructor's ranges survive the trip because toJson writes them all and leaves none to
  // the reader's 0 to 100.
  EXPECT_EQ(PerformanceConfig::fromJson(PerformanceConfig{}.toJson()), PerformanceConfig{});
}

TEST(PerformanceConfig, EnumerationTexts) {
  struct Case {
    Json json;
    PerformanceConfig expected;
  };
  const PerformanceConfig base = PerformanceConfig::fromJson(Json::object());
  // An unknown text or a null gives the default. A value of the wrong kind does so only for
  // pwm_type and sweep_mode; for strategy and quadrant it throws, as the next test shows. A
  // partial range fills its gaps with 0, 100 and 5, so a max of 50 alone reads as 0 to 50 in 5
  // steps.
  const Case cases[] = {
      {{{"quadrant", "Both"}}, base},
      {{{"quadrant", "generator"}}, base.copyWith({.quadrant = QuadrantMode::generator})},
      {{{"strategy", "max_efficiency"}}, base.copyWith({.strategy = ControlStrategy::maxEfficiency})},
      {{{"strategy", "constant_phase_advance"}}, base.copyWith({.strategy = ControlStrategy::constantPhaseAdvance})},
      {{{"strategy", nullptr}}, base},
      {{{"pwm_type", "sine_triangle"}}, base.copyWith({.pwmType = PwmType::sineTriangle})},
      {{{"pwm_type", "SINE_TRIANGLE"}}, base},
      {{{"pwm_type", 3}}, base},  // a two-valued enumeration never fails
      {{{"sweep_mode", "id_iq"}}, base.copyWith({.sweepMode = SweepCurrentMode::idIq})},
      {{{"sweep_mode", true}}, base},
      {{{"peak_current_range", {{"max", 50}}}}, base.copyWith({.peakCurrentRange = SweepRange{0, 50, 5}})},
      {{{"speed_range", nullptr}}, base},
      {{{"dc_bus_margin_pct", 90}}, base.copyWith({.dcBusMarginPct = 90.0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json.dump());
    EXPECT_EQ(PerformanceConfig::fromJson(c.json), c.expected);
  }
  EXPECT_EQ(PerformanceConfig::fromJson({{"strategy", "max_efficiency"}}).toJson()["strategy"], "max_efficiency");
}

TEST(PerformanceConfig, ValueOfTheWrongKindFails) {
  // Text is not converted to a number, so "95" fails where an integer 90 is accepted for the same
  // key. The 1e12 count is a real, so its kind alone is enough to refuse it.
  const Json bad[] = {
      {{"dc_bus_margin_pct", "95"}},
      {{"max_dc_current_a", Json::array()}},
      {{"strategy", 1}},
      {{"quadrant", Json::object()}},
      {{"iq_range", Json::array({1, 2, 3})}},
      {{"id_range", {{"steps", 4.0}}}},  // steps must be a JSON integer
      {{"id_range", {{"min", "0"}}}},
      {{"speed_range", {{"steps", 1e12}}}},
  };
  for (const Json& j : bad) {
    SCOPED_TRACE(j.dump());
    EXPECT_THROW(PerformanceConfig::fromJson(j), JsonTypeError);
  }
  // The outermost value has to be an object as well.
  EXPECT_THROW(PerformanceConfig::fromJson(Json::array()), JsonTypeError);
  // Unknown keys are ignored.
  EXPECT_EQ(PerformanceConfig::fromJson({{"colour", "red"}}), PerformanceConfig::fromJson(Json::object()));
}

TEST(PerformanceConfig, CopyWithKeepsWhatIsNotGiven) {
  const PerformanceConfig c = PerformanceConfig{}.copyWith({.maxDcCurrentA = 50.0});
  EXPECT_EQ(c.maxDcCurrentA, 50.0);
  EXPECT_EQ(c.copyWith({}), c);
  // The configuration's copyWith replaces a range as a whole, so changing one part of it goes
  // through the range's own copyWith.
  EXPECT_EQ(c.speedRange.copyWith({.steps = 2}), (SweepRange{500, 6000, 2}));
}

TEST(PerformanceMapField, SixteenInOrder) {
  ASSERT_EQ(std::size(kAllPerformanceMapFields), 16u);
  for (std::size_t i = 0; i < std::size(kAllPerformanceMapFields); ++i) {
    // Each enumerator's number equals its place in the table, so either can index the other.
    // Inserting or moving a field in only one of them breaks this.
    EXPECT_EQ(static_cast<std::size_t>(kAllPerformanceMapFields[i]), i);
  }
  EXPECT_EQ(kAllPerformanceMapFields[15], PerformanceMapField::dcBusCurrent);
}

}  // namespace
}  // namespace corvane
