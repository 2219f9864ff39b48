// The supernodal factorisation alone, and the crossover of the two direct
// factorisations.
//
// `factor_bench rate [repeats] [fine_repeats]`: the supernodal numeric
// factorisation of one Newton matrix of the default load point (iq 10 A,
// rotor at 0) on the default and on the fine mesh, repeated on one thread;
// per mesh the unknowns, supernodes, the operation count of the factor
// (sum over the columns of L of their entries squared, the multiply-adds
// of a column Cholesky counted as two operations each), the least thread
// CPU time of one factorisation and the rate it gives, and the least of
// one solve with that factor. Only the analysis, chol_factorise and
// chol_solve are called, so the same source measures any version
// of the factorisation: build it against the old library and alternate
// the two programs to compare them on a loaded machine.
//
// `factor_bench orderings [repeats]`: minimum degree (AMD), METIS and
// CHOLMOD's nested dissection (NESDIS) on one Newton matrix of the default
// design, a 24-slot / 8-pole machine, an 18-slot / 20-pole outer-rotor hub
// and the fine mesh: per ordering the operations of the factor, the CPU
// time of its analysis and of one factorisation.
//
// `factor_bench [runs] [first]`: whole analyses of the default load point
// (2 rotor steps, one thread) on meshes from the default to the fine one,
// solved with the up-looking LDL^T and with the supernodal Cholesky
// factorisation, alternating, median of repeated runs (default 3 runs, from
// mesh 0 of 7). One line per mesh: unknowns, milliseconds per linear solve
// of each and their ratio. Not part of the tests.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "field/assembly.h"
#include "run/fea_driver.h"
#include "mesh/fea_records.h"
#include "halvik.h"
#include "field/material.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"
#include "linalg/supernodal.h"
#include "field/winding.h"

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

double thread_cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Operations of the factor of analysis `s`: column j of L with c entries
// (the diagonal included) costs c^2 (c - 1 multiply-adds for each of the
// c - 1 later columns it updates, its scaling and square root, rounded).
double factor_operations(const CholAnalysis& s) {
  double ops = 0;
  for (int32_t k = 0; k < s.n_super; ++k) {
    const int32_t cols = s.super[k + 1] - s.super[k], rows = s.row_start[k + 1] - s.row_start[k];
    for (int32_t j = 0; j < cols; ++j) ops += static_cast<double>(rows - j) * (rows - j);
  }
  return ops;
}

// Factorises one Newton matrix of `in` repeatedly; prints one line.
void factor_rate(const char* name, FeaInput in, int repeats) {
  const MachineGeometry geom = machine_geometry_from_input(in);
  const DriveSettings drive = drive_settings_from_input(in);
  SectorMesh mesh{};
  MaterialRecord mats[7];
  for (auto& m : mats) m = material_linear(1.0);
  ElementGradient* grads = nullptr;
  FieldWorkspace w;
  CholFactor f;
  bool ok = build_sector_mesh(geom, in.radial_layers, in.angular_divisions, in.airgap_layers, mesh) == 0 &&
            assign_winding(mesh, geom, drive) == WINDING_OK && material_builtin_steel(mats[1]) == MATERIAL_OK &&
            material_builtin_steel(mats[4]) == MATERIAL_OK;
  if (ok) {
    mats[2] = material_magnet(in.remanence_t, in.recoil_mu_r);
    grads = element_gradients(mesh);
    ok = grads != nullptr && field_workspace_init(w, mesh, LINEAR_DIRECT, FACTOR_SUPERNODAL) == 0;
  }
  if (ok) {
    // The last Newton matrix of a solve stays in the workspace.
    SolverSettings settings;
    solver_settings_default(settings);
    const double currents[3] = {10.0, -5.0, -5.0};
    std::vector<double> pot(static_cast<std::size_t>(mesh.n_nodes), 0.0);
    SolveTally tally;
    solve_field_ws(w, mesh, mats, grads, settings, currents, pot.data(), &tally);
    ok = tally.failed == 0 && chol_factor_init(f, w.chol) == CHOL_OK;
  }
  if (!ok) {
    std::printf("%s: no matrix\n", name);
  } else {
    double best = 1e300;
    bool factored = true;
    for (int i = 0; i < repeats && factored; ++i) {
      const double t0 = thread_cpu_ms();
      factored = chol_factorise(w.chol, w.matrix, f) == CHOL_OK;
      best = std::min(best, thread_cpu_ms() - t0);
    }
    // The solve with that factor, as often.
    std::vector<double> x(static_cast<std::size_t>(w.n_dof));
    double best_solve = 1e300;
    for (int i = 0; i < repeats && factored; ++i) {
      const double t0 = thread_cpu_ms();
      chol_solve(w.chol, f, w.rhs, x.data());
      best_solve = std::min(best_solve, thread_cpu_ms() - t0);
    }
    const double ops = factor_operations(w.chol);
    if (!factored)
      std::printf("%s: factorisation failed\n", name);
    else
      std::printf(
          "%-8s unknowns %7d  supernodes %6d  factor %6.2f MB  %8.4f GOp  min CPU %9.4f ms  %6.2f GOp/s  solve min CPU "
          "%7.4f ms\n",
          name, w.n_dof, w.chol.n_super, w.chol.factor_doubles * 8e-6, ops * 1e-9, best, ops * 1e-6 / best, best_solve);
  }
  chol_factor_free(&f);
  field_workspace_free(&w);
  std::free(grads);
  material_free_tables(&mats[1]);
  material_free_tables(&mats[4]);
  free_sector_mesh(&mesh);
}

// The orderings on one Newton matrix of `in` (iq 10 A, rotor at 0): per
// ordering the operations of its factor, the thread CPU time of its analysis
// and the least of `repeats` factorisations. One line each.
void ordering_table(const char* name, FeaInput in, int repeats) {
  const MachineGeometry geom = machine_geometry_from_input(in);
  const DriveSettings drive = drive_settings_from_input(in);
  SectorMesh mesh{};
  MaterialRecord mats[7];
  for (auto& m : mats) m = material_linear(1.0);
  ElementGradient* grads = nullptr;
  FieldWorkspace w;
  bool ok = build_sector_mesh(geom, in.radial_layers, in.angular_divisions, in.airgap_layers, mesh) == 0 &&
            assign_winding(mesh, geom, drive) == WINDING_OK && material_builtin_steel(mats[1]) == MATERIAL_OK &&
            material_builtin_steel(mats[4]) == MATERIAL_OK;
  if (ok) {
    mats[2] = material_magnet(in.remanence_t, in.recoil_mu_r);
    grads = element_gradients(mesh);
    ok = grads != nullptr && field_workspace_init(w, mesh, LINEAR_DIRECT, FACTOR_SUPERNODAL) == 0;
  }
  if (ok) {
    SolverSettings settings;
    solver_settings_default(settings);
    const double currents[3] = {10.0, -5.0, -5.0};
    std::vector<double> pot(static_cast<std::size_t>(mesh.n_nodes), 0.0);
    SolveTally tally;
    solve_field_ws(w, mesh, mats, grads, settings, currents, pot.data(), &tally);
    ok = tally.failed == 0;
  }
  if (!ok) std::printf("%s: no matrix\n", name);
  const struct {
    const char* name;
    int32_t ordering;
  } orderings[] = {{"AMD", CHOL_ORDER_MINIMUM_DEGREE}, {"METIS", CHOL_ORDER_METIS}, {"NESDIS", CHOL_ORDER_NESDIS}};
  for (const auto& o : orderings) {
    if (!ok) break;
    CholAnalysis s;
    CholFactor f;
    const double t0 = thread_cpu_ms();
    if (chol_analyse(w.matrix, s, o.ordering) != CHOL_OK || chol_factor_init(f, s) != CHOL_OK) {
      std::printf("%s %s: no analysis\n", name, o.name);
      chol_analysis_free(&s);
      continue;
    }
    const double analysis_ms = thread_cpu_ms() - t0;
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
      const double t1 = thread_cpu_ms();
      if (chol_factorise(s, w.matrix, f) != CHOL_OK) break;
      best = std::min(best, thread_cpu_ms() - t1);
    }
    std::printf("%-10s unknowns %7d  %-6s %8.3f MOp  analysis %8.2f ms  min factorisation %8.3f ms\n", name, w.n_dof,
                o.name, factor_operations(s) * 1e-6, analysis_ms, best);
    chol_factor_free(&f);
    chol_analysis_free(&s);
  }
  field_workspace_free(&w);
  std::free(grads);
  material_free_tables(&mats[1]);
  material_free_tables(&mats[4]);
  free_sector_mesh(&mesh);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 1 && std::strcmp(argv[1], "orderings") == 0) {
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const FeaInput base = solver_test::default_input();
    ordering_table("default", base, repeats);
    FeaInput m24 = base;
    m24.pole_pairs = 4;
    m24.slots = 24;
    m24.coil_pitch = 3;
    m24.stator_outer_d_m = 0.110;
    m24.stator_inner_d_m = 0.064;
    m24.tooth_width_m = 0.0045;
    m24.tooth_depth_m = 0.014;
    m24.tooth_tip_depth_m = 0.0010;
    m24.slot_opening_m = 0.0020;
    m24.airgap_m = 0.0007;
    m24.magnet_height_m = 0.003;
    m24.magnet_arc_deg = 140;
    m24.rotor_inner_d_m = 0.020;
    ordering_table("24s/8p", m24, repeats);
    FeaInput hub = solver_test::outer_rotor_input();
    hub.slots = 18;
    hub.pole_pairs = 10;
    hub.coil_pitch = 1;
    ordering_table("18s/20p hub", hub, repeats);
    FeaInput fine = base;
    fine.radial_layers = 120;
    fine.airgap_layers = 48;
    ordering_table("fine", fine, std::max(1, repeats / 10));
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "rate") == 0) {
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int fine_repeats = argc > 3 ? std::max(0, std::atoi(argv[3])) : 10;
    FeaInput in = solver_test::default_input();
    in.iq_a = 10;
    factor_rate("default", in, repeats);
    if (fine_repeats > 0) {
      in.radial_layers = 120;
      in.airgap_layers = 48;
      factor_rate("fine", in, fine_repeats);
    }
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int first = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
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
