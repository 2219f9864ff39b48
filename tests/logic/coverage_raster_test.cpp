#include "logic/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr std::uint32_t kBg = 0xFF000000;

struct Canvas {
  Canvas(int width, int height)
      : w(width), h(height), px(static_cast<std::size_t>(w) * h, kBg), raster(px.data(), w, h, w) {}
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
  int w, h;
  std::vector<std::uint32_t> px;
  CoverageRaster raster;
};

int green(std::uint32_t c) { return (c >> 8) & 0xFF; }

TEST(CoverageRaster, FillsExactAreaCoverage) {
  Canvas c(20, 10);
  // Pixel-aligned square: full inside, nothing outside.
  c.raster.fill(std::vector<Pt>{{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 0xFF00FF00);
  EXPECT_EQ(c.at(2, 2), 0xFF00FF00u);
  EXPECT_EQ(c.at(5, 5), 0xFF00FF00u);
  EXPECT_EQ(c.at(1, 3), kBg);
  EXPECT_EQ(c.at(6, 3), kBg);
  // Half-pixel edges give half coverage; a quarter at the corner.
  c.raster.fill(std::vector<Pt>{{10.5, 2.5}, {14.5, 2.5}, {14.5, 6}, {10.5, 6}}, 0xFF00FF00);
  EXPECT_NEAR(green(c.at(10, 4)), 128, 1);
  EXPECT_NEAR(green(c.at(14, 4)), 128, 1);
  EXPECT_NEAR(green(c.at(10, 2)), 64, 1);
  EXPECT_EQ(c.at(12, 4), 0xFF00FF00u);
  // Either winding fills the same.
  Canvas d(20, 10);
  d.raster.fill(std::vector<Pt>{{10.5, 2.5}, {10.5, 6}, {14.5, 6}, {14.5, 2.5}}, 0xFF00FF00);
  for (int y = 0; y < 10; ++y) {
    for (int x = 10; x < 16; ++x) EXPECT_EQ(d.at(x, y), c.at(x, y)) << x << "," << y;
  }
  // A triangle's coverage adds up to its area.
  Canvas t(20, 20);
  t.raster.fill(std::vector<Pt>{{1.3, 2.7}, {17.9, 5.1}, {6.2, 18.4}}, 0xFF00FF00);
  double sum = 0;
  for (std::uint32_t p : t.px) sum += green(p) / 255.0;
  const double area = std::fabs((17.9 - 1.3) * (18.4 - 2.7) - (6.2 - 1.3) * (5.1 - 2.7)) / 2;
  EXPECT_NEAR(sum, area, 0.5);
}

TEST(CoverageRaster, GrownFacesShowNoSeam) {
  // Two triangles sharing a diagonal, in the same colour: without growth a
  // quarter of the background bleeds through along the diagonal; grown by
  // 0.3 px each side, under 3 %.
  const std::vector<Pt> a{{1, 1}, {15, 1}, {15, 15}}, b{{1, 1}, {15, 15}, {1, 15}};
  for (double grow : {0.0, 0.3}) {
    Canvas c(16, 16);
    c.raster.fill(a, 0xFF00FF00, grow);
    c.raster.fill(b, 0xFF00FF00, grow);
    int worst = 255;
    for (int k = 2; k < 14; ++k) worst = std::min(worst, green(c.at(k, k)));
    if (grow == 0.0) {
      EXPECT_LT(worst, 200);
    } else {
      EXPECT_GE(worst, 247);
    }
  }
  // Growth moves each edge out by that much: 0.3 px more of each outer pixel.
  Canvas g(10, 10);
  g.raster.fill(std::vector<Pt>{{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 0xFF00FF00, 0.3);
  EXPECT_NEAR(green(g.at(1, 4)), 0.3 * 255, 1);
  EXPECT_NEAR(green(g.at(6, 4)), 0.3 * 255, 1);
  // A sliver's sharp corners are bevelled: the outline stays near the sliver.
  for (const Pt& p : grownOutline(std::vector<Pt>{{0, 0}, {100, 0}, {0, 0.01}}, 0.3)) {
    EXPECT_GT(p.x, -0.61);
    EXPECT_LT(p.x, 100.61);
    EXPECT_LT(std::fabs(p.y), 0.62);
  }
  EXPECT_EQ(grownOutline(std::vector<Pt>{{0, 0}, {1, 1}, {1, 1}, {0, 0}}, 0.3).size(), 2u);
}

TEST(CoverageRaster, ClipsAndSkipsWhatCannotBeDrawn) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Canvas c(8, 8);
  // Reaching far beyond the buffer: only the part inside is filled.
  c.raster.fill(std::vector<Pt>{{-1e9, -1e9}, {4, -1e9}, {4, 1e9}, {-1e9, 1e9}}, 0xFF00FF00, 0.3);
  EXPECT_EQ(c.at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(c.at(3, 7), 0xFF00FF00u);
  EXPECT_NEAR(green(c.at(4, 3)), 0.3 * 255, 1);
  EXPECT_EQ(c.at(5, 3), kBg);
  Canvas d(8, 8);
  for (const std::vector<Pt>& bad :
       {std::vector<Pt>{{0, 0}, {nan, 4}, {4, 4}}, std::vector<Pt>{{0, 0}, {inf, 4}, {4, 4}},
        std::vector<Pt>{{0, 0}, {4, 4}}, std::vector<Pt>{}, std::vector<Pt>{{20, 20}, {30, 20}, {30, 30}},
        std::vector<Pt>{{-9, 1}, {-1, 1}, {-1, 5}}}) {
    d.raster.fill(bad, 0xFF00FF00, 0.3);
  }
  d.raster.fill(std::vector<Pt>{{1, 1}, {3, 1}, {3, 3}}, 0xFF00FF00, nan);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (x >= 1 && x < 3 && y >= 1 && y < 3) continue;
      EXPECT_EQ(d.at(x, y) == kBg || green(d.at(x, y)) < 128, true);
    }
  }
  // Translucent colours blend source over.
  Canvas e(4, 4);
  e.raster.fill(std::vector<Pt>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0x8000FF00);
  EXPECT_NEAR(green(e.at(1, 1)), 128, 1);
  EXPECT_EQ(e.at(1, 1) >> 24, 0xFFu);
  // An empty buffer draws nothing and does not fail.
  CoverageRaster none(nullptr, 0, 0, 0);
  none.fill(std::vector<Pt>{{0, 0}, {4, 0}, {4, 4}}, 0xFF00FF00);
}

TEST(CoverageRaster, BandsAtOnceDrawTheSamePicture) {
  // Overlapping faces in many colours, some across band edges and beyond the
  // buffer: any number of bands gives the same pixels as one.
  std::vector<Pt> points;
  std::vector<RasterFace> faces;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int i = 0; i < 600; ++i) {
    const double cx = next() * 140 - 10, cy = next() * 110 - 10, r = 0.3 + next() * (i % 50 == 0 ? 60 : 6);
    const auto first = static_cast<std::uint32_t>(points.size());
    const int n = 3 + i % 4;
    for (int k = 0; k < n; ++k) {
      const double a = k * 6.283185307179586 / n + next();
      points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    faces.push_back({first, static_cast<std::uint32_t>(n), 0xFF000000u | (seed & 0xFFFFFFu)});
  }
  faces.push_back({static_cast<std::uint32_t>(points.size()) - 2, 9, 0xFFFFFFFF});  // runs past the points: skipped
  auto draw = [&](int threads, double scale) {
    std::vector<std::uint32_t> px(120 * 100, kBg);
    fillFaces(px.data(), 120, 100, 120, points, faces, scale, 0.3, threads);
    return px;
  };
  const auto one = draw(1, 1.0);
  EXPECT_NE(std::count(one.begin(), one.end(), kBg), static_cast<long>(one.size()));
  for (int threads : {2, 3, 4, 7}) {
    const auto many = draw(threads, 1.0);
    for (std::size_t i = 0; i < many.size(); ++i) {
      ASSERT_EQ(many[i], one[i]) << threads << " threads, pixel " << i % 120 << "," << i / 120;
    }
  }
  EXPECT_EQ(draw(4, 2.0), draw(1, 2.0));
  fillFaces(nullptr, 0, 0, 0, points, faces, 1.0, 0.3, 4);
}

}  // namespace
}  // namespace corvane
