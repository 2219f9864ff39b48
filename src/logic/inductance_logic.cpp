#include "logic/inductance_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "logic/packing_logic.h"
#include "logic/run_input.h"
#include "logic/slot_outline.h"
#include "logic/winding_logic.h"
#include "models/material_db.h"
#include "models/numeric.h"

namespace corvane {

namespace {

constexpr double kMu0OverPi = 4.0000000000000003e-7;

int coilsPerPhase(int slots, WindingLayers layers) {
  return (layers == WindingLayers::double_ ? slots : slots / 2) / 3;
}

Region slotRegion(const Geometry& g) { return slotConductorRegion(g); }

// The width of convex `region` along the line at height y: the span of its
// edges' crossings; 0 where the line misses it.
double widthAt(const Region& region, double y) {
  const auto& pts = region.points;
  const std::size_t n = pts.size();
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& a = pts[i];
    const Pt& b = pts[(i + 1) % n];
    if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) continue;
    const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return hi > lo ? hi - lo : 0.0;
}

}  // namespace

double slotCuboidAreaM2(const Geometry& g) { return slotRegion(g).area() * 1e-6; }

double windingCuboidAreaPerLayerM2(const CoilConfig& coil, const Geometry& g, const WindingConfig& winding) {
  const int layers = winding.layers == WindingLayers::double_ ? 2 : 1;
  const double d = coil.bareDiaMm() + 2.0 * coil.insulationMm;
  const Region region = slotRegion(g);
  const std::int64_t side = saturatingMul(coil.turnsPerCoil, coil.subConductors);
  double totalMm2 = 0.0;
  if (layers == 2 && coil.separator != "none") {
    for (const Region& part : applySeparator(region, coil.separator, coil.linerMm)) {
      totalMm2 += windingCuboidAreaMm2(packCircles(side, part, coil.linerMm, d), d);
    }
  } else {
    totalMm2 = windingCuboidAreaMm2(packCircles(saturatingMul(side, layers), region, coil.linerMm, d), d);
  }
  const double perLayer = totalMm2 / layers;
  return perLayer > 1e-6 ? perLayer * 1e-6 : slotCuboidAreaM2(g) / layers;
}

double endWindingInductanceH(int coilPitch, int coilsPerPhase_, int parallelPaths, int slots, int turnsPerCoil,
                             double multiplier, double meanRadiusM, double bundleAreaM2) {
  const double span = std::max(coilPitch, 1) * (2.0 * kPi * meanRadiusM / std::max(slots, 1));
  double x = 5.568 * span / std::sqrt(std::max(bundleAreaM2, 1e-12));
  if (x <= 1) x = 1.0001;
  const double nc = std::max(turnsPerCoil, 1);
  const double a = std::max(parallelPaths, 1);
  return std::max(coilsPerPhase_, 1) * kMu0 * span * nc * nc / 2.0 * (std::log(x) - 0.75) / (a * a) * multiplier;
}

double airgapHarmonicLeakageH(int coilPitch, int polePairs, int poles, int slots, WindingLayers layers, double airgapM,
                              double boreDiaM, double seriesTurns, double stackM) {
  if (airgapM <= 0) return 0.0;
  // A single layer's factors are those of its coil sides as laid (kd kp
  // would count both sides of every slot pair); a double layer's are kd kp.
  const bool single = layers == WindingLayers::single;
  const PhaseSigns ps = laidPhaseSigns(slots, polePairs, coilPitch, layers);
  double sum = 0.0;
  for (int n = 2; n <= 49; ++n) {
    if (n % 3 == 0) continue;
    const double kd = distributionFactor(slots, poles / 2, ps.phase, ps.sign, n);
    const double kp = single ? 1.0 : pitchFactor(slots, poles, coilPitch, n);
    const double f = kd * kp / n;
    sum += f * f;
  }
  const double turnsPerPole = seriesTurns / std::max(polePairs, 1);
  return 3.0 / airgapM * kMu0OverPi * boreDiaM * stackM * (turnsPerPole * turnsPerPole) * 2.0 * sum;
}

double slotLeakagePermeance(const Geometry& g) {
  // The slot as drawn, in its own frame: the conductor region from the tip
  // line (y = 0) to the slot bottom, and the opening from the tip line to the
  // bore. A field line across the slot at height y links the copper between
  // it and the bottom, so the conductor region adds the integral of
  // (A_below(y) / A)^2 / b(y) over its depth, b the width at y: h / 3b for a
  // rectangle. The opening carries the whole current: its depth over its width.
  const SlotOutline o = slotOutline(g);
  const Region region{o.conductorInSlotFrame()};
  const Bounds box = region.bounds();
  const double area = region.area();
  constexpr int kSlices = 2000;
  const double depth = box.maxY - box.minY;
  double lambda = 0.0;
  if (area > 0 && depth > 0 && std::isfinite(depth)) {
    const double dy = depth / kSlices;
    double below = 0.0;  // copper between the slot bottom and the current slice
    for (int k = kSlices - 1; k >= 0; --k) {
      const double b = widthAt(region, box.minY + (k + 0.5) * dy);
      if (!(b > 0)) continue;
      const double mid = below + b * dy / 2;
      lambda += (mid / area) * (mid / area) / b * dy;
      below += b * dy;
    }
  }
  const double opening = std::max(2 * o.halfOpening, 1e-3);
  return lambda + std::max(std::abs(o.rTip - o.rBore), 0.0) / opening;
}

double slotLeakageInductanceH(const Geometry& g, double seriesTurns, double stackM) {
  const double n = std::max(seriesTurns, 1.0);
  return 12.0 / std::max(g.slots, 1) * kMu0 * stackM * n * n * slotLeakagePermeance(g);
}

AnalyticalInductances computeAnalyticalLeakages(const CoilConfig& coil, const Geometry& g, const WindingConfig& winding,
                                                double endWindingMultiplier) {
  const int q = g.slots;
  const int p = g.polePairs;
  const int c = coilsPerPhase(q, winding.layers);
  const int a = winding.parallelPaths;
  const double seriesTurns = static_cast<double>(c) * coil.turnsPerCoil / std::max(a, 1);
  const double stackM = g.stackLengthMm * kMetresPerMm;
  const int poles = static_cast<int>(std::clamp<std::int64_t>(
      2 * static_cast<std::int64_t>(p), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));

  AnalyticalInductances r;
  const double bundle = windingCuboidAreaPerLayerM2(coil, g, winding);
  r.endWindingH = endWindingInductanceH(winding.coilPitch, c, a, q, coil.turnsPerCoil, endWindingMultiplier,
                                        (g.rBore() + g.rStatorYokeIn()) / 2.0 * kMetresPerMm, bundle);
  r.harmonicH = airgapHarmonicLeakageH(winding.coilPitch, p, poles, q, winding.layers, g.airgapMm * kMetresPerMm,
                                       2.0 * g.rBore() * kMetresPerMm, seriesTurns, stackM);
  r.slotH = slotLeakageInductanceH(g, seriesTurns, stackM);
  r.totalH = r.endWindingH + r.harmonicH + r.slotH;
  return r;
}

AnalyticalInductances analyticalLeakagesOf(const RunInput& input) {
  return computeAnalyticalLeakages(input.coil, input.geometry, input.winding, input.emSolve.endWindingLengthMultiplier);
}

}  // namespace corvane
