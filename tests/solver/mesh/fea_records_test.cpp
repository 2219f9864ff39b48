// Decoding of the input record: clamps and defaults of the machine, drive
// and run records, and the rejection of non-finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh/fea_records.h"
#include "mesh/sector_geometry.h"
#include "solver_test_support.h"

namespace {

// Covers both outcomes of decoding. Out-of-range values are replaced (pitch 0 becomes 1, layers 0
// becomes 2, paths -2 becomes 1), while values in range come through unchanged.
TEST(Records, DriveClampsPitchLayersPaths) {
  FeaInput in = solver_test::default_input();
  in.coil_pitch = 0;
  in.layers = 0;
  in.parallel_paths = -2;
  const DriveSettings d = drive_settings_from_input(in);
  EXPECT_EQ(d.coil_pitch, 1);
  EXPECT_EQ(d.layers, 2);
  EXPECT_EQ(d.parallel_paths, 1);
  // One layer is a valid choice and is kept, so the 2 obtained from 0 layers above is a default,
  // not the lower end of the accepted range.
  in.layers = 1;
  in.coil_pitch = 5;
  in.parallel_paths = 3;
  const DriveSettings e = drive_settings_from_input(in);
  EXPECT_EQ(e.layers, 1);
  EXPECT_EQ(e.coil_pitch, 5);
  EXPECT_EQ(e.parallel_paths, 3);
}

// The shaft default has one home: the decoded record and the sector's inner
// edge agree on it, for a missing shaft and for one too thin to mesh.
TEST(Records, ShaftDiameterDefaultForBothTopologies) {
  struct Row {
    // Raw diameter as it arrives in the input, in metres; zero, negative and too thin all stand
    // for a shaft that was not given.
    double given_d;
    double expected_d;
  };
  // MIN_SHAFT_D itself still yields the default, so a shaft must be strictly thicker than the
  // limit to be kept. Twice the limit passes through unchanged.
  const Row rows[] = {
      {0.0, 0.063}, {-0.01, 0.063}, {MIN_SHAFT_D, 0.063}, {2 * MIN_SHAFT_D, 2 * MIN_SHAFT_D}, {0.02, 0.02}};
  for (int outer : {0, 1}) {
    for (const Row& row : rows) {
      FeaInput in = solver_test::default_input();
      in.outer_rotor = outer;
      in.rotor_inner_d_m = row.given_d;
      // Fixed here so that the expected default does not depend on the support input. For an inner
      // rotor the rotor surface diameter is 0.100 - 2 * 0.001 - 2 * 0.004 = 0.090, which leaves
      // room for the 0.063 shaft.
      in.stator_inner_d_m = 0.100;
      in.airgap_m = 0.001;
      in.magnet_height_m = 0.004;
      MachineGeometry g = machine_geometry_from_input(in);
      EXPECT_NEAR(g.shaft_d, row.expected_d, 1e-15) << outer << " " << row.given_d;
      // The inner edge is compared with the shaft for the inner rotor only; for the outer rotor
      // the check ends with the decoded diameter.
      if (outer == 1) continue;
      // The mesh's inner edge from the raw diameter is the decoded shaft's.
      MachineRadii from_decoded, from_raw;
      ASSERT_TRUE(compute_radii(g, from_decoded));
      // Puts the undecoded value back into the geometry, so compute_radii has to apply the default
      // itself. A different default or limit there would make the two inner radii disagree.
      g.shaft_d = row.given_d;
      ASSERT_TRUE(compute_radii(g, from_raw));
      // Exact equality is intended, as both paths must reach the same double. The next check ties
      // that shared value to the table, for example 0.063 / 2 = 0.0315.
      EXPECT_EQ(from_raw.inner_radius, from_decoded.inner_radius) << row.given_d;
      EXPECT_NEAR(from_raw.inner_radius, row.expected_d / 2.0, 1e-15) << row.given_d;
    }
  }
}

// The decoder passes the flag on without normalising it, so code reading the record has to compare
// it with 1. A plain truth test would take 2 for an outer rotor.
TEST(Records, OuterRotorOnlyForOne) {
  FeaInput in = solver_test::default_input();
  in.outer_rotor = 2;
  EXPECT_EQ(machine_geometry_from_input(in).outer_rotor, 2);  // kept; only 1 means outer
  // Without a slot shape, the application's default tooth angle and fillet.
  EXPECT_EQ(machine_geometry_from_input(in).tip_chamfer_angle, DEFAULT_TOOTH_ANGLE);
  EXPECT_EQ(machine_geometry_from_input(in).slot_fillet, DEFAULT_SLOT_FILLET);
}

// One row of the clamp table: the first five numbers are the raw input, and the e_ fields hold
// what each must decode to, in the same order.
struct RunCase {
  int radial, angular, airgap, steps, skew;
  int e_radial, e_angular, e_airgap, e_steps, e_skew;
};

// Carries no state of its own; it exists to hand one RunCase to each run of the test.
class RunClamp : public ::testing::TestWithParam<RunCase> {};

// All five settings are decoded in one call, so a row also shows that replacing one value leaves
// the others alone.
TEST_P(RunClamp, Clamps) {
  const RunCase c = GetParam();
  FeaInput in = solver_test::default_input();
  in.radial_layers = c.radial;
  in.angular_divisions = c.angular;
  in.airgap_layers = c.airgap;
  in.rotor_steps = c.steps;
  in.skew_sectors = c.skew;
  const RunSettings s = run_settings_from_input(in);
  EXPECT_EQ(s.radial_layers, c.e_radial);
  EXPECT_EQ(s.angular_divisions, c.e_angular);
  EXPECT_EQ(s.airgap_layers, c.e_airgap);
  EXPECT_EQ(s.rotor_steps, c.e_steps);
  EXPECT_EQ(s.skew_sectors, c.e_skew);
}

// Radial and angular counts below 9 and 13 are replaced by 40 and 180, not raised to the lowest
// accepted value: 8 gives 40, but 9 stays 9. Steps below 1 become 30. Airgap layers are different,
// since 0 is a legal value and -3 becomes 0. Skew is a true clamp to 1..16, so 17 and 40 both give
// 16 and 0 gives 1. The row with 120, 168, 48 and 60 shows that large mesh and step counts pass
// unchanged.
INSTANTIATE_TEST_SUITE_P(Table, RunClamp,
                         ::testing::Values(RunCase{.radial = 8,
                                                   .angular = 12,
                                                   .airgap = 0,
                                                   .steps = 0,
                                                   .skew = 40,
                                                   .e_radial = 40,
                                                   .e_angular = 180,
                                                   .e_airgap = 0,
                                                   .e_steps = 30,
                                                   .e_skew = 16},
                                           RunCase{.radial = 9,
                                                   .angular = 13,
                                                   .airgap = 1,
                                                   .steps = 1,
                                                   .skew = 1,
                                                   .e_radial = 9,
                                                   .e_angular = 13,
                                                   .e_airgap = 1,
                                                   .e_steps = 1,
                                                   .e_skew = 1},
                                           RunCase{.radial = -5,
                                                   .angular = -1,
                                                   .airgap = -3,
                                                   .steps = -7,
                                                   .skew = 0,
                                                   .e_radial = 40,
                                                   .e_angular = 180,
                                                   .e_airgap = 0,
                                                   .e_steps = 30,
                                                   .e_skew = 1},
                                           RunCase{.radial = 120,
                                                   .angular = 168,
                                                   .airgap = 48,
                                                   .steps = 60,
                                                   .skew = 2,
                                                   .e_radial = 120,
                                                   .e_angular = 168,
                                                   .e_airgap = 48,
                                                   .e_steps = 60,
                                                   .e_skew = 2},
                                           RunCase{.radial = 32,
                                                   .angular = 168,
                                                   .airgap = 6,
                                                   .steps = 30,
                                                   .skew = 16,
                                                   .e_radial = 32,
                                                   .e_angular = 168,
                                                   .e_airgap = 6,
                                                   .e_steps = 30,
                                                   .e_skew = 16},
                                           RunCase{.radial = 32,
                                                   .angular = 168,
                                                   .airgap = 6,
                                                   .steps = 30,
                                                   .skew = 17,
                                                   .e_radial = 32,
                                                   .e_angular = 168,
                                                   .e_airgap = 6,
                                                   .e_steps = 30,
                                                   .e_skew = 16}));

// Works in two parts: values the solver reads must be finite, and values it does not read must not
// cause a rejection. The second part depends on other fields, because skew settings decide whether
// the sector angles are read.
TEST(Records, NonFiniteValuesAreRejected) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  // Pointers to members let one loop put a bad value into each field by turn. A new field that the
  // solver reads can be covered by adding its pointer here.
  double FeaInput::*fields[] = {&FeaInput::stator_outer_d_m,
                                &FeaInput::airgap_m,
                                &FeaInput::magnet_arc_deg,
                                &FeaInput::id_a,
                                &FeaInput::iq_a,
                                &FeaInput::speed_rpm,
                                &FeaInput::skew_step_deg,
                                &FeaInput::rotor_inner_d_m,
                                &FeaInput::magnet_reduction};
  EXPECT_TRUE(input_is_finite(solver_test::default_input()));
  for (auto f : fields)
    for (double v : bad) {
      // Starts from a fresh input each time, so exactly one field is bad and a rejection can only
      // come from that field.
      FeaInput in = solver_test::default_input();
      in.*f = v;
      EXPECT_FALSE(input_is_finite(in));
    }
  // Unused values may be anything; sector angles count only when read.
  FeaInput in = solver_test::default_input();
  // From here on the same input is changed step by step, so each expectation depends on the edits
  // before it.
  in.current_a = bad[0];
  in.temperature_c = bad[1];
  // Index 5 is the sixth angle. It is ignored until six sectors are requested, when indices 0 to 5
  // are read and the NaN counts.
  in.sector_angles_deg[5] = bad[0];
  EXPECT_TRUE(input_is_finite(in));
  in.skew_sectors = 6;
  EXPECT_FALSE(input_is_finite(in));
  in.skew_step_deg = 2.0;  // explicit angles not read with a non-zero step
  EXPECT_TRUE(input_is_finite(in));
}

}  // namespace
