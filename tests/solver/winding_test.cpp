// Winding assignment: the slot star, the double-layer return sides, the
// single-layer alternation and the turns density, on hand-made coil
// elements whose slot and side are known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sector_geometry.h"
#include "winding.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct BeltCase {
    int slots, pole_pairs;
    std::vector<SlotBelt> first;  // expected belts of slots 0, 1, ...
};

class SlotStar : public ::testing::TestWithParam<BeltCase> {};

TEST_P(SlotStar, BeltsInSlotOrder) {
    const BeltCase c = GetParam();
    for (size_t q = 0; q < c.first.size(); ++q) {
        const SlotBelt b = slot_belt(c.slots, c.pole_pairs, static_cast<int>(q));
        EXPECT_EQ(b.phase, c.first[q].phase) << "slot " << q;
        EXPECT_EQ(b.sign, c.first[q].sign) << "slot " << q;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SlotStar,
    ::testing::Values(
        // beta = 30 q: a+ a+ c- c- b+ b+ a- a- c+ c+ b- b-, then repeating
        BeltCase{36, 3, {{0, 1}, {0, 1}, {2, -1}, {2, -1}, {1, 1}, {1, 1}, {0, -1}, {0, -1},
                         {2, 1}, {2, 1}, {1, -1}, {1, -1}, {0, 1}}},
        // beta = 120 q: a+ b+ c+ a+
        BeltCase{12, 4, {{0, 1}, {1, 1}, {2, 1}, {0, 1}}}));

// A mesh of hand-made coil elements (plus one air element); arrays owned here.
struct CoilMesh {
    std::vector<int32_t> region, phase;
    std::vector<double> area, r, angle, td;
    SectorMesh mesh{};
    void add(int32_t code, double ang, double rad, double a) {
        region.push_back(code);
        angle.push_back(ang);
        r.push_back(rad);
        area.push_back(a);
        phase.push_back(-7);
        td.push_back(0.0);
    }
    SectorMesh& bind() {
        mesh.n_elems = static_cast<int32_t>(region.size());
        mesh.region = region.data();
        mesh.phase = phase.data();
        mesh.area = area.data();
        mesh.centroid_r = r.data();
        mesh.centroid_angle = angle.data();
        mesh.turns_density = td.data();
        return mesh;
    }
};

MachineGeometry geometry(int slots, int pole_pairs) {
    MachineGeometry g;
    g.slots = slots;
    g.pole_pairs = pole_pairs;
    g.stator_inner_d = 0.1;  // bore radius 50 mm
    g.stator_outer_d = 0.16;
    g.tooth_depth = 0.02;    // mid-slot radius 60 mm
    return g;
}

TEST(AssignWinding, DoubleLayerReturnSides) {
    const MachineGeometry g = geometry(36, 3);
    DriveSettings d;
    d.turns_per_coil = 10;
    d.coil_pitch = 5;
    d.layers = 2;
    d.parallel_paths = 0;  // behaves as 1
    const double pitch = 2 * kPi / 36;
    CoilMesh cm;
    cm.add(REGION_COIL, 5.5 * pitch, 0.055, 2e-6);  // slot 5, lower half
    cm.add(REGION_COIL, 5.4 * pitch, 0.056, 1e-6);  // slot 5, lower half
    cm.add(REGION_COIL, 5.5 * pitch, 0.065, 4e-6);  // slot 5, upper half
    cm.add(REGION_AIR, 5.5 * pitch, 0.049, 1e-6);   // opening: no winding
    SectorMesh& m = cm.bind();
    ASSERT_EQ(assign_winding(m, g, d), WINDING_OK);
    EXPECT_EQ(m.parallel_paths, 1);
    // Lower: the return side of slot 0's coil (a+), so phase a with sign -1,
    // spread over the 3e-6 m^2 of the lower half.
    EXPECT_EQ(cm.phase[0], 0);
    EXPECT_DOUBLE_EQ(cm.td[0], -10.0 / 3e-6);
    EXPECT_DOUBLE_EQ(cm.td[1], -10.0 / 3e-6);
    // Upper: slot 5's own belt, b+.
    EXPECT_EQ(cm.phase[2], 1);
    EXPECT_DOUBLE_EQ(cm.td[2], 10.0 / 4e-6);
    EXPECT_EQ(cm.phase[3], -1);
    EXPECT_EQ(cm.td[3], 0.0);
}

TEST(AssignWinding, SingleLayerAlternatesOwnAndReturnSlots) {
    const MachineGeometry g = geometry(36, 3);
    DriveSettings d;
    d.turns_per_coil = 8;
    d.coil_pitch = 0;  // behaves as 1
    d.layers = 1;
    d.parallel_paths = 2;
    const double pitch = 2 * kPi / 36;
    CoilMesh cm;
    cm.add(REGION_COIL, 0.5 * pitch, 0.055, 1e-6);  // slot 0: own belt a+
    cm.add(REGION_COIL, 0.5 * pitch, 0.065, 1e-6);  // same slot, other half: same side
    cm.add(REGION_COIL, 2.5 * pitch, 0.055, 1e-6);  // slot 2 (even): own belt c-
    cm.add(REGION_COIL, 1.5 * pitch, 0.065, 1e-6);  // slot 1 (odd): return of slot 0, a-
    SectorMesh& m = cm.bind();
    ASSERT_EQ(assign_winding(m, g, d), WINDING_OK);
    EXPECT_EQ(m.parallel_paths, 2);
    EXPECT_EQ(cm.phase[0], 0);
    EXPECT_DOUBLE_EQ(cm.td[0], 8.0 / 2e-6);  // whole slot area divides N
    EXPECT_DOUBLE_EQ(cm.td[1], 8.0 / 2e-6);
    EXPECT_EQ(cm.phase[2], 2);
    EXPECT_DOUBLE_EQ(cm.td[2], -8.0 / 1e-6);
    EXPECT_EQ(cm.phase[3], 0);
    EXPECT_DOUBLE_EQ(cm.td[3], -8.0 / 1e-6);
}

TEST(AssignWinding, ReturnSlotWrapsBelowZeroAndOuterRotorSplitsTowardsTheGap) {
    // Slot 0 with pitch 5 returns from slot 31 (beta = 930 mod 360 = 210,
    // belt 3, a-), so the lower side of slot 0 carries phase a with sign +1.
    MachineGeometry g = geometry(36, 3);
    DriveSettings d;
    d.turns_per_coil = 1;
    d.coil_pitch = 5;
    d.layers = 2;
    const double pitch = 2 * kPi / 36;
    CoilMesh cm;
    cm.add(REGION_COIL, 0.5 * pitch, 0.055, 1e-6);
    ASSERT_EQ(assign_winding(cm.bind(), g, d), WINDING_OK);
    EXPECT_EQ(cm.phase[0], 0);
    EXPECT_GT(cm.td[0], 0.0);

    // Outer rotor: the slot opens outwards, so the half below the mid radius
    // (the lower side) lies towards the slot bottom.
    g.outer_rotor = 1;
    g.stator_outer_d = 0.16;  // gap surface at 80 mm
    g.tooth_depth = 0.02;     // slot bottom 60 mm, mid 70 mm
    EXPECT_DOUBLE_EQ(winding_mid_radius(g), 0.07);
    g.tooth_depth = 0.05;     // bottom would fall inside the yoke: split at the
    EXPECT_DOUBLE_EQ(winding_mid_radius(g), (0.065 + 0.08) / 2);  // middle of 50..80 mm
}

}  // namespace
