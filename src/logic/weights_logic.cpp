#include "logic/weights_logic.h"

#include <cmath>
#include <limits>

#include "models/material_db.h"
#include "models/numeric.h"

namespace corvane {

double WeightResult::totalKg() const {
  double total = 0.0;
  for (const ComponentWeight& c : components) total += c.massKg;
  return total;
}

WeightResult computeWeights(const CoilResult& coil, const Geometry& g, const MachineMaterials& materials,
                            const WindingConfig& winding, double bareDiaMm, double stackingFactor) {
  const double lm = g.stackLengthMm / 1000.0;
  const double k = stackingFactor;
  const double q = g.slots;
  auto sq = [](double v) { return v * v; };

  double statorYoke, rotorCore, magnetRing;
  if (g.isOuterRotor()) {
    statorYoke = kPi * (sq(g.rStatorYokeIn()) - sq(g.rStatorIronIn()));
    rotorCore = kPi * (sq(g.rRotorOuter()) - sq(g.rRotorIronIn()));
    magnetRing = kPi * (sq(g.rMagnetOuter()) - sq(g.magnetInnerSeatR()));
  } else {
    statorYoke = kPi * (sq(g.effectiveStatorOuterDmm() / 2.0) - sq(g.rStatorYokeIn()));
    rotorCore = kPi * (sq(g.rRotorOuter()) - sq(g.rotorInnerDmm / 2.0));
    magnetRing = kPi * (sq(g.rMagnetOuter()) - sq(g.rRotorOuter()));
  }

  // The teeth count as Q rectangles of tooth width by tooth depth.
  const double stator = (statorYoke + g.toothWidthMm * q * g.toothDepthMm) * 1e-6 * lm * k *
                        steelByKey(materials.statorSteelKey).densityKgM3;
  const double rotor = rotorCore * 1e-6 * lm * k * steelByKey(materials.rotorSteelKey).densityKgM3;
  const double magnets = magnetRing * g.magnetArcFrac() * 1e-6 * lm * magnetByKey(materials.magnetKey).densityKgM3;
  // Copper in the slots, lengthened by the end windings over the slot pitch at mid-slot.
  const double slotPitch = 2.0 * kPi * ((g.rBore() + g.rStatorYokeIn()) / 2.0) / q;
  const double winding_ = static_cast<double>(coil.conductorsPerSlot) * kPi / 4.0 * bareDiaMm * bareDiaMm * q * 1e-6 *
                          lm * (1.0 + 1.3 * winding.coilPitch * slotPitch / g.stackLengthMm) *
                          conductorByKey(materials.windingKey).densityKgM3;

  // A division by a zero stack length (0 x infinity) or an overflow has no
  // mass to show; infinities are not masses either.
  auto mass = [](double kg) { return std::isfinite(kg) ? kg : std::numeric_limits<double>::quiet_NaN(); };
  return WeightResult{{{"Stator core", mass(stator)},
                       {"Rotor core", mass(rotor)},
                       {"Magnets", mass(magnets)},
                       {"Winding", mass(winding_)}}};
}

}  // namespace corvane
