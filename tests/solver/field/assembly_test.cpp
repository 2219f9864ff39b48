// Assembly, boundary condition and the Newton solve on a real sector
// mesh: the Jacobian against finite differences of the residual, the
// precomputed-slot path against the lookup path, the DOF coupling of an
// anti-periodic sector, and the degenerate starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "field/assembly.h"
#include "field_fixture.h"
#include "field/field_post.h"
#include "field/rotor.h"
#include "mesh/sector_geometry.h"

namespace {

using field_test::Machine;

// The assembly written out plainly as a reference: every entry found by
// binary search in its row, the local system computed from the gradient
// record, the boundary rows imposed entry by entry. The workspace path must
// give the same system bit for bit.
void reference_assembly(const SectorMesh& mesh, const MaterialRecord* materials, const ElementGradient* grads,
                        const double* pot, const double currents[3], CsrMatrix& a, double* rhs, int newton) {
  csr_zero(a);
  for (int32_t i = 0; i < a.n; ++i) rhs[i] = 0.0;
  const double paths = mesh.parallel_paths < 1 ? 1.0 : static_cast<double>(mesh.parallel_paths);
  const MaterialRecord& magnet = materials[corvane::kRegionMagnet];
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    const int32_t reg = mesh.region[e];
    if (reg <= corvane::kRegionNone || reg > corvane::kRegionVoid) continue;
    const ElementGradient& g = grads[e];
    const double d = g.area;
    if (!(d >= DEGENERATE_AREA)) continue;
    int32_t rows[3];
    double sg[3], av[3];
    for (int m = 0; m < 3; ++m) {
      const int32_t node = mesh.tris[3 * e + m];
      rows[m] = mesh.dof[node];
      sg[m] = mesh.dof_sign[node];
      av[m] = pot[node];
    }
    const double bx = (av[0] * g.c[0] + av[1] * g.c[1] + av[2] * g.c[2]) / (2.0 * d);
    const double by = -(av[0] * g.b[0] + av[1] * g.b[1] + av[2] * g.b[2]) / (2.0 * d);
    const double b2 = bx * bx + by * by;
    double nu = 0.0, dnu = 0.0;
    material_reluctivity(materials[reg], b2, &nu, &dnu);
    double f[3] = {0.0, 0.0, 0.0};
    if (reg == corvane::kRegionCoil && mesh.phase[e] >= 0 && mesh.phase[e] <= 2) {
      const double fm = currents[mesh.phase[e]] * mesh.turns_density[e] / paths * d / 3.0;
      f[0] = f[1] = f[2] = fm;
    } else if (reg == corvane::kRegionMagnet) {
      const double mx = magnet.remanence * mesh.mag_x[e], my = magnet.remanence * mesh.mag_y[e];
      double nu_mag = 0.0;
      material_reluctivity(magnet, b2, &nu_mag, nullptr);
      for (int m = 0; m < 3; ++m) f[m] = nu_mag / 2.0 * (mx * g.c[m] - my * g.b[m]);
    }
    double k_loc[9], r_loc[3];
    element_local_system(g, av, f, nu, dnu, bx, by, newton, k_loc, r_loc);
    for (int m = 0; m < 3; ++m) {
      rhs[rows[m]] += sg[m] * r_loc[m];
      for (int n = 0; n < 3; ++n) {
        const int32_t s = csr_find(a, rows[m], rows[n]);
        ASSERT_NE(s, CSR_NONE);
        a.values[s] += sg[m] * sg[n] * k_loc[3 * m + n];
      }
    }
  }
  std::vector<char> is_bc(a.n, 0);
  for (int32_t i = 0; i < mesh.n_nodes; ++i)
    if (mesh.on_outer_boundary[i] != 0) is_bc[mesh.dof[i]] = 1;
  for (int32_t r = 0; r < a.n; ++r) {
    if (!is_bc[r]) continue;
    for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) {
      if (a.col_idx[k] == r) continue;
      const int32_t t = csr_find(a, a.col_idx[k], r);
      if (t != CSR_NONE) a.values[t] = 0.0;
    }
    for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) a.values[k] = a.col_idx[k] == r ? 1.0 : 0.0;
    rhs[r] = 0.0;
  }
}

TEST(ElementGradient, OrientationAndLinearField) {
  // Counter-clockwise and clockwise storage of one triangle.
  const ElementGradient ccw = element_gradient(0, 0, 2, 0, 0, 1);
  const ElementGradient cw = element_gradient(0, 0, 0, 1, 2, 0);
  EXPECT_DOUBLE_EQ(ccw.area, 1.0);
  EXPECT_DOUBLE_EQ(cw.area, 1.0);
  // Node 1 of ccw is node 2 of cw and vice versa.
  EXPECT_DOUBLE_EQ(ccw.b[0], cw.b[0]);
  EXPECT_DOUBLE_EQ(ccw.c[0], cw.c[0]);
  EXPECT_DOUBLE_EQ(ccw.b[1], cw.b[2]);
  EXPECT_DOUBLE_EQ(ccw.c[1], cw.c[2]);
  EXPECT_DOUBLE_EQ(ccw.b[2], cw.b[1]);
  EXPECT_DOUBLE_EQ(ccw.c[2], cw.c[1]);
  // A = 3x + 5y + 7 in either orientation gives grad A = (3, 5).
  for (const ElementGradient* g : {&ccw}) {
    const double a[3] = {7, 13, 12};
    const double dx = (g->b[0] * a[0] + g->b[1] * a[1] + g->b[2] * a[2]) / (2 * g->area);
    const double dy = (g->c[0] * a[0] + g->c[1] * a[1] + g->c[2] * a[2]) / (2 * g->area);
    EXPECT_DOUBLE_EQ(dx, 3.0);
    EXPECT_DOUBLE_EQ(dy, 5.0);
  }
  const double acw[3] = {7, 12, 13};
  EXPECT_DOUBLE_EQ((cw.b[0] * acw[0] + cw.b[1] * acw[1] + cw.b[2] * acw[2]) / (2 * cw.area), 3.0);
}

// A potential with some structure: the open-circuit solution, so that the
// iron is partly saturated where the Jacobian matters.
std::vector<double> solved_potential(Machine& m) {
  std::vector<double> a = m.zero_potential();
  const double cur[3] = {0, 0, 0};
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, a.data());
  return a;
}

TEST(Assembly, LinearNewtonSystemIsPicardSystemMinusResidualTerm) {
  Machine m(solver_test::default_input(), false);
  ASSERT_TRUE(m.ok);
  std::vector<double> a = solved_potential(m);
  for (double& v : a) v *= 0.7;  // not the solution: the residual term is non-zero
  const double cur[3] = {3, -1, -2};
  const int n = m.mesh.n_dof;
  assemble_system_ws(m.work, m.mesh, m.mats, m.grads, a.data(), cur, 0);
  std::vector<double> kp(m.work.matrix.values, m.work.matrix.values + m.work.matrix.nnz);
  std::vector<double> fp(m.work.rhs, m.work.rhs + n);
  assemble_system_ws(m.work, m.mesh, m.mats, m.grads, a.data(), cur, 1);
  for (int k = 0; k < m.work.matrix.nnz; ++k)
    ASSERT_NEAR(m.work.matrix.values[k], kp[k], 1e-9 * std::fabs(kp[k]) + 1e-9);
  // Newton rhs = f - K A, with A as DOF values.
  std::vector<double> x(n, 0.0), kx(n);
  for (int i = 0; i < m.mesh.n_nodes; ++i) x[m.mesh.dof[i]] = m.mesh.dof_sign[i] * a[i];
  CsrMatrix kmat = m.work.matrix;  // same structure, Picard values
  std::vector<double> vals = kp;
  kmat.values = vals.data();
  csr_multiply(kmat, x.data(), kx.data());
  double scale = 0;
  for (int i = 0; i < n; ++i) scale = std::fmax(scale, std::fabs(fp[i]) + std::fabs(kx[i]));
  for (int i = 0; i < n; ++i) ASSERT_NEAR(m.work.rhs[i], fp[i] - kx[i], 1e-9 * scale) << "dof " << i;
}

TEST(Assembly, NewtonJacobianMatchesFiniteDifferenceOfResidual) {
  Machine m(solver_test::default_input(), true);
  ASSERT_TRUE(m.ok);
  std::vector<double> a = solved_potential(m);
  for (double& v : a) v *= 1.6;  // push the teeth into saturation
  const double cur[3] = {20, -5, -15};
  const int n = m.mesh.n_dof;
  assemble_system_ws(m.work, m.mesh, m.mats, m.grads, a.data(), cur, 1);
  std::vector<double> jv(n);
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = std::sin(0.37 * i + 0.1);
  csr_multiply(m.work.matrix, v.data(), jv.data());
  // residual rhs(A) = f - K(A) A; d rhs / dx = -J.
  double amax = 0;
  for (double t : a) amax = std::fmax(amax, std::fabs(t));
  const double eps = 1e-8 * amax;
  std::vector<double> rp(n), rm(n), ap(a), am(a);
  for (int i = 0; i < m.mesh.n_nodes; ++i) {
    ap[i] += eps * m.mesh.dof_sign[i] * v[m.mesh.dof[i]];
    am[i] -= eps * m.mesh.dof_sign[i] * v[m.mesh.dof[i]];
  }
  assemble_system_ws(m.work, m.mesh, m.mats, m.grads, ap.data(), cur, 1);
  rp.assign(m.work.rhs, m.work.rhs + n);
  assemble_system_ws(m.work, m.mesh, m.mats, m.grads, am.data(), cur, 1);
  rm.assign(m.work.rhs, m.work.rhs + n);
  double err = 0, ref = 0;
  for (int i = 0; i < n; ++i) {
    const double fd = -(rp[i] - rm[i]) / (2 * eps);
    err = std::fmax(err, std::fabs(fd - jv[i]));
    ref = std::fmax(ref, std::fabs(jv[i]));
  }
  // The B-H table is piecewise linear, so elements crossing a knot add a
  // little finite-difference error; a wrong derivative term is O(1).
  EXPECT_LT(err, 1e-3 * ref);
}

TEST(Assembly, PrecomputedSlotsGiveTheSameSystemBitForBit) {
  Machine m(solver_test::default_input(), true);
  ASSERT_TRUE(m.ok);
  std::vector<double> a = solved_potential(m);
  const double cur[3] = {7, -3, -4};
  const int n = m.mesh.n_dof;
  for (int newton : {0, 1}) {
    CsrMatrix ref;
    ASSERT_EQ(build_dof_pattern(m.mesh, ref), SOLVE_OK);
    std::vector<double> rhs(n);
    reference_assembly(m.mesh, m.mats, m.grads, a.data(), cur, ref, rhs.data(), newton);
    assemble_system_ws(m.work, m.mesh, m.mats, m.grads, a.data(), cur, newton);
    apply_dirichlet_ws(m.work);
    ASSERT_EQ(ref.nnz, m.work.matrix.nnz);
    for (int k = 0; k < ref.nnz; ++k) ASSERT_EQ(ref.values[k], m.work.matrix.values[k]) << k;
    for (int i = 0; i < n; ++i) ASSERT_EQ(rhs[i], m.work.rhs[i]) << i;
    csr_free(&ref);
  }
  // And a whole solve with its own workspace equals one with the shared one.
  std::vector<double> a1 = m.zero_potential(), a2 = m.zero_potential();
  SolveTally r1, r2;
  const int s1 = solve_field(m.mesh, m.mats, m.grads, m.settings, cur, a1.data(), &r1);
  const int s2 = solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, a2.data(), &r2);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(r1.linear_solves, r2.linear_solves);
  for (int i = 0; i < m.mesh.n_nodes; ++i) ASSERT_EQ(a1[i], a2[i]);
}

TEST(Assembly, DirichletRowsAreIdentityAndMatrixStaysSymmetric) {
  Machine m(solver_test::default_input(), true);
  ASSERT_TRUE(m.ok);
  std::vector<double> a = solved_potential(m);
  const double cur[3] = {1, 2, -3};
  assemble_system_ws(m.work, m.mesh, m.mats, m.grads, a.data(), cur, 1);
  apply_dirichlet_ws(m.work);
  const CsrMatrix& k = m.work.matrix;
  ASSERT_GT(m.work.n_bc, 0);
  for (int i = 0; i < m.work.n_bc; ++i) {
    const int r = m.work.bc_dofs[i];
    EXPECT_EQ(m.work.rhs[r], 0.0);
    for (int s = k.row_ptr[r]; s < k.row_ptr[r + 1]; ++s) EXPECT_EQ(k.values[s], k.col_idx[s] == r ? 1.0 : 0.0);
  }
  double worst = 0, big = 0;
  for (int r = 0; r < k.n; ++r)
    for (int s = k.row_ptr[r]; s < k.row_ptr[r + 1]; ++s) {
      const int t = csr_find(k, k.col_idx[s], r);
      ASSERT_NE(t, CSR_NONE);
      worst = std::fmax(worst, std::fabs(k.values[s] - k.values[t]));
      big = std::fmax(big, std::fabs(k.values[s]));
    }
  EXPECT_LE(worst, 1e-12 * big);  // the Newton Jacobian is symmetric too
}

// A workspace asked for with arguments the assembly does not know is
// refused as invalid input, not as a failed allocation, and left empty.
TEST(Assembly, WorkspaceOfUnknownArgumentsIsInvalidInput) {
  Machine m(solver_test::default_input(), true);
  ASSERT_TRUE(m.ok);
  struct Row {
    const char* what;
    int32_t solver;
    int32_t factorisation;
    int32_t n_dof;
  };
  const Row rows[] = {{"unknown solver", 7, FACTOR_AUTO, m.mesh.n_dof},
                      {"unknown factorisation", LINEAR_DIRECT, 9, m.mesh.n_dof},
                      {"negative unknowns", LINEAR_DIRECT, FACTOR_AUTO, -1}};
  for (const Row& row : rows) {
    SectorMesh mesh = m.mesh;
    mesh.n_dof = row.n_dof;
    FieldWorkspace w;
    EXPECT_EQ(field_workspace_init(w, mesh, row.solver, row.factorisation), SOLVE_INVALID_INPUT) << row.what;
    EXPECT_EQ(w.matrix.row_ptr, nullptr) << row.what;
    field_workspace_free(&w);
  }
}

TEST(SolveField, ZeroSourcesFromZeroStartStayZero) {
  FeaInput in = solver_test::default_input();
  in.remanence_t = 0;
  Machine m(in, true);
  ASSERT_TRUE(m.ok);
  std::vector<double> a = m.zero_potential();
  const double cur[3] = {0, 0, 0};
  SolveTally rep;
  EXPECT_EQ(solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, a.data(), &rep), 1);
  EXPECT_EQ(rep.unconverged, 0);
  for (double v : a) EXPECT_EQ(v, 0.0);
}

TEST(SolveField, BoundaryAndAntiPeriodicSidesHoldWhateverTheStart) {
  Machine m(solver_test::default_input(), true);  // 24 slots, 2 pole pairs: one pole, anti-periodic
  ASSERT_TRUE(m.ok);
  ASSERT_EQ(m.mesh.anti_periodic, 1);
  std::vector<double> a(m.mesh.n_nodes);
  for (int i = 0; i < m.mesh.n_nodes; ++i) a[i] = 1e-3 * std::cos(3.0 * i);  // inconsistent warm start
  const double cur[3] = {5, -2, -3};
  SolveTally rep;
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, a.data(), &rep);
  EXPECT_EQ(rep.unconverged, 0);
  EXPECT_EQ(rep.failed, 0);
  double amax = 0;
  for (double v : a) amax = std::fmax(amax, std::fabs(v));
  ASSERT_GT(amax, 0);
  int slaves = 0;
  for (int i = 0; i < m.mesh.n_nodes; ++i) {
    if (m.mesh.on_outer_boundary[i]) {
      EXPECT_LE(std::fabs(a[i]), 1e-7 * amax) << i;
    }
    if (!m.mesh.is_slave[i]) continue;
    ++slaves;
    for (int j = 0; j < m.mesh.n_nodes; ++j)
      if (!m.mesh.is_slave[j] && m.mesh.dof[j] == m.mesh.dof[i]) {
        EXPECT_EQ(a[i], -a[j]);
      }
  }
  EXPECT_GT(slaves, 0);

  // Starting again from the solution converges at once to the same field,
  // within the local tolerance either solve was held to.
  std::vector<double> again = a;
  SolveTally rep2;
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, again.data(), &rep2);
  EXPECT_LE(rep2.newton_steps, 2);
  for (int i = 0; i < m.mesh.n_nodes; ++i) EXPECT_NEAR(again[i], a[i], m.settings.newton_local_tolerance * amax);
}

TEST(SolveField, NoNewtonStepsGivesThePicardSolution) {
  Machine m(solver_test::default_input(), false);
  ASSERT_TRUE(m.ok);
  const double cur[3] = {5, -2, -3};
  std::vector<double> picard = m.zero_potential(), newton = m.zero_potential();
  SolverSettings s0 = m.settings;
  s0.max_newton_iterations = 0;
  SolveTally rep;
  EXPECT_EQ(solve_field_ws(m.work, m.mesh, m.mats, m.grads, s0, cur, picard.data(), &rep), 0);
  EXPECT_EQ(rep.linear_solves, 1);
  // Linear materials: the Picard solve is already the answer.
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, newton.data());
  double amax = 0;
  for (double v : newton) amax = std::fmax(amax, std::fabs(v));
  for (int i = 0; i < m.mesh.n_nodes; ++i) EXPECT_NEAR(picard[i], newton[i], 1e-6 * amax);
}

// A steel given as a table that is a straight line: nonlinear in form (its
// Newton systems are factorised afresh), linear in fact.
MaterialRecord straight_table(double mu_r) {
  MaterialRecord r;
  r.nonlinear = 1;
  r.n_points = 2;
  r.b_table = static_cast<double*>(std::malloc(2 * sizeof(double)));
  r.h_table = static_cast<double*>(std::malloc(2 * sizeof(double)));
  r.b_table[0] = r.h_table[0] = 0.0;
  r.b_table[1] = 3.0;
  r.h_table[1] = 3.0 / (mu_r * MU0);
  return r;
}

// With linear materials only, the Newton matrix is the Picard matrix: the
// direct path factorises once per solve and gives the field of the same
// problem solved with the factor rebuilt at every step.
TEST(SolveField, LinearProblemFactorisesOnce) {
  Machine m(solver_test::default_input(), false);
  ASSERT_TRUE(m.ok);
  const double cur[3] = {5, -2, -3};
  std::vector<double> once = m.zero_potential();
  SolveTally t;
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, once.data(), &t);
  EXPECT_EQ(t.unconverged, 0);
  EXPECT_EQ(t.factorisations, 1);
  EXPECT_EQ(t.linear_solves, 1 + t.newton_steps);

  MaterialRecord table[7];
  for (int i = 0; i < 7; ++i) table[i] = m.mats[i];
  table[1] = straight_table(m.in.steel_mu_r);
  table[4] = straight_table(m.in.steel_mu_r);
  std::vector<double> again = m.zero_potential();
  SolveTally ta;
  solve_field_ws(m.work, m.mesh, table, m.grads, m.settings, cur, again.data(), &ta);
  material_free_tables(&table[1]);
  material_free_tables(&table[4]);
  EXPECT_EQ(ta.unconverged, 0);
  EXPECT_EQ(ta.factorisations, ta.linear_solves);
  double amax = 0;
  for (double v : again) amax = std::fmax(amax, std::fabs(v));
  ASSERT_GT(amax, 0);
  for (int i = 0; i < m.mesh.n_nodes; ++i) EXPECT_NEAR(once[i], again[i], 1e-9 * amax) << i;
}

// A steel with a sharp knee: permeable up to the knee, then as air. The
// full Newton step overshoots across the knee; the guarded step cuts it
// back and converges where the unguarded one runs out of steps, from a
// cold start at every rotor position.
MaterialRecord knee_steel(double b_knee, double h_knee) {
  MaterialRecord r;
  r.nonlinear = 1;
  r.n_points = 3;
  r.b_table = static_cast<double*>(std::malloc(3 * sizeof(double)));
  r.h_table = static_cast<double*>(std::malloc(3 * sizeof(double)));
  const double b[3] = {0.0, b_knee, b_knee + 2.0}, h[3] = {0.0, h_knee, h_knee + 2.0 / MU0};
  for (int i = 0; i < 3; ++i) {
    r.b_table[i] = b[i];
    r.h_table[i] = h[i];
  }
  return r;
}

TEST(SolveField, GuardedFullStepConvergesPastASharpKnee) {
  FeaInput in = solver_test::default_input();
  in.iq_a = 10;
  // The mesh at the radial step alone (no airgap layers, so no grading
  // from the gap): on the default mesh's graded tooth tips and magnet tops
  // the unguarded step happens to get past this knee too.
  in.airgap_layers = 1;
  // Knees of several heights and sharpnesses at two currents: where the
  // unguarded step happens to get past one on a given mesh, it fails on
  // another.
  struct Knee {
    double b, h;
  };
  int guarded_unconverged = 0, unguarded_unconverged = 0;
  int64_t cuts = 0;
  for (const double iq : {10.0, 40.0}) {
    in.iq_a = iq;
    for (const Knee knee : {Knee{1.5, 100.0}, Knee{1.3, 100.0}, Knee{1.7, 100.0}, Knee{1.5, 30.0}}) {
      Machine m(in, true);
      ASSERT_TRUE(m.ok);
      material_free_tables(&m.mats[1]);
      material_free_tables(&m.mats[4]);
      m.mats[1] = knee_steel(knee.b, knee.h);
      m.mats[4] = knee_steel(knee.b, knee.h);
      SolverSettings unguarded = m.settings;
      unguarded.max_line_trials = 0;
      const int p = m.geom.pole_pairs;
      for (int k = 0; k < 6; ++k) {
        const double theta = k / 12.0 * (2 * M_PI / p);
        double cur[3];
        phase_currents(p * theta, 0, in.iq_a, cur);
        set_rotor_angle(m.mesh, m.geom, theta);
        for (const SolverSettings* s : {&m.settings, &unguarded}) {
          std::vector<double> a = m.zero_potential();
          SolveTally t;
          solve_field_ws(m.work, m.mesh, m.mats, m.grads, *s, cur, a.data(), &t);
          EXPECT_EQ(t.failed, 0);
          (s == &unguarded ? unguarded_unconverged : guarded_unconverged) += t.unconverged;
          if (s != &unguarded) cuts += t.step_shortenings;
        }
      }
    }
  }
  EXPECT_EQ(guarded_unconverged, 0);
  EXPECT_GT(unguarded_unconverged, 0);
  EXPECT_GT(cuts, 0);
}

// The guarded step's line search reads the energy's slope along a Newton
// step from the nonlinear elements alone, the linear ones' part taken from
// the Newton system: it must be the slope a full assembly at x + lambda dx
// gives, r(x + lambda dx) . dx, before the step and well past it. With the
// built-in irons, and with a magnet on a B-H table of its own, whose source
// then changes along the step too.
TEST(SolveField, LineSearchSlopeIsThatOfAFullAssembly) {
  struct Row {
    const char* name;
    bool magnet_on_a_table;
  };
  for (const Row row : {Row{"built-in irons", false}, Row{"magnet on a table", true}}) {
    FeaInput in = solver_test::default_input();
    in.iq_a = 20;
    Machine m(in, true);
    ASSERT_TRUE(m.ok);
    if (row.magnet_on_a_table) {
      m.mats[2] = knee_steel(0.8, 0.8 / (1.3 * MU0));
      m.mats[2].remanence = in.remanence_t;
    }
    // A field one Newton step from the open circuit's, not yet converged.
    double cur[3];
    phase_currents(0.3, 0, in.iq_a, cur);
    std::vector<double> pot = m.zero_potential();
    SolverSettings one = m.settings;
    one.max_newton_iterations = 1;
    solve_field_ws(m.work, m.mesh, m.mats, m.grads, one, cur, pot.data());

    const int32_t n = m.work.n_dof;
    std::vector<double> x(n, 0.0), dx(n, 0.0);
    for (int i = 0; i < m.mesh.n_nodes; ++i) x[m.mesh.dof[i]] = m.mesh.dof_sign[i] * pot[i];
    assemble_system_ws(m.work, m.mesh, m.mats, m.grads, pot.data(), cur, 1);
    apply_dirichlet_ws(m.work);
    if (m.work.factorisation == FACTOR_SUPERNODAL) {
      ASSERT_EQ(chol_factorise(m.work.chol, m.work.matrix, m.work.chol_factor), 0);
      ASSERT_EQ(chol_solve(m.work.chol, m.work.chol_factor, m.work.rhs, dx.data()), 0);
    } else {
      ASSERT_EQ(ldl_factorise(m.work.ldl, m.work.matrix, m.work.factor), FACTOR_OK);
      ldl_solve(m.work.ldl, m.work.factor, m.work.rhs, dx.data());
    }
    double slope0 = 0;
    for (int32_t i = 0; i < n; ++i) slope0 += m.work.rhs[i] * dx[i];
    ASSERT_GT(slope0, 0) << row.name;

    for (const double lambda : {0.0, 0.5, 1.0, 1.7, 3.0}) {
      const double read = newton_line_slope(m.work, m.mesh, m.mats, m.grads, x.data(), dx.data(), slope0, lambda);
      std::vector<double> at = m.zero_potential();
      for (int i = 0; i < m.mesh.n_nodes; ++i)
        at[i] = m.mesh.dof_sign[i] * (x[m.mesh.dof[i]] + lambda * dx[m.mesh.dof[i]]);
      assemble_system_ws(m.work, m.mesh, m.mats, m.grads, at.data(), cur, 1);
      apply_dirichlet_ws(m.work);
      double assembled = 0;
      for (int32_t i = 0; i < n; ++i) assembled += m.work.rhs[i] * dx[i];
      EXPECT_NEAR(read, assembled, 1e-9 * slope0) << row.name << " lambda " << lambda;
    }
    if (row.magnet_on_a_table) material_free_tables(&m.mats[2]);
  }
}

// A solve of the guarded rule may end on the bound of the error its
// shrinking steps leave rather than on the last step itself: wherever it
// ended, the field is within both tolerances of the same solve converged to
// 1e-12. Rotor steps of the default design at load and in overload, each
// started from the one before as the driver's chains start them, so that
// the saturated teeth change segment of the B-H table from step to step.
TEST(SolveField, EndsWithinTheTolerancesOfTheConvergedField) {
  struct Load {
    const char* name;
    double iq_a;
  };
  for (const Load load : {Load{"rated", 10.0}, Load{"overload", 40.0}}) {
    FeaInput in = solver_test::default_input();
    in.iq_a = load.iq_a;
    Machine m(in, true);
    ASSERT_TRUE(m.ok);
    SolverSettings tight = m.settings;
    tight.newton_tolerance = 1e-12;
    tight.newton_local_tolerance = 1e-12;
    tight.max_newton_iterations = 100;
    const int p = m.geom.pole_pairs;
    std::vector<double> pot = m.zero_potential();
    int64_t extended = 0;
    for (int k = 0; k < 8; ++k) {
      const double theta = k / 30.0 * (2 * M_PI / p);
      double cur[3];
      phase_currents(p * theta, 0, in.iq_a, cur);
      set_rotor_angle(m.mesh, m.geom, theta);
      SolveTally t, tt;
      solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, pot.data(), &t);
      ASSERT_EQ(t.unconverged, 0) << load.name << " step " << k;
      extended += t.step_extensions;
      std::vector<double> converged = pot;
      solve_field_ws(m.work, m.mesh, m.mats, m.grads, tight, cur, converged.data(), &tt);
      ASSERT_EQ(tt.unconverged, 0) << load.name << " step " << k;
      double diff = 0, norm = 0, diff_max = 0, peak = 0;
      for (size_t i = 0; i < pot.size(); ++i) {
        const double d = pot[i] - converged[i];
        diff += d * d;
        norm += converged[i] * converged[i];
        diff_max = std::fmax(diff_max, std::fabs(d));
        peak = std::fmax(peak, std::fabs(converged[i]));
      }
      EXPECT_LT(std::sqrt(diff / norm), m.settings.newton_tolerance) << load.name << " step " << k;
      EXPECT_LE(diff_max, m.settings.newton_local_tolerance * peak) << load.name << " step " << k;
    }
    // The steps were lengthened where the energy still fell.
    EXPECT_GT(extended, 0) << load.name;
  }
}

TEST(SolveField, NonFiniteSourceIsAFailedStateNotGarbage) {
  Machine m(solver_test::default_input(), true);
  ASSERT_TRUE(m.ok);
  const double cur[3] = {std::nan(""), 0, 0};
  std::vector<double> a = m.zero_potential();
  SolveTally rep;
  solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, a.data(), &rep);
  EXPECT_EQ(rep.failed, 1);
  EXPECT_EQ(rep.unconverged, 1);
  for (double v : a) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
