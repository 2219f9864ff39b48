#include "logic/performance_logic.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "logic/coil_logic.h"
#include "logic/request_payload.h"
#include "models/numeric.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PerformanceConfig config(const PerformanceConfigChanges& c) { return PerformanceConfig{}.copyWith(c); }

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

// A solved point for the envelope: torque, rms current and total loss at a
// speed; iq's sign gives the quadrant; `dc` and `volts` the limits' figures.
RawSweepResult at(double speed, double torque, double rms, double loss = 0.0, double iq = 1.0, double volts = 0.0,
                  double dc = 0.0) {
  SimulationResult r;
  r.summary.avgTorqueNm = torque;
  r.summary.iRmsA = rms;
  r.summary.totalLossW = loss;
  r.summary.iqA = iq;
  r.summary.peakFundTerminalLineV = volts;
  r.summary.dcBusCurrentA = dc;
  return {{speed, 0.0, iq, rms * std::sqrt(2.0)}, std::make_shared<const SimulationResult>(std::move(r))};
}

TEST(PerformanceEnvelope, TableOfPointsByStrategy) {
  // The default limits: 380 V peak line voltage, 200 A DC.
  struct Kept {
    double speed, torque;
  };
  struct Case {
    const char* name;
    ControlStrategy strategy;
    std::vector<RawSweepResult> points;
    std::vector<Kept> kept;  // in the map's order
    std::vector<SweepLimit> pastLimit;
  };
  const auto mtpa = ControlStrategy::mtpa;
  const auto best = ControlStrategy::maxEfficiency;
  const auto constant = ControlStrategy::constantPhaseAdvance;
  const Case cases[] = {
      {"MTPA: a phase-advance point with more current and less torque is an island, and goes",
       mtpa,
       {at(500, 8.1, 10), at(500, 8.0, 14), at(500, 4, 5), at(500, 12, 15), at(500, 3, 5)},
       {{500, 4}, {500, 8.1}, {500, 12}},
       {}},
      {"MTPA: of equal torques the one with less current stays", mtpa, {at(500, 5, 6), at(500, 5, 5)}, {{500, 5}}, {}},
      {"equal in torque and cost: the earlier stays", mtpa, {at(500, 5, 5, 1), at(500, 5, 5, 2)}, {{500, 5}}, {}},
      {"maximum efficiency: less loss for more torque dominates, more current or not",
       best,
       {at(900, 10, 20, 100), at(900, 9, 5, 120), at(900, 11, 30, 150), at(900, 2, 2, 10)},
       {{900, 2}, {900, 10}, {900, 11}},
       {}},
      {"constant advance: every point is the strategy's own",
       constant,
       {at(500, 8.1, 10), at(500, 8.0, 14)},
       {{500, 8.0}, {500, 8.1}},
       {}},
      {"quadrants and speeds never dominate each other",
       mtpa,
       {at(1000, 5, 5), at(1000, 4, 6, 0, -1), at(2000, 3, 9), at(1000, 6, 4)},
       {{1000, -4}, {1000, 6}, {2000, 3}},
       {}},
      {"points past a limit leave the map without removing what they would dominate",
       mtpa,
       {at(3000, 9, 3, 0, 1, 381), at(3000, 4, 8), at(3000, 7, 2, 0, 1, 100, 250)},
       {{3000, 4}},
       {SweepLimit::voltage, SweepLimit::dcCurrent}},
      {"a torque or cost that is not a number is passed over",
       best,
       {at(500, kNaN, 5, 1), at(500, 4, 5, kNaN), at(500, 3, 5, 1)},
       {{500, 3}},
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const PerformanceEnvelope e = buildPerformanceEnvelope(config({.strategy = k.strategy}), k.points, 400);
    ASSERT_EQ(e.points.size(), k.kept.size());
    for (std::size_t i = 0; i < k.kept.size(); ++i) {
      EXPECT_EQ(e.points[i].speedRpm, k.kept[i].speed) << i;
      EXPECT_EQ(e.points[i].torqueNm, k.kept[i].torque) << i;
    }
    ASSERT_EQ(e.pastLimit.size(), k.pastLimit.size());
    for (std::size_t i = 0; i < k.pastLimit.size(); ++i) EXPECT_EQ(e.pastLimit[i].limit, k.pastLimit[i]) << i;
  }
}

TEST(PerformanceEnvelope, SweepOverCurrentAndAdvanceKeepsOnePointPerCurrent) {
  // A synthetic surface-magnet machine, T = k iq, at 5 currents x 7
  // advances: the envelope is each current's zero-advance point, none of the
  // 30 advanced ones, which give less torque for the same current.
  std::vector<RawSweepResult> points;
  for (int i = 1; i <= 5; ++i)
    for (int b = 0; b <= 60; b += 10) {
      const double amps = 10.0 * i;
      points.push_back(at(500, 0.2 * amps * std::cos(b * kPi / 180), amps / std::sqrt(2.0)));
    }
  const auto map = buildPerformanceMap(config({}), points, 400);
  ASSERT_EQ(map.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(map[i].torqueNm, 2.0 * (i + 1));
}

TEST(PerformanceEnvelope, PastLimitPointsKeepPlaceSignAndLimit) {
  const PerformanceEnvelope e =
      buildPerformanceEnvelope(config({}), {at(1200, 6, 5, 0, -1, 500), at(1200, 3, 5, 0, 1, 0, 300)}, 400);
  ASSERT_EQ(e.pastLimit.size(), 2u);
  EXPECT_EQ(e.pastLimit[0], (PastLimitPoint{1200, -6, SweepLimit::voltage}));
  EXPECT_EQ(e.pastLimit[1], (PastLimitPoint{1200, 3, SweepLimit::dcCurrent}));
  EXPECT_TRUE(e.points.empty());
  // The mechanical torque is the map's when it is not 0.
  RawSweepResult mech = at(1000, 8, 5);
  SimulationResult r = *mech.result;
  r.summary.avgMechTorqueNm = 7.5;
  mech.result = std::make_shared<const SimulationResult>(r);
  EXPECT_EQ(buildPerformanceMap(config({}), {mech}, 400).at(0).torqueNm, 7.5);
  // Speeds that are not numbers never crash the reduction.
  EXPECT_LE(buildPerformanceMap(config({}), {at(kNaN, 1, 1), at(kNaN, 2, 1), at(1000, kNaN, 1)}, 400).size(), 2u);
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
