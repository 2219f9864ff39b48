// Contracts of the exported functions, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "run/fea_driver.h"
#include "halvik.h"
#include "solver_test_support.h"

namespace {

struct Handle {
  void* h;
  explicit Handle(const FeaInput& in, FeaProgressCallback cb = nullptr, void* user = nullptr)
      : h(fea_run(&in, cb, user)) {}
  ~Handle() { fea_free(h); }
};

TEST(Api, NullHandle) {
  EXPECT_EQ(fea_n_steps(nullptr), 0);
  EXPECT_EQ(fea_n_nodes(nullptr), 0);
  EXPECT_EQ(fea_n_elems(nullptr), 0);
  EXPECT_EQ(fea_n_skew_sectors(nullptr), 1);
  for (auto f : {fea_avg_torque, fea_avg_torque_vw, fea_torque_ripple, fea_torque_vw_ripple, fea_park_gamma,
                 fea_ld_incremental, fea_lq_incremental})
    EXPECT_EQ(f(nullptr), 0.0);
  EXPECT_EQ(fea_sector_avg_torque(nullptr, 0), 0.0);
  double buf[4] = {7, 7, 7, 7};
  EXPECT_EQ(fea_get_az(nullptr, 0, buf), 1);
  EXPECT_EQ(fea_get_bfield(nullptr, 0, buf, buf, buf), 1);
  EXPECT_EQ(fea_get_sector_az(nullptr, 0, 0, buf), 1);
  EXPECT_EQ(fea_get_sector_bfield(nullptr, 0, 0, buf, buf, buf), 1);
  fea_get_sector_torque(nullptr, 0, buf);
  fea_get_angle(nullptr, buf);
  EXPECT_EQ(buf[0], 7.0);
  fea_free(nullptr);
  EXPECT_EQ(fea_run(nullptr, nullptr, nullptr), nullptr);
}

// The default design on a coarse mesh: every run now solves the field.
FeaInput coarse_input() {
  FeaInput in = solver_test::default_input();
  in.radial_layers = 9;
  in.airgap_layers = 2;
  return in;
}

TEST(Api, MeshOnlyResult) {
  const FeaInput in = coarse_input();
  Handle r(in);
  ASSERT_NE(r.h, nullptr);
  const int nn = fea_n_nodes(r.h), ne = fea_n_elems(r.h), ns = fea_n_steps(r.h);
  EXPECT_GT(nn, 100);
  EXPECT_GT(ne, nn);
  EXPECT_EQ(ns, 30);
  EXPECT_EQ(fea_n_skew_sectors(r.h), 1);
  std::vector<double> nodes(2 * nn);
  std::vector<int32_t> tris(3 * ne), regions(ne);
  fea_get_nodes(r.h, nodes.data());
  fea_get_tris(r.h, tris.data());
  fea_get_regions(r.h, regions.data());
  for (int t : tris) ASSERT_TRUE(t >= 0 && t < nn);
  int seen[7] = {};
  for (int g : regions) {
    ASSERT_TRUE(g >= 0 && g <= 5);
    ++seen[g];
  }
  for (int g : {1, 2, 3, 4, 5}) EXPECT_GT(seen[g], 0) << g;
  for (int i = 0; i < nn; ++i) EXPECT_LE(std::hypot(nodes[2 * i], nodes[2 * i + 1]), 0.05 + 1e-9);
  std::vector<double> angle(ns);
  fea_get_angle(r.h, angle.data());
  for (int k = 0; k < ns; ++k) EXPECT_DOUBLE_EQ(angle[k], 2 * M_PI * k / ns);
}

TEST(Api, IndexedGettersCheckRanges) {
  FeaInput in = coarse_input();
  in.rotor_steps = 4;
  Handle r(in);
  ASSERT_NE(r.h, nullptr);
  const int nn = fea_n_nodes(r.h), ne = fea_n_elems(r.h), ns = fea_n_steps(r.h);
  std::vector<double> a(nn, 5.0), b(ne, 5.0), c(ne, 5.0), m(ne, 5.0);
  for (int step : {-1, ns}) {
    EXPECT_EQ(fea_get_az(r.h, step, a.data()), 1);
    EXPECT_EQ(fea_get_bfield(r.h, step, b.data(), c.data(), m.data()), 1);
    EXPECT_EQ(fea_get_sector_az(r.h, step, 0, a.data()), 1);
  }
  EXPECT_EQ(fea_get_sector_az(r.h, 0, 1, a.data()), 1);
  EXPECT_EQ(fea_get_sector_az(r.h, 0, -1, a.data()), 1);
  EXPECT_EQ(fea_get_sector_bfield(r.h, 0, 1, b.data(), c.data(), m.data()), 1);
  EXPECT_EQ(a[0], 5.0);  // untouched on failure
  EXPECT_EQ(b[0], 5.0);
  // Null outputs are skipped.
  EXPECT_EQ(fea_get_bfield(r.h, 0, nullptr, nullptr, m.data()), 0);
  EXPECT_NE(m[0], 5.0);  // written
  EXPECT_EQ(b[0], 5.0);
  // One sector: the sector getters give the per-step arrays.
  std::vector<double> s(nn, 9.0);
  EXPECT_EQ(fea_get_sector_az(r.h, ns - 1, 0, s.data()), 0);
  EXPECT_EQ(fea_get_az(r.h, ns - 1, a.data()), 0);
  EXPECT_EQ(s, a);
  EXPECT_EQ(fea_sector_avg_torque(r.h, 16), 0.0);
  std::vector<double> t(ns, 3.0);
  fea_get_sector_torque(r.h, 0, t.data());  // no sector series: nothing written
  EXPECT_EQ(t[0], 3.0);
  std::vector<double> t1(ns), t2(ns);
  fea_get_torque(r.h, t1.data());
  fea_get_torque_vw(r.h, t2.data());
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(fea_avg_torque(r.h), fea_avg_torque_vw(r.h));
  EXPECT_EQ(fea_torque_ripple(r.h), fea_torque_vw_ripple(r.h));
}

void record(double f, void* user) { static_cast<std::vector<double>*>(user)->push_back(f); }

TEST(Api, ClampedRunAndProgress) {
  // The radial-layer clamp (8 -> 40) is covered by the record tests; a
  // coarse mesh keeps these 30 x 16 solves quick.
  FeaInput in = coarse_input();
  in.airgap_layers = 0;
  in.rotor_steps = 0;
  in.coil_pitch = 0;
  in.parallel_paths = 0;
  in.skew_sectors = 40;
  std::vector<double> fractions;
  Handle r(in, record, &fractions);
  ASSERT_NE(r.h, nullptr);
  EXPECT_EQ(fea_n_steps(r.h), 30);
  EXPECT_EQ(fea_n_skew_sectors(r.h), 16);
  ASSERT_EQ(fractions.size(), 30u);
  for (int k = 0; k < 30; ++k) EXPECT_DOUBLE_EQ(fractions[k], (k + 1) / 30.0);
  EXPECT_EQ(fractions.back(), 1.0);
  std::vector<double> a(fea_n_nodes(r.h), 4.0);
  EXPECT_EQ(fea_get_sector_az(r.h, 29, 15, a.data()), 0);
  EXPECT_EQ(fea_get_sector_az(r.h, 29, 16, a.data()), 1);
}

TEST(Api, RejectedInputGivesNoHandleAndNoProgress) {
  std::vector<FeaInput> bad(4, solver_test::default_input());
  bad[0].slots = 0;
  bad[1].stator_inner_d_m = std::numeric_limits<double>::quiet_NaN();
  bad[2].iq_a = std::numeric_limits<double>::infinity();
  bad[3].rotor_steps = 2000000000;  // result arrays beyond memory
  for (const FeaInput& in : bad) {
    std::vector<double> fractions;
    EXPECT_EQ(fea_run(&in, record, &fractions), nullptr);
    EXPECT_TRUE(fractions.empty());
  }
}

// Every per-step series and scalar of a handle, for comparing two runs.
struct Series {
  std::vector<double> angle, torque, flux_a, flux_b, flux_c, emf_a, emf_b, emf_c;
  double avg, ripple, gamma, ld, lq;
  explicit Series(void* h) {
    const auto n = static_cast<std::size_t>(fea_n_steps(h));
    using Getter = void (*)(void*, double*);
    for (auto [get, out] : {std::pair<Getter, std::vector<double>*>{fea_get_angle, &angle},
                            {fea_get_torque, &torque},
                            {fea_get_flux_a, &flux_a},
                            {fea_get_flux_b, &flux_b},
                            {fea_get_flux_c, &flux_c},
                            {fea_get_emf_a, &emf_a},
                            {fea_get_emf_b, &emf_b},
                            {fea_get_emf_c, &emf_c}}) {
      out->assign(n, 0.0);
      get(h, out->data());
    }
    avg = fea_avg_torque(h);
    ripple = fea_torque_ripple(h);
    gamma = fea_park_gamma(h);
    ld = fea_ld_incremental(h);
    lq = fea_lq_incremental(h);
  }
  bool operator==(const Series&) const = default;
};

// A result re-derived for another speed is the run at that speed, every
// series and scalar identical; only the EMF changes with the speed.
TEST(Api, SetSpeedGivesTheRunAtThatSpeed) {
  FeaInput in = coarse_input();
  in.rotor_steps = 8;
  in.speed_rpm = 1500.0;
  Handle shared(in);
  ASSERT_NE(shared.h, nullptr);
  const Series at1500(shared.h);
  // No speed (the EMF over a period of 1 s), a reverse speed, slower, the
  // solved speed again and much faster.
  for (double speed : {0.0, -300.0, 750.0, 1500.0, 9000.0}) {
    FeaInput other = in;
    other.speed_rpm = speed;
    Handle separate(other);
    ASSERT_NE(separate.h, nullptr);
    ASSERT_EQ(fea_set_speed(shared.h, speed), 0);
    const Series derived(shared.h);
    EXPECT_TRUE(derived == Series(separate.h)) << speed;
    EXPECT_EQ(derived.flux_a, at1500.flux_a) << speed;
    if (speed != 1500.0) {
      EXPECT_NE(derived.emf_a, at1500.emf_a) << speed;
    }
  }
}

TEST(Api, SetSpeedRefusesWhatARunWould) {
  FeaInput in = coarse_input();
  in.rotor_steps = 4;
  Handle r(in);
  ASSERT_NE(r.h, nullptr);
  const Series before(r.h);
  for (double speed : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(fea_set_speed(r.h, speed), 1) << speed;
    FeaInput bad = in;
    bad.speed_rpm = speed;
    EXPECT_EQ(fea_run(&bad, nullptr, nullptr), nullptr) << speed;
  }
  EXPECT_TRUE(Series(r.h) == before);  // nothing changed
  EXPECT_EQ(fea_set_speed(nullptr, 1000.0), 1);
}

// The thread limit bounds the runs that leave the count to the library, for
// every later run, and changes no figure.
TEST(Api, ThreadLimitBoundsLaterRuns) {
  FeaInput in = coarse_input();
  in.rotor_steps = 8;
  fea_set_thread_limit(1);
  Handle one(in);
  fea_set_thread_limit(0);
  Handle any(in);
  ASSERT_NE(one.h, nullptr);
  ASSERT_NE(any.h, nullptr);
  EXPECT_EQ(fea_run_stats(one.h)->threads, 1);
  EXPECT_TRUE(Series(one.h) == Series(any.h));
  if (std::thread::hardware_concurrency() >= 2) {
    fea_set_thread_limit(2);
    Handle two(in);
    fea_set_thread_limit(0);
    ASSERT_NE(two.h, nullptr);
    EXPECT_EQ(fea_run_stats(two.h)->threads, 2);
    EXPECT_GT(fea_run_stats(any.h)->threads, 1);
  }
}

}  // namespace

// A freed result's memory goes back to the allocator, which hands it to the
// next result; a stale copy of the freed handle must still reach nothing.
// Each round frees one result, runs another (in the memory just freed) and
// frees the stale handle again: the new result stays live, and is released
// by its own handle alone.
TEST(Api, StaleHandleNeverReachesALaterResult) {
  FeaInput in = coarse_input();
  in.rotor_steps = 2;
  void* stale = fea_run(&in, nullptr, nullptr);
  ASSERT_NE(stale, nullptr);
  std::vector<void*> seen = {stale};
  for (int round = 0; round < 6; ++round) {
    fea_free(stale);
    void* live = fea_run(&in, nullptr, nullptr);
    ASSERT_NE(live, nullptr);
    for (void* old : seen) EXPECT_NE(live, old) << "round " << round;  // a handle is never given out twice
    fea_free(stale);                                                   // the stale copy, freed again
    EXPECT_EQ(fea_n_steps(stale), 0);
    EXPECT_EQ(fea_n_steps(live), 2) << "round " << round;
    EXPECT_GT(fea_n_nodes(live), 100);
    double torque[2] = {0, 0};
    fea_get_torque(live, torque);
    EXPECT_TRUE(std::isfinite(torque[0]) && std::isfinite(torque[1]));
    seen.push_back(live);
    stale = live;
  }
  fea_free(stale);
  EXPECT_EQ(fea_n_steps(stale), 0);
}
