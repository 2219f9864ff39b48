#include <algorithm>
#include <cmath>

#include "logic/field_loss_reading.h"
#include "models/numeric.h"

namespace corvane::field_loss_parts {

namespace {

// Highest circumferential mode of J a piece's elements resolve: about half
// the elements across its width (a triangle mesh of count elements over a
// w x h piece has about sqrt(count w / (2 h)) across), at most kMaxModes.
constexpr int kMaxModes = 32;

struct PieceModes {
  std::vector<double> across;  // each magnet element's u / w in [0, 1]
  std::vector<int> modes;      // each piece's resolved modes
};

// x + k period nearest to ref.
double unwrapNear(double x, double ref, double period) { return x - period * std::round((x - ref) / period); }

PieceModes pieceModesOf(const SolvedField& f, const std::vector<std::size_t>& magnetElems,
                        const std::vector<int>& pieceOf, int nPieces, int polesInSector, double sectorAngle) {
  const std::size_t nMag = magnetElems.size();
  const auto np = static_cast<std::size_t>(nPieces);
  PieceModes out;
  out.across.assign(nMag, 0.5);
  out.modes.assign(np, 0);
  auto angleOf = [&](double x, double y) { return std::atan2(y, x); };
  auto centroidAngle = [&](std::size_t e) {
    const Corners c = cornersOf(f, e);
    return angleOf((c.x[0] + c.x[1] + c.x[2]) / 3.0, (c.y[0] + c.y[1] + c.y[2]) / 3.0);
  };
  // A reference angle per piece: one of its elements in the modelled
  // sector's own part of it (an image beyond a side is a sector away).
  std::vector<double> ref(np, 0.0);
  std::vector<int> refSet(np, 0);  // 2: from an element of the piece's own part
  for (std::size_t i = 0; i < nMag; ++i) {
    const auto p = static_cast<std::size_t>(pieceOf[i]);
    const int quality = f.magnetPole[magnetElems[i]] < polesInSector ? 2 : 1;
    if (refSet[p] < quality) {
      ref[p] = centroidAngle(magnetElems[i]);
      refSet[p] = quality;
    }
  }
  // Each element's centroid and corners unwrapped next to its piece.
  std::vector<double> centre(nMag), lo(np, 1e300), hi(np, -1e300);
  std::vector<int> count(np, 0);
  for (std::size_t i = 0; i < nMag; ++i) {
    const auto p = static_cast<std::size_t>(pieceOf[i]);
    const std::size_t e = magnetElems[i];
    const bool image = f.magnetPole[e] >= polesInSector;
    const double period = image && sectorAngle < 2.0 * kPi ? sectorAngle : 2.0 * kPi;
    centre[i] = unwrapNear(centroidAngle(e), ref[p], period);
    const Corners c = cornersOf(f, e);
    for (int k = 0; k < 3; ++k) {
      const double a = unwrapNear(angleOf(c.x[k], c.y[k]), centre[i], 2.0 * kPi);
      lo[p] = std::min(lo[p], a);
      hi[p] = std::max(hi[p], a);
    }
    ++count[p];
  }
  for (std::size_t i = 0; i < nMag; ++i) {
    const auto p = static_cast<std::size_t>(pieceOf[i]);
    const double span = hi[p] - lo[p];
    out.across[i] = span > 0 ? std::clamp((centre[i] - lo[p]) / span, 0.0, 1.0) : 0.5;
  }
  for (std::size_t p = 0; p < np; ++p) {
    if (count[p] == 0 || !(hi[p] > lo[p])) continue;
    // Width over height of the piece from its angular span and the radial height.
    double aspect = 1.0;
    if (f.magnetHeightM > 0) {
      double r = 0;
      std::size_t n = 0;
      for (std::size_t i = 0; i < nMag; ++i)
        if (static_cast<std::size_t>(pieceOf[i]) == p) {
          const Corners c = cornersOf(f, magnetElems[i]);
          r += std::hypot((c.x[0] + c.x[1] + c.x[2]) / 3.0, (c.y[0] + c.y[1] + c.y[2]) / 3.0);
          ++n;
        }
      aspect = (r / static_cast<double>(n)) * (hi[p] - lo[p]) / f.magnetHeightM;
    }
    const double acrossCount = std::sqrt(static_cast<double>(count[p]) * std::max(aspect, 1e-6) / 2.0);
    out.modes[p] = std::isfinite(acrossCount)
                       ? std::clamp(static_cast<int>(std::fmin(acrossCount / 2.0, kMaxModes)), 1, kMaxModes)
                       : 1;
  }
  return out;
}

}  // namespace

// The magnet pieces, their widths, and the circumferential modes of J each
// resolves, with every element's cos(m pi u / w) for its piece's modes.
void setUpMagnetPieces(LossReading& r) {
  const SolvedField& f = r.f;
  const std::size_t nMag = r.nMag;
  r.polesInSector = std::max(1, static_cast<int>(2LL * f.polePairs / f.symmetry));
  r.pieceOf.resize(nMag);
  r.pieceSign.resize(nMag);
  for (std::size_t i = 0; i < nMag; ++i) {
    const int pole = f.magnetPole[r.magnetElems[i]];
    r.pieceOf[i] = pole % r.polesInSector;
    r.pieceSign[i] = (pole >= r.polesInSector && f.antiPeriodic) ? -1.0 : 1.0;
    r.nPieces = std::max(r.nPieces, r.pieceOf[i] + 1);
  }
  const int nPieces = r.nPieces;
  r.pieceArea.assign(static_cast<std::size_t>(nPieces), 0.0);
  for (std::size_t i = 0; i < nMag; ++i)
    r.pieceArea[static_cast<std::size_t>(r.pieceOf[i])] += r.area[r.magnetElems[i]];
  r.orders = (r.n % 2 == 0) ? r.n / 2 - 1 : r.n / 2;  // full-ellipse orders for dA/dt
  r.out.magnets.assign(static_cast<std::size_t>(nPieces), {});
  for (int p = 0; p < nPieces; ++p) {
    r.out.magnets[static_cast<std::size_t>(p)].widthM =
        f.magnetHeightM > 0 ? r.pieceArea[static_cast<std::size_t>(p)] / f.magnetHeightM : 0.0;
    r.out.magnets[static_cast<std::size_t>(p)].meanSquare.assign(static_cast<std::size_t>(std::max(r.orders, 0)), 0.0);
  }
  // Each magnet element's place across its piece, u / w in [0, 1], for the
  // circumferential modes of J, and the count of modes each piece resolves.
  const PieceModes pieceModes = pieceModesOf(f, r.magnetElems, r.pieceOf, nPieces, r.polesInSector, r.sectorAngle);
  for (int p = 0; p < nPieces; ++p) {
    MagnetPieceSpectrum& piece = r.out.magnets[static_cast<std::size_t>(p)];
    piece.modes = pieceModes.modes[static_cast<std::size_t>(p)];
    piece.modeSquare.assign(piece.meanSquare.size() * static_cast<std::size_t>(piece.modes), 0.0);
  }
  r.modeStart.assign(static_cast<std::size_t>(nPieces) + 1, 0);
  for (int p = 0; p < nPieces; ++p)
    r.modeStart[static_cast<std::size_t>(p) + 1] =
        r.modeStart[static_cast<std::size_t>(p)] +
        static_cast<std::size_t>(pieceModes.modes[static_cast<std::size_t>(p)]);
  r.cosStart.assign(nMag + 1, 0);
  for (std::size_t i = 0; i < nMag; ++i) {
    const int modes = pieceModes.modes[static_cast<std::size_t>(r.pieceOf[i])];
    for (int m = 1; m <= modes; ++m) r.modeCos.push_back(std::cos(kPi * m * pieceModes.across[i]));
    r.cosStart[i + 1] = r.modeCos.size();
  }
  r.modeRe.resize(r.modeStart.back());
  r.modeIm.resize(r.modeStart.back());
}

// Magnet harmonics, less their piece mean: every order's piece means and
// this sector's share of each piece's 2-D loss.
void addMagnetMeanSquares(LossReading& r) {
  const std::size_t nMag = r.nMag;
  const auto ns = static_cast<std::size_t>(r.n);
  r.H = r.dft.width();
  r.ph.assign(2 * r.H * nMag, 0.0);
  for (std::size_t i = 0; i < nMag; ++i) {
    const double* a = &r.sa[i * ns];
    seriesPhasors(r.dft, a, r.dft.halfWave(a), r.ph.data() + 2 * r.H * i);  // H is 0 for a single step
  }
  const auto np = static_cast<std::size_t>(r.nPieces);
  r.means.assign(static_cast<std::size_t>(std::max(r.orders, 0)) * np, Complex{});
  r.share.assign(r.means.size(), 0.0);
  r.weighted.assign(np, 0.0);
  for (int h = 1; h <= r.orders; ++h) {
    Complex* mean = r.means.data() + static_cast<std::size_t>(h - 1) * np;
    for (std::size_t i = 0; i < nMag; ++i) {
      mean[static_cast<std::size_t>(r.pieceOf[i])] += r.pieceSign[i] * r.area[r.magnetElems[i]] * r.phasor(i, h);
    }
    for (std::size_t p = 0; p < np; ++p)
      if (r.pieceArea[p] > 0) mean[p] /= r.pieceArea[p];
    double* sq = r.share.data() + static_cast<std::size_t>(h - 1) * np;
    for (std::size_t i = 0; i < nMag; ++i) {
      const auto p = static_cast<std::size_t>(r.pieceOf[i]);
      const Complex d = r.phasor(i, h) - r.pieceSign[i] * mean[p];
      sq[p] += r.area[r.magnetElems[i]] * std::norm(d) / 2.0 * r.g / r.nSkew;
    }
    for (std::size_t p = 0; p < np; ++p) {
      r.out.magnets[p].meanSquare[static_cast<std::size_t>(h - 1)] += sq[p];
      r.weighted[p] += static_cast<double>(h) * h * sq[p];
    }
  }
}

// Then the modes of the orders that carry loss. An order below 1e-6 of its
// piece's (w^2-weighted) loss keeps its 2-D value, which changes the total
// by less than 1e-4 of it.
void addMagnetModes(LossReading& r) {
  const auto np = static_cast<std::size_t>(r.nPieces);
  for (int h = 1; h <= r.orders; ++h) {
    const Complex* mean = r.means.data() + static_cast<std::size_t>(h - 1) * np;
    const double* sq = r.share.data() + static_cast<std::size_t>(h - 1) * np;
    std::vector<char> carries(np);
    bool any = false;
    for (std::size_t p = 0; p < np; ++p) {
      carries[p] = static_cast<double>(h) * h * sq[p] >= 1e-6 * r.weighted[p] && sq[p] > 0;
      any = any || carries[p];
    }
    if (!any) continue;
    std::fill(r.modeRe.begin(), r.modeRe.end(), 0.0);
    std::fill(r.modeIm.begin(), r.modeIm.end(), 0.0);
    for (std::size_t i = 0; i < r.nMag; ++i) {
      const auto p = static_cast<std::size_t>(r.pieceOf[i]);
      if (!carries[p]) continue;
      const Complex d = r.phasor(i, h) - r.pieceSign[i] * mean[p];
      // The physical J (an image carries -A) projected on the piece's modes.
      const Complex j = r.pieceSign[i] * r.area[r.magnetElems[i]] * d;
      const double jr = j.real(), ji = j.imag();
      double* re = &r.modeRe[r.modeStart[p]];
      double* im = &r.modeIm[r.modeStart[p]];
      const double* cs = &r.modeCos[r.cosStart[i]];
      const std::size_t count = r.cosStart[i + 1] - r.cosStart[i];
      for (std::size_t m = 0; m < count; ++m) {
        re[m] += jr * cs[m];
        im[m] += ji * cs[m];
      }
    }
    // Mode m of amplitude c_m = (2 / A) sum(area J cos) holds (A / 2) |c_m|^2
    // of the piece's integral of |J|^2, halved for the time mean like meanSquare.
    for (std::size_t p = 0; p < np; ++p) {
      const double a = r.pieceArea[p];
      MagnetPieceSpectrum& piece = r.out.magnets[p];
      if (!(a > 0) || !carries[p]) continue;
      for (int m = 0; m < piece.modes; ++m) {
        const std::size_t at = r.modeStart[p] + static_cast<std::size_t>(m);
        const Complex c = Complex{r.modeRe[at], r.modeIm[at]} * (2.0 / a);
        piece.modeSquare[static_cast<std::size_t>(h - 1) * static_cast<std::size_t>(piece.modes) +
                         static_cast<std::size_t>(m)] += a / 2.0 * std::norm(c) / 2.0 * r.g / r.nSkew;
      }
    }
  }
}

// The modes of a mesh's samples are not exactly orthogonal: they never hold
// more than the whole.
void capModesAtTheWhole(std::vector<MagnetPieceSpectrum>& magnets) {
  for (MagnetPieceSpectrum& piece : magnets) {
    const auto modes = static_cast<std::size_t>(piece.modes);
    for (std::size_t h = 0; h < piece.meanSquare.size() && modes > 0; ++h) {
      double held = 0;
      for (std::size_t m = 0; m < modes; ++m) held += piece.modeSquare[h * modes + m];
      if (held > piece.meanSquare[h] && held > 0)
        for (std::size_t m = 0; m < modes; ++m) piece.modeSquare[h * modes + m] *= piece.meanSquare[h] / held;
    }
  }
}

}  // namespace corvane::field_loss_parts
