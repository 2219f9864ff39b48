#include "logic/weights_logic.h"

#include <cmath>
#include <limits>

#include "logic/slot_outline.h"
#include "models/material_db.h"
#include "models/numeric.h"

namespace corvane {

double WeightResult::totalKg() const {
  double total = 0.0;
  for (const ComponentWeight& c : components) total += c.massKg;
  return total;
}

WeightResult computeWeights(const CoilResult& coil, const Geometry& g, const MachineMaterials& materials,
                            const WindingConfig& /*winding*/, double /*bareDiaMm*/, double stackingFactor) {
  const double lm = g.stackLengthMm / 1000.0;
  const double k = stackingFactor;
  auto sq = [](double v) { return v * v; };

  // The stator is its ring less the slots as drawn (openings, tips,
  // chamfers, fillets), for either topology.
  const double rIn = g.isOuterRotor() ? g.rStatorIronIn() : g.rBore();
  const double rOut = g.isOuterRotor() ? g.rBore() : g.effectiveStatorOuterDmm() / 2.0;
  const double statorIron = slotOutline(g).statorIronAreaMm2(rIn, rOut, g.slots);
  double rotorCore, magnetRing;
  if (g.isOuterRotor()) {
    rotorCore = kPi * (sq(g.rRotorOuter()) - sq(g.rRotorIronIn()));
    magnetRing = kPi * (sq(g.rMagnetOuter()) - sq(g.magnetInnerSeatR()));
  } else {
    rotorCore = kPi * (sq(g.rRotorOuter()) - sq(g.rotorInnerDmm / 2.0));
    magnetRing = kPi * (sq(g.rMagnetOuter()) - sq(g.rRotorOuter()));
  }

  const double stator = statorIron * 1e-6 * lm * k * steelByKey(materials.statorSteelKey).densityKgM3;
  const double rotor = rotorCore * 1e-6 * lm * k * steelByKey(materials.rotorSteelKey).densityKgM3;
  const double magnets = magnetRing * g.magnetArcFrac() * 1e-6 * lm * magnetByKey(materials.magnetKey).densityKgM3;
  // The copper of the three phases: the wire the resistance reads, each turn
  // one mean turn long, times one conductor's copper.
  // A winding without a stack or without slots is no winding: its mass has
  // no value, not the end windings' copper alone.
  const WindingMetrics& w = coil.metrics;
  const double winding_ =
      g.stackLengthMm > 0 && g.slots > 0
          ? 3.0 * w.totalWireLengthM * w.pathConductorAreaMm2 * 1e-6 * conductorByKey(materials.windingKey).densityKgM3
          : std::numeric_limits<double>::quiet_NaN();

  // A division by a zero stack length (0 x infinity) or an overflow has no
  // mass to show; infinities are not masses either.
  auto mass = [](double kg) { return std::isfinite(kg) ? kg : std::numeric_limits<double>::quiet_NaN(); };
  return WeightResult{{{"Stator core", mass(stator)},
                       {"Rotor core", mass(rotor)},
                       {"Magnets", mass(magnets)},
                       {"Winding", mass(winding_)}}};
}

}  // namespace corvane
