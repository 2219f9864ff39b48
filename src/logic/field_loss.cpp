/*
 * Reduces a solved field to loss spectra in passes over one shared reading. The stator, gap, rotor
 * points and magnet pieces are handled once. Each skew sector is then sampled and adds its share
 * to the magnet sums, which read the samples just taken.
 */
#include "logic/field_loss.h"

#include <numeric>
#include <utility>

#include "logic/field_loss_reading.h"

namespace corvane {

int rotorFieldPeriods(int polePairs, int symmetry, bool antiPeriodic) {
  if (polePairs < 1 || symmetry < 1) return 1;
  // n (2 pi / p) = m (2 pi / g) (1 or 2): n = m (1 or 2) p / g.
  const long long num = static_cast<long long>(polePairs) * (antiPeriodic ? 2 : 1);
  const long long den = symmetry;
  // For 5 pole pairs and 2 anti-periodic sectors, 10 / gcd(10, 2) gives 5 periods.
  const long long n = num / std::gcd(num, den);
  return n >= 1 && n <= 1024 ? static_cast<int>(n) : 1;
}

FieldLossSpectra analyseFieldLosses(const SolvedField& f) {
  using namespace field_loss_parts;
  if (!consistent(f)) return {};
  LossReading r(f);
  readStatorAndGap(r);
  findRotorPoints(r);
  setUpMagnetPieces(r);
  for (const SolvedSkewSector& s : f.sectors) {
    sampleInRotorFrame(r, s);
    addMagnetMeanSquares(r);
    addMagnetModes(r);
  }
  // Must follow the last sector, since both sums it compares accumulate over all of them.
  capModesAtTheWhole(r.out.magnets);
  r.out.magnetAxialSegments = 1;
  for (const SolvedSkewSector& s : f.sectors)
    if (s.rotorOffsetRad != f.sectors[0].rotorOffsetRad) r.out.magnetAxialSegments = static_cast<int>(f.sectors.size());
  r.out.airgap = r.gapTally.result();
  r.out.statorIron = r.statorTally.result();
  r.out.rotorIron = r.rotorTally.result();
  r.out.magnet = r.magnetTally.result();
  return std::move(r.out);
}

}  // namespace corvane
