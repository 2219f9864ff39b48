// Cogging torque of the default design under mesh refinement: the no-load
// torque at the rotor positions of a 120-step analysis over one slotting
// period (15 mechanical degrees for 24 slots and 4 poles, 10 positions),
// for radial layers 32, 64, 128 and 256 (6 airgap layers). Prints the peak-to-
// peak and the mean per mesh with its size and time. Not part of the tests.
//   cogging_bench [max_layers]   (default 256)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "assembly.h"
#include "field_post.h"
#include "material.h"
#include "rotor.h"
#include "sector_mesh.h"
#include "solver_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void run(int layers, int steps) {
  FeaInput in = solver_test::default_input();
  const MachineGeometry g = machine_geometry_from_input(in);
  SectorMesh m{};
  const auto t0 = std::chrono::steady_clock::now();
  if (build_sector_mesh(g, layers, 168, in.airgap_layers, m, nullptr, 0, steps) != 0) {
    std::printf("L %3d: mesh failed\n", layers);
    return;
  }
  MaterialRecord mats[7];
  for (auto& x : mats) x = material_linear(1.0);
  material_builtin_steel(mats[1]);
  material_builtin_steel(mats[4]);
  mats[2] = material_magnet(in.remanence_t, in.recoil_mu_r);
  ElementGradient* grads = element_gradients(m);
  SolverSettings s;
  solver_settings_default(s);
  FieldWorkspace w;
  field_workspace_init(w, m);
  std::vector<double> pot(m.n_nodes, 0.0);
  const double cur[3] = {0, 0, 0};
  const int p = g.pole_pairs;
  const int period = std::lcm(g.slots, 2 * p);      // slotting periods per revolution
  const int per = std::max(1, p * steps / period);  // steps per slotting period
  const double r2 = g.stator_inner_d / 2, r1 = r2 - g.airgap;
  std::vector<double> t;
  for (int k = 0; k < per; ++k) {
    set_rotor_angle(m, g, 2 * kPi * k / (static_cast<double>(steps) * p));
    solve_field_ws(w, m, mats, grads, s, cur, pot.data(), nullptr);
    t.push_back(airgap_torque(m, grads, pot.data(), r1, r2, g.stack_length) * m.symmetry);
  }
  if (std::getenv("COG_WAVE")) {
    for (double v : t) std::printf(" %.4f", v);
    std::printf("\n");
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
  const double mean = std::accumulate(t.begin(), t.end(), 0.0) / t.size();
  std::printf("L %3d: %7d nodes %7d elements  cogging p-p %.4f N m  mean %+.5f N m  (%d positions, %.0f ms)\n", layers,
              m.n_nodes, m.n_elems, *hi - *lo, mean, per, ms);
  std::fflush(stdout);
  field_workspace_free(&w);
  std::free(grads);
  material_free_tables(&mats[1]);
  material_free_tables(&mats[4]);
  free_sector_mesh(&m);
}

}  // namespace

int main(int argc, char** argv) {
  const int max_layers = argc > 1 ? std::atoi(argv[1]) : 256;
  for (int layers = 32; layers <= max_layers; layers *= 2) run(layers, 120);
  return 0;
}
