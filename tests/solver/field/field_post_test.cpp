// Post-processing of a sector solution: flux density, flux linkage and the
// airgap torque on fields whose answer is known, and the dq flux linkages
// at the Park angle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "field_fixture.h"
#include "field/field_post.h"
#include "field/rotor.h"

namespace {

using field_test::Machine;

TEST(FieldPost, UniformPotentialHasNoFieldNoTorqueAndPlainFluxLinkage) {
  Machine m(solver_test::default_input());
  ASSERT_TRUE(m.ok);
  const int ne = m.mesh.n_elems;
  std::vector<double> a(m.mesh.n_nodes, 0.01), bx(ne, 9), by(ne, 9), bm(ne, 9);
  element_flux_density(m.mesh, m.grads, a.data(), bx.data(), by.data(), bm.data());
  for (int e = 0; e < ne; ++e) {
    EXPECT_NEAR(bm[e], 0.0, 1e-9) << e;
    EXPECT_NEAR(bx[e], 0.0, 1e-9);
  }
  const double r2 = m.geom.stator_inner_d / 2, r1 = r2 - m.geom.airgap;
  EXPECT_NEAR(airgap_torque(m.mesh, m.grads, a.data(), r1, r2, 0.05), 0.0, 1e-12);
  m.mesh.parallel_paths = 0;  // counts as one path
  for (int j = 0; j < 3; ++j) {
    double s = 0;
    int n = 0;
    for (int e = 0; e < ne; ++e)
      if (m.mesh.phase[e] == j) {
        s += m.mesh.turns_density[e] * m.mesh.area[e];
        ++n;
      }
    EXPECT_GT(n, 0);
    EXPECT_NEAR(phase_flux_linkage(m.mesh, a.data(), 0.05, j), 0.01 * s * 0.05, 1e-12 * std::fabs(s) + 1e-15);
  }
  EXPECT_EQ(phase_flux_linkage(m.mesh, a.data(), 0.05, 7), 0.0);  // no such phase
}

TEST(FieldPost, LinearPotentialGivesItsCurlEverywhere) {
  Machine m(solver_test::default_input());
  ASSERT_TRUE(m.ok);
  // A = 0.3 x - 0.2 y: B = (dA/dy, -dA/dx) = (-0.2, -0.3).
  std::vector<double> a(m.mesh.n_nodes);
  for (int i = 0; i < m.mesh.n_nodes; ++i) a[i] = 0.3 * m.mesh.x[i] - 0.2 * m.mesh.y[i];
  const int ne = m.mesh.n_elems;
  std::vector<double> bx(ne), by(ne), bm(ne);
  m.grads[0].area = 1e-19;  // degenerate: no field, whatever its coefficients
  element_flux_density(m.mesh, m.grads, a.data(), bx.data(), by.data(), bm.data());
  EXPECT_EQ(bx[0], 0.0);
  EXPECT_EQ(by[0], 0.0);
  EXPECT_EQ(bm[0], 0.0);
  for (int e = 1; e < ne; ++e) {
    ASSERT_NEAR(bx[e], -0.2, 1e-6);
    ASSERT_NEAR(by[e], -0.3, 1e-6);
    ASSERT_NEAR(bm[e], std::hypot(0.2, 0.3), 1e-6);
  }
}

TEST(FieldPost, TorqueAnnulusIsOpenAndEmptyWhenReversed) {
  // A solved field under load; only the annulus bounds are examined.
  Machine m(solver_test::default_input());
  ASSERT_TRUE(m.ok);
  std::vector<double> a = m.zero_potential();
  const double cur[3] = {10, -5, -5};
  set_rotor_angle(m.mesh, m.geom, 0.1);
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, a.data());
  const double r2 = m.geom.stator_inner_d / 2, r1 = r2 - m.geom.airgap;
  const double t = airgap_torque(m.mesh, m.grads, a.data(), r1, r2, 0.05);
  EXPECT_NE(t, 0.0);
  EXPECT_EQ(airgap_torque(m.mesh, m.grads, a.data(), r2, r1, 0.05), 0.0);  // r2 <= r1: empty
  EXPECT_EQ(airgap_torque(m.mesh, m.grads, a.data(), r1, r1, 0.05), 0.0);
  // Bounds placed exactly on element centroids leave those elements out.
  double rc = 0;
  for (int e = 0; e < m.mesh.n_elems; ++e)
    if (m.mesh.centroid_r[e] > r1 && m.mesh.centroid_r[e] < r2) rc = m.mesh.centroid_r[e];
  ASSERT_GT(rc, 0);
  const double inside = airgap_torque(m.mesh, m.grads, a.data(), rc, rc + 1e-12, 0.05);
  EXPECT_EQ(inside, 0.0);
}

TEST(FieldPost, CurrentRuleAndParkTransformAgree) {
  // The current vector of (id, iq) transforms to (-id, iq) at the same angle.
  for (double theta : {0.0, 0.7, -2.1, 4.0}) {
    double i[3];
    phase_currents(theta, 3.0, 5.0, i);
    double d = 0, q = 0;
    park_transform(theta, i, &d, &q);
    EXPECT_NEAR(d, -3.0, 1e-12);
    EXPECT_NEAR(q, 5.0, 1e-12);
    EXPECT_NEAR(i[0] + i[1] + i[2], 0.0, 1e-12);
  }
}

TEST(FieldPost, OpenCircuitFluxLiesOnTheDAxisAtTheParkAngle) {
  Machine m(solver_test::default_input());
  ASSERT_TRUE(m.ok);
  std::vector<double> a = m.zero_potential();
  const double zero[3] = {0, 0, 0};
  set_rotor_angle(m.mesh, m.geom, 0.0);
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, zero, a.data());
  double psi[3];
  const int g = m.mesh.symmetry;
  for (int j = 0; j < 3; ++j) psi[j] = phase_flux_linkage(m.mesh, a.data(), m.geom.stack_length, j) * g;
  const double alpha = 2.0 / 3 * (psi[0] - 0.5 * psi[1] - 0.5 * psi[2]);
  const double beta = 2.0 / 3 * (std::sqrt(3.0) / 2 * psi[1] - std::sqrt(3.0) / 2 * psi[2]);
  const double gamma = std::atan2(beta, alpha);
  const double offsets[16] = {};
  double d = 0, q = 0;
  dq_flux_linkage(m.mesh, m.mats, m.grads, m.settings, m.geom, g, gamma, offsets, 1, 0.0, 0.0, a.data(), m.work, &d,
                  &q);
  EXPECT_GT(d, 0.0);
  EXPECT_NEAR(q, 0.0, 1e-3 * d);
  EXPECT_NEAR(d, std::hypot(alpha, beta), 1e-3 * d);
}

}  // namespace
