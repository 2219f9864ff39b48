// Times the sector mesher on the default design: default mesh settings
// (32 radial layers, 6 airgap layers) and the fine mesh (120 and 48), and on
// the outer-rotor design at the fine mesh (its magnet band graded from the
// airgap as the inner rotor's; fewer runs). Then the default design
// with narrow magnet arcs (one run each), whose magnet band is divided at a
// sixth of the arc all round the sector: the last rows are past the
// mesher's length-over-width limits and refused before anything is built.
// Prints nodes, elements and the median wall time of several runs.
//   mesh_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mesh/sector_mesh.h"
#include "solver_test_support.h"

namespace {

void run(const char* label, FeaInput in, int radial, int airgap, int runs) {
  in.radial_layers = radial;
  in.airgap_layers = airgap;
  const MachineGeometry g = machine_geometry_from_input(in);
  const RunSettings s = run_settings_from_input(in);
  std::vector<double> ms;
  int nodes = 0, elems = 0;
  for (int i = 0; i < runs; ++i) {
    SectorMesh m{};
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = build_sector_mesh(g, s.radial_layers, s.angular_divisions, s.airgap_layers, m);
    const auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) {
      std::printf("%s: mesh failed\n", label);
      return;
    }
    nodes = m.n_nodes;
    elems = m.n_elems;
    free_sector_mesh(&m);
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-8s radial %3d airgap %2d: %7d nodes %7d elements  median %8.2f ms (min %.2f, max %.2f, %d runs)\n",
              label, radial, airgap, nodes, elems, ms[ms.size() / 2], ms.front(), ms.back(), runs);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  run("default", solver_test::default_input(), 32, 6, runs);
  run("fine", solver_test::default_input(), 120, 48, runs);
  run("outer", solver_test::outer_rotor_input(), 120, 48, std::max(1, runs / 3));
  for (double arc : {1.0, 0.2, 0.1, 0.05, 0.03, 0.01}) {
    FeaInput in = solver_test::default_input();
    in.magnet_arc_deg = arc;
    char label[32];
    std::snprintf(label, sizeof label, "arc %g", arc);
    run(label, in, 32, 6, 1);
  }
  return 0;
}
