/*
 * Tests the slot geometry and the wire packing built on it. slotTrapezoid gives a Region,
 * applySeparator may cut it in two, packCircles puts wire centres into a Region, and
 * windingCuboidAreaMm2 measures the rectangle the placed wires occupy. Expected shapes are worked
 * out by hand from the default slot, with x measured from the slot's axis and y from 0 at the
 * narrow end. Packings are judged by properties instead, so a different lattice may pass as long
 * as clearance, spacing and the fits flag hold.
 */
#include "logic/packing_logic.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr double kPiD = 3.14159265358979323846;

// Default stator: 24 slots, bore radius 27.5 mm, tooth 14 mm deep and 4 mm
// wide, tip 1.2 mm.
Region defaultSlot() { return slotTrapezoid(24, 27.5, 14.0, 1.2, 4.0, false); }

// Every wire inside its region with its clearance, no two wires overlapping,
// checked on the result by brute force.
void expectSoundPacking(const PackResult& pack, const Region& region, double margin, double dw) {
  // Stricter than wires not touching: centres stay 0.05 mm further apart than dw. For dw 0.72 the
  // pitch is 0.77, so the squared distance must reach 0.5929, less 1e-9 for rounding.
  const double pitch = dw + 0.05;
  for (std::size_t i = 0; i < pack.centres.size(); ++i) {
    const Pt& c = pack.centres[i];
    // Clearance is taken at the centre, so it has to cover the radius and the margin: 0.72 / 2 +
    // 0.2 = 0.56 mm. A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_GE(region.clearance(c.x, c.y), dw / 2 + margin - 1e-12) << "wire " << i;
    for (std::size_t j = 0; j < i; ++j) {
      const double dx = c.x - pack.centres[j].x;
      const double dy = c.y - pack.centres[j].y;
      ASSERT_GE(dx * dx + dy * dy, pitch * pitch - 1e-9) << "wires " << j << " and " << i;
      ASSERT_GT(std::sqrt(dx * dx + dy * dy), dw) << "wires " << j << " and " << i;
    }
  }
}

TEST(SlotShapes, TrapezoidOfTheDefaultSlot) {
  const Region r = defaultSlot();
  ASSERT_EQ(r.points.size(), 4u);
  // Slot width is the arc of one slot pitch less the tooth. At 27.5 + 1.2 = 28.7 mm the arc is
  // 7.51, leaving 3.51; at 27.5 + 14 = 41.5 mm it is 10.86, leaving 6.86. The height is 14 - 1.2 =
  // 12.8.
  const double w1 = 2 * kPiD * 28.7 / 24 - 4;
  const double w2 = 2 * kPiD * 41.5 / 24 - 4;
  EXPECT_NEAR(r.points[0].x, -w1 / 2, 1e-12);
  EXPECT_NEAR(r.points[1].x, w1 / 2, 1e-12);
  EXPECT_NEAR(r.points[2].x, w2 / 2, 1e-12);
  EXPECT_EQ(r.points[2].y, 12.8);
  EXPECT_NEAR(r.area(), (w1 + w2) / 2 * 12.8, 1e-9);
  const Pt c = r.centroid();
  // The sign convention the packing checks rest on: positive inside, 0 on the outline, negative
  // outside.
  EXPECT_GT(r.clearance(c.x, c.y), 0);
  for (const Pt& p : r.points) EXPECT_NEAR(r.clearance(p.x, p.y), 0.0, 1e-12);
  EXPECT_LT(r.clearance(0, -1), 0);
}

TEST(SlotShapes, ClampsKeepADegenerateSlotDrawable) {
  // 1.25 - 1.2 leaves 0.05 mm of depth, which is raised to 0.1.
  const Region shallow = slotTrapezoid(24, 27.5, 1.25, 1.2, 4.0, false);
  EXPECT_DOUBLE_EQ(shallow.points[2].y, 0.1);
  // A 40 mm tooth is wider than the pitch arc at both ends, so both widths would be negative; each
  // half width is held at 0.1.
  const Region wide = slotTrapezoid(24, 27.5, 14.0, 1.2, 40.0, false);
  EXPECT_DOUBLE_EQ(wide.points[1].x, 0.1);
  EXPECT_DOUBLE_EQ(wide.points[2].x, 0.1);
}

TEST(SlotShapes, OutlineNarrowsTheOpeningToTheSlot) {
  // The 2.2 mm opening spans -1.1 to 1.1 and runs from y = -1.2 up to 0, where the trapezoid
  // begins, so outline and Region share one coordinate system.
  const auto o = slotOutlineWithOpening(24, 27.5, 2.2, 14.0, 1.2, 4.0, false);
  ASSERT_EQ(o.size(), 8u);
  EXPECT_EQ(o[0], (Pt{-1.1, -1.2}));
  EXPECT_EQ(o[2], (Pt{1.1, 0.0}));
  const double w1 = 2 * kPiD * 28.7 / 24 - 4;
  // An opening wider than the slot is cut back to the slot's narrow end, half of 3.51 mm here.
  const auto wide = slotOutlineWithOpening(24, 27.5, 50.0, 14.0, 1.2, 4.0, false);
  EXPECT_NEAR(wide[1].x, w1 / 2, 1e-12);
  // A negative tip height counts as 0, which leaves the opening without depth.
  const auto noTip = slotOutlineWithOpening(24, 27.5, 2.2, 14.0, -0.5, 4.0, false);
  EXPECT_EQ(noTip[0].y, 0.0);
  EXPECT_EQ(noTip[1].y, 0.0);
}

TEST(Separator, SplitsIntoHalvesAThicknessApart) {
  const Region r = defaultSlot();
  EXPECT_EQ(applySeparator(r, "none", 0.2), std::vector<Region>{r});
  // The direction is matched by exact case; a word that is not known returns the region whole.
  EXPECT_EQ(applySeparator(r, "Vertical", 0.2), std::vector<Region>{r});

  const auto v = applySeparator(r, "vertical", 0.2);
  ASSERT_EQ(v.size(), 2u);
  ASSERT_EQ(v[0].points.size(), 4u);
  ASSERT_EQ(v[1].points.size(), 4u);
  EXPECT_NEAR(v[0].bounds().maxX, -0.1, 1e-12);
  EXPECT_NEAR(v[1].bounds().minX, 0.1, 1e-12);
  EXPECT_EQ(v[0].bounds().minX, r.bounds().minX);
  EXPECT_EQ(v[1].bounds().maxX, r.bounds().maxX);

  // The cut is centred on half the depth, 12.8 / 2 = 6.4, and takes 0.1 mm from each side, hence
  // 6.3 and 6.5. The half nearer the narrow end comes first.
  const auto h = applySeparator(r, "horizontal", 0.2);
  ASSERT_EQ(h.size(), 2u);
  const Region& lower = h[0];
  const Region& upper = h[1];
  EXPECT_EQ(lower.bounds().minY, 0.0);
  EXPECT_NEAR(lower.bounds().maxY, 6.3, 1e-12);
  EXPECT_NEAR(upper.bounds().minY, 6.5, 1e-12);
  EXPECT_EQ(upper.bounds().maxY, 12.8);
  // The cut corners lie on the slot walls.
  for (const Region* part : {&lower, &upper}) {
    for (const Pt& p : part->points) EXPECT_NEAR(r.clearance(p.x, p.y), 0.0, 1e-9);
  }
  // The strip between them: 0.2 mm deep, as wide as the cut faces (half
  // widths at the lower's third corner and the upper's first).
  EXPECT_NEAR(lower.area() + upper.area() + 0.2 * (lower.points[2].x + upper.points[0].x), r.area(), 1e-9);
}

TEST(PackCircles, EmptyRequestsAndTooSmallRegions) {
  const Region r = defaultSlot();
  // Asking for no wires, or for fewer than none, is a request that was met, not a failure.
  const PackResult none = packCircles(0, r, 0.2, 0.72);
  EXPECT_TRUE(none.fits);
  EXPECT_TRUE(none.centres.empty());
  EXPECT_TRUE(packCircles(-4, r, 0.2, 0.72).fits);

  // A 0.2 by 0.1 mm region cannot give any point the 0.56 mm of clearance this wire needs.
  const Region tiny{{{-0.1, 0}, {0.1, 0}, {0.1, 0.1}, {-0.1, 0.1}}};
  const PackResult p = packCircles(3, tiny, 0.2, 0.72);
  EXPECT_FALSE(p.fits);
  EXPECT_TRUE(p.centres.empty());
  EXPECT_EQ(windingCuboidAreaMm2(p, 0.72), 0.0);
}

TEST(PackCircles, OverfullSlotKeepsTheMostPlaced) {
  const Region r = defaultSlot();
  // A request that cannot be met still returns the wires that did fit, and they obey the same
  // spacing rules as a full packing.
  const PackResult p = packCircles(100000, r, 0.2, 0.72);
  EXPECT_FALSE(p.fits);
  EXPECT_GT(p.centres.size(), 50u);
  expectSoundPacking(p, r, 0.2, 0.72);
  // Asking for exactly that many fits them all.
  const PackResult exact = packCircles(static_cast<std::int64_t>(p.centres.size()), r, 0.2, 0.72);
  EXPECT_TRUE(exact.fits);
  EXPECT_EQ(exact.centres.size(), p.centres.size());
}

TEST(PackCircles, PlacedWiresNeverOverlapAndStayInside) {
  struct Case {
    const char* name;
    Region region;
    std::int64_t count;
    double margin, dw;
  };
  const Region slot = defaultSlot();
  const Case cases[] = {
      {.name = "default slot, gauge 22", .region = slot, .count = 48, .margin = 0.2, .dw = 0.7238},
      {.name = "default slot, thick wire", .region = slot, .count = 20, .margin = 0.2, .dw = 1.6},
      {.name = "default slot, gauge 40", .region = slot, .count = 800, .margin = 0.2, .dw = 0.16},
      {.name = "narrow deep slot",
       .region = slotTrapezoid(48, 40, 30, 1, 3, false),
       .count = 60,
       .margin = 0.3,
       .dw = 0.5},
      {.name = "wide shallow slot",
       .region = slotTrapezoid(6, 20, 6, 0.5, 3, false),
       .count = 150,
       .margin = 0.1,
       .dw = 0.6},
      {.name = "left half",
       .region = applySeparator(slot, "vertical", 0.2)[0],
       .count = 24,
       .margin = 0.2,
       .dw = 0.7238},
      {.name = "upper half",
       .region = applySeparator(slot, "horizontal", 0.2)[1],
       .count = 24,
       .margin = 0.2,
       .dw = 0.7238},
      {.name = "no margin", .region = slot, .count = 60, .margin = 0.0, .dw = 0.9},
      {.name = "triangle", .region = Region{{{0, 0}, {10, 0}, {5, 8}}}, .count = 40, .margin = 0.1, .dw = 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PackResult p = packCircles(c.count, c.region, c.margin, c.dw);
    EXPECT_LE(static_cast<std::int64_t>(p.centres.size()), c.count);
    // No row claims that its count fits; fits only has to agree with the number of wires returned,
    // so a row stays valid when the packing gets denser.
    EXPECT_EQ(p.fits, static_cast<std::int64_t>(p.centres.size()) == c.count);
    expectSoundPacking(p, c.region, c.margin, c.dw);
  }
}

// Returning at all is half of each check here, as a bad pitch or extent could keep a lattice loop
// from ending. The other half is that fits is false.
TEST(PackCircles, DegenerateSizesNeverHang) {
  const Region r = defaultSlot();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Non-positive and non-finite pitches, absurd regions, huge counts.
  EXPECT_FALSE(packCircles(10, r, 0.2, -0.05).fits);
  // The pitch is dw + 0.05, so the case above gives exactly 0 and this one -0.95.
  EXPECT_FALSE(packCircles(10, r, 0.2, -1.0).fits);
  EXPECT_FALSE(packCircles(10, r, 0.2, nan).fits);
  EXPECT_FALSE(packCircles(10, r, nan, 0.5).fits);
  EXPECT_FALSE(packCircles(10, r, 0.2, inf).fits);
  EXPECT_FALSE(packCircles(10, Region{}, 0.2, 0.5).fits);
  EXPECT_FALSE(packCircles(10, Region{{{0, 0}, {inf, 0}, {0, 1}}}, 0.2, 0.5).fits);
  EXPECT_FALSE(packCircles(10, Region{{{0, 0}, {nan, 0}, {0, 1}}}, 0.2, 0.5).fits);
  EXPECT_FALSE(packCircles(std::numeric_limits<std::int64_t>::max(), r, 0.2, 0.5).fits);
  // A region whose lattice would have billions of sites holds nothing.
  const Region huge{{{-1e6, 0}, {1e6, 0}, {1e6, 1e6}, {-1e6, 1e6}}};
  EXPECT_FALSE(packCircles(5, huge, 0.2, 0.1).fits);
  // Coordinates so far out that the pitch is lost to rounding.
  const Region far{{{1e15, 0}, {1e15 + 10, 0}, {1e15 + 10, 10}, {1e15, 10}}};
  // Near 1e15 neighbouring doubles are 0.125 apart, so steps of 0.55 cannot be represented.
  EXPECT_FALSE(packCircles(5, far, 0.2, 0.5).fits);
}

TEST(PackCircles, OccupiedRectangle) {
  // The rectangle encloses whole wires, so dw is added to the span of the centres: 0 + 0.8 each
  // way for one wire, and 1.0 + 0.2 by 0.5 + 0.2 for two.
  PackResult one{true, {{1.0, 2.0}}};
  EXPECT_DOUBLE_EQ(windingCuboidAreaMm2(one, 0.8), 0.64);
  PackResult two{true, {{0.0, 0.0}, {1.0, 0.5}}};
  EXPECT_DOUBLE_EQ(windingCuboidAreaMm2(two, 0.2), 1.2 * 0.7);
  // With a wire placed, the area has a floor of 1e-6, unlike the plain 0 of an empty packing.
  EXPECT_EQ(windingCuboidAreaMm2(one, 0.0), 1e-6);
}

}  // namespace
}  // namespace corvane
