// Records a caller of the C interface may send that no machine has: each is
// refused before any mesh is built (the cancel poll never called), with its
// cause's code and one line naming the value. And handles that are not live
// (freed, freed twice, never returned) are ignored by fea_free and every
// getter instead of being read.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "run/fea_driver.h"
#include "halvik.h"
#include "solver_test_support.h"

namespace {

struct Row {
  const char* name;
  void (*edit)(FeaInput&);
  int status;
  const char* reason;  // the whole text, or its start when it ends in "..."
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

int32_t count_polls(void* user) {
  ++*static_cast<int*>(user);
  return 0;
}

class Refusals : public ::testing::TestWithParam<Row> {};

TEST_P(Refusals, RefusedBeforeMeshingWithItsCause) {
  const Row& r = GetParam();
  FeaInput in = solver_test::default_input();
  in.radial_layers = 9;
  r.edit(in);
  int polls = 0;
  void* h = fea_run_cancellable(&in, nullptr, count_polls, &polls);
  EXPECT_EQ(h, nullptr);
  fea_free(h);
  EXPECT_EQ(polls, 0) << "a refused record builds no mesh";
  EXPECT_EQ(fea_last_status(), r.status);
  const std::string reason = fea_last_refusal();
  const std::string expected = r.reason;
  if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
    EXPECT_EQ(reason.rfind(expected.substr(0, expected.size() - 3), 0), 0u) << reason;
  } else {
    EXPECT_EQ(reason, expected);
  }
}

constexpr int kInput = FEA_RUN_INVALID_INPUT;
constexpr int kFit = FEA_RUN_GEOMETRY_DOES_NOT_FIT;
constexpr int kLarge = FEA_RUN_MESH_TOO_LARGE;
constexpr int kDegenerate = FEA_RUN_DEGENERATE_GEOMETRY;

const Row kRows[] = {
    {"turns_zero", [](FeaInput& in) { in.turns_per_coil = 0; }, kInput,
     "turns_per_coil must be from 1 to 400 (it is 0)"},
    {"turns_negative", [](FeaInput& in) { in.turns_per_coil = -1; }, kInput,
     "turns_per_coil must be from 1 to 400 (it is -1)"},
    {"stack_negative", [](FeaInput& in) { in.stack_length_m = -0.05; }, kInput,
     "stack_length_m must be from 0.000001 to 100 m (it is -0.05)"},
    {"stack_1e300", [](FeaInput& in) { in.stack_length_m = 1e300; }, kInput,
     "stack_length_m must be from 0.000001 to 100 m (it is 1e+300)"},
    {"stack_tiny", [](FeaInput& in) { in.stack_length_m = 0.0; }, kInput,
     "stack_length_m must be from 0.000001 to 100 m (it is 0)"},
    {"speed_1e308", [](FeaInput& in) { in.speed_rpm = 1e308; }, kInput,
     "speed_rpm must be from -1000000 to 1000000 rpm (it is 1e+308)"},
    {"speed_nan", [](FeaInput& in) { in.speed_rpm = std::numeric_limits<double>::quiet_NaN(); }, kInput,
     "speed_rpm is not a finite number (it is NaN)"},
    {"iq_huge", [](FeaInput& in) { in.iq_a = 1e9; }, kInput,
     "iq_a must be from -100000 to 100000 A (it is 1000000000)"},
    {"remanence_negative", [](FeaInput& in) { in.remanence_t = -1.0; }, kInput,
     "remanence_t must be from 0 to 3 T (it is -1)"},
    {"recoil_below_one", [](FeaInput& in) { in.recoil_mu_r = 0.0; }, kInput,
     "recoil_mu_r must be from 1 to 10 (it is 0)"},
    {"linear_iron_mu_zero",
     [](FeaInput& in) {
       in.steel_nonlinear = 0;
       in.steel_mu_r = 0.0;
     },
     kInput, "steel_mu_r must be from 1 to 1000000 (it is 0)"},
    {"stator_1e300", [](FeaInput& in) { in.stator_outer_d_m = 1e300; }, kInput,
     "stator_outer_d_m must be from 0.000001 to 300 m (it is 1e+300)"},
    {"coil_pitch_beyond_slots", [](FeaInput& in) { in.coil_pitch = 96; }, kInput,
     "coil_pitch must be from 1 to the 24 slots (it is 96)"},
    {"paths_the_layout_cannot_lay", [](FeaInput& in) { in.parallel_paths = 96; }, kInput,
     "parallel_paths must be 1, 2 or 4 for 24 slots and 4 poles (it is 96)"},
    {"paths_three", [](FeaInput& in) { in.parallel_paths = 3; }, kInput,
     "parallel_paths must be 1, 2 or 4 for 24 slots and 4 poles (it is 3)"},
    {"skew_angle_beyond_a_turn",
     [](FeaInput& in) {
       in.skew_sectors = 2;
       in.sector_angles_deg[1] = 1e9;
     },
     kInput, "sector_angles_deg[1] must be from -360 to 360 deg (it is 1000000000)"},
    // More slots than the bore holds: refused before any mesh, however many.
    {"slots_100000", [](FeaInput& in) { in.slots = 100000; }, kFit,
     "slots: 100000 slots do not fit a bore of 0.055 m (tooth_width_m + slot_opening_m = 0.0062 m, slot pitch ..."},
    {"slots_1048576", [](FeaInput& in) { in.slots = 1048576; }, kFit,
     "slots: 1048576 slots do not fit a bore of 0.055 m ..."},
    {"teeth_wider_than_the_pitch", [](FeaInput& in) { in.tooth_width_m = 0.0072; }, kFit,
     "slots: 24 slots do not fit a bore of 0.055 m (tooth_width_m + slot_opening_m = 0.0094 m, slot pitch ..."},
    // Parts that must exist are at least a micrometre, and every value is
    // named as given, however small or large.
    {"magnet_too_thin", [](FeaInput& in) { in.magnet_height_m = 1e-12; }, kFit,
     "the magnet is too thin to mesh (magnet_height_m 1e-12)"},
    {"tooth_under_a_micrometre", [](FeaInput& in) { in.tooth_width_m = 5e-7; }, kInput,
     "tooth_width_m must be from 0.000001 to 100 m (it is 5e-7)"},
    {"stack_subnormal", [](FeaInput& in) { in.stack_length_m = 5e-324; }, kInput,
     "stack_length_m must be from 0.000001 to 100 m (it is 5e-324)"},
    {"stack_under_a_micrometre", [](FeaInput& in) { in.stack_length_m = 9e-9; }, kInput,
     "stack_length_m must be from 0.000001 to 100 m (it is 9e-9)"},
    {"stator_od_zero", [](FeaInput& in) { in.stator_outer_d_m = 0.0; }, kDegenerate,
     "stator_outer_d_m must be from 0.000001 to 300 m (it is 0)"},
    {"airgap_negative", [](FeaInput& in) { in.airgap_m = -1.0; }, kDegenerate,
     "airgap_m must be from 0.000001 to 100 m (it is -1)"},
    {"tooth_depth_huge", [](FeaInput& in) { in.tooth_depth_m = 1.7976931348623157e308; }, kFit,
     "the slots leave no stator yoke (tooth_depth_m 1.7976931348623157e+308, stator_outer_d_m 0.1, stator_inner_d_m "
     "0.055)"},
    {"slots_zero", [](FeaInput& in) { in.slots = 0; }, kDegenerate, "slots must be at least 1 (it is 0)"},
    {"pole_pairs_negative", [](FeaInput& in) { in.pole_pairs = -1; }, kDegenerate,
     "pole_pairs must be at least 1 (it is -1)"},
    // A magnet spans at most its pole: never clamped.
    {"magnet_arc_past_a_pole", [](FeaInput& in) { in.magnet_arc_deg = 181.0; }, kInput,
     "magnet_arc_deg must be above 0 elec deg and up to 180 elec deg (it is 181)"},
    {"magnet_arc_unresolvable", [](FeaInput& in) { in.magnet_arc_deg = 1e-7; }, kFit,
     "the magnet arc is too narrow to mesh (magnet_arc_deg 1e-7, pole_pairs 2)"},
    // More ampere-turns in one slot than any conductor carries.
    {"slot_ampere_turns",
     [](FeaInput& in) {
       in.turns_per_coil = 400;
       in.iq_a = 1.0e5;
     },
     kInput, "iq_a must leave one slot at most ..."},
    // Radii that do not nest, named by the band that is missing.
    {"airgap_swallows_the_rotor", [](FeaInput& in) { in.airgap_m = 7.0; }, kDegenerate,
     "no rotor iron is left between the shaft and the magnets (stator_inner_d_m 0.055, airgap_m 7, magnet_height_m "
     "0.004, rotor_inner_d_m 0.016)"},
    {"shaft_outside_the_stator", [](FeaInput& in) { in.rotor_inner_d_m = 50.0; }, kDegenerate,
     "the shaft is not inside the stator (rotor_inner_d_m 50, stator_outer_d_m 0.1)"},
    // Outer-rotor teeth that fit at the bore but meet at the slot bottoms.
    {"outer_teeth_overlap",
     [](FeaInput& in) {
       in = solver_test::outer_rotor_input();
       in.radial_layers = 9;
       in.tooth_width_m = 0.008;
     },
     kFit,
     "tooth_width_m: the teeth overlap at the slot bottoms (tooth_width_m 0.008, slot pitch at the slot bottoms ..."},
    // Runs whose memory would pass 2 GiB, named by their mesh settings.
    {"rotor_steps_2e9", [](FeaInput& in) { in.rotor_steps = 2000000000; }, kLarge, "the mesh would need ..."},
    {"fine_mesh_many_steps",
     [](FeaInput& in) {
       in.radial_layers = 120;
       in.airgap_layers = 48;
       in.angular_divisions = 480;
       in.rotor_steps = 720;
       in.skew_sectors = 4;
     },
     kLarge, "the mesh would need ..."},
    // Six slots with 0.05 mm tips at 45 airgap layers and 480 angular
    // divisions: a mesh the mesher would build, past the memory a run may
    // take. Estimated at the divisions the build uses, it is refused before
    // any mesh (it was refused once the mesh was built, 983 polls in).
    {"six_slots_fine_tips_finest_divisions",
     [](FeaInput& in) {
       in.slots = 6;
       in.coil_pitch = 1;
       in.tooth_width_m = 0.012;
       in.tooth_tip_depth_m = 0.00005;
       in.radial_layers = 120;
       in.airgap_layers = 45;
       in.angular_divisions = 480;
       in.rotor_steps = 40;
     },
     kLarge, "the mesh would need ..."},
};

INSTANTIATE_TEST_SUITE_P(Records, Refusals, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

// A slot shape no form holds is refused by the run that takes it, before
// any mesh is built, naming the field and its value; the edges of each
// range are taken.
struct ShapeRow {
  const char* name;
  FeaSlotShape shape;
  const char* reason;  // empty: taken
};

void PrintTo(const ShapeRow& r, std::ostream* os) { *os << r.name; }

class SlotShapeRefusals : public ::testing::TestWithParam<ShapeRow> {};

TEST_P(SlotShapeRefusals, RefusedBeforeMeshingNamingTheField) {
  const ShapeRow& r = GetParam();
  FeaInput in = solver_test::default_input();
  in.radial_layers = 9;
  in.angular_divisions = 48;
  in.rotor_steps = 2;
  int polls = 0;
  void* h = fea_run_cached_slot(nullptr, &in, &r.shape, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, count_polls,
                                &polls);
  const std::string expected = r.reason;
  if (expected.empty()) {
    EXPECT_NE(h, nullptr) << fea_last_refusal();
    EXPECT_EQ(fea_last_status(), FEA_RUN_OK);
  } else {
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(polls, 0) << "a refused shape builds no mesh";
    EXPECT_EQ(fea_last_status(), FEA_RUN_INVALID_INPUT);
    EXPECT_EQ(std::string(fea_last_refusal()), expected);
  }
  fea_free(h);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const ShapeRow kShapeRows[] = {
    {"nan_angle", {kNaN, 0.001}, "tooth_angle_deg is not a finite number (it is NaN)"},
    {"infinite_fillet", {28.0, kInf}, "slot_fillet_m is not a finite number (it is Infinity)"},
    {"negative_angle", {-1.0, 0.001}, "tooth_angle_deg must be from 0 to 90 deg (it is -1)"},
    {"angle_past_right", {90.5, 0.001}, "tooth_angle_deg must be from 0 to 90 deg (it is 90.5)"},
    {"negative_fillet", {28.0, -0.0003}, "slot_fillet_m must be from 0 to 100 m (it is -0.0003)"},
    {"fillet_past_any_part", {28.0, 100.5}, "slot_fillet_m must be from 0 to 100 m (it is 100.5)"},
    {"no_chamfer_sharp_corners", {0.0, 0.0}, ""},
    {"right_angle_large_fillet", {90.0, 100.0}, ""},
};

INSTANTIATE_TEST_SUITE_P(Shapes, SlotShapeRefusals, ::testing::ValuesIn(kShapeRows),
                         [](const ::testing::TestParamInfo<ShapeRow>& p) { return std::string(p.param.name); });

// The memory refusal names every mesh setting, so that a user knows which to lower.
TEST(RefusalText, MemoryNamesTheMeshSettings) {
  FeaInput in = solver_test::default_input();
  in.rotor_steps = 2000000000;
  EXPECT_EQ(fea_run(&in, nullptr, nullptr), nullptr);
  const std::string reason = fea_last_refusal();
  for (const char* part : {"2048 MiB a run may take", "radial_layers 32", "airgap_layers 6", "angular_divisions 168",
                           "rotor_steps 2000000000", "skew_sectors 1"})
    EXPECT_NE(reason.find(part), std::string::npos) << part << " in " << reason;
}

// A run that gives a handle clears the last refusal of its thread.
TEST(RefusalText, AHandleClearsTheCause) {
  FeaInput bad = solver_test::default_input();
  bad.turns_per_coil = 0;
  EXPECT_EQ(fea_run(&bad, nullptr, nullptr), nullptr);
  EXPECT_NE(std::string(fea_last_refusal()), "");
  FeaInput good = solver_test::default_input();
  good.radial_layers = 9;
  good.rotor_steps = 2;
  void* h = fea_run(&good, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(fea_last_status(), 0);
  EXPECT_EQ(std::string(fea_last_refusal()), "");
  fea_free(h);
}

// Pointers that are not live handles: freed, freed twice, never returned
// (the address of something else, or inside a live result). Each is ignored
// as null is: counts 0, scalars 0, nothing written, no abort.
TEST(HandleMisuse, PointersThatAreNotLiveHandlesAreIgnored) {
  FeaInput in = solver_test::default_input();
  in.radial_layers = 9;
  in.rotor_steps = 2;
  void* live = fea_run(&in, nullptr, nullptr);
  ASSERT_NE(live, nullptr);
  void* freed = fea_run(&in, nullptr, nullptr);
  ASSERT_NE(freed, nullptr);
  fea_free(freed);
  double local[64] = {};
  void* const foreign[] = {freed, static_cast<void*>(local), static_cast<char*>(live) + 8,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000))};
  for (void* p : foreign) {
    EXPECT_EQ(fea_n_steps(p), 0);
    EXPECT_EQ(fea_n_nodes(p), 0);
    EXPECT_EQ(fea_n_elems(p), 0);
    EXPECT_EQ(fea_n_skew_sectors(p), 1);
    EXPECT_EQ(fea_n_unconverged(p), 0);
    EXPECT_EQ(fea_avg_torque(p), 0.0);
    EXPECT_EQ(fea_sector_symmetry(p), 0);
    double buf[4] = {7, 7, 7, 7};
    fea_get_torque(p, buf);
    fea_get_nodes(p, buf);
    EXPECT_EQ(fea_get_az(p, 0, buf), 1);
    EXPECT_EQ(fea_get_bfield(p, 0, buf, buf, buf), 1);
    EXPECT_EQ(fea_set_speed(p, 1000.0), 1);
    EXPECT_EQ(buf[0], 7.0);
    fea_free(p);  // ignored: a second or foreign free does not abort
  }
  // The live handle is untouched by all of it, and is released once.
  EXPECT_EQ(fea_n_steps(live), 2);
  EXPECT_TRUE(std::isfinite(fea_avg_torque(live)));
  fea_free(live);
  fea_free(live);
  EXPECT_EQ(fea_n_steps(live), 0);
}

}  // namespace
