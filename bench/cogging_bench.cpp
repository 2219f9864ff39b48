// Cogging torque and loaded torque ripple at the default mesh settings (32
// radial layers, 6 airgap layers, 40 rotor steps) against their mesh-
// converged values, solved as the window solves them: the design's own B-H
// tables (the default design's M19) at its stacking factor (0.97). Four
// machines: the default design (24 slots, 4 poles, ripple at 20 A), a
// 24-slot / 8-pole machine (ripple at 10 A), an 18-slot / 20-pole outer-
// rotor hub on a 120 mm airgap and a 24-slot / 22-pole outer rotor on its
// cross-section (linear iron, ripple at 15 A; their cogging also against the
// value a slower-graded series converged to). The converged value is the finest level of a
// refinement series (both layer counts x1, x1.5, x2, x3, x4), taken as
// converged when its finest levels agree: the spread of the last three
// levels is printed beside it. Prints per mesh the size, the figures and their
// error against the converged value, and the time of the analysis. Not part
// of the tests.
//   cogging_bench [levels] [radial] [airgap] [steps] [angular]
//     levels: refinements 1 .. 5 (default 5); the converged value and its
//     spread need 3. The other arguments replace the default settings
//     (angular: the Angular divisions, 168); the refined meshes keep them.
//   COG_WAVE=1 prints every torque waveform; COG_ONLY=i solves machine i;
//   COG_BUILTIN=1 solves every machine on the solver's built-in nonlinear
//   curve (for instruction counts of one machine against another).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "default_analysis.h"
#include "solver_test_support.h"
#include "services/run_native.h"
#include "run/fea_driver.h"
#include "run/fea_result.h"
#include "halvik.h"
#include "solver_test_support.h"

namespace {

struct Machine {
  const char* name;
  FeaInput in;
  double current_a;     // q-axis current of the loaded run
  bool linear = false;  // linear iron (steel_mu_r) instead of the design's tables
  double recorded = 0;  // a converged cogging value recorded elsewhere (0: none)
  const char* recorded_from = "";
};

// The irons' tables the window hands the solver (not owned: they point
// into the default design's grades).
struct Irons {
  corvane::BhArrays stator, rotor;
  BhTable stator_table, rotor_table;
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

// An 18-slot / 20-pole outer-rotor hub on a 120 mm airgap: 7 mm teeth with
// 1.5 mm tips (28 degree chamfers) and 3 mm openings, 20 mm slots down to a
// 40 mm shaft, 1 mm fillets; 3 mm magnets over 150 electrical degrees in a
// ring with a 6 mm yoke, 0.7 mm airgap, 30 mm stack; single-tooth coils of
// 30 turns. Linear iron (mu_r 2000), as a separate converged model of it was
// solved. (A 110 mm hub stood here: its cogging, 0.01 N m, lay within the
// mesh's own scatter at every level.)
FeaInput hub_18_20(const FeaInput& base) {
  FeaInput in = solver_test::hub_18_20_cross_section(base);
  in.magnet_type = 1;
  in.remanence_t = 1.2;
  in.recoil_mu_r = 1.05;
  in.stack_length_m = 0.030;
  in.parallel_paths = 1;
  in.steel_nonlinear = 0;
  in.steel_mu_r = 2000;
  return in;
}

// A 24-slot / 22-pole outer rotor on the hub's cross-section: 5.5 mm teeth
// and 2.5 mm openings, so that the outer rotor's mesh is judged on a second
// slot and pole count (its cogging period 1.4 mechanical degrees).
FeaInput hub_24_22(const FeaInput& base) {
  FeaInput in = hub_18_20(base);
  in.slots = 24;
  in.pole_pairs = 11;
  in.tooth_width_m = 0.0055;
  in.slot_opening_m = 0.0025;
  return in;
}

struct Figures {
  bool ok = false;
  int nodes = 0;
  double p2p = 0, mean = 0, ms = 0;
  std::vector<double> wave;
};

Figures run(FeaInput in, double iq, int threads, const Irons& irons, bool linear) {
  in.iq_a = iq;
  in.id_a = 0;
  FeaRunOptions opt;
  opt.threads = threads;
  opt.stator_iron = linear ? nullptr : &irons.stator_table;
  opt.rotor_iron = linear ? nullptr : &irons.rotor_table;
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

// Refinements of both layer counts, in tenths: x1, x1.5, x2, x3, x4.
constexpr int kRefinements[] = {10, 15, 20, 30, 40};

void report(const Machine& m, int levels, int radial, int airgap, int steps, int angular, const Irons& irons) {
  std::printf("%s, %d steps\n", m.name, steps);
  struct Row {
    int tenths;
    Figures cog, rip;
  };
  std::vector<Row> rows;
  for (int level = 0; level < levels; ++level) {
    const int t = kRefinements[level];
    FeaInput in = m.in;
    in.radial_layers = radial * t / 10;
    in.airgap_layers = airgap * t / 10;
    in.rotor_steps = steps;
    in.angular_divisions = angular;
    const bool builtin = std::getenv("COG_BUILTIN") != nullptr;
    if (builtin) in.steel_nonlinear = 1;
    const bool no_tables = m.linear || builtin;
    const int threads = level == 0 ? 1 : 0;
    Row row{t, run(in, 0.0, threads, irons, no_tables), run(in, m.current_a, threads, irons, no_tables)};
    if (!row.cog.ok || !row.rip.ok) {
      std::printf("  x%.1f: run failed\n", t / 10.0);
      break;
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
  if (rows.empty()) return;
  // The finest level as the converged value; the spread of the last three
  // levels says how far the series still moves there.
  const double conv_cog = rows.back().cog.p2p, conv_rip = rows.back().rip.p2p;
  auto spread = [&](double Figures::*f, bool cog) -> double {
    if (rows.size() < 3) return NAN;
    double lo = INFINITY, hi = -INFINITY;
    for (size_t i = rows.size() - 3; i < rows.size(); ++i) {
      const double v = (cog ? rows[i].cog : rows[i].rip).*f;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return 100.0 * (hi - lo) / std::fabs(cog ? conv_cog : conv_rip);
  };
  for (const Row& row : rows) {
    std::printf(
        "  x%.1f (%3d radial, %2d airgap): %7d nodes  cogging p-p %.4f N m (%+5.1f %%)  ripple p-p at %.0f A "
        "%.4f N m (%+5.1f %%)  mean %.3f N m  %.0f + %.0f ms%s\n",
        row.tenths / 10.0, radial * row.tenths / 10, airgap * row.tenths / 10, row.cog.nodes, row.cog.p2p,
        100.0 * (row.cog.p2p / conv_cog - 1.0), m.current_a, row.rip.p2p, 100.0 * (row.rip.p2p / conv_rip - 1.0),
        row.rip.mean, row.cog.ms, row.rip.ms, row.tenths == 10 ? " (1 thread)" : "");
  }
  std::printf(
      "  converged (finest level): cogging p-p %.4f N m (spread of the last three %.2f %%), ripple p-p %.4f N m "
      "(spread %.2f %%)\n",
      conv_cog, spread(&Figures::p2p, true), conv_rip, spread(&Figures::p2p, false));
  std::printf("figure: %s cogging %.4f N m for %.4f (%+.2f %%) ripple %.4f N m for %.4f (%+.2f %%) at %d nodes\n",
              m.name, rows[0].cog.p2p, conv_cog, 100.0 * (rows[0].cog.p2p / conv_cog - 1.0), rows[0].rip.p2p, conv_rip,
              100.0 * (rows[0].rip.p2p / conv_rip - 1.0), rows[0].cog.nodes);
  if (m.recorded > 0.0)
    std::printf("figure: %s cogging %.4f N m for the recorded %.4f (%+.2f %%; %s)\n", m.name, rows[0].cog.p2p,
                m.recorded, 100.0 * (rows[0].cog.p2p / m.recorded - 1.0), m.recorded_from);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int levels = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 5) : 5;
  const int radial = argc > 2 ? std::atoi(argv[2]) : 32;
  const int airgap = argc > 3 ? std::atoi(argv[3]) : 6;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 40;
  const int angular = argc > 5 ? std::atoi(argv[5]) : 168;
  const corvane::bench::DefaultAnalysis design = corvane::bench::defaultAnalysis();
  Irons irons{
      corvane::BhArrays::of(design.payload->statorSteel), corvane::BhArrays::of(design.payload->rotorSteel), {}, {}};
  irons.stator_table = {irons.stator.b.data(), irons.stator.h.data(), static_cast<int32_t>(irons.stator.b.size())};
  irons.rotor_table = {irons.rotor.b.data(), irons.rotor.h.data(), static_cast<int32_t>(irons.rotor.b.size())};
  std::printf("irons: %zu and %zu table points, stacking factor %.2f\n", irons.stator.b.size(), irons.rotor.b.size(),
              design.input.stacking_factor);
  const Machine machines[] = {{"default design", design.input, design.input.iq_a},
                              {"24-slot 8-pole", machine_24_8(design.input), 10.0},
                              {"18-slot 20-pole outer-rotor hub", hub_18_20(design.input), 15.0, true, 0.0859,
                               "the finest levels of a series at the inner rotor's slower grading, 96 radial / 18 "
                               "airgap layers and 32 / 16 at 480 angular divisions, agree within 0.1 %"},
                              {"24-slot 22-pole outer rotor", hub_24_22(design.input), 15.0, true, 0.0389,
                               "the slower grading's 96 radial / 18 airgap layers and 32 / 16 at 480 angular "
                               "divisions agree within 0.3 %"}};
  const char* only = std::getenv("COG_ONLY");
  for (int i = 0; i < 4; ++i)
    if (only == nullptr || std::atoi(only) == i) report(machines[i], levels, radial, airgap, steps, angular, irons);
  return 0;
}
