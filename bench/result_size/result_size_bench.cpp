// The size of the largest solution result, which the answer caps are sized
// from: the mesher's node and element counts of the default design (and of
// the outer-rotor one) at the finest mesh the mesh settings offer (120 radial
// layers, 48 across the airgap), with one field frame per rotor step at the
// finest step count (120), in both forms: the worker's binary frame (exact,
// from the counts) and the JSON text a server sends, whose length per value is
// taken from a real solve of the default design.
//   result_size_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "logic/run_input.h"
#include "services/local_engine.h"
#include "services/result_wire.h"
#include "mesh/fea_records.h"
#include "mesh/sector_mesh.h"
#include "solver_test_support.h"

using namespace corvane;

namespace {

// Nodes and elements of the default design's sector at the given mesh layers.
std::pair<double, double> meshCounts(FeaInput in, int radial, int airgap) {
  in.radial_layers = radial;
  in.airgap_layers = airgap;
  const MachineGeometry g = machine_geometry_from_input(in);
  const RunSettings s = run_settings_from_input(in);
  SectorMesh m{};
  if (build_sector_mesh(g, s.radial_layers, s.angular_divisions, s.airgap_layers, m) != 0) return {0, 0};
  const std::pair<double, double> counts{m.n_nodes, m.n_elems};
  free_sector_mesh(&m);
  return counts;
}

// Average text length (with its comma) of the values of a list.
double textPerValue(const std::vector<float>& v, bool widened) {
  char buf[40];
  double total = 0;
  for (float x : v) {
    total += widened ? static_cast<double>(writeJson(Json(static_cast<double>(x)), JsonLayout::compact).size()) + 1
                     : static_cast<double>(std::snprintf(buf, sizeof buf, "%.9g", x)) + 1;
  }
  return total / static_cast<double>(std::max<std::size_t>(v.size(), 1));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  constexpr int kFinestSteps = 120;
  const auto [nodes, elems] = meshCounts(solver_test::default_input(), 120, 48);
  const auto [outerNodes, outerElems] = meshCounts(solver_test::outer_rotor_input(), 120, 48);

  // Real field values (the default mesh), for the length of their text.
  RunDesign design;
  design.mesh = MeshOptions{}.copyWith({.rotorSteps = 6});
  const RunInputPtr payload = std::make_shared<const RunInput>(RunInput::of(design));
  LocalEngine engine;
  ResultPtr result;
  bool ended = false;
  auto run = engine.runWithProgress(
      payload, [&](ResultPtr r) { result = std::move(r); }, [] { return false; });
  QObject::connect(run.get(), &RunStream::finished, [&] { ended = true; });
  QObject::connect(run.get(), &RunStream::failed, [&](const RunFailure& f) {
    std::fprintf(stderr, "run failed: %s\n", qPrintable(f.message));
    ended = true;
  });
  run->start();
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (!result) return 1;
  const FieldFrame& f = result->fieldFrames.front();
  const double bShort = textPerValue(f.bmagT, false), azShort = textPerValue(f.az, false);
  const double bWide = textPerValue(f.bmagT, true), azWide = textPerValue(f.az, true);
  const double xyShort = textPerValue(result->mesh.nodesXyMm, false);

  const double mib = 1024.0 * 1024.0;
  auto report = [&](const char* label, double n, double e) {
    const ResultCounts counts{static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(e), kFinestSteps, 0, 0};
    const double binary = maxEncodedResultBytes(counts);
    const double meshJson = 2 * n * xyShort + 3 * e * 7 + 2 * e;  // node indices of up to 6 digits, region codes
    const double frameShort = 60 + e * bShort + n * azShort;
    const double frameWide = 60 + e * bWide + n * azWide;
    std::printf(
        "%-8s %8.0f nodes %8.0f elements, %d steps: binary %.1f MiB; JSON %.1f MiB (float text), "
        "%.1f MiB (widened to double)\n",
        label, n, e, kFinestSteps, binary / mib, (meshJson + kFinestSteps * frameShort) / mib,
        (meshJson + kFinestSteps * frameWide) / mib);
  };
  std::printf("text per value: |B| %.2f / %.2f, Az %.2f / %.2f bytes (float / widened)\n", bShort, bWide, azShort,
              azWide);
  report("default", nodes, elems);
  report("outer", outerNodes, outerElems);
  return 0;
}
