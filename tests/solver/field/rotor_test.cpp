// Rotor position update on a real sector mesh: periodicity over one
// electrical period, sign reversal over one pole pitch, the stator side
// left alone, and the magnetisation of the three magnet types.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "field_fixture.h"
#include "field/rotor.h"
#include "mesh/sector_geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using field_test::Machine;

struct Labels {
  std::vector<int32_t> region;
  std::vector<double> mx, my;
};

Labels labels_at(Machine& m, double rho) {
  set_rotor_angle(m.mesh, m.geom, rho);
  const int n = m.mesh.n_elems;
  return {std::vector<int32_t>(m.mesh.region, m.mesh.region + n), std::vector<double>(m.mesh.mag_x, m.mesh.mag_x + n),
          std::vector<double>(m.mesh.mag_y, m.mesh.mag_y + n)};
}

// Angles chosen so that no magnet edge meets an element centroid.
const double kRho = 0.1234;

class RotorByMagnetType : public ::testing::TestWithParam<int> {};

TEST_P(RotorByMagnetType, PeriodAndPolePitch) {
  FeaInput in = solver_test::default_input();
  in.magnet_type = GetParam();
  in.magnet_reduction = 0.3;
  Machine m(in);
  ASSERT_TRUE(m.ok);
  const int p = m.geom.pole_pairs;
  const Labels a = labels_at(m, kRho);
  const Labels period = labels_at(m, kRho + 2 * kPi / p);
  const Labels pitch = labels_at(m, kRho + kPi / p);
  int magnets = 0;
  for (int e = 0; e < m.mesh.n_elems; ++e) {
    ASSERT_EQ(a.region[e], period.region[e]) << e;
    ASSERT_EQ(a.region[e], pitch.region[e]) << e;
    EXPECT_NEAR(a.mx[e], period.mx[e], 1e-12);
    EXPECT_NEAR(a.my[e], period.my[e], 1e-12);
    EXPECT_NEAR(a.mx[e], -pitch.mx[e], 1e-12);  // neighbouring pole, opposite polarity
    EXPECT_NEAR(a.my[e], -pitch.my[e], 1e-12);
    if (a.region[e] == corvane::kRegionMagnet) {
      ++magnets;
      EXPECT_NEAR(std::hypot(a.mx[e], a.my[e]), 1.0, 1e-12);
    } else {
      EXPECT_EQ(a.mx[e], 0.0);  // cleared outside the magnets
      EXPECT_EQ(a.my[e], 0.0);
    }
  }
  EXPECT_GT(magnets, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, RotorByMagnetType, ::testing::Values(0, 1, 2));

// Relabelling the band alone, from labels a whole relabelling made at
// another angle, gives the whole relabelling's labels bit for bit: no
// element outside the band changes with the angle. Every magnet type (flat
// bottoms reach below the rotor surface) and the outer rotor.
TEST(Rotor, TheBandAloneGivesTheWholeRelabelling) {
  struct Case {
    const char* name;
    bool outer;
    int magnet_type;
  };
  for (const Case c :
       {Case{"radial", false, 0}, Case{"breadloaf", false, 1}, Case{"flat", false, 2}, Case{"outer rotor", true, 0}}) {
    SCOPED_TRACE(c.name);
    FeaInput in = c.outer ? solver_test::outer_rotor_input() : solver_test::default_input();
    in.magnet_type = c.magnet_type;
    in.magnet_reduction = 0.3;
    Machine m(in);
    ASSERT_TRUE(m.ok);
    std::vector<int32_t> band(static_cast<std::size_t>(m.mesh.n_elems));
    const int32_t n = rotor_band_elements(m.mesh, m.geom, band.data());
    EXPECT_GT(n, 0);
    EXPECT_LT(n, m.mesh.n_elems);  // the band, not the whole mesh
    for (const double rho : {0.37, 1.91, -0.52}) {
      const Labels whole = labels_at(m, rho);
      labels_at(m, kRho);
      set_rotor_angle_band(m.mesh, m.geom, rho, band.data(), n);
      for (int e = 0; e < m.mesh.n_elems; ++e) {
        ASSERT_EQ(m.mesh.region[e], whole.region[e]) << e;
        ASSERT_EQ(m.mesh.mag_x[e], whole.mx[e]) << e;
        ASSERT_EQ(m.mesh.mag_y[e], whole.my[e]) << e;
      }
    }
  }
}

TEST(Rotor, ZeroAngleRestoresTheMesherLabelsAndStatorNeverChanges) {
  Machine m(solver_test::default_input());
  ASSERT_TRUE(m.ok);
  const int n = m.mesh.n_elems;
  const std::vector<int32_t> r0(m.mesh.region, m.mesh.region + n);
  const std::vector<double> mx0(m.mesh.mag_x, m.mesh.mag_x + n);
  MachineRadii rad;
  ASSERT_TRUE(compute_radii(m.geom, rad));
  for (double rho : {0.3, 1.1, -0.7}) {
    const Labels l = labels_at(m, rho);
    for (int e = 0; e < n; ++e)
      if (m.mesh.centroid_r[e] > rad.slot_bottom_radius) {
        ASSERT_EQ(l.region[e], r0[e]);
      }
  }
  const Labels back = labels_at(m, 0.0);
  for (int e = 0; e < n; ++e) {
    EXPECT_EQ(back.region[e], r0[e]);
    EXPECT_NEAR(back.mx[e], mx0[e], 1e-12);
  }
}

TEST(Rotor, FlatMagnetsShareTheTurnedPoleAxisRadialOnesFollowTheRadius) {
  for (int type : {1, 2}) {
    FeaInput in = solver_test::default_input();
    in.magnet_type = type;
    Machine m(in);
    ASSERT_TRUE(m.ok);
    MachineRadii rad;
    ASSERT_TRUE(compute_radii(m.geom, rad));
    const double rho = 0.2;
    const Labels l = labels_at(m, rho);
    for (int e = 0; e < m.mesh.n_elems; ++e) {
      if (l.region[e] != corvane::kRegionMagnet) continue;
      const double ang = m.mesh.centroid_angle[e];
      const int k = pole_index(m.geom, rad, wrap_pi(ang - rho), nullptr);
      const double s = k % 2 ? -1.0 : 1.0;
      const double psi = type == 2 ? pole_centre(m.geom, rad, k) + rho : ang;
      EXPECT_NEAR(l.mx[e], s * std::cos(psi), 1e-12) << "type " << type;
      EXPECT_NEAR(l.my[e], s * std::sin(psi), 1e-12) << "type " << type;
    }
  }
}

TEST(Rotor, OuterRotorMagnetsMoveAndTheStatorInsideStays) {
  Machine m(solver_test::outer_rotor_input());
  ASSERT_TRUE(m.ok);
  MachineRadii rad;
  ASSERT_TRUE(compute_radii(m.geom, rad));
  const Labels a = labels_at(m, 0.0);
  const Labels b = labels_at(m, 0.37);
  int moved = 0;
  for (int e = 0; e < m.mesh.n_elems; ++e) {
    if (m.mesh.centroid_r[e] < rad.slot_bottom_radius) {
      EXPECT_EQ(a.region[e], b.region[e]);
    }
    if (a.region[e] != b.region[e]) ++moved;
  }
  EXPECT_GT(moved, 0);
}

}  // namespace
