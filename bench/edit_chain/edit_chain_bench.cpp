// Times the analytical chain that one design edit recomputes: the winding
// layout, the coil result with its wire packing, the masses, the leakage
// inductances and the request payload. Prints the median time per edit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "logic/coil_logic.h"
#include "logic/inductance_logic.h"
#include "logic/request_payload.h"
#include "logic/run_input.h"
#include "logic/weights_logic.h"
#include "logic/winding_logic.h"

namespace {

using namespace corvane;

// A design of the run's records and the name it is printed under.
struct Design : RunDesign {
  const char* name = "";
};

// One edit's worth of work; the sink keeps the optimiser from dropping it.
double runChain(const Design& d) {
  const Geometry& g = d.geometry;
  const WindingLayout layout =
      computeWinding(g.slots, g.polePairs, d.winding.coilPitch, d.winding.layers, d.winding.parallelPaths);
  const CoilResult coil = computeCoil(d.coil, conductorByKey(d.materials.windingKey), g, d.winding,
                                      d.emSolve.endWindingLengthMultiplier, d.operatingPoint.windingTempC);
  const WeightResult weights =
      computeWeights(coil, g, d.materials, d.winding, d.coil.bareDiaMm(), d.emSolve.stackingFactor);
  const AnalyticalInductances leak =
      computeAnalyticalLeakages(d.coil, g, d.winding, d.emSolve.endWindingLengthMultiplier);
  const Json payload =
      buildRequestPayload(g, d.winding, d.coil, d.materials, d.operatingPoint, d.mesh, d.emSolve, d.losses);
  return layout.kw.at(1) + coil.phaseResistance + weights.totalKg() + leak.totalH +
         static_cast<double>(payload.size()) + static_cast<double>(coil.packs.front().centres.size());
}

void measure(const Design& d) {
  using clock = std::chrono::steady_clock;
  double sink = 0.0;
  // Pick a batch size that takes about 20 ms, then take the median of 25 batches.
  int batch = 1;
  for (;;) {
    const auto t0 = clock::now();
    for (int i = 0; i < batch; ++i) sink += runChain(d);
    const double s = std::chrono::duration<double>(clock::now() - t0).count();
    if (s > 0.02 || batch >= (1 << 20)) break;
    batch *= 2;
  }
  std::vector<double> perEdit;
  for (int rep = 0; rep < 25; ++rep) {
    const auto t0 = clock::now();
    for (int i = 0; i < batch; ++i) sink += runChain(d);
    perEdit.push_back(std::chrono::duration<double>(clock::now() - t0).count() / batch);
  }
  std::sort(perEdit.begin(), perEdit.end());
  const CoilResult coil = computeCoil(d.coil, conductorByKey(d.materials.windingKey), d.geometry, d.winding,
                                      d.emSolve.endWindingLengthMultiplier, d.operatingPoint.windingTempC);
  std::size_t placed = 0;
  for (const PackResult& p : coil.packs) placed += p.centres.size();
  std::printf("%-34s %8lld wires/slot, %6zu placed, fit %-3s  median %10.2f us/edit  (min %.2f, max %.2f)  [%g]\n",
              d.name, static_cast<long long>(coil.conductorsPerSlot), placed, coil.allFit ? "yes" : "no",
              perEdit[perEdit.size() / 2] * 1e6, perEdit.front() * 1e6, perEdit.back() * 1e6, sink > 0 ? 1.0 : 0.0);
}

}  // namespace

int main() {
  Design standard;
  standard.name = "default design";

  Design fine;
  fine.name = "fine wire (gauge 40, 400 turns)";
  fine.coil = fine.coil.copyWith({.turnsPerCoil = 400, .awg = 40, .insulationMm = 0.01, .linerMm = 0.2});

  Design fineSplit = fine;
  fineSplit.name = "fine wire, horizontal separator";
  fineSplit.coil = fineSplit.coil.copyWith({.separator = "horizontal"});

  Design overfull = fine;
  overfull.name = "fine wire, overfull (1500 turns)";
  overfull.coil = overfull.coil.copyWith({.turnsPerCoil = 1500});

  // A count from a file far beyond any slot: the packing work stays bounded.
  Design absurd = fine;
  absurd.name = "fine wire, 1e9 turns";
  absurd.coil = absurd.coil.copyWith({.turnsPerCoil = 1000000000});

  for (const Design* d : {&standard, &fine, &fineSplit, &overfull, &absurd}) measure(*d);
  return 0;
}
