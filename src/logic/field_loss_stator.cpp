/*
 * Reads the flux density of the stator iron and the airgap where the elements stand, step by step
 * and for each skew sector. Stator samples are first turned into the steel's own flux density,
 * then feed the stator tally and the harmonic ellipses; airgap samples feed a tally alone.
 * Everything accumulates in the shared LossReading, so calling this twice on one reading would
 * count it double.
 */
#include <algorithm>
#include <cmath>

#include "logic/field_loss_reading.h"
#include "models/simulation_result.h"

namespace corvane::field_loss_parts {

// Stator iron and airgap: in place, over one electrical period.
void readStatorAndGap(LossReading& r) {
  const SolvedField& f = r.f;
  const std::size_t ne = r.ne;
  const int S = r.S;
  const Dft dft(S);
  std::vector<double> bx(static_cast<std::size_t>(S)), by(static_cast<std::size_t>(S));
  std::vector<std::size_t> gap;
  for (std::size_t e = 0; e < ne; ++e) {
    if (f.regions[e] != kRegionAir) continue;
    double rc = 0;
    for (int k = 0; k < 3; ++k) {
      const auto n = static_cast<std::size_t>(f.tris[3 * e + static_cast<std::size_t>(k)]);
      rc += std::hypot(f.nodesXyM[2 * n], f.nodesXyM[2 * n + 1]) / 3.0;
    }
    if (rc > f.airgapInnerRadiusM && rc < f.airgapOuterRadiusM) gap.push_back(e);
  }
  for (const SolvedSkewSector& s : f.sectors) {
    for (std::size_t e = 0; e < ne; ++e) {
      const bool stator = f.regions[e] == kRegionStatorIron;
      if (!stator) continue;
      double peak = 0;
      for (int k = 0; k < S; ++k) {
        const std::size_t i = static_cast<std::size_t>(k) * ne + e;
        double x = s.bx[i], y = s.by[i];
        // Rescales x and y in place, so the ellipses below are also built from the steel's flux
        // density.
        const double b = readSteel(f.statorSteel, x, y);
        bx[static_cast<std::size_t>(k)] = x;
        by[static_cast<std::size_t>(k)] = y;
        r.statorTally.add(b, r.area[e]);
        peak = std::max(peak, b);
      }
      r.statorTally.addPeak(peak, r.area[e]);
      // One modelled sector stands for g, averaged over the skew sectors: with g = 4 and two of
      // them, each adds twice the element's area.
      addEllipseTerms(dft, bx.data(), by.data(), r.area[e] * r.g / r.nSkew, r.out.stator, r.work);
    }
    for (std::size_t e : gap) {
      double peak = 0;
      for (int k = 0; k < S; ++k) {
        const std::size_t i = static_cast<std::size_t>(k) * ne + e;
        const double b = magnitude(s.bx[i], s.by[i]);
        r.gapTally.add(b, r.area[e]);
        peak = std::max(peak, b);
      }
      r.gapTally.addPeak(peak, r.area[e]);
    }
  }
}

}  // namespace corvane::field_loss_parts
