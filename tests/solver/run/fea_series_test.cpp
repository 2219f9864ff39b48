// A series of current points of one machine solved in one call: point 0 is
// the run of its own bit for bit, later points (warm started from the point
// before) agree with their runs of their own within the Newton tolerance,
// the bits do not depend on the thread count, bad counts and currents are
// refused before anything is solved, and a cancel leaves no result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "run/fea_driver.h"
#include "mesh/fea_records.h"
#include "halvik.h"
#include "solver_test_support.h"

namespace {

FeaInput coarse(FeaInput in) {
  in.radial_layers = 9;
  in.airgap_layers = 2;
  in.rotor_steps = 6;
  return in;
}

struct Series {
  std::vector<FeaResult*> results;
  Series() = default;
  explicit Series(std::vector<FeaResult*> r) : results(std::move(r)) {}
  Series(Series&& o) noexcept : results(std::move(o.results)) {}
  ~Series() {
    for (FeaResult* r : results) fea_free(r);
  }
};

Series run_series(const FeaInput& in, const std::vector<double>& id, const std::vector<double>& iq, int threads,
                  FeaCancelCallback cancel = nullptr, void* user = nullptr) {
  FeaRunOptions o;
  o.threads = threads;
  o.cancel = cancel;
  o.cancel_user = user;
  return Series(run_field_series(in, static_cast<int32_t>(id.size()), id.data(), iq.data(), nullptr, user, o));
}

FeaResult* run_single(FeaInput in, double id, double iq, int threads) {
  in.id_a = id;
  in.iq_a = iq;
  FeaRunOptions o;
  o.threads = threads;
  return run_field_analysis(in, nullptr, nullptr, o);
}

bool same_bits(const FeaResult& a, const FeaResult& b) {
  const auto ns = static_cast<size_t>(a.n_steps), nn = static_cast<size_t>(a.n_nodes),
             ne = static_cast<size_t>(a.n_elems);
  auto same = [](const double* x, const double* y, size_t n) { return std::memcmp(x, y, n * sizeof(double)) == 0; };
  return a.n_steps == b.n_steps && a.n_nodes == b.n_nodes && same(a.torque, b.torque, ns) &&
         same(a.flux_a, b.flux_a, ns) && same(a.flux_b, b.flux_b, ns) && same(a.emf_c, b.emf_c, ns) &&
         same(a.az, b.az, ns * nn) && same(a.bmag, b.bmag, ns * ne) && a.avg_torque == b.avg_torque &&
         a.torque_ripple == b.torque_ripple && a.ld_incremental == b.ld_incremental &&
         a.lq_incremental == b.lq_incremental && a.park_gamma == b.park_gamma;
}

double max_abs(const double* v, int n) {
  double m = 0;
  for (int k = 0; k < n; ++k) m = std::fmax(m, std::fabs(v[k]));
  return m;
}

// Two starts of the same solve stop at two iterates that both pass the
// Newton test (||dx|| / ||x|| below 1e-4): the test bounds the last step,
// not the distance between them, and the torque is quadratic in the
// field, so the series may differ by a few times 1e-4 of their scale
// (3e-4 seen on the coarse default design). `tol` is that bound; with the
// test tightened the two must meet far closer (see the tight case).
void expect_within(const FeaResult& ref, const FeaResult& got, double id, double iq, double tol) {
  const int n = ref.n_steps;
  ASSERT_EQ(got.n_steps, n);
  const double psi = std::fmax(max_abs(ref.flux_a, n), std::fmax(max_abs(ref.flux_b, n), max_abs(ref.flux_c, n)));
  const double torque = max_abs(ref.torque, n);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(got.torque[k], ref.torque[k], tol * torque) << "step " << k;
    EXPECT_NEAR(got.flux_a[k], ref.flux_a[k], tol * psi) << "step " << k;
    EXPECT_NEAR(got.flux_b[k], ref.flux_b[k], tol * psi) << "step " << k;
    EXPECT_NEAR(got.flux_c[k], ref.flux_c[k], tol * psi) << "step " << k;
  }
  EXPECT_NEAR(got.avg_torque, ref.avg_torque, tol * torque);
  const double delta = std::fmax(0.5, 0.02 * std::fmax(std::fabs(id), std::fabs(iq)));
  EXPECT_NEAR(got.ld_incremental, ref.ld_incremental, tol * psi / delta);
  EXPECT_NEAR(got.lq_incremental, ref.lq_incremental, tol * psi / delta);
}

struct DesignCase {
  const char* name;
  FeaInput in;
};
void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

std::vector<DesignCase> designs() {
  const FeaInput load = coarse(solver_test::default_input());
  FeaInput skewed = load;
  skewed.skew_sectors = 3;
  skewed.skew_step_deg = 15;
  FeaInput odd = load;  // no half-wave symmetry: every step solved
  odd.rotor_steps = 5;
  return {{"default", load},
          {"skewed", skewed},
          {"odd_steps", odd},
          {"outer_rotor", coarse(solver_test::outer_rotor_input())}};
}

const std::vector<double> kId = {0.0, -5.0, -10.0, -15.0};
const std::vector<double> kIq = {5.0, 15.0, 25.0, 35.0};

class SeriesRuns : public ::testing::TestWithParam<DesignCase> {};

// Point 0 is its run of its own bit for bit; a later point lies within the
// Newton tolerance of its own run at the default test (kDefaultTol), and
// within 1e-9 once the test is tightened, so that what remains is the
// convergence alone.
TEST_P(SeriesRuns, FirstPointIsItsOwnRunAndLaterOnesAgreeWithinTheNewtonTolerance) {
  constexpr double kDefaultTol = 1e-3;
  for (const bool tight : {false, true}) {
    const FeaInput in = GetParam().in;
    FeaRunOptions o;
    o.threads = 3;
    if (tight) {
      o.newton_local_tolerance = 1e-8;
      o.max_newton_iterations = 60;
    }
    const Series s(run_field_series(in, 4, kId.data(), kIq.data(), nullptr, nullptr, o));
    ASSERT_EQ(s.results.size(), kId.size()) << fea_last_refusal();
    for (size_t i = 0; i < kId.size(); ++i) {
      FeaInput p = in;
      p.id_a = kId[i];
      p.iq_a = kIq[i];
      FeaResult* single = run_field_analysis(p, nullptr, nullptr, o);
      ASSERT_NE(single, nullptr);
      const FeaResult& a = *s.results[i];
      EXPECT_EQ(fea_run_unconverged(&a), 0);
      if (i == 0) {
        EXPECT_TRUE(same_bits(a, *single));
      } else {
        SCOPED_TRACE(std::string(tight ? "tight" : "default") + " test, point " + std::to_string(i));
        expect_within(*single, a, kId[i], kIq[i], tight ? 1e-9 : kDefaultTol);
        EXPECT_EQ(a.park_gamma, single->park_gamma);
        EXPECT_EQ(fea_run_stats(&a)->open_circuit_reused, 1);
      }
      fea_free(single);
    }
  }
}

TEST_P(SeriesRuns, GiveTheSameBitsOnAnyNumberOfThreads) {
  const Series one = run_series(GetParam().in, kId, kIq, 1);
  const Series many = run_series(GetParam().in, kId, kIq, 8);
  ASSERT_EQ(one.results.size(), kId.size());
  ASSERT_EQ(many.results.size(), kId.size());
  for (size_t i = 0; i < kId.size(); ++i) {
    EXPECT_TRUE(same_bits(*one.results[i], *many.results[i])) << "point " << i;
    const FeaRunStats& a = *fea_run_stats(one.results[i]);
    const FeaRunStats& b = *fea_run_stats(many.results[i]);
    EXPECT_EQ(a.steps.newton_steps, b.steps.newton_steps) << i;
    EXPECT_EQ(a.extra.factorisations, b.extra.factorisations) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Designs, SeriesRuns, ::testing::ValuesIn(designs()),
                         [](const auto& row) { return std::string(row.param.name); });

// A warm start from the point before takes fewer Newton steps than the
// cold start of a run of its own from the open circuit.
TEST(SeriesEffort, LaterPointsTakeFewerNewtonStepsThanTheirOwnRuns) {
  const FeaInput in = coarse(solver_test::default_input());
  const Series s = run_series(in, kId, kIq, 2);
  ASSERT_EQ(s.results.size(), kId.size());
  int64_t warm = 0, cold = 0;
  for (size_t i = 1; i < kId.size(); ++i) {
    FeaResult* single = run_single(in, kId[i], kIq[i], 2);
    ASSERT_NE(single, nullptr);
    warm += fea_run_stats(s.results[i])->steps.newton_steps;
    cold += fea_run_stats(single)->steps.newton_steps;
    fea_free(single);
  }
  EXPECT_LT(warm, cold);
}

struct BadCase {
  const char* name;
  std::vector<double> id;
  std::vector<double> iq;
  int32_t n;  // the count given; kArraySize: the arrays' size
  const char* named;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

constexpr int32_t kArraySize = std::numeric_limits<int32_t>::min();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class SeriesRefusals : public ::testing::TestWithParam<BadCase> {};

TEST_P(SeriesRefusals, AreNamedBeforeAnythingIsSolved) {
  const BadCase& c = GetParam();
  FeaInput in = coarse(solver_test::default_input());
  int calls = 0;
  const auto count = [](double, void* user) { ++*static_cast<int*>(user); };
  void* handles[8] = {};
  const int32_t n = c.n != kArraySize ? c.n : static_cast<int32_t>(c.id.size());
  const int32_t got = fea_run_series(nullptr, &in, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, n, c.id.data(),
                                     c.iq.data(), handles, +count, nullptr, &calls);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(handles[0], nullptr);
  EXPECT_EQ(fea_last_status(), 1);
  EXPECT_NE(std::string(fea_last_refusal()).find(c.named), std::string::npos) << fea_last_refusal();
}

const BadCase kBad[] = {
    {"no_points", {0.0}, {1.0}, 0, "n_points must be from 1 to 4096 (it is 0)"},
    {"negative_count", {0.0}, {1.0}, -3, "n_points must be from 1 to 4096 (it is -3)"},
    {"huge_count", {0.0}, {1.0}, 1 << 30, "n_points must be from 1 to 4096 (it is 1073741824)"},
    {"nan_id", {0.0, kNan}, {1.0, 2.0}, kArraySize, "point 1: id_a must be finite"},
    {"infinite_iq", {0.0, 1.0, 2.0}, {1.0, 2.0, -kInf}, kArraySize, "point 2: iq_a must be finite"},
    {"current_beyond_range", {0.0, 2e5}, {1.0, 1.0}, kArraySize, "point 1: id_a"},
};
INSTANTIATE_TEST_SUITE_P(Bounds, SeriesRefusals, ::testing::ValuesIn(kBad),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SeriesRefusals, WantOutputsForTheHandles) {
  FeaInput in = coarse(solver_test::default_input());
  const double id = 0.0, iq = 1.0;
  EXPECT_EQ(fea_run_series(nullptr, &in, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 1, &id, &iq, nullptr,
                           nullptr, nullptr, nullptr),
            0);
  EXPECT_NE(std::string(fea_last_refusal()).find("out_handles"), std::string::npos);
  void* h = nullptr;
  EXPECT_EQ(fea_run_series(nullptr, &in, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 1, nullptr, &iq, &h,
                           nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(h, nullptr);
}

// The cancel is asked for after `after` polls: early (in point 0) and late
// (among the later points' solves).
struct CancelAfter {
  int polls = 0;
  int after = 0;
  static int32_t poll(void* user) {
    auto* c = static_cast<CancelAfter*>(user);
    return ++c->polls > c->after ? 1 : 0;
  }
};

TEST(SeriesCancel, LeavesNoResultWhereverItComes) {
  const FeaInput in = coarse(solver_test::default_input());
  // How many polls a whole series makes, on one thread (one poll per solve
  // of the later points).
  CancelAfter never{0, 1 << 30};
  {
    const Series whole = run_series(in, kId, kIq, 1, &CancelAfter::poll, &never);
    ASSERT_EQ(whole.results.size(), kId.size());
  }
  ASSERT_GT(never.polls, 4);
  for (const int after : {1, never.polls / 2, never.polls - 2}) {
    CancelAfter c{0, after};
    const Series s = run_series(in, kId, kIq, 1, &CancelAfter::poll, &c);
    EXPECT_TRUE(s.results.empty()) << after;
    EXPECT_EQ(fea_last_status(), 10) << after;
  }
}

TEST(SeriesExport, GivesOneHandlePerPointReadByTheGetters) {
  FeaInput in = coarse(solver_test::default_input());
  // Three points: the progress ends at 1 exactly, though thirds need not
  // add up to it.
  void* handles[3] = {};
  double last = 0.0;
  bool rising = true;
  struct Seen {
    double* last;
    bool* rising;
  } seen{&last, &rising};
  const auto progress = [](double f, void* user) {
    auto* s = static_cast<Seen*>(user);
    if (f < *s->last || f > 1.0) *s->rising = false;
    *s->last = f;
  };
  ASSERT_EQ(fea_run_series(nullptr, &in, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 3, kId.data(), kIq.data(),
                           handles, +progress, nullptr, &seen),
            3)
      << fea_last_refusal();
  EXPECT_TRUE(rising);
  EXPECT_EQ(last, 1.0);
  for (void* h : handles) {
    EXPECT_EQ(fea_n_steps(h), in.rotor_steps);
    EXPECT_NE(fea_avg_torque(h), 0.0);
    fea_free(h);
  }
}

}  // namespace
