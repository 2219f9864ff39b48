// Solver input from a caller that no form has checked: huge, tiny, zero,
// negative and near-degenerate values for every field of the cross-section
// and every mesh setting. Each record is either refused before any mesh is
// built (no handle, its cause in fea_run_last_status, the cancel poll never
// called) or meshed within its estimate: no more points than the estimate,
// and no more triangulation work than the estimate allows. Work is counted,
// never timed.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "run/fea_driver.h"
#include "mesh/fea_records.h"
#include "halvik.h"
#include "mesh/sector_geometry.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"
#include "field/winding.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTiny = 5e-324;  // the smallest subnormal

// Triangle visits the triangulation may take per point of the estimate and
// per unit of its aspect: walks and cavities grow with the needles a feature
// forces (the estimate's aspect), and with nothing else. Well-shaped meshes
// take 25 to 90 visits per point.
constexpr double kWorkPerPoint = 64.0;

// Accepted: meshed within the estimate.
constexpr int kMeshed = -1;

struct Row {
  const char* name;
  bool outer;
  void (*edit)(FeaInput&);
  int expected;  // kMeshed, or the FeaRunStatus of the refusal
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// The default inner-rotor design: 0.1 m stator, 0.055 m bore, 14 mm teeth.
// The outer-rotor design: stator 0.03 .. 0.08 m, 12 mm teeth, ring to 0.1 m.
const Row kRows[] = {
    // A tooth deeper than the stator, a slot outside it.
    {"tooth_depth_1m", false, [](FeaInput& in) { in.tooth_depth_m = 1.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tooth_depth_1e6", false, [](FeaInput& in) { in.tooth_depth_m = 1e6; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tooth_depth_max", false, [](FeaInput& in) { in.tooth_depth_m = DBL_MAX; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tooth_depth_to_the_back", false, [](FeaInput& in) { in.tooth_depth_m = 0.0225; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    // No slot body beyond the tip: radii that do not nest.
    {"tooth_depth_zero", false, [](FeaInput& in) { in.tooth_depth_m = 0.0; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"tooth_depth_negative", false,
     [](FeaInput& in) {
       in.tooth_depth_m = -0.01;
       in.tooth_tip_depth_m = -0.02;
     },
     FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tip_depth_negative", false, [](FeaInput& in) { in.tooth_tip_depth_m = -0.001; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"stator_outer_inside_the_slots", false, [](FeaInput& in) { in.stator_outer_d_m = 0.06; },
     FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tooth_width_zero", false, [](FeaInput& in) { in.tooth_width_m = 0.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tooth_width_negative", false, [](FeaInput& in) { in.tooth_width_m = -0.004; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tooth_width_1e-12", false, [](FeaInput& in) { in.tooth_width_m = 1e-12; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"outer_tooth_depth_past_the_yoke", true, [](FeaInput& in) { in.tooth_depth_m = 0.03; },
     FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"outer_tooth_depth_1e6", true, [](FeaInput& in) { in.tooth_depth_m = 1e6; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    // Magnets of no arc or no height, or below what the classifier resolves.
    {"magnet_arc_zero", false, [](FeaInput& in) { in.magnet_arc_deg = 0.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_arc_1e-12", false, [](FeaInput& in) { in.magnet_arc_deg = 1e-12; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_arc_1e-9", false, [](FeaInput& in) { in.magnet_arc_deg = 1e-9; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_arc_subnormal", false, [](FeaInput& in) { in.magnet_arc_deg = kTiny; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_arc_negative", false, [](FeaInput& in) { in.magnet_arc_deg = -150.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_height_zero", false, [](FeaInput& in) { in.magnet_height_m = 0.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_height_1e-15", false, [](FeaInput& in) { in.magnet_height_m = 1e-15; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_height_subnormal", false, [](FeaInput& in) { in.magnet_height_m = kTiny; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"slot_opening_zero", false, [](FeaInput& in) { in.slot_opening_m = 0.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"slot_opening_1e-12", false, [](FeaInput& in) { in.slot_opening_m = 1e-12; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"slot_opening_negative", false, [](FeaInput& in) { in.slot_opening_m = -1.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"magnet_height_negative", false, [](FeaInput& in) { in.magnet_height_m = -0.004; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"outer_magnet_arc_zero", true, [](FeaInput& in) { in.magnet_arc_deg = 0.0; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"outer_magnet_height_1e-15", true, [](FeaInput& in) { in.magnet_height_m = 1e-15; },
     FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    // Resolvable by the classifier, but not by a mesh of sensible shape.
    // (The magnet band's lines are as close as the airgap step at its top,
    // so a magnet's single layer is a needle of 1000 to 1 at 0.27 um.)
    // Parts under a micrometre are out of range before any plan.
    {"magnet_height_0.2um", false, [](FeaInput& in) { in.magnet_height_m = 2e-7; }, FEA_RUN_INVALID_INPUT},
    {"magnet_arc_0.05", false, [](FeaInput& in) { in.magnet_arc_deg = 0.05; }, FEA_RUN_MESH_TOO_LARGE},
    {"airgap_10nm", false, [](FeaInput& in) { in.airgap_m = 1e-8; }, FEA_RUN_INVALID_INPUT},
    // Radii that do not nest.
    {"airgap_zero", false, [](FeaInput& in) { in.airgap_m = 0.0; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"airgap_negative", false, [](FeaInput& in) { in.airgap_m = -1e-3; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"airgap_past_the_shaft", false, [](FeaInput& in) { in.airgap_m = 0.02; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"tip_as_deep_as_its_tooth", false, [](FeaInput& in) { in.tooth_tip_depth_m = 0.014; },
     FEA_RUN_DEGENERATE_GEOMETRY},
    {"shaft_huge", false, [](FeaInput& in) { in.rotor_inner_d_m = 1e300; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"stator_outer_1e300", false, [](FeaInput& in) { in.stator_outer_d_m = 1e300; }, FEA_RUN_INVALID_INPUT},
    {"bore_tiny", false, [](FeaInput& in) { in.stator_inner_d_m = 1e-12; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"outer_ring_inside_the_magnets", true, [](FeaInput& in) { in.rotor_outer_d_m = 0.0895; },
     FEA_RUN_DEGENERATE_GEOMETRY},
    {"outer_ring_zero", true, [](FeaInput& in) { in.rotor_outer_d_m = 0.0; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"no_slots", false, [](FeaInput& in) { in.slots = 0; }, FEA_RUN_DEGENERATE_GEOMETRY},
    {"negative_pole_pairs", false, [](FeaInput& in) { in.pole_pairs = -2; }, FEA_RUN_DEGENERATE_GEOMETRY},
    // More slots than the bore holds; counts and mesh settings beyond any memory.
    {"slots_max", false, [](FeaInput& in) { in.slots = INT_MAX; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"tooth_width_past_the_pitch", false, [](FeaInput& in) { in.tooth_width_m = 0.05; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    // Lengths and values no machine has.
    {"slot_opening_huge", false, [](FeaInput& in) { in.slot_opening_m = 1e300; }, FEA_RUN_INVALID_INPUT},
    {"stack_length_huge", false, [](FeaInput& in) { in.stack_length_m = 1e300; }, FEA_RUN_INVALID_INPUT},
    // The magnet arc of a pole of 2^31 poles is narrower than 10 nm.
    {"pole_pairs_max", false, [](FeaInput& in) { in.pole_pairs = INT_MAX; }, FEA_RUN_GEOMETRY_DOES_NOT_FIT},
    {"radial_layers_max", false, [](FeaInput& in) { in.radial_layers = INT_MAX; }, FEA_RUN_MESH_TOO_LARGE},
    {"airgap_layers_max", false, [](FeaInput& in) { in.airgap_layers = INT_MAX; }, FEA_RUN_MESH_TOO_LARGE},
    {"rotor_steps_max", false, [](FeaInput& in) { in.rotor_steps = INT_MAX; }, FEA_RUN_MESH_TOO_LARGE},
    // Not finite.
    {"stator_outer_nan", false, [](FeaInput& in) { in.stator_outer_d_m = kNaN; }, FEA_RUN_INVALID_INPUT},
    {"magnet_arc_infinite", false, [](FeaInput& in) { in.magnet_arc_deg = kInf; }, FEA_RUN_INVALID_INPUT},
    {"tooth_depth_nan", false, [](FeaInput& in) { in.tooth_depth_m = kNaN; }, FEA_RUN_INVALID_INPUT},

    // Accepted: odd, but every part fits and the mesh resolves it.
    {"default", false, [](FeaInput&) {}, kMeshed},
    {"outer_default", true, [](FeaInput&) {}, kMeshed},
    {"yoke_of_20um", false, [](FeaInput& in) { in.tooth_depth_m = 0.0225 - 2e-5; }, kMeshed},
    {"outer_yoke_of_200um", true, [](FeaInput& in) { in.tooth_depth_m = 0.025 - 2e-4; }, kMeshed},
    {"tip_zero", false, [](FeaInput& in) { in.tooth_tip_depth_m = 0.0; }, kMeshed},
    {"tip_1e-12", false, [](FeaInput& in) { in.tooth_tip_depth_m = 1e-12; }, kMeshed},
    {"tip_just_short_of_its_tooth", false, [](FeaInput& in) { in.tooth_tip_depth_m = 0.014 - 1e-6; }, kMeshed},
    {"tooth_width_1um", false, [](FeaInput& in) { in.tooth_width_m = 1e-6; }, kMeshed},
    {"slot_opening_1um", false, [](FeaInput& in) { in.slot_opening_m = 1e-6; }, kMeshed},
    {"magnet_height_10um", false, [](FeaInput& in) { in.magnet_height_m = 1e-5; }, kMeshed},
    {"magnet_height_to_the_shaft", false, [](FeaInput& in) { in.magnet_height_m = 0.0187 - 1e-4; }, kMeshed},
    {"magnet_arc_0.2", false, [](FeaInput& in) { in.magnet_arc_deg = 0.2; }, kMeshed},
    // A magnet spans at most its pole: past it the record is refused, never clamped.
    {"magnet_arc_360", false, [](FeaInput& in) { in.magnet_arc_deg = 360.0; }, FEA_RUN_INVALID_INPUT},
    {"outer_magnet_arc_0.2", true, [](FeaInput& in) { in.magnet_arc_deg = 0.2; }, kMeshed},
    {"outer_magnet_height_10um", true, [](FeaInput& in) { in.magnet_height_m = 1e-5; }, kMeshed},
    {"magnet_reduction_huge", false,
     [](FeaInput& in) {
       in.magnet_type = 0;
       in.magnet_reduction = 1e300;
     },
     kMeshed},
    {"magnet_reduction_negative_huge", false, [](FeaInput& in) { in.magnet_reduction = -1e300; }, kMeshed},
    {"magnet_type_unknown_flat_bottom", false, [](FeaInput& in) { in.magnet_type = INT_MIN; }, kMeshed},
    {"flat_magnets", false, [](FeaInput& in) { in.magnet_type = 2; }, kMeshed},
    {"airgap_50um", false, [](FeaInput& in) { in.airgap_m = 5e-5; }, kMeshed},
    {"shaft_subnormal", false, [](FeaInput& in) { in.rotor_inner_d_m = kTiny; }, kMeshed},
    {"shaft_to_the_rotor_body", false, [](FeaInput& in) { in.rotor_inner_d_m = 0.0454 - 1e-4; }, kMeshed},
    {"stator_outer_1m", false, [](FeaInput& in) { in.stator_outer_d_m = 1.0; }, kMeshed},
    {"radial_layers_clamped", false, [](FeaInput& in) { in.radial_layers = INT_MIN; }, kMeshed},
    {"radial_layers_200", false, [](FeaInput& in) { in.radial_layers = 200; }, kMeshed},
    {"angular_divisions_extremes", false, [](FeaInput& in) { in.angular_divisions = INT_MAX; }, kMeshed},
    {"airgap_layers_negative", false, [](FeaInput& in) { in.airgap_layers = INT_MIN; }, kMeshed},
    {"airgap_layers_48", false, [](FeaInput& in) { in.airgap_layers = 48; }, kMeshed},
    {"rotor_steps_720", false, [](FeaInput& in) { in.rotor_steps = 720; }, kMeshed},
    {"rotor_steps_one", false, [](FeaInput& in) { in.rotor_steps = 1; }, kMeshed},
    {"many_poles", false,
     [](FeaInput& in) {
       in.slots = 300;
       in.pole_pairs = 100;
       in.tooth_width_m = 3e-4;
       in.slot_opening_m = 1e-4;
     },
     kMeshed},
};

FeaInput input_of(const Row& r) {
  FeaInput in = r.outer ? solver_test::outer_rotor_input() : solver_test::default_input();
  r.edit(in);
  return in;
}

// Counts the polls of a run and the progress reports; never cancels.
struct Counts {
  int polls = 0;
  int reports = 0;
};

int32_t count_poll(void* user) {
  ++static_cast<Counts*>(user)->polls;
  return 0;
}

void count_report(double, void* user) { ++static_cast<Counts*>(user)->reports; }

class Adversarial : public ::testing::TestWithParam<Row> {};

TEST_P(Adversarial, RefusedBeforeMeshingOrMeshedWithinItsEstimate) {
  const Row& row = GetParam();
  const FeaInput in = input_of(row);
  if (row.expected != kMeshed) {
    Counts counts;
    void* h = fea_run_cancellable(&in, count_report, count_poll, &counts);
    EXPECT_EQ(h, nullptr);
    fea_free(h);
    EXPECT_EQ(fea_run_last_status(), row.expected);
    // Refused before the mesher started: it never polled.
    EXPECT_EQ(counts.polls, 0);
    EXPECT_EQ(counts.reports, 0);
    return;
  }
  // The mesh exactly as the run asks for it: its clamps and its sector.
  if (!input_is_finite(in)) FAIL() << "an accepted row must be finite";
  const MachineGeometry g = machine_geometry_from_input(in);
  const RunSettings s = run_settings_from_input(in);
  const int32_t symmetry = winding_sector_symmetry(g, drive_settings_from_input(in));
  MachineRadii radii;
  ASSERT_TRUE(compute_radii(g, radii));
  EXPECT_EQ(geometry_fit(g, radii), FIT_OK);
  MeshEstimate est;
  ASSERT_EQ(
      estimate_sector_mesh(g, s.radial_layers, s.airgap_layers, est, symmetry, s.rotor_steps, s.angular_divisions),
      MESH_OK);
  SectorMesh m{};
  MeshBuildInfo info;
  const MeshStatus rc =
      build_sector_mesh(g, s.radial_layers, s.angular_divisions, s.airgap_layers, m, &info, symmetry, s.rotor_steps);
  ASSERT_EQ(rc, MESH_OK);
  EXPECT_LE(info.n_points, est.points);
  const double budget = kWorkPerPoint * est.points * (1.0 + est.aspect);
  EXPECT_LE(static_cast<double>(info.cdt_work), budget);
  EXPECT_EQ(solver_test::check_mesh(m, g, info).errors, "");
  std::printf("[ %-34s] points %8d of %10.0f, visits %10lld of %12.0f\n", row.name, info.n_points, est.points,
              static_cast<long long>(info.cdt_work), budget);
  free_sector_mesh(&m);
}

INSTANTIATE_TEST_SUITE_P(Records, Adversarial, ::testing::ValuesIn(kRows), [](const auto& row) {
  std::string n = row.param.name;
  for (char& c : n)
    if (c == '.' || c == '-') c = '_';
  return n;
});

}  // namespace
