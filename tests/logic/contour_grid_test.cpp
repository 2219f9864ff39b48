#include "logic/contour_grid.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A point whose efficiency is `value` (kept below the clamp at 100).
PerformanceMapPoint at(double speed, double torque, double value) {
  PerformanceMapPoint p{speed, torque, {}};
  p.summary.efficiencyPct = value;
  return p;
}

constexpr PerformanceMapField kEff = PerformanceMapField::efficiency;

bool sameBits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ContourGrid, RadiusRules) {
  const ContourRanges none{};
  EXPECT_EQ(contourInterpRadius({}, none), 0.6);
  const std::vector<PerformanceMapPoint> one{at(1000, 5, 80)};
  EXPECT_EQ(contourInterpRadius(one, contourRanges(one)), 0.6);

  // Nearest distances 1, 1, 2, 4 (over a range of 7): the upper middle of an
  // even count is 2/7, so the radius is 2.8 * 2/7; the lower would give 0.4.
  const std::vector<PerformanceMapPoint> four{at(0, 1, 0), at(1, 1, 0), at(3, 1, 0), at(7, 1, 0)};
  EXPECT_DOUBLE_EQ(contourInterpRadius(four, contourRanges(four)), 0.8);
  // Odd count: distances 1, 1, 2, 4, 8 over 15, the middle is 2/15.
  const std::vector<PerformanceMapPoint> five{at(0, 1, 0), at(1, 1, 0), at(3, 1, 0), at(7, 1, 0), at(15, 1, 0)};
  EXPECT_DOUBLE_EQ(contourInterpRadius(five, contourRanges(five)), 2.8 * 2 / 15);
}

// A sweep cancelled within its first speed: a strip of that speed's torque
// span with clean edges, nothing beside it.
TEST(ContourGrid, OneSpeedIsAStripOfItsTorqueSpan) {
  struct Case {
    const char* name;
    std::vector<PerformanceMapPoint> points;
    double low, high;  // the strip's torques
  };
  const Case cases[] = {
      {"three torques", {at(1000, 0, 60), at(1000, 20, 70), at(1000, 10, 80)}, 0, 20},
      {"one point: a short strip around it", {at(1000, 5, 64)}, 5 - 0.4, 5 + 0.4},
      {"coincident points: the first one's value", {at(1000, 5, 64), at(1000, 5, 2)}, 5 - 0.4, 5 + 0.4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (const ContourGrid& g : {buildContourGrid(k.points, kEff), buildContourGridLiteral(k.points, kEff)}) {
      EXPECT_EQ(g.xMin, 900);
      EXPECT_EQ(g.xMax, 1100);
      int rows = 0;
      for (int j = 0; j < g.n; ++j) {
        const double y = g.yNode(j);
        const bool inSpan = y >= k.low - 1e-9 && y <= k.high + 1e-9;
        int valued = 0;
        for (int i = 0; i < g.n; ++i) {
          const bool inStrip = std::fabs(g.xNode(i) - 1000) <= 12 + 1e-9;
          EXPECT_EQ(!std::isnan(g.at(i, j)), inSpan && inStrip) << i << "," << j;
          valued += std::isnan(g.at(i, j)) ? 0 : 1;
        }
        if (inSpan) {
          EXPECT_EQ(valued, 12) << j;  // every row as wide: no notches
          ++rows;
        }
      }
      EXPECT_GT(rows, 0);
    }
  }
  // Values run linearly in torque between the solved ones (60 at 0, 80 at 10).
  const ContourGrid g = buildContourGrid(cases[0].points, kEff);
  for (int j = 0; j < g.n; ++j) {
    const double y = g.yNode(j);
    if (y < 0 || y > 10) continue;
    EXPECT_NEAR(g.at(50, j), 60 + 2 * y, 1e-9) << j;
  }
  EXPECT_EQ(g.vMin, 60);
  EXPECT_NEAR(g.vMax, 80, 0.5);  // the nearest node to 10 N·m
}

// Where the sweep solved points past the voltage or DC current limit, the
// nodes the map leaves without a value are marked, and the axes keep them.
TEST(ContourGrid, PastLimitNodesAreMarkedWhereTheMapStops) {
  std::vector<PerformanceMapPoint> pts;
  for (double speed : {1000.0, 2000.0})
    for (double t : {0.0, 5.0, 10.0}) pts.push_back(at(speed, t, 90));
  pts.push_back(at(1000, 14, 88));  // the axis runs to 14 N·m
  pts.push_back(at(3000, 0, 80));
  pts.push_back(at(3000, 4, 85));
  std::vector<PastLimitPoint> past;
  for (double t : {6.0, 8.0, 10.0}) past.push_back({3000, t, SweepLimit::voltage});
  for (double t : {0.0, 5.0}) past.push_back({4000, t, SweepLimit::voltage});
  past.push_back({4000, 10, SweepLimit::dcCurrent});

  const ContourGrid without = buildContourGrid(pts, kEff);
  EXPECT_EQ(without.xMax, 3000);
  for (const SweepLimit m : without.pastLimit) EXPECT_EQ(m, SweepLimit::none);

  for (const ContourGrid& g : {buildContourGrid(pts, kEff, ContourFill::solvedRegion, past),
                               buildContourGridLiteral(pts, kEff, ContourFill::solvedRegion, past)}) {
    EXPECT_EQ(g.xMin, 1000);
    EXPECT_EQ(g.xMax, 4000);
    ASSERT_EQ(g.pastLimit.size(), g.values.size());
    // Node (i, j) at 1000 + i * 3000 / 99 rpm and j * 14 / 99 N·m.
    const auto mark = [&](double speed, double torque) {
      const int i = static_cast<int>(std::lround((speed - 1000) * 99 / 3000));
      const int j = static_cast<int>(std::lround(torque * 99 / 14));
      return g.pastLimit[static_cast<std::size_t>(j) * g.n + i];
    };
    struct Node {
      double speed, torque;
      SweepLimit mark;
    };
    for (const Node n :
         {Node{1500, 5, SweepLimit::none}, Node{3000, 2, SweepLimit::none}, Node{3050, 9, SweepLimit::voltage},
          Node{3990, 3, SweepLimit::voltage}, Node{3990, 9.8, SweepLimit::dcCurrent}}) {
      SCOPED_TRACE(testing::Message() << n.speed << " rpm, " << n.torque << " N·m");
      EXPECT_EQ(mark(n.speed, n.torque), n.mark);
    }
    // Above every torque solved at 3000 and 4000 rpm the search radius
    // carries no value of the map's past the limit.
    for (int j = 0; j < g.n; ++j) EXPECT_TRUE(std::isnan(g.at(99, j)) || g.yNode(j) <= 10 + 1e-9) << j;
    // A node is marked only where the map has no value.
    for (std::size_t k = 0; k < g.values.size(); ++k) {
      if (g.pastLimit[k] != SweepLimit::none) {
        EXPECT_TRUE(std::isnan(g.values[k])) << k;
      }
    }
  }
}

TEST(AxisTicks, RoundStepsInTheAxisUnits) {
  struct Case {
    double lo, hi;
    std::vector<double> ticks;
    int decimals;
  };
  const Case cases[] = {
      {0, 10.5, {0, 2, 4, 6, 8, 10}, 0},
      {0, 0.661, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 1},
      {500, 6000, {1000, 2000, 3000, 4000, 5000, 6000}, 0},
      {-12.5, 12.5, {-10, -5, 0, 5, 10}, 0},
      {0, 15, {0, 2.5, 5, 7.5, 10, 12.5, 15}, 1},
      {0.001, 0.0042, {0.001, 0.0015, 0.002, 0.0025, 0.003, 0.0035, 0.004}, 4},
      {7, 7, {7}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.lo << " .. " << k.hi);
    const AxisTicks t = roundAxisTicks(k.lo, k.hi, 7);
    ASSERT_EQ(t.values.size(), k.ticks.size());
    for (std::size_t i = 0; i < k.ticks.size(); ++i) EXPECT_NEAR(t.values[i], k.ticks[i], 1e-12) << i;
    EXPECT_EQ(t.decimals, k.decimals);
  }
  EXPECT_TRUE(roundAxisTicks(kNaN, 1).values.empty());
  EXPECT_TRUE(roundAxisTicks(5, 1).values.empty());
  EXPECT_TRUE(std::signbit(roundAxisTicks(-1, 1).values[2]) == false);  // 0, never -0
}

TEST(ContourGrid, NodeOnAPointTakesTheEarliestSuchPoint) {
  // Ranges 0..99 on both axes put node i at exactly i.
  const std::vector<PerformanceMapPoint> pts{at(0, 0, 10), at(99, 99, 20), at(50, 50, 30), at(50, 50, 40)};
  for (const auto& g : {buildContourGrid(pts, kEff), buildContourGridLiteral(pts, kEff)}) {
    EXPECT_EQ(g.at(0, 0), 10.0);
    EXPECT_EQ(g.at(99, 99), 20.0);
    EXPECT_EQ(g.at(50, 50), 30.0);  // not blended with the others, not the later twin
    const double beside = g.at(51, 50);
    EXPECT_GT(beside, 30.0);  // the twins and the far corners blend in
    EXPECT_LT(beside, 40.0);
    EXPECT_EQ(g.vMin, 10.0);
    EXPECT_LT(g.vMax, 40.0);  // the later twin is never taken alone
  }
}

// The bucket index must not change a single bit of the picture.
TEST(ContourGrid, IndexedRouteMatchesTheLiteralRoute) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Cloud {
    const char* name;
    std::vector<PerformanceMapPoint> points;
  };
  std::vector<Cloud> clouds;
  {
    // A sweep-like lattice: 40 speeds x 12 torque bands with jitter.
    Cloud c{"lattice", {}};
    for (int s = 0; s < 40; ++s)
      for (int t = 0; t < 12; ++t) c.points.push_back(at(500 + 150 * s, -30 + 5 * t + unit(rng), 70 + 25 * unit(rng)));
    clouds.push_back(c);
  }
  {
    Cloud c{"scattered with twins", {}};
    for (int k = 0; k < 300; ++k) c.points.push_back(at(6000 * unit(rng), 40 * unit(rng), 100 * unit(rng)));
    for (int k = 0; k < 30; ++k) c.points.push_back(c.points[static_cast<std::size_t>(k) * 7]);
    clouds.push_back(c);
  }
  {
    Cloud c{"one speed", {}};
    for (int k = 0; k < 50; ++k) c.points.push_back(at(3000, k * 0.7, unit(rng)));
    clouds.push_back(c);
  }
  {
    Cloud c{"clustered", {}};
    for (int k = 0; k < 200; ++k) c.points.push_back(at(1000 + unit(rng), 10 + unit(rng) * 0.01, unit(rng)));
    c.points.push_back(at(9000, 90, 5));
    c.points.push_back(at(9000, 0, 6));
    clouds.push_back(c);
  }
  {
    Cloud c{"NaN values and coordinates", {}};
    for (int k = 0; k < 60; ++k) c.points.push_back(at(100 * k, (k % 6) * 2.0, k % 11 == 0 ? kNaN : k));
    c.points.push_back(at(kNaN, 3, 3));
    clouds.push_back(c);
  }
  {
    Cloud c{"two points", {at(0, 0, 1), at(1, 1, 2)}};
    clouds.push_back(c);
  }
  {
    const double inf = std::numeric_limits<double>::infinity();
    Cloud c{"infinite values", {at(0, 0, inf), at(1, 1, -inf), at(2, 0, 3), at(0, 2, 4)}};
    clouds.push_back(c);
    clouds.push_back({"infinite speed", {at(0, 0, 1), at(inf, 1, 2), at(5, 5, 3)}});
    clouds.push_back({"huge range", {at(-1e308, 0, 1), at(1e308, 1, 2), at(0, 0.5, 3)}});
  }
  for (const Cloud& c : clouds) {
    SCOPED_TRACE(c.name);
    const ContourGrid fast = buildContourGrid(c.points, kEff);
    const ContourGrid literal = buildContourGridLiteral(c.points, kEff);
    ASSERT_EQ(fast.values.size(), literal.values.size());
    int differing = 0;
    for (std::size_t k = 0; k < fast.values.size(); ++k)
      differing += sameBits(fast.values[k], literal.values[k]) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(sameBits(fast.vMin, literal.vMin));
    EXPECT_TRUE(sameBits(fast.vMax, literal.vMax));
  }
}

// A sweep's map: at every speed (500 .. 6000 rpm) `currents` currents times
// `advances` phase advances, each advance giving less torque; above 3000 rpm
// the torque falls with speed.
std::vector<PerformanceMapPoint> sweepMap(int speeds, int currents, int advances) {
  std::vector<PerformanceMapPoint> pts;
  for (int s = 0; s < speeds; ++s) {
    const double speed = 500 + 5500.0 * s / (speeds - 1);
    const double fade = speed < 3000 ? 1 : 3000 / speed;
    for (int c = 0; c < currents; ++c) {
      const double current = 10 + 70.0 * c / std::max(currents - 1, 1);
      for (int a = 0; a < advances; ++a) {
        const double beta = 20.0 * a * M_PI / 180;
        const double torque = 0.5 * current * std::cos(beta) * fade;
        pts.push_back(at(speed, torque, 80 + 10 * std::sin(speed / 2000) + torque / 10 - a));
      }
    }
  }
  return pts;
}

// The solved region as the map defines it: at the node's speed, the torque
// within the span solved at the nearest speed at or below it and within that
// at the nearest speed at or above it. Written out for the test on its own.
bool insideSolvedRegion(const std::vector<PerformanceMapPoint>& pts, double x, double y) {
  std::optional<double> below, above;
  for (const auto& p : pts) {
    if (p.speedRpm <= x && (!below || p.speedRpm > *below)) below = p.speedRpm;
    if (p.speedRpm >= x && (!above || p.speedRpm < *above)) above = p.speedRpm;
  }
  if (!below || !above) return false;
  for (const double speed : {*below, *above}) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& p : pts) {
      if (p.speedRpm != speed) continue;
      lo = std::min(lo, p.torqueNm);
      hi = std::max(hi, p.torqueNm);
    }
    if (y < lo || y > hi) return false;
  }
  return true;
}

TEST(ContourGrid, BunchedSweepFillsTheSolvedRegionAndNothingElse) {
  // 6 currents x 3 advances at each of 8 speeds: 18 torques bunched at each
  // speed, far apart in speed; the radius alone leaves islands.
  const std::vector<PerformanceMapPoint> pts = sweepMap(8, 6, 3);
  const ContourGrid radiusOnly = buildContourGrid(pts, kEff, ContourFill::radiusOnly);
  for (const auto& g : {buildContourGrid(pts, kEff), buildContourGridLiteral(pts, kEff)}) {
    int holesBefore = 0, holes = 0, changedValued = 0, filledOutside = 0;
    for (int j = 0; j < g.n; ++j)
      for (int i = 0; i < g.n; ++i) {
        const double before = radiusOnly.at(i, j), now = g.at(i, j);
        // Nodes next to a region's edge may miss it by the grid's rounding:
        // only those clearly inside or outside are counted.
        const double eps = 1e-6 * (g.yMax - g.yMin);
        const bool inside = insideSolvedRegion(pts, g.xNode(i), g.yNode(j) - eps) &&
                            insideSolvedRegion(pts, g.xNode(i), g.yNode(j) + eps);
        const bool outside = !insideSolvedRegion(pts, g.xNode(i), g.yNode(j) - eps) &&
                             !insideSolvedRegion(pts, g.xNode(i), g.yNode(j) + eps);
        if (inside && std::isnan(before)) ++holesBefore;
        if (inside && std::isnan(now)) ++holes;
        if (!std::isnan(before) && !sameBits(before, now)) ++changedValued;
        if (outside && std::isnan(before) && !std::isnan(now)) ++filledOutside;
      }
    EXPECT_GT(holesBefore, 1000);  // the fault this guards against
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(changedValued, 0);
    EXPECT_EQ(filledOutside, 0);
    // The filled values lie among the solved ones.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& p : pts) {
      lo = std::min(lo, p.fieldValue(kEff));
      hi = std::max(hi, p.fieldValue(kEff));
    }
    EXPECT_GE(g.vMin, lo);
    EXPECT_LE(g.vMax, hi);
  }
}

TEST(ContourGrid, MapsTheRadiusCoversDrawAsBefore) {
  struct Case {
    const char* name;
    std::vector<PerformanceMapPoint> points;
  };
  const Case cases[] = {
      // The default sweep: 4 currents at each of 6 speeds, one advance each.
      {"default sweep", sweepMap(6, 4, 1)}, {"6 x 1 x 6", sweepMap(6, 6, 1)}, {"dense", sweepMap(24, 14, 1)},
      {"single point", {at(1000, 5, 64)}},  {"one speed", sweepMap(1, 5, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContourGrid before = buildContourGrid(c.points, kEff, ContourFill::radiusOnly);
    const ContourGrid now = buildContourGrid(c.points, kEff);
    int differing = 0;
    for (std::size_t k = 0; k < now.values.size(); ++k) differing += sameBits(before.values[k], now.values[k]) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(sameBits(before.vMin, now.vMin));
    EXPECT_TRUE(sameBits(before.vMax, now.vMax));
  }
}

TEST(MarchingSquares, CaseIndexAndEdgeTable) {
  struct Case {
    double a, b, c, d, level;
    int expectedCase;
    std::vector<EdgePair> edges;
  };
  const Case cases[] = {
      {.a = 0, .b = 0, .c = 0, .d = 0, .level = 0.5, .expectedCase = 0, .edges = {}},
      {.a = 1, .b = 0, .c = 0, .d = 0, .level = 0.5, .expectedCase = 1, .edges = {{0, 3}}},
      // a corner at the level counts as above it
      {.a = 0.5, .b = 0, .c = 0, .d = 0, .level = 0.5, .expectedCase = 1, .edges = {{0, 3}}},
      {.a = 0, .b = 1, .c = 0, .d = 0, .level = 0.5, .expectedCase = 2, .edges = {{0, 1}}},
      {.a = 1, .b = 1, .c = 0, .d = 0, .level = 0.5, .expectedCase = 3, .edges = {{1, 3}}},
      {.a = 0, .b = 0, .c = 1, .d = 0, .level = 0.5, .expectedCase = 4, .edges = {{1, 2}}},
      {.a = 0, .b = 1, .c = 1, .d = 0, .level = 0.5, .expectedCase = 6, .edges = {{0, 2}}},
      {.a = 1, .b = 1, .c = 1, .d = 0, .level = 0.5, .expectedCase = 7, .edges = {{2, 3}}},
      {.a = 0, .b = 0, .c = 0, .d = 1, .level = 0.5, .expectedCase = 8, .edges = {{2, 3}}},
      {.a = 1, .b = 0, .c = 0, .d = 1, .level = 0.5, .expectedCase = 9, .edges = {{0, 2}}},
      {.a = 1, .b = 1, .c = 0, .d = 1, .level = 0.5, .expectedCase = 11, .edges = {{1, 2}}},
      {.a = 0, .b = 0, .c = 1, .d = 1, .level = 0.5, .expectedCase = 12, .edges = {{1, 3}}},
      {.a = 1, .b = 0, .c = 1, .d = 1, .level = 0.5, .expectedCase = 13, .edges = {{0, 1}}},
      {.a = 0, .b = 1, .c = 1, .d = 1, .level = 0.5, .expectedCase = 14, .edges = {{0, 3}}},
      {.a = 1, .b = 1, .c = 1, .d = 1, .level = 0.5, .expectedCase = 15, .edges = {}},
      // Saddles: a and c above (5), b and d above (10), split by the centre.
      // centre exactly at the level
      {.a = 1, .b = 0, .c = 1, .d = 0, .level = 0.5, .expectedCase = 16, .edges = {{0, 1}, {2, 3}}},
      {.a = 1, .b = 0, .c = 1, .d = 0, .level = 0.6, .expectedCase = 18, .edges = {{0, 3}, {1, 2}}},
      {.a = 0, .b = 1, .c = 0, .d = 1, .level = 0.6, .expectedCase = 17, .edges = {{0, 1}, {2, 3}}},
      // centre exactly at the level
      {.a = 0, .b = 1, .c = 0, .d = 1, .level = 0.5, .expectedCase = 19, .edges = {{0, 3}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << c.expectedCase << " level " << c.level);
    const int index = marchingSquaresCase(c.a, c.b, c.c, c.d, c.level);
    EXPECT_EQ(index, c.expectedCase);
    EXPECT_EQ(marchingSquaresEdges(index), c.edges);
  }
  // The unresolved saddles and numbers outside the table give nothing.
  for (int n : {5, 10, -1, 20}) EXPECT_TRUE(marchingSquaresEdges(n).empty());
}

TEST(MarchingSquares, LerpT) {
  EXPECT_EQ(contourLerpT(0.25, 0.0, 1.0), 0.25);
  EXPECT_EQ(contourLerpT(0.25, 1.0, 0.0), 0.75);
  EXPECT_EQ(contourLerpT(5.0, 0.0, 1.0), 1.0);
  EXPECT_EQ(contourLerpT(-5.0, 0.0, 1.0), 0.0);
  EXPECT_EQ(contourLerpT(3.0, 2.0, 2.0 + 1e-13), 0.5);
}

}  // namespace
}  // namespace corvane
