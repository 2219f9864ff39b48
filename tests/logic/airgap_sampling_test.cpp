#include "logic/airgap_sampling.h"

#include <cmath>

#include <gtest/gtest.h>

#include "models/numeric.h"

namespace corvane {
namespace {

// An annular sector of `spokes` x `rings` quads of two triangles between radii
// 20 and 30 whose element fields are radial, of size f(centroid angle).
struct SectorField {
  std::vector<double> nodes;
  std::vector<std::int32_t> tris;
  std::vector<double> bx, by;

  template <typename F>
  SectorField(double sectorDeg, int rings, int spokes, F radialB) {
    for (int i = 0; i <= rings; ++i) {
      for (int j = 0; j <= spokes; ++j) {
        const double r = 20.0 + 10.0 * i / rings, th = sectorDeg * kPi / 180.0 * j / spokes;
        nodes.push_back(r * std::cos(th));
        nodes.push_back(r * std::sin(th));
      }
    }
    auto id = [&](int i, int j) { return i * (spokes + 1) + j; };
    for (int i = 0; i < rings; ++i) {
      for (int j = 0; j < spokes; ++j) {
        const std::int32_t q[2][3] = {{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                                      {id(i, j), id(i + 1, j + 1), id(i, j + 1)}};
        for (const auto& t : q) {
          double cx = 0, cy = 0;
          for (std::int32_t n : t) {
            tris.push_back(n);
            cx += nodes[2 * n] / 3;
            cy += nodes[2 * n + 1] / 3;
          }
          const double th = std::atan2(cy, cx), b = radialB(th);
          bx.push_back(b * std::cos(th));
          by.push_back(b * std::sin(th));
        }
      }
    }
  }
  FieldTriangles view() const { return {nodes, tris, bx, by}; }
};

struct PeriodCase {
  const char* name;
  int slots;
  int polePairs;
  double sectorDeg;  // what gcd(slots, 2 p) makes of it
};

class AirgapOverPeriod : public ::testing::TestWithParam<PeriodCase> {};

// A field cos(p theta) meshed on one sector only reads as cos(electrical
// angle) all round the period: the sectors after the first are copies with
// the sign of their pole count, one sample every half degree.
TEST_P(AirgapOverPeriod, RepeatsTheSectorWithItsSign) {
  const PeriodCase c = GetParam();
  const SectorField f(c.sectorDeg, 4, 360, [&](double th) { return std::cos(c.polePairs * th); });
  const AirgapSamples s = airgapOverElecPeriod(f.view(), 25.0, c.polePairs, c.slots, 0.5);
  ASSERT_EQ(s.angleDeg.size(), 720u);
  for (std::size_t k = 0; k < s.angleDeg.size(); ++k) {
    ASSERT_EQ(s.angleDeg[k], 0.5 * static_cast<double>(k));
    // The element holding the point is at most half an element away.
    const double tol = c.polePairs * c.sectorDeg / 360.0 * kPi / 180.0 + 1e-9;
    EXPECT_NEAR(s.brT[k], std::cos(s.angleDeg[k] * kPi / 180.0), tol) << s.angleDeg[k];
    EXPECT_NEAR(s.btT[k], 0.0, tol) << s.angleDeg[k];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, AirgapOverPeriod,
    ::testing::Values(PeriodCase{.name = "antiPeriodic", .slots = 24, .polePairs = 2, .sectorDeg = 90},
                      PeriodCase{.name = "periodic", .slots = 12, .polePairs = 4, .sectorDeg = 90},
                      PeriodCase{.name = "oneSectorPerPeriod", .slots = 9, .polePairs = 3, .sectorDeg = 120}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AirgapCircle, PointsOnEdgesTakeTheMeanAndPointsOutsideNone) {
  // One degree per spoke: the field is 1 before 45 degrees and 3 after, so a
  // point on the radial edge at 45 degrees lies in one element of each.
  const int spokes = 90;
  const SectorField f(90, 2, spokes, [](double) { return 1.0; });
  std::vector<double> bx(f.bx.size());
  for (std::size_t e = 0; e < bx.size(); ++e) bx[e] = (e / 2) % spokes < 45 ? 1.0 : 3.0;
  const std::vector<double> by(bx.size(), 0.0);
  const AirgapSamples onEdge = sampleAirgapCircle({f.nodes, f.tris, bx, by}, 22.5, {45.0, 44.5});
  ASSERT_EQ(onEdge.angleDeg.size(), 2u);
  EXPECT_NEAR(onEdge.brT[0], 2.0 * std::cos(kPi / 4), 1e-12);
  EXPECT_NEAR(onEdge.btT[0], -2.0 * std::sin(kPi / 4), 1e-12);
  EXPECT_NEAR(onEdge.brT[1], std::cos(44.5 * kPi / 180), 1e-12);

  // Outside the mesh: beyond its radii, its angles, or no angle at all.
  EXPECT_TRUE(sampleAirgapCircle(f.view(), 35.0, {10.0}).angleDeg.empty());
  EXPECT_TRUE(sampleAirgapCircle(f.view(), 25.0, {120.0, NAN}).angleDeg.empty());
  EXPECT_TRUE(sampleAirgapCircle(f.view(), NAN, {10.0}).angleDeg.empty());
  EXPECT_TRUE(airgapOverElecPeriod(f.view(), 25.0, 2, 24, 0.0).angleDeg.empty());
}

TEST(AirgapCircle, MidRadiusOfEachTopology) {
  EXPECT_DOUBLE_EQ(airgapMidRadius(55.0, 100.0, 1.0, false), 27.0);
  EXPECT_DOUBLE_EQ(airgapMidRadius(20.0, 60.0, 1.0, true), 30.5);
}

}  // namespace
}  // namespace corvane
