// Radii, angle wrapping, pole indexing and the region classifier.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mesh/sector_geometry.h"
#include "solver_test_support.h"

namespace {

// Full double precision matters here: the wrap test uses 2 * kPi as a strict upper bound, and
// several expectations allow only a few units in the last place.
constexpr double kPi = 3.14159265358979323846;

// Keeps a geometry together with the radii computed from it. The functions under test take both,
// and radii from another geometry would give meaningless regions.
struct Machine {
  MachineGeometry g;
  MachineRadii r;
};

// Decodes the input and derives the radii in the order the other calls need. A failure is recorded
// with EXPECT_TRUE because the fatal ASSERT macros cannot be used in a function that returns a
// value, so the calling test carries on.
Machine make(const FeaInput& in) {
  Machine m{machine_geometry_from_input(in), {}};
  EXPECT_TRUE(compute_radii(m.g, m.r));
  return m;
}

TEST(SectorGeometry, InnerRotorRadii) {
  const Machine m = make(solver_test::default_input());
  EXPECT_DOUBLE_EQ(m.r.inner_radius, 0.008);
  EXPECT_DOUBLE_EQ(m.r.gap_stator_radius, 0.0275);
  // The bore radius plus the tooth depth: 0.0275 + 0.014 = 0.0415, which leaves a yoke of 0.0085
  // up to the outer radius 0.05.
  EXPECT_DOUBLE_EQ(m.r.slot_bottom_radius, 0.0415);
  EXPECT_DOUBLE_EQ(m.r.magnet_outer_radius, 0.0275 - 0.0008);
  EXPECT_DOUBLE_EQ(m.r.rotor_surface_radius, 0.0275 - 0.0008 - 0.004);
  EXPECT_EQ(m.r.gap.inner, m.r.magnet_outer_radius);
  EXPECT_EQ(m.r.gap.outer, m.r.gap_stator_radius);
  // The magnet arc is given in electrical degrees. With two pole pairs 150 becomes 75 mechanical
  // degrees, and half of that is 37.5 degrees, about 0.6545 rad.
  EXPECT_DOUBLE_EQ(m.r.magnet_half_arc, 150 * kPi / 180 / 2 / 2);
  // A quarter of the pole pitch in the negative direction: four poles give a pitch of pi / 2, so
  // pole 0 is centred at -pi / 8.
  EXPECT_DOUBLE_EQ(m.r.pole_offset, -(kPi / 2) / 4);
  EXPECT_EQ(m.r.flat_bottom, 0);  // radial magnets
  EXPECT_DOUBLE_EQ(m.r.r_max, 0.05);
}

// The band is the same one whoever asks: the sector's radii, the stator
// diameters (the torque annulus, the result's airgap) and the middle circle
// (the airgap samples) of both topologies.
TEST(SectorGeometry, AirgapBandOfBothTopologies) {
  for (const FeaInput& in : {solver_test::default_input(), solver_test::outer_rotor_input()}) {
    const Machine m = make(in);
    const bool outer = in.outer_rotor == 1;
    // Computed from the raw diameters without using the radii, then compared exactly, so the two
    // routes may not differ even by rounding.
    const corvane::AirgapBand band = corvane::airgapBand(in.stator_inner_d_m, in.stator_outer_d_m, in.airgap_m, outer);
    EXPECT_EQ(band.inner, m.r.gap.inner) << outer;
    EXPECT_EQ(band.outer, m.r.gap.outer) << outer;
    EXPECT_NEAR(band.outer - band.inner, in.airgap_m, 1e-15) << outer;
    // The stator surface bounds the gap on the outside for an inner rotor and on the inside for an
    // outer rotor.
    EXPECT_EQ(outer ? band.inner : band.outer, m.r.gap_stator_radius) << outer;
    const double mid = corvane::airgapMidRadius(in.stator_inner_d_m, in.stator_outer_d_m, in.airgap_m, outer);
    EXPECT_NEAR(mid, (band.inner + band.outer) / 2.0, 1e-15) << outer;
    // The middle circle lies in the air of the gap.
    EXPECT_EQ(classify_region(m.g, m.r, 0.3, mid, 0), corvane::kRegionAir) << outer;
  }
}

TEST(SectorGeometry, OuterRotorInvalidWhenRingNotOutside) {
  FeaInput in = solver_test::outer_rotor_input();
  MachineRadii r;
  EXPECT_TRUE(compute_radii(machine_geometry_from_input(in), r));
  // Adding 1e-9 to the diameter moves the radius by only 5e-10, half of the required margin.
  in.rotor_outer_d_m = in.stator_inner_d_m + 1e-9;  // r_max not above r_min + 1e-9
  EXPECT_FALSE(compute_radii(machine_geometry_from_input(in), r));
  // NaN needs its own case: a test that only rejects r_max <= r_min + 1e-9 would let it through,
  // because every ordered comparison with NaN is false.
  in.rotor_outer_d_m = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(compute_radii(machine_geometry_from_input(in), r));
}

TEST(SectorGeometry, WrapIsBoundedAndExact) {
  EXPECT_DOUBLE_EQ(wrap_2pi(-0.1), 2 * kPi - 0.1);
  EXPECT_DOUBLE_EQ(wrap_2pi(2 * kPi + 0.25), 0.25);
  EXPECT_DOUBLE_EQ(wrap_pi(3 * kPi / 2), -kPi / 2);
  // Huge and non-finite angles end (no endless loop) inside the range.
  for (double a :
       {1e300, -1e300, 1e18, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    // Near 1e18 neighbouring doubles are 128 apart, so subtracting 2 pi leaves the value unchanged
    // and a loop of subtractions would never end. The range check also fails for a NaN result, so
    // non-finite angles must come back as ordinary numbers.
    const double w = wrap_2pi(a);
    EXPECT_TRUE(w >= 0 && w < 2 * kPi) << a;
    const double v = wrap_pi(a);
    EXPECT_TRUE(v >= -kPi && v <= kPi) << a;
  }
}

TEST(SectorGeometry, PoleIndex) {
  FeaInput in = solver_test::default_input();
  in.pole_pairs = 4;
  const Machine m = make(in);
  const double p = 4;
  // Starts at a value the first call must overwrite, so the check for 0 below proves that the
  // local angle was written.
  double local = 1;
  EXPECT_EQ(pole_index(m.g, m.r, m.r.pole_offset, &local), 0);
  EXPECT_NEAR(local, 0, 1e-15);
  EXPECT_EQ(pole_index(m.g, m.r, m.r.pole_offset - kPi / (4 * p), &local), 0);
  EXPECT_NEAR(local, -kPi / (4 * p), 1e-12);
  // Almost a full turn on, at 7.75 pitches of pi / 4, the nearest centre is number 8, which must
  // wrap to pole 0. The local angle stays the small negative one, -pi / 16, instead of growing by
  // a turn.
  EXPECT_EQ(pole_index(m.g, m.r, m.r.pole_offset + 2 * kPi - kPi / (4 * p), &local), 0);
  EXPECT_NEAR(local, -kPi / (4 * p), 1e-12);
  // Exactly half-way: the counter-clockwise pole.
  EXPECT_EQ(pole_index(m.g, m.r, m.r.pole_offset + kPi / (2 * p), nullptr), 1);
  // A NaN angle must still give a valid index, since callers may use the result to pick a pole.
  EXPECT_EQ(pole_index(m.g, m.r, std::numeric_limits<double>::quiet_NaN(), &local), 0);
}

TEST(SectorGeometry, ClassifierStatorSide) {
  const Machine m = make(solver_test::default_input());
  // Angle 0 is the middle of a tooth and half a pitch is the middle of a slot, so these two angles
  // separate iron from opening and coil at the same radius.
  const double pitch = m.r.slot_pitch;
  const double r_tip_zone = m.r.gap_stator_radius + 0.0005;                               // between bore and tip depth
  EXPECT_EQ(classify_region(m.g, m.r, 0.5 * pitch, r_tip_zone, 0), corvane::kRegionAir);  // opening
  EXPECT_EQ(classify_region(m.g, m.r, 0.0, r_tip_zone, 0), corvane::kRegionStatorIron);   // tooth tip
  EXPECT_EQ(classify_region(m.g, m.r, 0.5 * pitch, 0.036, 0), corvane::kRegionCoil);
  EXPECT_EQ(classify_region(m.g, m.r, 0.0, 0.036, 0), corvane::kRegionStatorIron);
  EXPECT_EQ(classify_region(m.g, m.r, 0.3, 0.045, 0), corvane::kRegionStatorIron);    // yoke
  EXPECT_EQ(classify_region(m.g, m.r, 0.3, 0.0272, 0), corvane::kRegionAir);          // airgap
  // Half a nanometre outside the inner radius of 0.008 still counts as the edge, so a point there
  // belongs to no region.
  EXPECT_EQ(classify_region(m.g, m.r, 0.3, 0.008 + 5e-10, 0), corvane::kRegionNone);  // shaft edge
  // Angles one turn apart, and rotor angles one turn apart, classify alike.
  for (double r : {0.012, 0.021, 0.025, 0.027, 0.03, 0.04})
    for (double rot : {0.0, 0.3}) {
      EXPECT_EQ(classify_region(m.g, m.r, -0.1, r, rot), classify_region(m.g, m.r, 2 * kPi - 0.1, r, rot));
      EXPECT_EQ(classify_region(m.g, m.r, 0.4, r, rot), classify_region(m.g, m.r, 0.4, r, rot + 2 * kPi));
    }
}

TEST(SectorGeometry, OuterRotorNeverNone) {
  // The sweep starts at the exact centre. Unlike the inner rotor, which has a shaft without a
  // region, this topology must give each sampled point a region.
  const Machine m = make(solver_test::outer_rotor_input());
  for (double r = 0.0; r < 0.06; r += 0.0005)
    for (double a = 0; a < 2 * kPi; a += 0.1) EXPECT_NE(classify_region(m.g, m.r, a, r, 0.0), corvane::kRegionNone);
  EXPECT_EQ(classify_region(m.g, m.r, 0.3, 0.01, 0.0), corvane::kRegionStatorIron);
  // Pole 0 centre at -pi/8: magnet in the ring.
  EXPECT_EQ(classify_region(m.g, m.r, m.r.pole_offset, 0.043, 0.0), corvane::kRegionMagnet);
  EXPECT_EQ(classify_region(m.g, m.r, m.r.pole_offset, 0.047, 0.0), corvane::kRegionRotorIron);
}

// Magnet thickness at the centre and at 0.9 of the half arc, per type.
struct ProfileCase {
  int type;
  double reduction;
  // Follows 1 - k * u * u with k the effective reduction, so at u = 0.9 full reduction leaves 1 -
  // 0.81 = 0.19 of the centre thickness.
  double edge_factor;  // thickness at u = 0.9 over the centre thickness
};

class MagnetProfile : public ::testing::TestWithParam<ProfileCase> {};

// Brackets the magnet's top surface: 2 micrometres below the expected radius must be magnet and 2
// above must be air, so the profile is pinned without calling the function that computes it.
TEST_P(MagnetProfile, TopFollowsReduction) {
  const ProfileCase c = GetParam();
  FeaInput in = solver_test::default_input();
  in.magnet_type = c.type;
  in.magnet_reduction = c.reduction;
  const Machine m = make(in);
  const double u = 0.9;
  // Uses pole 2 so that the angle has to be reduced to the pole's local angle first; a profile
  // measured from pole 0 would miss the magnet.
  const double a = m.r.pole_offset + 2 * (kPi / 2) + u * m.r.magnet_half_arc;  // pole 2
  const double base = m.r.rotor_surface_radius;
  const double expect_top = base + m.g.magnet_height * c.edge_factor;
  EXPECT_EQ(classify_region(m.g, m.r, a, expect_top - 2e-6, 0), corvane::kRegionMagnet);
  EXPECT_EQ(classify_region(m.g, m.r, a, expect_top + 2e-6, 0), corvane::kRegionAir);
}

// Zero reduction means different things by type: none for type 1, but 0.3 for type 0. The latter
// gives 1 - 0.3 * 0.81 = 0.757, a top at 0.0227 + 0.004 * 0.757 = 0.025728. Other values are
// limited to 0..1.
INSTANTIATE_TEST_SUITE_P(Table, MagnetProfile,
                         ::testing::Values(ProfileCase{1, 0.0, 1.0},  // radial, no reduction: constant
                                           ProfileCase{1, 1.0, 1 - 0.81}, ProfileCase{1, -1.0, 1.0},  // clamped to 0
                                           ProfileCase{0, 0.0, 1 - 0.3 * 0.81},    // breadloaf: 30 % thinner edges
                                           ProfileCase{0, 2.0, 1 - 0.81},          // clamped to 1
                                           ProfileCase{7, 0.0, 1 - 0.3 * 0.81}));  // unknown type behaves as breadloaf

TEST(SectorGeometry, FlatMagnetFillsChordToArc) {
  FeaInput in = solver_test::default_input();
  in.magnet_type = 2;
  const Machine m = make(in);
  const double c = m.r.magnet_chord, rs = m.r.rotor_surface_radius;
  const double x = 0.9 * m.r.magnet_half_arc;  // local angle in pole 0
  // The extra full turn checks that the flat shape is also found after wrapping.
  const double ang = m.r.pole_offset + x + 2 * kPi;
  // The chord is a straight line at distance c from the centre, square to the pole axis, so a ray
  // at local angle x meets it at c / cos(x).
  const double chord_r = c / std::cos(x);
  // Fatal on purpose: the next probe lies midway between chord and rotor surface, and it only
  // tests the filled segment if the chord is the lower of the two.
  ASSERT_LT(chord_r, rs);
  EXPECT_EQ(classify_region(m.g, m.r, ang, 0.5 * (chord_r + rs), 0), corvane::kRegionMagnet);
  EXPECT_EQ(classify_region(m.g, m.r, ang, chord_r - 1e-5, 0), corvane::kRegionRotorIron);
  // The top is flat as well, parallel to the chord and one magnet height further out, so the same
  // division by cos(x) applies.
  const double top = (c + m.g.magnet_height) / std::cos(x);
  EXPECT_EQ(classify_region(m.g, m.r, ang, top - 1e-6, 0), corvane::kRegionMagnet);
  EXPECT_EQ(classify_region(m.g, m.r, ang, top + 1e-6, 0), corvane::kRegionAir);
}

TEST(SectorGeometry, SlotWidthFloor) {
  FeaInput in = solver_test::default_input();
  in.tooth_width_m = 0.05;  // wider than the pitch: the slot keeps 0.2 mm
  const Machine m = make(in);
  const double r = 0.038;
  // The half angle is half the 0.2 mm width over the radius: 0.0002 / 0.076, about 0.00263 rad.
  // The tolerance is one millionth of that.
  EXPECT_NEAR(slot_half_angle(m.g, m.r, r), 0.0002 / (2 * r), 1e-6 * 0.0002 / (2 * r));
}

// Each part that does not fit is named, the first in the enum's order
// when several fail; a part just inside its limit fits. Both topologies.
TEST(SectorGeometry, PartsThatDoNotFitAreNamed) {
  struct Case {
    const char* what;
    bool outer;
    // A plain function pointer, so the edits in the table must be lambdas without captures. Each
    // one changes the input in place before it is decoded.
    void (*edit)(FeaInput&);
    GeometryFit expected;
  };
  // Cases come in pairs around the limits: a yoke of 20 nm fits and one of 5 nm does not, a magnet
  // of 20 nm fits and one of 10 nm does not. The default bore of 0.0275 plus a depth of 0.0225
  // reaches 0.05, the stator back. The outer rotor also accepts slots that end exactly on the
  // inner circle, while a thin sliver left there is refused.
  const Case cases[] = {
      {"default", false, [](FeaInput&) {}, FIT_OK},
      {"outer default", true, [](FeaInput&) {}, FIT_OK},
      {"slot bottom on the stator back", false, [](FeaInput& in) { in.tooth_depth_m = 0.0225; }, FIT_NO_STATOR_YOKE},
      {"yoke of 20 nm", false, [](FeaInput& in) { in.tooth_depth_m = 0.0225 - 2e-8; }, FIT_OK},
      {"outer slot bottom past the stator", true, [](FeaInput& in) { in.tooth_depth_m = 0.03; }, FIT_NO_STATOR_YOKE},
      {"outer slot bottoms on the inner circle", true, [](FeaInput& in) { in.tooth_depth_m = 0.025; }, FIT_OK},
      {"outer yoke of 5 nm", true, [](FeaInput& in) { in.tooth_depth_m = 0.025 - 5e-9; }, FIT_NO_STATOR_YOKE},
      {"tooth depth and magnet arc both wrong", false,
       [](FeaInput& in) {
         // Both edits are wrong by themselves; the yoke result comes first in the enum and must
         // hide the magnet arc.
         in.tooth_depth_m = 1.0;
         in.magnet_arc_deg = 0.0;
       },
       FIT_NO_STATOR_YOKE},
      {"negative tooth", false,
       [](FeaInput& in) {
         // The tip stays below the tooth depth (-0.02 < -0.01), so a check that only compares the
         // two would not notice this case.
         in.tooth_depth_m = -0.01;
         in.tooth_tip_depth_m = -0.02;
       },
       FIT_SLOT_OUTSIDE_STATOR},
      {"negative tip", true, [](FeaInput& in) { in.tooth_tip_depth_m = -1e-3; }, FIT_SLOT_OUTSIDE_STATOR},
      {"tooth of 10 nm", false, [](FeaInput& in) { in.tooth_width_m = 1e-8; }, FIT_NO_TOOTH},
      {"NaN tooth", false, [](FeaInput& in) { in.tooth_width_m = std::nan(""); }, FIT_NO_TOOTH},
      {"magnet arc 1e-9 deg", false, [](FeaInput& in) { in.magnet_arc_deg = 1e-9; }, FIT_MAGNET_ARC_UNRESOLVABLE},
      {"outer magnet arc 0", true, [](FeaInput& in) { in.magnet_arc_deg = 0.0; }, FIT_MAGNET_ARC_UNRESOLVABLE},
      {"magnet arc 1e-4 deg", false, [](FeaInput& in) { in.magnet_arc_deg = 1e-4; }, FIT_OK},
      {"magnet of 10 nm", false, [](FeaInput& in) { in.magnet_height_m = 1e-8; }, FIT_MAGNET_HEIGHT_UNRESOLVABLE},
      {"outer magnet subnormal", true, [](FeaInput& in) { in.magnet_height_m = 5e-324; },
       FIT_MAGNET_HEIGHT_UNRESOLVABLE},
      {"magnet of 20 nm", false, [](FeaInput& in) { in.magnet_height_m = 2e-8; }, FIT_OK},
      {"closed slot", false, [](FeaInput& in) { in.slot_opening_m = 0.0; }, FIT_SLOT_CLOSED},
      {"outer negative opening", true, [](FeaInput& in) { in.slot_opening_m = -1e-3; }, FIT_SLOT_CLOSED},
  };
  for (const Case& c : cases) {
    FeaInput in = c.outer ? solver_test::outer_rotor_input() : solver_test::default_input();
    c.edit(in);
    // Radii must be computable even for parts that do not fit: compute_radii succeeds for each
    // row, and the verdict is left to geometry_fit.
    const Machine m = make(in);
    EXPECT_EQ(geometry_fit(m.g, m.r), c.expected) << c.what;
  }
}

TEST(SectorGeometry, MagnetOutlineSizesGrowWithSegments) {
  for (int type : {0, 1, 2})
    for (int n : {6, 63, 64, 125, 126, 400}) {
      FeaInput in = solver_test::default_input();
      in.magnet_type = type;
      const Machine m = make(in);
      // Callers ask for the size first and allocate from it, so it has to match the count that
      // magnet_outline reports for the same n.
      const int size = magnet_outline_size(m.g, m.r, n);
      // With n = 6 the radial magnet has 14 points, n + 1 on each of two arcs, the flat one has 4
      // corners whatever n is, and the remaining type has 9.
      EXPECT_EQ(size, type == 1 ? 2 * (n + 1) : type == 2 ? 4 : n + 3);
      // One element more than needed, filled with 99.0, a value no point of a machine a few
      // centimetres across can have. It shows whether the outline ran past its size.
      std::vector<double> x(size + 1, 99.0), y(size + 1, 99.0);
      int count = 0;
      EXPECT_EQ(magnet_outline(m.g, m.r, 0.3, x.data(), y.data(), &count, n), 0);
      EXPECT_EQ(count, size);
      EXPECT_EQ(x[size], 99.0);  // nothing written past the end
    }
}

}  // namespace
