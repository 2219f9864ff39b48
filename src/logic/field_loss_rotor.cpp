#include <algorithm>
#include <cmath>

#include "logic/field_loss_reading.h"
#include "models/simulation_result.h"

namespace corvane::field_loss_parts {

// Rotor iron and magnets are followed with the rotor over its own period:
// the material points are the element centroids at rotor angle 0.
void findRotorPoints(LossReading& r) {
  const SolvedField& f = r.f;
  for (std::size_t e = 0; e < r.ne; ++e) {
    if (f.regions[e] == kRegionRotorIron) r.rotorElems.push_back(e);
    if (f.regions[e] == kRegionMagnet && f.magnetPole[e] >= 0) r.magnetElems.push_back(e);
  }
  r.out.rotorPeriods = r.nR;
  r.followed = r.rotorElems;
  r.followed.insert(r.followed.end(), r.magnetElems.begin(), r.magnetElems.end());
  r.nf = r.followed.size();
  r.nMag = r.magnetElems.size();
  r.nRot = r.rotorElems.size();
  const std::size_t nf = r.nf;
  std::vector<double> px(nf), py(nf);
  for (std::size_t i = 0; i < nf; ++i) {
    double& x = px[i];
    double& y = py[i];
    const std::size_t e = r.followed[i];
    x = y = 0;
    for (int k = 0; k < 3; ++k) {
      const auto nd = static_cast<std::size_t>(f.tris[3 * e + static_cast<std::size_t>(k)]);
      x += f.nodesXyM[2 * nd] / 3.0;
      y += f.nodesXyM[2 * nd + 1] / 3.0;
    }
  }
  // Each point's radius and angle at rotor angle 0, taken once.
  r.pr.resize(nf);
  r.pth.resize(nf);
  for (std::size_t i = 0; i < nf; ++i) {
    r.pr[i] = std::hypot(px[i], py[i]);
    r.pth[i] = std::atan2(py[i], px[i]);
  }
  // The points' angles span [thetaLo, thetaHi]; at each step they lie in the
  // sectors mLo .. mHi counted from the modelled one.
  r.thetaLo = nf > 0 ? *std::min_element(r.pth.begin(), r.pth.end()) : 0.0;
  r.thetaHi = nf > 0 ? *std::max_element(r.pth.begin(), r.pth.end()) : 0.0;
  const auto ns = static_cast<std::size_t>(r.n);
  r.sbx.resize(nf * ns);
  r.sby.resize(nf * ns);
  r.sa.resize(r.nMag * ns);
  r.pointPeak.resize(nf);
}

// Every point of sector `s` at each of the n steps: located in the modelled
// sector through its periodic or anti-periodic tie, its B turned into the
// rotor frame (and a magnet point's A kept), tallied, and the rotor iron's
// ellipses added.
void sampleInRotorFrame(LossReading& r, const SolvedSkewSector& s) {
  const SolvedField& f = r.f;
  struct SectorTurn {
    double ca, sa, sign;  // the turn into the physical position and the rotor frame, and the sign of the image
  };
  std::vector<SectorTurn> turns;
  const std::size_t nf = r.nf, nRot = r.nRot, ne = r.ne;
  const auto ns = static_cast<std::size_t>(r.n);
  const auto nn = static_cast<std::size_t>(f.nNodes);
  std::fill(r.pointPeak.begin(), r.pointPeak.end(), 0.0);
  for (int j = 0; j < r.n; ++j) {
    const double rho = r.stepAngle * static_cast<double>(j) + s.rotorOffsetRad;
    const std::size_t k = static_cast<std::size_t>(j % r.S);
    const double mLo = std::floor((r.thetaLo + rho) / r.sectorAngle);
    const double mHi = std::floor((r.thetaHi + rho) / r.sectorAngle);
    turns.clear();
    for (double m = mLo; m <= mHi; m += 1.0) {
      // Into the physical position (turn by m sectors), then into the rotor frame.
      const double alpha = m * r.sectorAngle - rho;
      const bool odd = std::fmod(std::fabs(m), 2.0) == 1.0;
      turns.push_back({std::cos(alpha), std::sin(alpha), (f.antiPeriodic && odd) ? -1.0 : 1.0});
    }
    for (std::size_t i = 0; i < nf; ++i) {
      const double rad = r.pr[i];
      const double phi = r.pth[i] + rho;
      const double m = std::floor(phi / r.sectorAngle);
      double local = phi - m * r.sectorAngle;
      local = std::clamp(local, 0.0, r.sectorAngle);
      const SectorTurn& turn = turns[static_cast<std::size_t>(m - mLo)];
      const double sign = turn.sign;
      double w[3];
      const int e = r.locator.locate(rad * std::cos(local), rad * std::sin(local), w);
      if (e < 0) continue;
      const std::size_t bi = k * ne + static_cast<std::size_t>(e);
      const double ca = turn.ca, sa2 = turn.sa;
      double bxv = sign * (ca * s.bx[bi] - sa2 * s.by[bi]);
      double byv = sign * (sa2 * s.bx[bi] + ca * s.by[bi]);
      const double b = i < nRot ? readSteel(f.rotorSteel, bxv, byv) : magnitude(bxv, byv);
      r.sbx[i * ns + static_cast<std::size_t>(j)] = bxv;
      r.sby[i * ns + static_cast<std::size_t>(j)] = byv;
      (i < nRot ? r.rotorTally : r.magnetTally).add(b, r.area[r.followed[i]]);
      r.pointPeak[i] = std::max(r.pointPeak[i], b);
      if (i >= nRot) {
        const std::size_t ab = k * nn;
        const std::size_t tb = 3 * static_cast<std::size_t>(e);
        const double a = w[0] * s.az[ab + static_cast<std::size_t>(f.tris[tb])] +
                         w[1] * s.az[ab + static_cast<std::size_t>(f.tris[tb + 1])] +
                         w[2] * s.az[ab + static_cast<std::size_t>(f.tris[tb + 2])];
        r.sa[(i - nRot) * ns + static_cast<std::size_t>(j)] = sign * a;
      }
    }
  }
  for (std::size_t i = 0; i < nf; ++i)
    (i < nRot ? r.rotorTally : r.magnetTally).addPeak(r.pointPeak[i], r.area[r.followed[i]]);
  for (std::size_t i = 0; i < nRot; ++i)
    addEllipseTerms(r.dft, &r.sbx[i * ns], &r.sby[i * ns], r.area[r.followed[i]] * r.g / r.nSkew, r.out.rotor, r.work);
}

}  // namespace corvane::field_loss_parts
