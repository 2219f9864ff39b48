#include "logic/performance_logic.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "logic/coil_logic.h"
#include "logic/request_payload.h"
#include "models/numeric.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PerformanceConfig config(const PerformanceConfigChanges& c) { return PerformanceConfig{}.copyWith(c); }

// A solved point whose summary has the given torque and figures; the rest 0.
RawSweepResult solved(double speed, double torque, double iq = 10.0, double efficiency = 90.0, double iRms = 0.0,
                      double peak = 10.0) {
  SimulationResult r;
  r.summary.avgTorqueNm = torque;
  r.summary.efficiencyPct = efficiency;
  r.summary.iRmsA = iRms;
  r.summary.iqA = iq;
  return {{speed, 0.0, iq, peak}, std::make_shared<const SimulationResult>(std::move(r))};
}

TEST(SweepDq, PeakAndAdvanceGiveTheQuadrantsPairs) {
  struct Case {
    const char* name;
    QuadrantMode q;
    double current, beta;
    std::vector<SweepCurrents> pairs;
  };
  const double s30 = std::sin(30 * kPi / 180) * 40, c30 = std::cos(30 * kPi / 180) * 40;
  const Case cases[] = {
      {.name = "motor at 0", .q = QuadrantMode::motor, .current = 40, .beta = 0, .pairs = {{0, 40}}},
      // Positive id: the advance weakens the field, as in the single run.
      {.name = "motor at 30", .q = QuadrantMode::motor, .current = 40, .beta = 30, .pairs = {{s30, c30}}},
      {.name = "motor at -30", .q = QuadrantMode::motor, .current = 40, .beta = -30, .pairs = {{s30, c30}}},
      {.name = "generator at 30",
       .q = QuadrantMode::generator,
       .current = 40,
       .beta = 30,
       .pairs = {{s30, -c30}, {-s30, -c30}}},
      {.name = "generator at 0: the same point twice",
       .q = QuadrantMode::generator,
       .current = 40,
       .beta = 0,
       .pairs = {{0, -40}, {-0.0, -40}}},
      {.name = "90 degrees gives nothing", .q = QuadrantMode::motor, .current = 40, .beta = 90, .pairs = {}},
      {.name = "no current", .q = QuadrantMode::generator, .current = 0, .beta = 30, .pairs = {}},
      {.name = "negative current", .q = QuadrantMode::motor, .current = -5, .beta = 0, .pairs = {}},
      {.name = "both is not a quadrant of one point", .q = QuadrantMode::both, .current = 40, .beta = 30, .pairs = {}},
      {.name = "NaN angle", .q = QuadrantMode::motor, .current = 40, .beta = kNaN, .pairs = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_dqFromPeak(c.q, c.current, c.beta), c.pairs);
  }
  // |cos 90°| is not exactly 0 in doubles but I cos is below any useful current;
  // what counts is that the helper never yields a pair with c <= 0.
  for (const SweepCurrents& p : _dqFromPeak(QuadrantMode::motor, 80, 60)) {
    EXPECT_NEAR(std::hypot(p.idA, p.iqA), 80.0, 1e-12);
  }
}

TEST(SweepPoints, QuadrantsAndOrder) {
  EXPECT_EQ(_quadrants(QuadrantMode::both), (std::vector<QuadrantMode>{QuadrantMode::motor, QuadrantMode::generator}));
  // Phase-advance mode, both quadrants: per speed, current and angle one motor
  // point then two generator points.
  const auto pc = config({.peakCurrentRange = SweepRange{20, 20, 1},
                          .phaseAdvanceRange = SweepRange{30, 30, 1},
                          .speedRange = SweepRange{1000, 2000, 2},
                          .quadrant = QuadrantMode::both});
  const auto points = generateSweepPoints(pc);
  ASSERT_EQ(points.size(), 6u);
  const double d = std::sin(30 * kPi / 180) * 20, q = std::cos(30 * kPi / 180) * 20;
  const std::vector<SweepPoint> expected = {
      {1000, d, q, 20}, {1000, d, -q, 20}, {1000, -d, -q, 20}, {2000, d, q, 20}, {2000, d, -q, 20}, {2000, -d, -q, 20},
  };
  EXPECT_EQ(points, expected);
  EXPECT_EQ(countSweepPoints(pc), 6);
}

TEST(SweepPoints, GenerationByStrategyAndMode) {
  struct Case {
    const char* name;
    PerformanceConfig config;
    long long count;
  };
  const Case cases[] = {
      // 6 speeds x 4 currents x 4 angles, all with |cos| > 0.
      {"defaults", PerformanceConfig{}, 96},
      // Currents of 0 or less are skipped: -10, 0, 10 keeps one.
      {"non-positive currents skipped",
       config({.peakCurrentRange = SweepRange{-10, 10, 3}, .speedRange = SweepRange{1000, 1000, 1}}), 4},
      // 90 degrees gives nothing: 0, 45, 90 keeps two angles.
      {"90 degrees skipped",
       config({.peakCurrentRange = SweepRange{10, 10, 1},
               .phaseAdvanceRange = SweepRange{0, 90, 3},
               .speedRange = SweepRange{1000, 1000, 1}}),
       2},
      // The constant advance ignores the sweep mode and the angle range.
      {"constant advance",
       config({.sweepMode = SweepCurrentMode::idIq, .strategy = ControlStrategy::constantPhaseAdvance}), 24},
      {"constant advance, both",
       config({.strategy = ControlStrategy::constantPhaseAdvance, .quadrant = QuadrantMode::both}), 72},
      {"constant advance of 90 degrees",
       config({.strategy = ControlStrategy::constantPhaseAdvance, .constantPhaseAdvanceDeg = 90}), 0},
      // d/q mode, motor: iq from -10 to 10 in 3 steps keeps only iq = 10.
      {"dq motor",
       config({.sweepMode = SweepCurrentMode::idIq,
               .idRange = SweepRange{-20, 0, 2},
               .iqRange = SweepRange{-10, 10, 3},
               .speedRange = SweepRange{1000, 1000, 1}}),
       2},
      {"dq both",
       config({.sweepMode = SweepCurrentMode::idIq,
               .idRange = SweepRange{-20, 0, 2},
               .iqRange = SweepRange{-10, 10, 3},
               .speedRange = SweepRange{1000, 1000, 1},
               .quadrant = QuadrantMode::both}),
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto points = generateSweepPoints(c.config);
    EXPECT_EQ(static_cast<long long>(points.size()), c.count);
    EXPECT_EQ(countSweepPoints(c.config), c.count);
  }

  const auto dq = generateSweepPoints(config({.sweepMode = SweepCurrentMode::idIq,
                                              .idRange = SweepRange{-20, 0, 2},
                                              .iqRange = SweepRange{-10, 10, 3},
                                              .speedRange = SweepRange{1000, 1000, 1}}));
  ASSERT_EQ(dq.size(), 2u);
  EXPECT_EQ(dq[0], (SweepPoint{1000, -20, 10, std::sqrt(500.0)}));
  EXPECT_EQ(dq[1], (SweepPoint{1000, 0, 10, 10}));
}

TEST(SweepPoints, LargestSettingIsCountedWithoutBuildingIt) {
  // 200 speeds x 200 currents x 200 angles x 3 points: far too many to build
  // on every edit, but counted in one pass.
  const SweepRange wide{1, 80, 1000};
  const auto c = config({.peakCurrentRange = wide,
                         .phaseAdvanceRange = SweepRange{0, 60, 1000},
                         .speedRange = wide,
                         .quadrant = QuadrantMode::both});
  EXPECT_EQ(countSweepPoints(c), 200LL * 200 * 200 * 3);
}

TEST(PreFilter, CopperLossAndVoltageLimits) {
  const PerformanceConfig c;  // 95 %, 200 A, space vector
  struct Case {
    const char* name;
    double peak, r, vdc;
    bool kept;
  };
  const Case cases[] = {
      {.name = "no current", .peak = 0, .r = 0.1, .vdc = 400, .kept = false},
      {.name = "negative current", .peak = -5, .r = 0.1, .vdc = 400, .kept = false},
      {.name = "R = 0 passes any positive current", .peak = 1e6, .r = 0, .vdc = 400, .kept = true},
      {.name = "NaN resistance skips the tests", .peak = 1e6, .r = kNaN, .vdc = 400, .kept = true},
      // 3 (80/sqrt 2)^2 0.1 / 380 = 2.53 A, 8 V against 219.4 V.
      {.name = "the stated example", .peak = 80, .r = 0.1, .vdc = 400, .kept = true},
      // 8 V drop against a 7.3 V limit (Vdc 13.33 V).
      {.name = "beyond the phase voltage", .peak = 80, .r = 0.1, .vdc = 40.0 / 3.0, .kept = false},
      // DC estimate 3 (1000/sqrt 2)^2 0.1 / 380 = 394.7 A.
      {.name = "beyond the DC current", .peak = 1000, .r = 0.1, .vdc = 400, .kept = false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(preFilterSweepPoint(c, {1000, 0, k.peak, k.peak}, k.r, k.vdc), k.kept);
  }
  const double irms = 80 / std::sqrt(2.0);
  EXPECT_NEAR(3 * irms * irms * 0.1 / 380, 2.526, 1e-3);
  // The voltage test compares R I with the phase limit at the boundary.
  const double limit = c.maxPeakPhaseVoltageV(400);
  EXPECT_TRUE(preFilterSweepPoint(c.copyWith({.maxDcCurrentA = 1e9}), {0, 0, 1, limit}, 1.0, 400));
  EXPECT_FALSE(preFilterSweepPoint(c.copyWith({.maxDcCurrentA = 1e9}), {0, 0, 1, limit * 1.000001}, 1.0, 400));
}

TEST(PostFilter, LineVoltageAndDcCurrent) {
  const PerformanceConfig c;  // line limit at 400 V: 380 V; 200 A
  struct Case {
    const char* name;
    double terminal, emf, dc;
    bool kept;
  };
  const Case cases[] = {
      {.name = "within both", .terminal = 300, .emf = 500, .dc = 100, .kept = true},
      {.name = "terminal voltage too high", .terminal = 381, .emf = 100, .dc = 100, .kept = false},
      {.name = "at the limit", .terminal = 380, .emf = 0, .dc = 200, .kept = true},
      {.name = "open circuit: the EMF decides", .terminal = 0, .emf = 390, .dc = 10, .kept = false},
      {.name = "NaN terminal: the EMF decides", .terminal = kNaN, .emf = 100, .dc = 10, .kept = true},
      {.name = "DC current too high", .terminal = 100, .emf = 0, .dc = 200.5, .kept = false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SimulationSummary s;
    s.peakFundTerminalLineV = k.terminal;
    s.peakFundEmfLineV = k.emf;
    s.dcBusCurrentA = k.dc;
    EXPECT_EQ(postFilterResult(c, s, 400), k.kept);
  }
}

TEST(PerformanceMap, BinsAndStrategies) {
  const PerformanceConfig mtpa;
  // Torque 0 everywhere: the speed contributes nothing.
  EXPECT_TRUE(buildPerformanceMap(mtpa, {solved(1000, 0), solved(1000, 0)}, 400).empty());
  EXPECT_TRUE(buildPerformanceMap(mtpa, {}, 400).empty());

  // The largest |T| lands in the last bin; 1 N·m of 10 lands in bin 5.
  const auto map = buildPerformanceMap(mtpa, {solved(1000, 10), solved(1000, 1)}, 400);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].torqueNm, 1.0);
  EXPECT_EQ(map[1].torqueNm, 10.0);

  // Groups keep the order speeds were first solved in.
  const auto grouped = buildPerformanceMap(mtpa, {solved(3000, 5), solved(1000, 5), solved(3000, 2)}, 400);
  ASSERT_EQ(grouped.size(), 3u);
  EXPECT_EQ(grouped[0].speedRpm, 3000.0);
  EXPECT_EQ(grouped[0].torqueNm, 2.0);
  EXPECT_EQ(grouped[1].speedRpm, 3000.0);
  EXPECT_EQ(grouped[2].speedRpm, 1000.0);

  // One bin, three candidates: each strategy picks its own.
  //   a: 10 N·m at 10 A rms, 80 %     b: 9.9 N·m at 5 A rms, 85 %     c: 9.95 N·m at 20 A rms, 95 %
  const std::vector<RawSweepResult> bin = {solved(1000, 10, 10, 80, 10), solved(1000, 9.9, 10, 85, 5),
                                           solved(1000, 9.95, 10, 95, 20)};
  struct Case {
    ControlStrategy strategy;
    double torque;
  };
  for (const Case& k : {Case{ControlStrategy::mtpa, 9.9}, Case{ControlStrategy::constantPhaseAdvance, 10},
                        Case{ControlStrategy::maxEfficiency, 9.95}}) {
    SCOPED_TRACE(ControlStrategyApi::text(k.strategy));
    const auto m = buildPerformanceMap(mtpa.copyWith({.strategy = k.strategy}), bin, 400);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].torqueNm, k.torque);
  }
}

TEST(PerformanceMap, TiesSignsAndFilters) {
  const PerformanceConfig c = PerformanceConfig{}.copyWith({.strategy = ControlStrategy::maxEfficiency});
  // Equal score: the earlier one wins (told apart by its torque).
  auto m = buildPerformanceMap(c, {solved(1000, 9.9, 10, 90), solved(1000, 10, 10, 90)}, 400);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].torqueNm, 9.9);
  // A NaN score never wins.
  m = buildPerformanceMap(c, {solved(1000, 10, 10, kNaN), solved(1000, 9.9, 10, 1)}, 400);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].torqueNm, 9.9);

  // Negative iq: the map shows -T; the generator's torque is negative itself.
  m = buildPerformanceMap(c, {solved(1000, -8, -10)}, 400);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].torqueNm, 8.0);
  m = buildPerformanceMap(c, {solved(1000, 8, -10)}, 400);
  EXPECT_EQ(m[0].torqueNm, -8.0);
  m = buildPerformanceMap(c, {solved(1000, 8, kNaN)}, 400);
  EXPECT_EQ(m[0].torqueNm, 8.0);

  // The mechanical torque is used when it is not 0.
  RawSweepResult mech = solved(1000, 8);
  SimulationResult r = *mech.result;
  r.summary.avgMechTorqueNm = 7.5;
  mech.result = std::make_shared<const SimulationResult>(r);
  m = buildPerformanceMap(c, {mech}, 400);
  EXPECT_EQ(m[0].torqueNm, 7.5);

  // The post-filter removes a point before binning: the 20 N·m point would
  // otherwise set the band width.
  RawSweepResult high = solved(1000, 20);
  r = *high.result;
  r.summary.dcBusCurrentA = 500;
  high.result = std::make_shared<const SimulationResult>(r);
  m = buildPerformanceMap(c, {high, solved(1000, 1), solved(1000, 0.5)}, 400);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].torqueNm, 1.0);

  // Non-finite figures never crash the reduction.
  m = buildPerformanceMap(
      c, {solved(kNaN, 1), solved(kNaN, 2), solved(1000, kNaN), solved(2000, std::numeric_limits<double>::infinity())},
      400);
  EXPECT_LE(m.size(), 3u);
}

TEST(PerformanceMap, FieldValues) {
  PerformanceMapPoint p;
  SimulationSummary& s = p.summary;
  s.efficiencyPct = 104;
  s.iRmsA = 1;
  s.idA = 2;
  s.iqA = 3;
  s.fluxDAvgWb = 0.3;
  s.fluxQAvgWb = 0.4;
  s.copperLossW = 5;
  s.coreLossW = 6;
  s.magnetLossW = 7;
  s.bearingLossW = 8;
  s.windageLossW = 9;
  s.totalLossW = 10;
  s.ldH = 11;
  s.lqH = 12;
  s.torqueRipplePct = 13;
  s.avgTorqueNm = 2;  // a mean the ripple is meaningful against
  s.outputPowerW = 14;
  s.dcBusCurrentA = 15;
  const double expected[] = {100, 1, 2, 3, 0.5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < std::size(kAllPerformanceMapFields); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(p.fieldValue(kAllPerformanceMapFields[i]), expected[i]);
  }
  s.efficiencyPct = -3;
  EXPECT_EQ(p.fieldValue(PerformanceMapField::efficiency), 0.0);
  // No mean torque to speak of: the ripple has no value.
  s.avgTorqueNm = 0;
  EXPECT_TRUE(std::isnan(p.fieldValue(PerformanceMapField::torqueRipple)));
}

}  // namespace
}  // namespace corvane
