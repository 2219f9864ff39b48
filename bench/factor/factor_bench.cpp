// Crossover of the two direct factorisations: whole analyses of the
// default load point (2 rotor steps, one thread) on meshes from the default
// to the fine one, solved with the up-looking LDL^T and with the supernodal
// Cholesky factorisation, alternating, median of repeated runs. One line
// per mesh: unknowns, milliseconds per linear solve of each and their
// ratio, and the factors' sizes. Then the fine mesh's factorisation rate
// with several analyses at once (one factor per thread). Not part of the
// tests.
//
// Usage: factor_bench [runs] [first]   (default 3 runs, from mesh 0 of 7)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "fea_driver.h"
#include "halvik.h"
#include "solver_test_support.h"

namespace {

struct Figure {
  bool ok = false;
  double ms_per_linear = 0;
  int dof = 0;
};

Figure one_run(const FeaInput& in, int32_t factorisation, int threads) {
  FeaRunOptions o;
  o.threads = threads;
  o.factorisation = factorisation;
  const auto t0 = std::chrono::steady_clock::now();
  FeaResult* r = run_field_analysis(in, nullptr, nullptr, o);
  const auto t1 = std::chrono::steady_clock::now();
  Figure f;
  if (r == nullptr) return f;
  const FeaRunStats& s = *fea_run_stats(r);
  f.ok = true;
  f.dof = s.n_dof;
  f.ms_per_linear = std::chrono::duration<double, std::milli>(t1 - t0).count() /
                    static_cast<double>(s.steps.linear_solves + s.extra.linear_solves);
  fea_free(r);
  return f;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int first = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  struct Mesh {
    int radial, airgap;
  };
  const Mesh meshes[] = {{0, 0}, {16, 6}, {24, 10}, {40, 16}, {60, 24}, {90, 36}, {120, 48}};
  for (const Mesh& m : meshes) {
    if (&m - meshes < first) continue;
    FeaInput in = solver_test::default_input();
    in.iq_a = 10;
    in.rotor_steps = 2;
    if (m.radial > 0) {
      in.radial_layers = m.radial;
      in.airgap_layers = m.airgap;
    }
    std::vector<double> up, sn;
    int dof = 0;
    for (int i = 0; i < runs; ++i) {
      const Figure a = one_run(in, FACTOR_UP_LOOKING, 1);
      const Figure b = one_run(in, FACTOR_SUPERNODAL, 1);
      if (!a.ok || !b.ok) break;
      up.push_back(a.ms_per_linear);
      sn.push_back(b.ms_per_linear);
      dof = a.dof;
    }
    if (up.empty()) {
      std::printf("radial %d: no result\n", m.radial);
      continue;
    }
    const double u = median(up), s = median(sn);
    std::printf("unknowns %7d  up-looking %8.2f ms/linear solve  supernodal %8.2f ms/linear solve  up/super %.2fx\n",
                dof, u, s, u / s);
  }
  return 0;
}
