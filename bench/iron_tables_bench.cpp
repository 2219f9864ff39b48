// The irons on their own B-H tables against the built-in curve: whole
// analyses of the default design at its load point, fea_run and fea_run_bh
// (M19_29G in both irons, stacking factor 0.97) alternating in one run, so
// that the load of the machine falls on both alike. Prints the median wall
// time of each, their ratio and the solver effort. Not part of the tests.
//
// Usage: iron_tables_bench [runs]   (default 7 of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "run/fea_driver.h"
#include "halvik.h"
#include "models/material_db.h"
#include "solver_test_support.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Run {
  double ms = 0;
  double torque = 0;
  long newton = 0;
  bool ok = false;
};

template <typename F>
Run timed(F call) {
  const auto t0 = std::chrono::steady_clock::now();
  void* h = call();
  const auto t1 = std::chrono::steady_clock::now();
  Run r;
  r.ok = h != nullptr;
  r.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  if (h) {
    r.torque = fea_avg_torque(h);
    const FeaRunStats* s = fea_run_stats(h);
    r.newton = static_cast<long>(s->steps.newton_steps + s->extra.newton_steps);
  }
  fea_free(h);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  FeaInput in = solver_test::default_input();
  in.iq_a = 20;  // the default operating point
  in.rotor_steps = 40;
  in.stacking_factor = 0.97;
  std::vector<double> b, h;
  for (const corvane::BhPoint& p : corvane::steelByKey("M19_29G").bhCurve) {
    b.push_back(p.b);
    h.push_back(p.h);
  }
  const auto n = static_cast<int32_t>(b.size());
  std::vector<double> builtin_ms, tables_ms;
  Run last_builtin, last_tables;
  for (int i = 0; i < runs; ++i) {
    last_builtin = timed([&] { return fea_run(&in, nullptr, nullptr); });
    last_tables =
        timed([&] { return fea_run_bh(&in, b.data(), h.data(), n, b.data(), h.data(), n, nullptr, nullptr); });
    if (!last_builtin.ok || !last_tables.ok) {
      std::fprintf(stderr, "a run gave no handle\n");
      return 1;
    }
    builtin_ms.push_back(last_builtin.ms);
    tables_ms.push_back(last_tables.ms);
  }
  const double a = median(builtin_ms), t = median(tables_ms);
  std::printf("default design, 40 steps, %d runs each, alternating\n", runs);
  std::printf("  fea_run    (built-in curve): %8.1f ms median, torque %.4f N m, %ld Newton steps\n", a,
              last_builtin.torque, last_builtin.newton);
  std::printf("  fea_run_bh (M19_29G, k 0.97): %8.1f ms median, torque %.4f N m, %ld Newton steps\n", t,
              last_tables.torque, last_tables.newton);
  std::printf("  ratio fea_run_bh / fea_run: %.3f\n", t / a);
  return 0;
}
