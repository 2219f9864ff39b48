// The memory a run takes against what is known before it meshes: extreme
// designs whose every value lies inside the forms' ranges, each solved in a
// child process of its own, whose peak resident size (ru_maxrss) is read
// when it ends. Prints per design the mesher's point estimate and the run's
// memory estimate from it, the nodes meshed and the estimate from their
// count, the peak, and the refusal when the run was
// refused (which must then come before any mesh: the cancel polls are
// counted). Not part of the tests.
//   mesh_memory_bench [case]   (no argument: every case)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "halvik.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Case {
  const char* name;
  void (*edit)(FeaInput&);
};

// Slots and openings that scale with a bore of diameter d.
void scaled_stator(FeaInput& in, double d, int slots) {
  in.stator_inner_d_m = d;
  in.stator_outer_d_m = 1.25 * d;
  in.rotor_inner_d_m = 0.5 * d;
  in.slots = slots;
  in.coil_pitch = 1;
  in.tooth_width_m = 0.5 * kPi * d / slots;
  in.slot_opening_m = 0.2 * kPi * d / slots;
  in.tooth_depth_m = 0.1 * d;
}

const Case kCases[] = {
    {"default design, fine mesh (120 radial, 48 airgap, 480 angular)",
     [](FeaInput& in) {
       in.radial_layers = 120;
       in.airgap_layers = 48;
       in.angular_divisions = 480;
     }},
    {"6 slots, 0.05 mm tips, 45 airgap layers",
     [](FeaInput& in) {
       in.slots = 6;
       in.coil_pitch = 1;
       in.tooth_width_m = 0.012;
       in.tooth_tip_depth_m = 0.00005;
       in.radial_layers = 120;
       in.airgap_layers = 45;
       in.angular_divisions = 480;
     }},
    {"533 mm bore, 480 angular, 33 airgap layers",
     [](FeaInput& in) {
       scaled_stator(in, 0.533, 36);
       in.airgap_m = 0.001;
       in.radial_layers = 48;
       in.airgap_layers = 33;
       in.angular_divisions = 480;
     }},
    {"533 mm bore, 480 angular, 20 airgap layers",
     [](FeaInput& in) {
       scaled_stator(in, 0.533, 36);
       in.airgap_m = 0.001;
       in.radial_layers = 48;
       in.airgap_layers = 20;
       in.angular_divisions = 480;
     }},
    {"18-slot / 20-pole outer-rotor hub (120 mm airgap), 120 radial, 48 airgap, 480 angular",
     [](FeaInput& in) {
       in = solver_test::hub_18_20_cross_section(solver_test::outer_rotor_input());
       in.rotor_steps = 40;
       in.radial_layers = 120;
       in.airgap_layers = 48;
       in.angular_divisions = 480;
     }},
    {"the hub at 32 radial, 16 airgap, 480 angular (its refinement series' finest level)",
     [](FeaInput& in) {
       in = solver_test::hub_18_20_cross_section(solver_test::outer_rotor_input());
       in.rotor_steps = 40;
       in.radial_layers = 32;
       in.airgap_layers = 16;
       in.angular_divisions = 480;
     }},
};

int32_t count_poll(void* user) {
  ++*static_cast<int*>(user);
  return 0;
}

// Solves the case in this (child) process; prints its own line.
int solve(const Case& c) {
  FeaInput in = solver_test::default_input();
  in.rotor_steps = 40;
  c.edit(in);
  MeshEstimate e;
  const MachineGeometry g = machine_geometry_from_input(in);
  const int st =
      estimate_sector_mesh(g, in.radial_layers, in.airgap_layers, e, 0, in.rotor_steps, in.angular_divisions);
  int polls = 0;
  void* h = fea_run_cancellable(&in, nullptr, count_poll, &polls);
  const int nodes = h != nullptr ? fea_n_nodes(h) : 0;
  // The run's own check before meshing: 2000 bytes a node at 0.7 nodes a
  // point, and the result's potential and three flux densities per step.
  const double est_nodes = 0.7 * e.points;
  const double est_mib = (est_nodes * 2000.0 + 8.0 * est_nodes * 7.0 * in.rotor_steps) / (1024.0 * 1024.0);
  const double own_mib = h != nullptr ? (nodes * 2000.0 + 8.0 * nodes * 7.0 * in.rotor_steps) / (1024.0 * 1024.0) : 0.0;
  std::printf(
      "%s\n  estimate %.0f points (status %d): %.0f MiB before meshing; %d nodes (%.2f a point): %.0f MiB; %d "
      "polls%s%s\n",
      c.name, e.points, st, est_mib, nodes, e.points > 0 ? nodes / e.points : 0.0, own_mib, polls,
      h == nullptr ? ", refused: " : "", h == nullptr ? fea_last_refusal() : "");
  std::fflush(stdout);
  fea_free(h);
  return h != nullptr ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int only = argc > 1 ? std::atoi(argv[1]) : -1;
  const int n = static_cast<int>(sizeof kCases / sizeof kCases[0]);
  for (int i = 0; i < n; ++i) {
    if (only >= 0 && i != only) continue;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) std::_Exit(solve(kCases[i]));
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return 1;
    const double mib = static_cast<double>(ru.ru_maxrss) / 1024.0;
    std::printf("  peak %.0f MiB of the 2048 MiB a run may take (%.0f %%)\n", mib, 100.0 * mib / 2048.0);
  }
  return 0;
}
