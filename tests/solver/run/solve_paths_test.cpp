// The two ways a run solves its fields, compared: the reference (Jacobi CG,
// one warm-started sequence of solves) and the default (sparse direct
// solve, chains of solves on a pool of threads). Also the guarantees that
// come with the faster path: the same bits for any thread count, local
// accuracy of the Newton stop, and failed or capped solves made visible.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "run/fea_driver.h"
#include "field_fixture.h"
#include "field/field_post.h"
#include "halvik.h"
#include "field/rotor.h"
#include "solver_test_support.h"
#include "support/build_kind.h"

namespace {

struct ResultDeleter {
  void operator()(FeaResult* r) const { fea_free(r); }
};
using Result = std::unique_ptr<FeaResult, ResultDeleter>;

Result run(const FeaInput& in, const FeaRunOptions& opt) {
  return Result(run_field_analysis(in, nullptr, nullptr, opt));
}

FeaRunOptions reference() {
  FeaRunOptions o;
  o.linear_solver = LINEAR_CG;
  return o;
}

FeaRunOptions direct(int threads) {
  FeaRunOptions o;
  o.threads = threads;
  return o;
}

FeaInput coarse(FeaInput in, int steps) {
  in.radial_layers = 9;
  in.airgap_layers = 2;
  in.rotor_steps = steps;
  return in;
}

double max_abs(const double* v, int n) {
  double m = 0;
  for (int i = 0; i < n; ++i) m = std::fmax(m, std::fabs(v[i]));
  return m;
}

struct DesignCase {
  const char* name;
  FeaInput in;
};

void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

FeaInput with_skew() {
  FeaInput in = coarse(solver_test::default_input(), 6);
  in.skew_sectors = 3;
  in.skew_step_deg = 15;
  in.iq_a = 10;
  return in;
}

std::vector<DesignCase> designs() {
  FeaInput load = coarse(solver_test::default_input(), 6);
  load.iq_a = 10;
  load.id_a = -2;
  FeaInput outer = coarse(solver_test::outer_rotor_input(), 6);
  outer.iq_a = 10;
  FeaInput finer = load;  // the finest mesh the reference solves in test time
  finer.radial_layers = 20;
  finer.airgap_layers = 4;
  finer.rotor_steps = 4;
  FeaInput linear = load;
  linear.steel_nonlinear = 0;
  FeaInput saturated = load;  // teeth and yoke far up the B-H curve
  saturated.iq_a = 120;
  saturated.remanence_t = 1.4;
  return {{"default", load},     {"outer_rotor", outer},  {"skewed", with_skew()},
          {"finer_mesh", finer}, {"linear_iron", linear}, {"deep_saturation", saturated}};
}

// Every reported figure of `fast` lies within the Newton tolerance of
// `ref`, both runs of `in`. The Newton test bounds ||dx|| / ||x|| by 1e-4,
// so: the potential of each step within 1e-4 of its norm, the series
// within 1e-4 of their own scale, the Park angle within 1e-4 rad. The
// inductances are flux differences over 2 delta, so their bound is that of
// the flux linkages, 1e-4 of the flux scale, over delta.
void expect_within_newton_tolerance(const FeaResult& ref, const FeaResult& fast, const FeaInput& in) {
  EXPECT_EQ(fea_run_unconverged(&ref), 0);
  EXPECT_EQ(fea_run_unconverged(&fast), 0);
  const int n = ref.n_steps;
  ASSERT_EQ(fast.n_steps, n);
  const double tol = 1e-4;
  struct Series {
    const char* name;
    const double* a;
    const double* b;
  };
  const Series series[] = {{"torque", ref.torque, fast.torque},
                           {"flux a", ref.flux_a, fast.flux_a},
                           {"flux b", ref.flux_b, fast.flux_b},
                           {"flux c", ref.flux_c, fast.flux_c},
                           {"emf a", ref.emf_a, fast.emf_a}};
  for (const Series& s : series) {
    const double scale = max_abs(s.a, n);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(s.b[k], s.a[k], tol * scale) << s.name << " step " << k;
  }
  const double tscale = max_abs(ref.torque, n);
  EXPECT_NEAR(fast.avg_torque, ref.avg_torque, tol * tscale);
  // Ripple is (max - min) / |mean|: its error is that of the torque over
  // the mean.
  EXPECT_NEAR(fast.torque_ripple, ref.torque_ripple, 2 * tol * tscale / std::fabs(ref.avg_torque) + 1e-12);
  EXPECT_NEAR(fast.park_gamma, ref.park_gamma, tol);
  const double delta = std::fmax(0.5, 0.02 * std::fmax(std::fabs(in.id_a), std::fabs(in.iq_a)));
  const double psi_scale = std::fmax(max_abs(ref.flux_a, n), std::fmax(max_abs(ref.flux_b, n), max_abs(ref.flux_c, n)));
  EXPECT_NEAR(fast.ld_incremental, ref.ld_incremental, tol * psi_scale / delta);
  EXPECT_NEAR(fast.lq_incremental, ref.lq_incremental, tol * psi_scale / delta);
  // The fields themselves: the potential of every step.
  const int nn = ref.n_nodes;
  for (int k = 0; k < n; ++k) {
    double diff = 0, norm = 0;
    for (int i = 0; i < nn; ++i) {
      const double a = ref.az[static_cast<size_t>(k) * nn + i], b = fast.az[static_cast<size_t>(k) * nn + i];
      diff += (a - b) * (a - b);
      norm += a * a;
    }
    // Each path stops within the Newton tolerance of the converged field,
    // so the two lie within twice it of each other.
    EXPECT_LE(std::sqrt(diff), 2 * tol * std::sqrt(norm)) << "step " << k;
  }
}

class SolvePaths : public ::testing::TestWithParam<DesignCase> {};

// The default path (direct solve, guarded full Newton step, chains on
// threads, the second half period derived) against the reference.
TEST_P(SolvePaths, DirectChainsAgreeWithTheReferenceWithinTheNewtonTolerance) {
  const FeaInput in = GetParam().in;
  Result ref = run(in, reference());
  Result fast = run(in, direct(0));
  ASSERT_TRUE(ref && fast);
  expect_within_newton_tolerance(*ref, *fast, in);
}

INSTANTIATE_TEST_SUITE_P(Designs, SolvePaths, ::testing::ValuesIn(designs()),
                         [](const auto& row) { return std::string(row.param.name); });

bool same_bits(const double* a, const double* b, size_t n) { return std::memcmp(a, b, n * sizeof(double)) == 0; }

struct ThreadCase {
  const char* name;
  FeaInput in;
};

class ThreadCounts : public ::testing::TestWithParam<ThreadCase> {};

// Any thread count gives the same bits: every chain starts from the same
// state, whichever thread runs it.
TEST_P(ThreadCounts, GiveBitIdenticalResults) {
  const FeaInput in = GetParam().in;
  Result one = run(in, direct(1));
  ASSERT_TRUE(one);
  EXPECT_EQ(fea_run_stats(one.get())->threads, 1);
  if (in.radial_layers >= 60) {  // the large mesh must reach the threaded factorisation
    ASSERT_GE(fea_run_stats(one.get())->n_dof, 20000);
  }
  for (int threads : {2, 8}) {
    Result other = run(in, direct(threads));
    ASSERT_TRUE(other);
    // after the open-circuit one, the derived steps not counted
    const int solves = (one->n_steps - fea_run_stats(one.get())->derived_steps + 4) * one->n_skew_sectors;
    EXPECT_EQ(fea_run_stats(other.get())->threads, std::min(threads, solves));
    const FeaResult& a = *one;
    const FeaResult& b = *other;
    const size_t ns = static_cast<size_t>(a.n_steps), nn = static_cast<size_t>(a.n_nodes),
                 ne = static_cast<size_t>(a.n_elems), nk = static_cast<size_t>(a.n_skew_sectors);
    for (auto field : {&FeaResult::torque, &FeaResult::flux_a, &FeaResult::flux_b, &FeaResult::flux_c,
                       &FeaResult::emf_a, &FeaResult::emf_b, &FeaResult::emf_c})
      EXPECT_TRUE(same_bits(a.*field, b.*field, ns)) << threads;
    EXPECT_TRUE(same_bits(a.az, b.az, ns * nn)) << threads;
    EXPECT_TRUE(same_bits(a.bmag, b.bmag, ns * ne)) << threads;
    EXPECT_TRUE(same_bits(a.bx, b.bx, ns * ne)) << threads;
    if (nk > 1) {
      EXPECT_TRUE(same_bits(a.sector_torque, b.sector_torque, ns * nk)) << threads;
      EXPECT_TRUE(same_bits(a.sector_az, b.sector_az, ns * nk * nn)) << threads;
      EXPECT_TRUE(same_bits(a.sector_avg_torque, b.sector_avg_torque, 16)) << threads;
    }
    for (auto scalar : {&FeaResult::avg_torque, &FeaResult::torque_ripple, &FeaResult::park_gamma,
                        &FeaResult::ld_incremental, &FeaResult::lq_incremental})
      EXPECT_TRUE(same_bits(&(a.*scalar), &(b.*scalar), 1)) << threads;
    EXPECT_EQ(fea_run_stats(one.get())->steps.newton_steps, fea_run_stats(other.get())->steps.newton_steps);
  }
}

FeaInput default_load() {
  FeaInput in = coarse(solver_test::default_input(), 12);
  in.iq_a = 10;
  return in;
}

// A mesh large enough for the open-circuit solve to factorise on the
// pool's threads (PARALLEL_FACTOR_MIN_DOF), over two steps.
FeaInput large_mesh() {
  FeaInput in = default_load();
  in.radial_layers = 64;
  in.airgap_layers = 24;
  in.rotor_steps = 2;
  return in;
}

INSTANTIATE_TEST_SUITE_P(Designs, ThreadCounts,
                         ::testing::Values(ThreadCase{"default", default_load()}, ThreadCase{"skewed", with_skew()},
                                           // fewer solves (1 + 4) than chains
                                           ThreadCase{"one_step", coarse(default_load(), 1)},
                                           ThreadCase{"large_mesh", large_mesh()}),
                         [](const auto& row) { return std::string(row.param.name); });

// A single-layer winding whose smallest sector would hold an odd number of
// slots: it is solved on a sector twice as large.
FeaInput single_layer() {
  FeaInput in = coarse(solver_test::default_input(), 6);
  in.slots = 36;
  in.pole_pairs = 4;
  in.layers = 1;
  in.coil_pitch = 5;
  const double slot_pitch = 3.14159265358979323846 * in.stator_inner_d_m / in.slots;
  in.tooth_width_m = 0.5 * slot_pitch;
  in.slot_opening_m = 0.25 * slot_pitch;
  in.iq_a = 10;
  return in;
}

struct HalfWaveCase {
  const char* name;
  FeaInput in;
  int derived;  // rotor steps derived from the first half period
};

void PrintTo(const HalfWaveCase& c, std::ostream* os) { *os << c.name; }

class HalfWave : public ::testing::TestWithParam<HalfWaveCase> {};

FeaRunOptions solve_all() {
  FeaRunOptions o;
  o.step_symmetry = STEPS_SOLVE_ALL;
  return o;
}

// With an even step count the second half period is derived: each derived
// frame is exactly the mirror of the solved one (A, B and the flux
// linkages reversed, |B| and the torque kept, skew sector by skew sector),
// and every figure agrees with a run that solves every step within the
// Newton tolerance. An odd step count solves every step.
TEST_P(HalfWave, SecondHalfIsTheMirrorOfTheFirstAndMatchesSolvingEveryStep) {
  const HalfWaveCase c = GetParam();
  Result all = run(c.in, solve_all());
  Result half = run(c.in, direct(0));
  ASSERT_TRUE(all && half);
  const FeaRunStats& hs = *fea_run_stats(half.get());
  const int ns = half->n_steps, nk = half->n_skew_sectors;
  EXPECT_EQ(fea_run_stats(all.get())->derived_steps, 0);
  EXPECT_EQ(fea_run_stats(all.get())->steps.solves, ns * nk);
  ASSERT_EQ(hs.derived_steps, c.derived);
  EXPECT_EQ(hs.steps.solves, (ns - c.derived) * nk);
  expect_within_newton_tolerance(*all, *half, c.in);
  if (c.derived == 0) return;
  const int m = ns / 2;
  const size_t nn = static_cast<size_t>(half->n_nodes), ne = static_cast<size_t>(half->n_elems);
  const FeaResult& r = *half;
  for (int k = 0; k < m; ++k) {
    const size_t a = static_cast<size_t>(k), b = static_cast<size_t>(k + m);
    for (size_t i = 0; i < nn; ++i) ASSERT_EQ(r.az[b * nn + i], -r.az[a * nn + i]) << "step " << k << " node " << i;
    for (size_t e = 0; e < ne; ++e) {
      ASSERT_EQ(r.bx[b * ne + e], -r.bx[a * ne + e]) << "step " << k;
      ASSERT_EQ(r.by[b * ne + e], -r.by[a * ne + e]) << "step " << k;
      ASSERT_EQ(r.bmag[b * ne + e], r.bmag[a * ne + e]) << "step " << k;
    }
    EXPECT_EQ(r.torque[b], r.torque[a]) << k;
    EXPECT_EQ(r.flux_a[b], -r.flux_a[a]) << k;
    EXPECT_EQ(r.flux_b[b], -r.flux_b[a]) << k;
    EXPECT_EQ(r.flux_c[b], -r.flux_c[a]) << k;
    for (int sct = 0; sct < (nk > 1 ? nk : 0); ++sct) {
      const size_t sa = a * nk + sct, sb = b * nk + sct;
      EXPECT_EQ(r.sector_torque[sb], r.sector_torque[sa]);
      for (size_t i = 0; i < nn; ++i) ASSERT_EQ(r.sector_az[sb * nn + i], -r.sector_az[sa * nn + i]);
      for (size_t e = 0; e < ne; ++e) ASSERT_EQ(r.sector_bmag[sb * ne + e], r.sector_bmag[sa * ne + e]);
    }
  }
}

FeaInput outer_load() {
  FeaInput in = coarse(solver_test::outer_rotor_input(), 6);
  in.iq_a = 10;
  return in;
}

INSTANTIATE_TEST_SUITE_P(Designs, HalfWave,
                         ::testing::Values(HalfWaveCase{"default", default_load(), 6},
                                           HalfWaveCase{"outer_rotor", outer_load(), 3},
                                           HalfWaveCase{"skewed", with_skew(), 3},
                                           HalfWaveCase{"single_layer_double_sector", single_layer(), 3},
                                           HalfWaveCase{"odd_steps", coarse(default_load(), 5), 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The supernodal factorisation (taken by itself on fine meshes, forced
// here on coarse ones): within the Newton tolerance of the reference, and
// the same bits for any thread count, each thread with a factor of its own.
TEST(SupernodalPath, AgreesWithTheReferenceAndIgnoresTheThreadCount) {
  for (const FeaInput& in : {default_load(), with_skew()}) {
    FeaRunOptions one = direct(1), eight = direct(8);
    one.factorisation = eight.factorisation = FACTOR_SUPERNODAL;
    Result ref = run(in, reference());
    Result a = run(in, one);
    Result b = run(in, eight);
    ASSERT_TRUE(ref && a && b);
    EXPECT_EQ(fea_run_stats(a.get())->factorisation, FACTOR_SUPERNODAL);
    EXPECT_GT(fea_run_stats(b.get())->threads, 1);
    expect_within_newton_tolerance(*ref, *a, in);
    const size_t ns = static_cast<size_t>(a->n_steps), nn = static_cast<size_t>(a->n_nodes);
    EXPECT_TRUE(same_bits(a->az, b->az, ns * nn));
    EXPECT_TRUE(same_bits(a->torque, b->torque, ns));
    EXPECT_TRUE(same_bits(&a->ld_incremental, &b->ld_incremental, 1));
    EXPECT_TRUE(same_bits(&a->lq_incremental, &b->lq_incremental, 1));
  }
  // By default a coarse mesh keeps the up-looking factorisation.
  Result d = run(default_load(), direct(0));
  ASSERT_TRUE(d);
  EXPECT_EQ(fea_run_stats(d.get())->factorisation, FACTOR_UP_LOOKING);
}

TEST(SolvePathsProgress, InOrderOnTheCallersThreadWhateverThePool) {
  struct Calls {
    std::vector<double> fractions;
    std::thread::id thread;
    bool other_thread = false;
  };
  auto cb = [](double f, void* u) {
    auto* c = static_cast<Calls*>(u);
    c->fractions.push_back(f);
    if (std::this_thread::get_id() != c->thread) c->other_thread = true;
  };
  for (int threads : {1, 8}) {
    Calls calls;
    calls.thread = std::this_thread::get_id();
    Result r(run_field_analysis(with_skew(), cb, &calls, direct(threads)));
    ASSERT_TRUE(r);
    EXPECT_FALSE(calls.other_thread);
    ASSERT_EQ(calls.fractions.size(), 6u) << threads;
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(calls.fractions[k], (k + 1) / 6.0) << threads;
  }
}

// On a fine mesh (136 000 unknowns) the global test ||dx|| / ||x|| alone
// leaves single elements several hundredths of a tesla from the converged
// field; the local test keeps every element within 0.02 T. Solved here
// with the default settings, the open-circuit solve and from it the first
// rotor step, each compared with the same solve converged to 1e-10.
TEST(NewtonStop, FineMeshElementsWithinTwoHundredthsOfATesla) {
  if (corvane::testing::sanitizedBuild()) GTEST_SKIP() << "too slow under the sanitizers";
  FeaInput in = solver_test::default_input();
  in.iq_a = 10;
  in.radial_layers = 120;
  in.airgap_layers = 48;
  field_test::Machine m(in, true, false);
  ASSERT_TRUE(m.ok);
  ASSERT_GT(m.mesh.n_dof, 100000);
  SolverSettings tight = m.settings;
  tight.newton_tolerance = 1e-10;
  tight.newton_local_tolerance = 0;
  tight.max_newton_iterations = 200;
  const int ne = m.mesh.n_elems;
  std::vector<double> pot = m.zero_potential();
  std::vector<double> b(3 * ne), c(3 * ne);
  const int p = m.geom.pole_pairs;
  for (int k = -1; k < 1; ++k) {
    double cur[3] = {0, 0, 0};
    double theta_m = 0;
    if (k >= 0) {
      theta_m = k / 30.0 * (2 * M_PI / p);
      phase_currents(p * theta_m, m.drive.id_a, m.drive.iq_a, cur);
    }
    set_rotor_angle(m.mesh, m.geom, theta_m);
    std::vector<double> converged = pot;
    SolveTally t, tt;
    solve_field_ws(m.work, m.mesh, m.mats, m.grads, m.settings, cur, pot.data(), &t);
    solve_field_ws(m.work, m.mesh, m.mats, m.grads, tight, cur, converged.data(), &tt);
    ASSERT_EQ(t.unconverged, 0);
    // Converged to 1e-10: its last step, or the bound of what further steps
    // would add, below it.
    ASSERT_EQ(tt.unconverged, 0);
    element_flux_density(m.mesh, m.grads, pot.data(), b.data(), b.data() + ne, b.data() + 2 * ne);
    element_flux_density(m.mesh, m.grads, converged.data(), c.data(), c.data() + ne, c.data() + 2 * ne);
    double worst = 0;
    for (int e = 0; e < ne; ++e) worst = std::fmax(worst, std::fabs(b[2 * ne + e] - c[2 * ne + e]));
    EXPECT_LT(worst, 0.02) << "solve " << k;
  }
}

// The effort of the default analysis, counted: its rotor steps take fewer
// than seven and a half Newton steps each on average, the open circuit and
// the load point alike (7.07 with the lengthened guarded step and the stop
// on the error bound; 8.1 and 8.3 without them).
TEST(NewtonEffort, DefaultAnalysisAtMostSevenNewtonStepsPerPosition) {
  for (const double iq : {0.0, 10.0}) {
    FeaInput in = solver_test::default_input();
    in.iq_a = iq;
    const Result r = run(in, direct(1));
    ASSERT_NE(r, nullptr);
    const FeaRunStats& s = *fea_run_stats(r.get());
    ASSERT_GT(s.steps.solves, 0);
    EXPECT_LE(static_cast<double>(s.steps.newton_steps) / s.steps.solves, 7.0) << "iq " << iq;
    EXPECT_EQ(fea_run_unconverged(r.get()), 0) << "iq " << iq;
  }
}

struct BrokenCase {
  const char* name;
  void (*spoil)(FeaInput&);
};

class NonFiniteSolve : public ::testing::TestWithParam<BrokenCase> {};

// Material data that make a field solve non-finite (an infinite
// reluctivity, an overflowing source) give no result on either path.
TEST_P(NonFiniteSolve, GivesNoHandle) {
  FeaInput in = coarse(solver_test::default_input(), 4);
  in.iq_a = 5;
  GetParam().spoil(in);
  int calls = 0;
  auto cb = [](double, void* u) { ++*static_cast<int*>(u); };
  EXPECT_EQ(fea_run(&in, cb, &calls), nullptr);
  EXPECT_EQ(run_field_analysis(in, nullptr, nullptr, reference()), nullptr);
  EXPECT_EQ(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Materials, NonFiniteSolve,
    ::testing::Values(BrokenCase{"zero_magnet_permeability", [](FeaInput& in) { in.recoil_mu_r = 0; }},
                      BrokenCase{"zero_linear_iron_permeability",
                                 [](FeaInput& in) {
                                   in.steel_nonlinear = 0;
                                   in.steel_mu_r = 0;
                                 }},
                      BrokenCase{"overflowing_remanence", [](FeaInput& in) { in.remanence_t = 1e308; }}),
    [](const auto& row) { return std::string(row.param.name); });

// A run whose solves all stop at one Newton step keeps its (finite) result
// and counts every solve as unconverged: the open-circuit solve, the n_steps
// x n rotor solves and the 4 x n inductance solves.
TEST(Unconverged, CappedNewtonCountsEverySolve) {
  for (const FeaInput& in : {coarse(solver_test::default_input(), 5), with_skew()}) {
    for (const FeaRunOptions& base : {direct(0), reference()}) {
      FeaRunOptions capped = base;
      capped.max_newton_iterations = 1;
      FeaResult* r = run_field_analysis(in, nullptr, nullptr, capped);
      ASSERT_NE(r, nullptr);
      const int n = r->n_skew_sectors;
      EXPECT_EQ(fea_n_unconverged(r), 1 + r->n_steps * n + 4 * n);
      fea_free(r);
    }
  }
  Result ok = run(coarse(solver_test::default_input(), 5), direct(0));
  ASSERT_TRUE(ok);
  EXPECT_EQ(fea_n_unconverged(ok.get()), 0);
  EXPECT_EQ(fea_n_unconverged(nullptr), 0);
}

}  // namespace
