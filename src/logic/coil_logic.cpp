#include "logic/coil_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "logic/request_payload.h"
#include "models/numeric.h"

namespace corvane {

namespace {

using i64 = std::int64_t;

// a * b, held at the int64 range instead of overflowing.
i64 saturatingMul(i64 a, i64 b) {
  i64 r = 0;
  if (__builtin_mul_overflow(a, b, &r)) {
    return ((a < 0) != (b < 0)) ? std::numeric_limits<i64>::min() : std::numeric_limits<i64>::max();
  }
  return r;
}

}  // namespace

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
  const Region slot = slotTrapezoid(q, g.rBore(), g.toothDepthMm, g.toothTipDepthMm, g.toothWidthMm);
  r.outline = slotOutlineWithOpening(q, g.rBore(), g.slotOpeningMm, g.toothDepthMm, g.toothTipDepthMm, g.toothWidthMm);

  const i64 perLayer = saturatingMul(turns, strands);
  const i64 n = saturatingMul(perLayer, doubleLayer ? 2 : 1);
  r.conductorsPerSlot = n;
  // A separated double-layer slot holds one coil side per region.
  const bool separated = doubleLayer && coil.separator != "none";
  r.regions = separated ? applySeparator(slot, coil.separator, liner) : std::vector<Region>{slot};
  r.allFit = true;
  for (const Region& region : r.regions) {
    r.packs.push_back(packCircles(separated ? perLayer : n, region, liner, dw));
    r.allFit = r.allFit && r.packs.back().fits;
  }

  const double usable = std::max(slot.area() - _perimeter(slot) * liner, 1e-6);
  const double nd = static_cast<double>(n);
  r.copperFill = nd * kPi / 4.0 * d * d / usable;
  r.wireFill = nd * kPi / 4.0 * dw * dw / usable;

  const double activeMm = 2.0 * g.stackLengthMm;
  const double endMm = g.endWindingLengthPerTurnMm(winding.coilPitch, endWindingMultiplier);
  const double meanMm = activeMm + endMm;
  // No coils without slots; no fewer than one path.
  const i64 coils = std::max<i64>((doubleLayer ? q : q / 2) / 3, 0);
  const double paths = std::max(winding.parallelPaths, 1);
  // Without coils there is no conductor, whatever the end-winding length of a
  // slotless geometry works out to.
  const double pathLengthMm =
      coils == 0 ? 0.0 : static_cast<double>(coils) / paths * meanMm * static_cast<double>(turns);
  const double conductorAreaM2 = kPi / 4.0 * d * d * 1e-6 * static_cast<double>(strands);
  const double rho = conductor.resistivity20OhmM * (1.0 + conductor.tempCoeffPerK * (windingTempC - 20.0));
  r.phaseResistance = rho * (pathLengthMm / 1000.0) / std::max(conductorAreaM2, 1e-18) / paths;

  WindingMetrics& m = r.metrics;
  m.lineResistance = winding.connection == WindingConnection::wye ? 2.0 * r.phaseResistance
                                                                  : 2.0 / 3.0 * r.phaseResistance;
  m.totalWireLengthM = pathLengthMm * paths / 1000.0;
  m.turnsPerPhase = saturatingMul(turns, coils);
  m.phaseConductorAreaMm2 = conductorAreaM2 * paths * 1e6;
  m.activeLengthPerTurnMm = activeMm;
  m.endWindingLengthPerTurnMm = endMm;
  m.meanTurnLengthMm = meanMm;
  return r;
}

double computePhaseResistanceFromRequest(const Json& payload) {
  using payload_read::number;
  using payload_read::truncatedInt;
  const Json& gj = payload_read::section(payload, "geometry");
  const Json& wj = payload_read::section(payload, "winding");
  const Json& oj = payload_read::section(payload, "operating_point");

  Geometry g;
  g.topology = json_read::textOrNothing(gj, "topology") == std::optional<std::string>("outerRotor")
                   ? MotorTopology::outerRotor
                   : MotorTopology::innerRotor;
  g.statorOuterDmm = number(gj, "stator_outer_d_mm", 100.0);
  g.statorInnerDmm = number(gj, "stator_inner_d_mm", 55.0);
  g.slots = truncatedInt(gj, "slots", 24);
  g.toothWidthMm = number(gj, "tooth_width_mm", 4.0);
  g.toothDepthMm = number(gj, "tooth_depth_mm", 14.0);
  g.slotOpeningMm = number(gj, "slot_width_mm", 2.2);
  g.toothTipDepthMm = number(gj, "tooth_tip_depth_mm", 1.2);
  g.polePairs = truncatedInt(gj, "pole_pairs", 2);
  g.stackLengthMm = number(gj, "stack_length_mm", 50.0);
  g.endWindingExtensionMm = number(gj, "end_winding_extension_mm", 3.0);

  WindingConfig w;
  w.layers = truncatedInt(wj, "layers", 2) < 2 ? WindingLayers::single : WindingLayers::double_;
  w.coilPitch = truncatedInt(wj, "coil_pitch", 6);
  w.parallelPaths = std::max(truncatedInt(wj, "parallel_paths", 1), 1);

  CoilConfig c;
  c.insulationMm = number(wj, "insulation_mm", 0.04);
  const double wireDia = number(wj, "wire_diameter_mm", 0.0);
  if (wireDia > 0) {
    c.unit = ConductorUnit::metric;
    c.conductorDiaMm = wireDia - 2.0 * c.insulationMm;
  } else {
    c.unit = ConductorUnit::awg;
  }
  c.awg = truncatedInt(wj, "awg", 22);
  c.turnsPerCoil = truncatedInt(wj, "turns_per_coil", 24);
  c.subConductors = truncatedInt(wj, "sub_conductors", 1);
  c.linerMm = number(wj, "liner_mm", 0.2);
  c.separator = json_read::optionalString(wj, "separator", "none");

  const Json* em = payload_read::optionalSection(payload, "em_solve");
  const double multiplier = em ? number(*em, "end_winding_length_multiplier", 1.0) : 1.0;

  const double tempC = json_read::present(oj, "winding_temp_c") ? number(oj, "winding_temp_c", 25.0)
                                                                 : number(oj, "temperature_c", 25.0);

  std::string conductorKey = "copper";
  if (const Json* mats = payload_read::optionalSection(payload, "materials")) {
    if (const Json* wind = payload_read::optionalSection(*mats, "winding")) {
      conductorKey = json_read::optionalString(*wind, "key", "copper");
    }
  }
  return computeCoil(c, conductorByKey(conductorKey), g, w, multiplier, tempC).phaseResistance;
}

double copperLossW(double peakCurrentA, double phaseResistanceOhm) {
  if (!(peakCurrentA > 0) || !(phaseResistanceOhm > 0)) return 0.0;
  const double rms = peakCurrentA / std::sqrt(2.0);
  return 3.0 * rms * rms * phaseResistanceOhm;
}

}  // namespace corvane
