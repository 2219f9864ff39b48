// Cogging torque and loaded torque ripple at the default mesh settings (32
// radial layers, 6 airgap layers, 40 rotor steps) against their mesh-
// converged values, on two machines: the default design (24 slots, 4 poles,
// ripple at 20 A) and a 24-slot / 8-pole machine (ripple at 10 A). The
// converged value is found by refining both layer counts together by 2 and
// by 4 and extrapolating the three figures (Richardson, with the order the
// three show, held between 1 and 3). Prints per mesh the size, the
// figures and their error against the converged value, and the time of the
// analysis. Not part of the tests.
//   cogging_bench [levels] [radial] [airgap] [steps] [angular]
//     levels: refinements 1 .. 3 (default 3: x1, x2, x4); the converged
//     value needs 3. The other arguments replace the default settings
//     (angular: the Angular divisions, 168); the refined meshes keep them.
//   COG_WAVE=1 prints every torque waveform.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "default_analysis.h"
#include "fea_driver.h"
#include "fea_result.h"
#include "halvik.h"
#include "solver_test_support.h"

namespace {

struct Machine {
  const char* name;
  FeaInput in;
  double current_a;  // q-axis current of the loaded run
};

// A 24-slot / 8-pole inner-rotor machine of moderate size: one slot per pole
// and phase (coils over 3 slots), 4.5 mm teeth on a 64 mm bore, 3 mm
// magnets over 140 electrical degrees, 0.7 mm airgap.
FeaInput machine_24_8(const FeaInput& base) {
  FeaInput in = base;
  in.pole_pairs = 4;
  in.slots = 24;
  in.coil_pitch = 3;
  in.stator_outer_d_m = 0.110;
  in.stator_inner_d_m = 0.064;
  in.tooth_width_m = 0.0045;
  in.tooth_depth_m = 0.014;
  in.tooth_tip_depth_m = 0.0010;
  in.slot_opening_m = 0.0020;
  in.airgap_m = 0.0007;
  in.magnet_height_m = 0.003;
  in.magnet_arc_deg = 140;
  in.rotor_inner_d_m = 0.020;
  in.turns_per_coil = 24;
  return in;
}

struct Figures {
  bool ok = false;
  int nodes = 0;
  double p2p = 0, mean = 0, ms = 0;
  std::vector<double> wave;
};

Figures run(FeaInput in, double iq, int threads) {
  in.iq_a = iq;
  in.id_a = 0;
  FeaRunOptions opt;
  opt.threads = threads;
  Figures f;
  const auto t0 = std::chrono::steady_clock::now();
  FeaResult* r = run_field_analysis(in, nullptr, nullptr, opt);
  f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (r == nullptr) return f;
  f.ok = true;
  f.nodes = r->n_nodes;
  f.wave.assign(r->torque, r->torque + r->n_steps);
  const auto [lo, hi] = std::minmax_element(f.wave.begin(), f.wave.end());
  f.p2p = *hi - *lo;
  f.mean = r->avg_torque;
  fea_free(r);
  return f;
}

// Richardson extrapolation of figures at refinements 1, 2 and 4: the order
// the three show (held to 1 .. 3, 2 when they do not converge monotonically).
double extrapolate(double f1, double f2, double f4) {
  double order = 2.0;
  const double d1 = f1 - f2, d2 = f2 - f4;
  if (d1 * d2 > 0.0 && std::fabs(d2) > 1e-12) order = std::clamp(std::log2(d1 / d2), 1.0, 3.0);
  const double k = std::pow(2.0, order);
  return f4 + (f4 - f2) / (k - 1.0);
}

void report(const Machine& m, int levels, int radial, int airgap, int steps, int angular) {
  std::printf("%s, %d steps\n", m.name, steps);
  struct Row {
    int k;
    Figures cog, rip;
  };
  std::vector<Row> rows;
  for (int level = 0, k = 1; level < levels; ++level, k *= 2) {
    FeaInput in = m.in;
    in.radial_layers = radial * k;
    in.airgap_layers = airgap * k;
    in.rotor_steps = steps;
    in.angular_divisions = angular;
    Row row{k, run(in, 0.0, k == 1 ? 1 : 0), run(in, m.current_a, k == 1 ? 1 : 0)};
    if (!row.cog.ok || !row.rip.ok) {
      std::printf("  x%d: run failed\n", k);
      return;
    }
    if (std::getenv("COG_WAVE")) {
      for (const Figures* f : {&row.cog, &row.rip}) {
        std::printf("   ");
        for (double v : f->wave) std::printf(" %.4f", v);
        std::printf("\n");
      }
    }
    rows.push_back(row);
  }
  double conv_cog = NAN, conv_rip = NAN;
  if (rows.size() >= 3) {
    conv_cog = extrapolate(rows[0].cog.p2p, rows[1].cog.p2p, rows[2].cog.p2p);
    conv_rip = extrapolate(rows[0].rip.p2p, rows[1].rip.p2p, rows[2].rip.p2p);
  }
  for (const Row& row : rows) {
    std::printf(
        "  x%d (%3d radial, %2d airgap): %7d nodes  cogging p-p %.4f N m (%+5.1f %%)  ripple p-p at %.0f A "
        "%.4f N m (%+5.1f %%)  mean %.3f N m  %.0f + %.0f ms%s\n",
        row.k, radial * row.k, airgap * row.k, row.cog.nodes, row.cog.p2p, 100.0 * (row.cog.p2p / conv_cog - 1.0),
        m.current_a, row.rip.p2p, 100.0 * (row.rip.p2p / conv_rip - 1.0), row.rip.mean, row.cog.ms, row.rip.ms,
        row.k == 1 ? " (1 thread)" : "");
  }
  if (rows.size() >= 3) std::printf("  converged: cogging p-p %.4f N m, ripple p-p %.4f N m\n", conv_cog, conv_rip);
  std::printf("figure: %s cogging %+.2f %% ripple %+.2f %%\n", m.name, 100.0 * (rows[0].cog.p2p / conv_cog - 1.0),
              100.0 * (rows[0].rip.p2p / conv_rip - 1.0));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int levels = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 3) : 3;
  const int radial = argc > 2 ? std::atoi(argv[2]) : 32;
  const int airgap = argc > 3 ? std::atoi(argv[3]) : 6;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 40;
  const int angular = argc > 5 ? std::atoi(argv[5]) : 168;
  const corvane::bench::DefaultAnalysis design = corvane::bench::defaultAnalysis();
  const Machine machines[] = {{"default design", design.input, design.input.iq_a},
                              {"24-slot 8-pole", machine_24_8(design.input), 10.0}};
  const char* only = std::getenv("COG_ONLY");
  for (int i = 0; i < 2; ++i)
    if (only == nullptr || std::atoi(only) == i) report(machines[i], levels, radial, airgap, steps, angular);
  return 0;
}
