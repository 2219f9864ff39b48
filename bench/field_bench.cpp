// Field-solve benchmark: whole analyses of the window's default analysis
// (the default design at its operating point and rotor steps, on its own
// steel tables and stacking factor, as the window builds its run input), its
// open-circuit case and a fine mesh, each solved four ways side by side
// in one run: the reference path (Jacobi CG, one warm-started sequence), the
// direct solve on one thread, the direct solve on every core, and the same
// on a geometry cache that an earlier run of the design at another current
// filled (a sweep's later points: no mesh, set-up or open-circuit solve). Prints
// the problem size, the solver effort and the wall times (median over
// repeated runs) with the speed-up over the reference. Not part of the tests.
//
// Usage: field_bench [--fresh-heap] [--no-reference] [--chains=N] [runs] [fine_runs] [fine_cg_runs] [fine_steps]
//   defaults 5, 1, 0 and 30: the fine mesh runs 30 rotor steps, and its
//   reference path takes many minutes, so it is skipped unless asked for.
//   The runs go under the solver worker's heap settings (worker_heap.h), as
//   the application's runs do; --fresh-heap leaves the allocator's defaults,
//   under which every run takes its large blocks as fresh pages;
//   --no-reference skips the reference path of the default cases (for
//   before/after runs of the direct paths alone); --chains=N cuts the
//   direct paths' solves into N chains instead of the solver's own count.
//   Each path ends with one line "figure: <case> <path> <ms> ms" for
//   before/after comparisons; the last line is the process's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "default_analysis.h"
#include "run/fea_driver.h"
#include "halvik.h"
#include "services/run_native.h"
#include "services/worker_heap.h"

namespace {

// The window's run: its solver input and the two irons' tables.
struct Case {
  FeaInput input{};
  corvane::BhArrays stator, rotor;
};

Case windowCase(const corvane::bench::DefaultAnalysis& d) {
  Case c;
  c.input = d.input;
  c.stator = corvane::BhArrays::of(d.payload->statorSteel);
  c.rotor = corvane::BhArrays::of(d.payload->rotorSteel);
  return c;
}

BhTable tableOf(const corvane::BhArrays& a) {
  return BhTable{a.b.data(), a.h.data(), static_cast<int32_t>(a.b.size())};
}

struct Path {
  const char* name;
  FeaRunOptions options;
  // Runs on one geometry cache, filled first by an untimed run of the same
  // design at another current, as a sweep's later points find it.
  bool cached = false;
};

struct Figures {
  bool ok = false;
  double total_ms = 0;
  double per_position_ms = 0;
  double per_linear_ms = 0;
  double newton_per_position = 0;
  double cg_per_linear = 0;
  int nodes = 0, dof = 0, steps = 0, solves = 0, unconverged = 0, threads = 0;
  double avg_torque = 0, ld = 0, lq = 0;
  int reused = 0;                       // geometry and open circuit taken from the cache (0, 1 or 2)
  long newton = 0, factorisations = 0;  // over every solve of the run
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

Figures measure(const Case& c, FeaRunOptions opt, int runs, bool cached) {
  Figures f;
  const FeaInput& in = c.input;
  const BhTable stator = tableOf(c.stator), rotor = tableOf(c.rotor);
  opt.stator_iron = &stator;
  opt.rotor_iron = &rotor;
  std::vector<double> ms;
  FeaGeometryCache* cache = cached ? geometry_cache_new() : nullptr;
  if (cache != nullptr) {
    opt.geometry_cache = cache;
    FeaInput other = in;
    other.iq_a = 0.5 * in.iq_a;
    other.id_a = in.id_a - 1.0;
    fea_free(run_field_analysis(other, nullptr, nullptr, opt));
  }
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    FeaResult* r = run_field_analysis(in, nullptr, nullptr, opt);
    const auto t1 = std::chrono::steady_clock::now();
    if (r == nullptr) {
      geometry_cache_free(cache);
      return f;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    const FeaRunStats& s = *fea_run_stats(r);
    f.nodes = r->n_nodes;
    f.dof = s.n_dof;
    f.steps = r->n_steps;
    f.solves = s.steps.solves + s.extra.solves;
    f.threads = s.threads;
    const double linear = static_cast<double>(s.steps.linear_solves + s.extra.linear_solves);
    f.newton_per_position = static_cast<double>(s.steps.newton_steps) / s.steps.solves;
    f.cg_per_linear = static_cast<double>(s.steps.cg_iterations + s.extra.cg_iterations) / linear;
    f.unconverged = fea_run_unconverged(r);
    f.avg_torque = r->avg_torque;
    f.ld = r->ld_incremental;
    f.lq = r->lq_incremental;
    f.per_linear_ms = linear;  // replaced by the time below
    f.reused = s.geometry_reused + s.open_circuit_reused;
    f.newton = static_cast<long>(s.steps.newton_steps + s.extra.newton_steps);
    f.factorisations = static_cast<long>(s.steps.factorisations + s.extra.factorisations);
    fea_free(r);
  }
  geometry_cache_free(cache);
  f.ok = true;
  f.total_ms = median(ms);
  // Every solve is charged its share: the total over the solves of the
  // run (positions and the open-circuit and inductance solves alike).
  f.per_position_ms = f.total_ms / f.solves;
  f.per_linear_ms = f.total_ms / f.per_linear_ms;
  return f;
}

int chain_count = 0;  // --chains: FeaRunOptions::chains of every direct path

void run_case(const char* name, const Case& in, int runs, int cg_runs) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  FeaRunOptions cg;
  cg.linear_solver = LINEAR_CG;
  FeaRunOptions one;
  one.threads = 1;
  one.chains = chain_count;
  FeaRunOptions all;
  all.threads = 0;
  all.chains = chain_count;
  const Path paths[] = {
      {"CG reference", cg}, {"direct, 1 thread", one}, {"direct, all cores", all}, {"all cores, cached", all, true}};
  std::printf("%s (%d core(s))\n", name, cores);
  double ref_ms = 0;
  for (const Path& p : paths) {
    const int n = p.options.linear_solver == LINEAR_CG ? cg_runs : runs;
    if (n <= 0) {
      std::printf("  %-18s skipped\n", p.name);
      continue;
    }
    const Figures f = measure(in, p.options, n, p.cached);
    if (!f.ok) {
      std::printf("  %-18s no result\n", p.name);
      continue;
    }
    if (p.options.linear_solver == LINEAR_CG) ref_ms = f.total_ms;
    std::printf(
        "  %-18s threads %d  median of %d: total %8.0f ms  per position %7.1f ms  per linear solve %7.2f ms"
        "  Newton/position %.2f",
        p.name, f.threads, n, f.total_ms, f.per_position_ms, f.per_linear_ms, f.newton_per_position);
    if (f.cg_per_linear > 0) std::printf("  CG/linear solve %.0f", f.cg_per_linear);
    if (ref_ms > 0 && p.options.linear_solver != LINEAR_CG) std::printf("  speed-up %.1fx", ref_ms / f.total_ms);
    if (p.cached) std::printf("  reused %s", f.reused == 2 ? "geometry and open circuit" : "not all");
    std::printf(
        "\n  %-18s nodes %d unknowns %d steps %d solves %d unconverged %d  T %.10g N m  Ld %.10g H  Lq %.10g H\n", "",
        f.nodes, f.dof, f.steps, f.solves, f.unconverged, f.avg_torque, f.ld, f.lq);
    std::printf("  %-18s Newton steps %ld  factorisations %ld\n", "", f.newton, f.factorisations);
    std::printf("figure: %s | %s | %.1f ms\n", name, p.name, f.total_ms);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool fresh_heap = false;
  bool reference = true;
  for (; argc > 1 && std::strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
    if (std::strcmp(argv[1], "--fresh-heap") == 0) {
      fresh_heap = true;
    } else if (std::strcmp(argv[1], "--no-reference") == 0) {
      reference = false;
    } else if (std::strncmp(argv[1], "--chains=", 9) == 0) {
      chain_count = std::max(0, std::atoi(argv[1] + 9));
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[1]);
      return 2;
    }
  }
  if (!fresh_heap) corvane::worker_heap::keepFreedMemory();
  const int runs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 5;  // 0: the fine mesh alone
  const int fine_runs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1;
  const int fine_cg_runs = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  const int fine_steps = argc > 4 ? std::max(1, std::atoi(argv[4])) : 30;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("heap: %s\n\n", fresh_heap ? "the allocator's defaults" : "the solver worker's (freed memory kept)");
  const Case load = windowCase(corvane::bench::defaultAnalysis());
  Case open = load;
  open.input.id_a = 0.0;
  open.input.iq_a = 0.0;
  Case fine = load;
  fine.input.radial_layers = 120;
  fine.input.airgap_layers = 48;
  fine.input.rotor_steps = fine_steps;
  std::printf("default analysis: %d rotor steps, id %g A, iq %g A, stacking factor %g\n\n", load.input.rotor_steps,
              load.input.id_a, load.input.iq_a, load.input.stacking_factor);
  if (runs > 0) {
    run_case("default analysis", load, runs, reference ? runs : 0);
    run_case("open circuit", open, runs, reference ? runs : 0);
  }
  if (fine_runs > 0) run_case("fine mesh", fine, fine_runs, fine_cg_runs);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("figure: peak memory of the process %.0f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  return 0;
}
