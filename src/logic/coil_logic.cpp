/*
 * Derives a coil's slot packing, fill factors, wire lengths and resistances in one pass, with
 * figures that are not finite turned into NaN at the end. A run's phase resistance comes from the
 * same computation, with NaN mapped to 0, for which the copper loss is also 0.
 */
#include "logic/coil_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "logic/run_input.h"
#include "models/numeric.h"

namespace corvane {

using i64 = std::int64_t;

// The modulo joins the last point back to the first. An empty region gives 0.
double _perimeter(const Region& region) {
  const auto& pts = region.points;
  const std::size_t n = pts.size();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& a = pts[i];
    const Pt& b = pts[(i + 1) % n];
    sum += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
  }
  return sum;
}

CoilResult computeCoil(const CoilConfig& coil, const ConductorGrade& conductor, const Geometry& g,
                       const WindingConfig& winding, double endWindingMultiplier, double windingTempC) {
  const int q = g.slots;
  const bool doubleLayer = winding.layers == WindingLayers::double_;
  const i64 turns = coil.turnsPerCoil;
  const i64 strands = coil.subConductors;
  const double d = coil.bareDiaMm();
  const double dw = d + 2.0 * coil.insulationMm;
  const double liner = coil.linerMm;

  CoilResult r;
  const Region slot = slotConductorRegion(g);
  r.outline = slotHoleOutline(g);
  r.slotAreaMm2 = slot.area();

  const i64 perLayer = saturatingMul(turns, strands);
  const i64 n = saturatingMul(perLayer, doubleLayer ? 2 : 1);
  r.conductorsPerSlot = n;
  // A separated double-layer slot holds one coil side per region.
  const bool separated = doubleLayer && coil.separator != "none";
  r.regions = separated ? applySeparator(slot, coil.separator, liner) : std::vector<Region>{slot};
  r.allFit = true;
  for (const Region& region : r.regions) {
    // Each separated region takes one layer's wires, while an undivided slot takes them all: 50
    // turns of 2 strands in two layers pack as 100 and 100, or as 200 together.
    r.packs.push_back(packCircles(separated ? perLayer : n, region, liner, dw));
    r.allFit = r.allFit && r.packs.back().fits;
  }

  // The liner takes a strip along the whole slot outline: 100 mm² with a 50 mm perimeter and a 0.2
  // mm liner leaves 90. The floor keeps the fills from dividing by zero or turning negative.
  const double usable = std::max(slot.area() - _perimeter(slot) * liner, 1e-6);
  const double nd = static_cast<double>(n);
  r.copperFill = nd * kPi / 4.0 * d * d / usable;
  r.wireFill = nd * kPi / 4.0 * dw * dw / usable;

  const double activeMm = 2.0 * g.stackLengthMm;
  const double endMm = g.endWindingLengthPerTurnMm(winding.coilPitch, endWindingMultiplier);
  const double meanMm = activeMm + endMm;
  // No coils without slots; no fewer than one path.
  const i64 coils = std::max<i64>((doubleLayer ? q : q / 2) / 3, 0);
  // Held as a double so that coils / paths below keeps its fraction.
  const double paths = std::max(winding.parallelPaths, 1);
  // Without coils there is no conductor, whatever the end-winding length of a
  // slotless geometry works out to.
  const double pathLengthMm =
      coils == 0 ? 0.0 : static_cast<double>(coils) / paths * meanMm * static_cast<double>(turns);
  const double conductorAreaM2 = kPi / 4.0 * d * d * 1e-6 * static_cast<double>(strands);
  const double rho = conductor.resistivity20OhmM * (1.0 + conductor.tempCoeffPerK * (windingTempC - 20.0));
  // Paths divide twice, once in the path length and once here because they are in parallel: two
  // paths give a quarter of the single-path resistance. Strands act in parallel through the
  // conductor area.
  r.phaseResistance = rho * (pathLengthMm / 1000.0) / std::max(conductorAreaM2, 1e-18) / paths;

  WindingMetrics& m = r.metrics;
  // Wye puts two phases in series; otherwise one phase lies parallel to the other two in series, R
  // * 2R / 3R. A phase of 0.3 Ohm gives 0.6 or 0.2.
  m.lineResistance =
      winding.connection == WindingConnection::wye ? 2.0 * r.phaseResistance : 2.0 / 3.0 * r.phaseResistance;
  m.totalWireLengthM = pathLengthMm * paths / 1000.0;
  m.turnsPerPhase = saturatingMul(turns, coils);
  m.phaseConductorAreaMm2 = conductorAreaM2 * paths * 1e6;
  m.parallelPaths = static_cast<int>(paths);
  // Integer division drops any remainder: 40 turns over 3 paths give 13.
  m.seriesTurnsPerPath = coils == 0 ? 0 : saturatingMul(turns, coils) / static_cast<i64>(paths);
  m.pathWireLengthM = pathLengthMm / 1000.0;
  m.pathConductorAreaMm2 = conductorAreaM2 * 1e6;
  m.activeLengthPerTurnMm = activeMm;
  m.endWindingLengthPerTurnMm = endMm;
  m.meanTurnLengthMm = meanMm;

  // Infinity and 0 x infinity are no figures: each becomes nothing.
  for (double* v : {&r.copperFill, &r.wireFill, &r.phaseResistance, &m.lineResistance, &m.totalWireLengthM,
                    &m.phaseConductorAreaMm2, &m.activeLengthPerTurnMm, &m.endWindingLengthPerTurnMm,
                    &m.meanTurnLengthMm, &m.pathWireLengthM, &m.pathConductorAreaMm2, &r.slotAreaMm2}) {
    // A new real-valued figure must join the list above to get this treatment.
    if (!std::isfinite(*v)) *v = std::numeric_limits<double>::quiet_NaN();
  }
  return r;
}

double phaseResistanceOf(const RunInput& input) {
  const double r = computeCoil(input.coil, input.conductor, input.geometry, input.winding,
                               input.emSolve.endWindingLengthMultiplier, input.operatingPoint.windingTempC)
                       .phaseResistance;
  return std::isfinite(r) ? r : 0.0;
}

double copperLossW(double peakCurrentA, double phaseResistanceOhm) {
  // The negated comparisons also send NaN to 0.
  if (!(peakCurrentA > 0) || !(phaseResistanceOhm > 0)) return 0.0;
  const double rms = peakCurrentA / std::sqrt(2.0);
  // A 10 A peak in 0.1 Ohm gives 3 * 50 * 0.1 = 15 W.
  return 3.0 * rms * rms * phaseResistanceOhm;
}

}  // namespace corvane
