// The slot outline the drawing, the DXF writer and the 3-D model share: the
// 0.2 mm floor of the width, the opening limited to the tip width, the chamfer
// at the tooth angle clamped to 0.6 of the slot depth (and none for an angle
// that gives nothing sound), both topologies, and the rounded corners' limits.
#include "logic/slot_outline.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "models/numeric.h"
#include "support/machine_geometries.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using corvane::testing::outerRotor;

TEST(SlotOutline, WidthIsThePitchLessTheToothNeverUnderAFifthOfAMillimetre) {
  EXPECT_DOUBLE_EQ(slotWidthAt(30, 24, 4), 2 * kPi * 30 / 24 - 4);
  EXPECT_EQ(slotWidthAt(30, 24, 40), 0.2);  // a tooth wider than the pitch
  EXPECT_EQ(slotWidthAt(0, 24, 4), 0.2);
}

TEST(SlotOutline, OpeningChamferAndYokeFollowTheGeometry) {
  struct Case {
    const char* name;
    Geometry g;
    double toothAngleDeg;
    double slotOpeningMm;
    bool chamferClamped;  // to 0.6 of the depth from the tips to the yoke
    bool noChamfer;
  };
  const Case cases[] = {
      {.name = "inner rotor",
       .g = Geometry{},
       .toothAngleDeg = 28,
       .slotOpeningMm = 2.2,
       .chamferClamped = false,
       .noChamfer = false},
      {.name = "outer rotor",
       .g = outerRotor(),
       .toothAngleDeg = 28,
       .slotOpeningMm = 2.2,
       .chamferClamped = false,
       .noChamfer = false},
      {.name = "steep tooth",
       .g = Geometry{},
       .toothAngleDeg = 89.9,
       .slotOpeningMm = 0.5,
       .chamferClamped = true,
       .noChamfer = false},
      {.name = "steep outer",
       .g = outerRotor(),
       .toothAngleDeg = 89.9,
       .slotOpeningMm = 0.5,
       .chamferClamped = true,
       .noChamfer = false},
      {.name = "opening wider than the tip",
       .g = Geometry{},
       .toothAngleDeg = 28,
       .slotOpeningMm = 50,
       .chamferClamped = false,
       .noChamfer = true},
      {.name = "negative angle",
       .g = Geometry{},
       .toothAngleDeg = -30,
       .slotOpeningMm = 2.2,
       .chamferClamped = false,
       .noChamfer = true},
      {.name = "angle not a number",
       .g = Geometry{},
       .toothAngleDeg = kNaN,
       .slotOpeningMm = 2.2,
       .chamferClamped = false,
       .noChamfer = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g = c.g;
    g.toothAngleDeg = c.toothAngleDeg;
    g.slotOpeningMm = c.slotOpeningMm;
    const SlotOutline o = slotOutline(g);
    const double towardsYoke = g.isOuterRotor() ? -1 : 1;
    EXPECT_DOUBLE_EQ(o.rTip, g.rBore() + towardsYoke * g.toothTipDepthMm);
    EXPECT_DOUBLE_EQ(o.rYoke, g.rStatorYokeIn());
    const double halfTip = slotWidthAt(o.rTip, g.slots, g.toothWidthMm) / 2;
    EXPECT_DOUBLE_EQ(o.halfOpening, std::min(halfTip, g.slotOpeningMm / 2));
    EXPECT_DOUBLE_EQ(o.halfYoke, slotWidthAt(o.rYoke, g.slots, g.toothWidthMm) / 2);
    EXPECT_DOUBLE_EQ(o.halfWedge, slotWidthAt(o.rWedge, g.slots, g.toothWidthMm) / 2);
    const double chamfer = (o.rWedge - o.rTip) * towardsYoke;
    EXPECT_GE(chamfer, 0);
    if (c.noChamfer) {
      EXPECT_EQ(chamfer, 0);
    } else if (c.chamferClamped) {
      EXPECT_NEAR(chamfer, 0.6 * std::abs(o.rYoke - o.rTip), 1e-12);
    } else {
      EXPECT_NEAR(chamfer, (halfTip - o.halfOpening) * std::tan(g.toothAngleDeg * kPi / 180), 1e-12);
    }
    // The outline is mirror-symmetric about the slot's centre line, open at
    // the tips and filleted at the yoke only.
    const auto k = o.corners();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(k[i].r, k[5 - i].r);
      EXPECT_EQ(k[i].offset, -k[5 - i].offset);
    }
    EXPECT_EQ(o.cornerRadii(2), (std::array<double, 6>{0, 0, 2 * g.slotFilletMm, 2 * g.slotFilletMm, 0, 0}));
  }
}

TEST(SlotOutline, CentreLinesStartHalfASlotPastTheTop) {
  EXPECT_DOUBLE_EQ(SlotOutline::centreAngle(0, 24), 2 * kPi / 24 * 0.5 - kPi / 2);
  EXPECT_NEAR(SlotOutline::centreAngle(23, 24) - SlotOutline::centreAngle(22, 24), 2 * kPi / 24, 1e-12);
  EXPECT_EQ((SlotCorner{0, 1}).angle(0.3), 0.3);  // at the centre no offset turns it
  EXPECT_DOUBLE_EQ((SlotCorner{10, 1}).angle(0.3), 0.4);
}

TEST(SlotOutline, RoundedCornersStopAtHalfEachEdge) {
  const std::vector<Pt> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    double radius;
    bool rounded;
    Pt from;  // corner 0's start, on the edge from corner 3
  };
  for (const Case& c : {Case{0, false, {0, 0}}, Case{2, true, {0, 2}}, Case{100, true, {0, 5}},
                        Case{kNaN, false, {0, 0}}, Case{std::numeric_limits<double>::infinity(), false, {0, 0}}}) {
    const std::vector<RoundedCorner> r = roundCorners(square, {c.radius, c.radius, c.radius, c.radius});
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].rounded, c.rounded) << c.radius;
    EXPECT_EQ(r[0].from, c.from) << c.radius;
    EXPECT_EQ(r[0].corner, (Pt{0, 0}));
  }
  // Missing radii are sharp; a repeated point has no edge to shorten.
  const std::vector<RoundedCorner> r = roundCorners({{0, 0}, {0, 0}, {4, 0}}, {3});
  EXPECT_FALSE(r[1].rounded);
  EXPECT_TRUE(r[0].rounded);
  EXPECT_EQ(r[0].from, (Pt{2, 0}));  // half the edge from (4, 0)
  EXPECT_EQ(r[0].to, (Pt{0, 0}));    // no edge towards its twin
  EXPECT_TRUE(roundCorners({}, {1}).empty());
}

}  // namespace
}  // namespace corvane
