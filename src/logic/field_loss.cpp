#include "logic/field_loss.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

#include "models/numeric.h"
#include "models/simulation_result.h"

namespace corvane {
namespace {

using Complex = std::complex<double>;

// Harmonic amplitudes of n equally spaced samples over one period by a
// direct sum on a shared table of the n roots of unity.
class Dft {
 public:
  explicit Dft(int n) : n_(n), c_(static_cast<std::size_t>(n)), s_(static_cast<std::size_t>(n)) {
    for (int m = 0; m < n; ++m) {
      const double t = 2.0 * kPi * static_cast<double>(m) / static_cast<double>(n);
      c_[static_cast<std::size_t>(m)] = std::cos(t);
      s_[static_cast<std::size_t>(m)] = std::sin(t);
    }
  }
  int size() const { return n_; }
  // Highest order with a full ellipse; the order n/2 of an even count is a
  // line whose phase is lost, and is taken with its own factor.
  int orders() const { return n_ / 2; }
  // Peak phasor of order h (1 <= h <= n/2) of x[0], x[stride], ...
  Complex phasor(const double* x, int h) const {
    double re = 0, im = 0;
    std::size_t m = 0;
    const auto step = static_cast<std::size_t>(h);
    const auto n = static_cast<std::size_t>(n_);
    for (int k = 0; k < n_; ++k) {
      re += x[k] * c_[m];
      im -= x[k] * s_[m];
      m += step;
      if (m >= n) m -= n;
    }
    const double f = (2 * h == n_) ? 1.0 / n_ : 2.0 / n_;
    return {re * f, im * f};
  }

 private:
  int n_;
  std::vector<double> c_, s_;
};

// |B| of one sample. Flux densities are a few tesla, far from where x^2 + y^2
// could overflow, so this needs none of std::hypot's (slow) care.
double magnitude(double x, double y) { return std::sqrt(x * x + y * y); }

// Semi-axes of the ellipse traced by Re[(X, Y) e^{i w t}].
void ellipseAxes(Complex x, Complex y, double& major, double& minor) {
  const double m = std::norm(x) + std::norm(y);
  const double d = std::abs(x * x + y * y);
  major = std::sqrt(std::max((m + d) / 2.0, 0.0));
  minor = std::sqrt(std::max((m - d) / 2.0, 0.0));
}

// Uniform-grid point location over the sector's triangles.
class TriangleLocator {
 public:
  explicit TriangleLocator(const SolvedField& f) : f_(f) {
    const std::size_t nn = static_cast<std::size_t>(f.nNodes);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (std::size_t i = 0; i < nn; ++i) {
      x0 = std::min(x0, f.nodesXyM[2 * i]);
      x1 = std::max(x1, f.nodesXyM[2 * i]);
      y0 = std::min(y0, f.nodesXyM[2 * i + 1]);
      y1 = std::max(y1, f.nodesXyM[2 * i + 1]);
    }
    x0_ = x0;
    y0_ = y0;
    const double side = std::max(std::max(x1 - x0, y1 - y0), 1e-12);
    cells_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(f.nElems))), 1, 1024);
    cell_ = side / cells_ * (1.0 + 1e-9);
    buckets_.assign(static_cast<std::size_t>(cells_) * static_cast<std::size_t>(cells_), {});
    for (int e = 0; e < f.nElems; ++e) {
      double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
      for (int k = 0; k < 3; ++k) {
        const auto n = static_cast<std::size_t>(f.tris[3 * static_cast<std::size_t>(e) + static_cast<std::size_t>(k)]);
        bx0 = std::min(bx0, f.nodesXyM[2 * n]);
        bx1 = std::max(bx1, f.nodesXyM[2 * n]);
        by0 = std::min(by0, f.nodesXyM[2 * n + 1]);
        by1 = std::max(by1, f.nodesXyM[2 * n + 1]);
      }
      for (int i = cellOf(bx0, x0_); i <= cellOf(bx1, x0_); ++i)
        for (int j = cellOf(by0, y0_); j <= cellOf(by1, y0_); ++j) bucket(i, j).push_back(e);
    }
  }

  // The triangle holding (x, y) with its barycentric weights; the nearest
  // triangle of the cell when rounding puts the point just outside all.
  // -1 when the cell is empty.
  int locate(double x, double y, double w[3]) const {
    const auto& list = bucket(cellOf(x, x0_), cellOf(y, y0_));
    int best = -1;
    double bestOut = 1e300;
    double bestW[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    for (int e : list) {
      double l[3];
      barycentric(e, x, y, l);
      const double out = std::max({-l[0], -l[1], -l[2], 0.0});
      if (out < bestOut) {
        bestOut = out;
        best = e;
        std::copy(l, l + 3, bestW);
        if (out == 0.0) break;
      }
    }
    std::copy(bestW, bestW + 3, w);
    return best;
  }

 private:
  int cellOf(double v, double origin) const {
    const double c = std::floor((v - origin) / cell_);
    if (!(c >= 0)) return 0;
    return c >= cells_ - 1 ? cells_ - 1 : static_cast<int>(c);
  }
  std::vector<int>& bucket(int i, int j) {
    return buckets_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cells_) + static_cast<std::size_t>(j)];
  }
  const std::vector<int>& bucket(int i, int j) const {
    return buckets_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cells_) + static_cast<std::size_t>(j)];
  }
  void barycentric(int e, double x, double y, double l[3]) const {
    const std::size_t b = 3 * static_cast<std::size_t>(e);
    const auto n0 = static_cast<std::size_t>(f_.tris[b]), n1 = static_cast<std::size_t>(f_.tris[b + 1]),
               n2 = static_cast<std::size_t>(f_.tris[b + 2]);
    const double xa = f_.nodesXyM[2 * n0], ya = f_.nodesXyM[2 * n0 + 1];
    const double xb = f_.nodesXyM[2 * n1], yb = f_.nodesXyM[2 * n1 + 1];
    const double xc = f_.nodesXyM[2 * n2], yc = f_.nodesXyM[2 * n2 + 1];
    const double det = (xb - xa) * (yc - ya) - (xc - xa) * (yb - ya);
    if (det == 0.0) {
      l[0] = l[1] = l[2] = -1e300;
      return;
    }
    l[1] = ((x - xa) * (yc - ya) - (xc - xa) * (y - ya)) / det;
    l[2] = ((xb - xa) * (y - ya) - (x - xa) * (yb - ya)) / det;
    l[0] = 1.0 - l[1] - l[2];
  }

  const SolvedField& f_;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int cells_ = 1;
  std::vector<std::vector<int>> buckets_;
};

bool consistent(const SolvedField& f) {
  if (f.nSteps < 1 || f.nElems < 1 || f.nNodes < 3 || f.sectors.empty() || f.symmetry < 1) return false;
  const auto ne = static_cast<std::size_t>(f.nElems), nn = static_cast<std::size_t>(f.nNodes),
             ns = static_cast<std::size_t>(f.nSteps);
  if (f.nodesXyM.size() != 2 * nn || f.tris.size() != 3 * ne || f.regions.size() != ne || f.magnetPole.size() != ne)
    return false;
  for (std::int32_t t : f.tris)
    if (t < 0 || static_cast<std::size_t>(t) >= nn) return false;
  for (const SolvedSkewSector& s : f.sectors)
    if (s.bx.size() != ns * ne || s.by.size() != ns * ne || s.az.size() != ns * nn || !std::isfinite(s.rotorOffsetRad))
      return false;
  return true;
}

double triangleArea(const SolvedField& f, std::size_t e) {
  const auto n0 = static_cast<std::size_t>(f.tris[3 * e]), n1 = static_cast<std::size_t>(f.tris[3 * e + 1]),
             n2 = static_cast<std::size_t>(f.tris[3 * e + 2]);
  const double xa = f.nodesXyM[2 * n0], ya = f.nodesXyM[2 * n0 + 1];
  const double xb = f.nodesXyM[2 * n1], yb = f.nodesXyM[2 * n1 + 1];
  const double xc = f.nodesXyM[2 * n2], yc = f.nodesXyM[2 * n2 + 1];
  return 0.5 * std::fabs((xb - xa) * (yc - ya) - (xc - xa) * (yb - ya));
}

// Accumulates the peak and the time mean of the area-weighted mean |B|.
struct FluxTally {
  double peak = 0, sum = 0, area = 0;
  void add(double b, double a) {
    peak = std::max(peak, b);
    sum += b * a;
    area += a;
  }
  RegionFlux result() const { return {peak, area > 0 ? sum / area : 0.0}; }
};

// Below this semi-axis a harmonic's loss is negligible against the rest.
constexpr double kNegligibleT = 1e-6;

void addEllipseTerms(const Dft& dft, const double* bx, const double* by, double area, std::vector<EllipseTerm>& out) {
  for (int h = 1; h <= dft.orders(); ++h) {
    double major = 0, minor = 0;
    ellipseAxes(dft.phasor(bx, h), dft.phasor(by, h), major, minor);
    if (major < kNegligibleT) continue;
    out.push_back({area, h, major, minor});
  }
}

}  // namespace

int rotorFieldPeriods(int polePairs, int symmetry, bool antiPeriodic) {
  if (polePairs < 1 || symmetry < 1) return 1;
  // n (2 pi / p) = m (2 pi / g) (1 or 2): n = m (1 or 2) p / g.
  const long long num = static_cast<long long>(polePairs) * (antiPeriodic ? 2 : 1);
  const long long den = symmetry;
  const long long n = num / std::gcd(num, den);
  return n >= 1 && n <= 1024 ? static_cast<int>(n) : 1;
}

FieldLossSpectra analyseFieldLosses(const SolvedField& f) {
  FieldLossSpectra out;
  if (!consistent(f)) return out;
  const auto ne = static_cast<std::size_t>(f.nElems);
  const int S = f.nSteps;
  const double nSkew = static_cast<double>(f.sectors.size());
  const double g = static_cast<double>(f.symmetry);
  std::vector<double> area(ne);
  for (std::size_t e = 0; e < ne; ++e) area[e] = triangleArea(f, e);

  // Stator iron and airgap: in place, over one electrical period.
  FluxTally gapTally, statorTally, rotorTally, magnetTally;
  {
    const Dft dft(S);
    std::vector<double> bx(static_cast<std::size_t>(S)), by(static_cast<std::size_t>(S));
    std::vector<std::size_t> gap;
    for (std::size_t e = 0; e < ne; ++e) {
      if (f.regions[e] != kRegionAir) continue;
      double r = 0;
      for (int k = 0; k < 3; ++k) {
        const auto n = static_cast<std::size_t>(f.tris[3 * e + static_cast<std::size_t>(k)]);
        r += std::hypot(f.nodesXyM[2 * n], f.nodesXyM[2 * n + 1]) / 3.0;
      }
      if (r > f.airgapInnerRadiusM && r < f.airgapOuterRadiusM) gap.push_back(e);
    }
    for (const SolvedSkewSector& s : f.sectors) {
      for (std::size_t e = 0; e < ne; ++e) {
        const bool stator = f.regions[e] == kRegionStatorIron;
        if (!stator) continue;
        for (int k = 0; k < S; ++k) {
          const std::size_t i = static_cast<std::size_t>(k) * ne + e;
          bx[static_cast<std::size_t>(k)] = s.bx[i];
          by[static_cast<std::size_t>(k)] = s.by[i];
          statorTally.add(magnitude(s.bx[i], s.by[i]), area[e]);
        }
        addEllipseTerms(dft, bx.data(), by.data(), area[e] * g / nSkew, out.stator);
      }
      for (std::size_t e : gap)
        for (int k = 0; k < S; ++k) {
          const std::size_t i = static_cast<std::size_t>(k) * ne + e;
          gapTally.add(magnitude(s.bx[i], s.by[i]), area[e]);
        }
    }
  }

  // Rotor iron and magnets: followed with the rotor over its own period.
  std::vector<std::size_t> rotorElems, magnetElems;
  for (std::size_t e = 0; e < ne; ++e) {
    if (f.regions[e] == kRegionRotorIron) rotorElems.push_back(e);
    if (f.regions[e] == kRegionMagnet && f.magnetPole[e] >= 0) magnetElems.push_back(e);
  }
  const int nR = rotorFieldPeriods(f.polePairs, f.symmetry, f.antiPeriodic);
  out.rotorPeriods = nR;
  const int n = nR * S;
  const Dft dft(n);
  const double sectorAngle = 2.0 * kPi / g;
  const double stepAngle = 2.0 * kPi / static_cast<double>(std::max(f.polePairs, 1)) / static_cast<double>(S);
  const TriangleLocator locator(f);

  // The material points: element centroids at rotor angle 0.
  auto centroid = [&](std::size_t e, double& x, double& y) {
    x = y = 0;
    for (int k = 0; k < 3; ++k) {
      const auto nd = static_cast<std::size_t>(f.tris[3 * e + static_cast<std::size_t>(k)]);
      x += f.nodesXyM[2 * nd] / 3.0;
      y += f.nodesXyM[2 * nd + 1] / 3.0;
    }
  };
  std::vector<std::size_t> followed = rotorElems;
  followed.insert(followed.end(), magnetElems.begin(), magnetElems.end());
  const std::size_t nf = followed.size(), nMag = magnetElems.size(), nRot = rotorElems.size();
  std::vector<double> px(nf), py(nf);
  for (std::size_t i = 0; i < nf; ++i) centroid(followed[i], px[i], py[i]);
  // Each point's radius and angle at rotor angle 0, taken once.
  std::vector<double> pr(nf), pth(nf);
  for (std::size_t i = 0; i < nf; ++i) {
    pr[i] = std::hypot(px[i], py[i]);
    pth[i] = std::atan2(py[i], px[i]);
  }

  // Pieces: a pole cut by a sector side is one piece with its image beyond
  // the side, which carries -A in an anti-periodic sector.
  const int polesInSector = std::max(1, static_cast<int>(2LL * f.polePairs / f.symmetry));
  std::vector<int> pieceOf(nMag);
  std::vector<double> pieceSign(nMag);
  int nPieces = 0;
  for (std::size_t i = 0; i < nMag; ++i) {
    const int pole = f.magnetPole[magnetElems[i]];
    pieceOf[i] = pole % polesInSector;
    pieceSign[i] = (pole >= polesInSector && f.antiPeriodic) ? -1.0 : 1.0;
    nPieces = std::max(nPieces, pieceOf[i] + 1);
  }
  std::vector<double> pieceArea(static_cast<std::size_t>(nPieces), 0.0);
  for (std::size_t i = 0; i < nMag; ++i) pieceArea[static_cast<std::size_t>(pieceOf[i])] += area[magnetElems[i]];
  const int orders = (n % 2 == 0) ? n / 2 - 1 : n / 2;  // full-ellipse orders for dA/dt
  out.magnets.assign(static_cast<std::size_t>(nPieces), {});
  for (int p = 0; p < nPieces; ++p) {
    out.magnets[static_cast<std::size_t>(p)].widthM =
        f.magnetHeightM > 0 ? pieceArea[static_cast<std::size_t>(p)] / f.magnetHeightM : 0.0;
    out.magnets[static_cast<std::size_t>(p)].meanSquare.assign(static_cast<std::size_t>(std::max(orders, 0)), 0.0);
  }

  const auto ns = static_cast<std::size_t>(n);
  std::vector<double> sbx(nf * ns), sby(nf * ns), sa(nMag * ns);
  const auto nn = static_cast<std::size_t>(f.nNodes);
  for (const SolvedSkewSector& s : f.sectors) {
    for (int j = 0; j < n; ++j) {
      const double rho = stepAngle * static_cast<double>(j) + s.rotorOffsetRad;
      const std::size_t k = static_cast<std::size_t>(j % S);
      for (std::size_t i = 0; i < nf; ++i) {
        const double r = pr[i];
        const double phi = pth[i] + rho;
        const double m = std::floor(phi / sectorAngle);
        double local = phi - m * sectorAngle;
        local = std::clamp(local, 0.0, sectorAngle);
        const bool odd = std::fmod(std::fabs(m), 2.0) == 1.0;
        const double sign = (f.antiPeriodic && odd) ? -1.0 : 1.0;
        double w[3];
        const int e = locator.locate(r * std::cos(local), r * std::sin(local), w);
        if (e < 0) continue;
        const std::size_t bi = k * ne + static_cast<std::size_t>(e);
        // Into the physical position (turn by m sectors), then into the rotor frame.
        const double alpha = m * sectorAngle - rho;
        const double ca = std::cos(alpha), sa2 = std::sin(alpha);
        const double bxv = sign * (ca * s.bx[bi] - sa2 * s.by[bi]);
        const double byv = sign * (sa2 * s.bx[bi] + ca * s.by[bi]);
        sbx[i * ns + static_cast<std::size_t>(j)] = bxv;
        sby[i * ns + static_cast<std::size_t>(j)] = byv;
        (i < nRot ? rotorTally : magnetTally).add(magnitude(bxv, byv), area[followed[i]]);
        if (i >= nRot) {
          const std::size_t ab = k * nn;
          const std::size_t tb = 3 * static_cast<std::size_t>(e);
          const double a = w[0] * s.az[ab + static_cast<std::size_t>(f.tris[tb])] +
                           w[1] * s.az[ab + static_cast<std::size_t>(f.tris[tb + 1])] +
                           w[2] * s.az[ab + static_cast<std::size_t>(f.tris[tb + 2])];
          sa[(i - nRot) * ns + static_cast<std::size_t>(j)] = sign * a;
        }
      }
    }
    for (std::size_t i = 0; i < nRot; ++i)
      addEllipseTerms(dft, &sbx[i * ns], &sby[i * ns], area[followed[i]] * g / nSkew, out.rotor);
    // Magnet harmonics, less their piece mean.
    std::vector<Complex> ph(nMag);
    std::vector<Complex> mean(static_cast<std::size_t>(nPieces));
    for (int h = 1; h <= orders; ++h) {
      std::fill(mean.begin(), mean.end(), Complex{});
      for (std::size_t i = 0; i < nMag; ++i) {
        ph[i] = dft.phasor(&sa[i * ns], h);
        mean[static_cast<std::size_t>(pieceOf[i])] += pieceSign[i] * area[magnetElems[i]] * ph[i];
      }
      for (int p = 0; p < nPieces; ++p)
        if (pieceArea[static_cast<std::size_t>(p)] > 0)
          mean[static_cast<std::size_t>(p)] /= pieceArea[static_cast<std::size_t>(p)];
      for (std::size_t i = 0; i < nMag; ++i) {
        const auto p = static_cast<std::size_t>(pieceOf[i]);
        const Complex d = ph[i] - pieceSign[i] * mean[p];
        out.magnets[p].meanSquare[static_cast<std::size_t>(h - 1)] +=
            area[magnetElems[i]] * std::norm(d) / 2.0 * g / nSkew;
      }
    }
  }
  out.airgap = gapTally.result();
  out.statorIron = statorTally.result();
  out.rotorIron = rotorTally.result();
  out.magnet = magnetTally.result();
  return out;
}

namespace {

// Sum of the terms' specific loss x area at base frequency f1, one frequency
// table per harmonic order.
double ellipseLossWPerM(const std::vector<EllipseTerm>& terms, const CoreLossLaw& law, double f1) {
  std::vector<CoreLossAtFrequency> tables;
  double sum = 0;
  for (const EllipseTerm& t : terms) {
    const auto h = static_cast<std::size_t>(t.harmonic);
    while (tables.size() <= h) tables.push_back(law.atFrequency(f1 * static_cast<double>(tables.size())));
    const CoreLossAtFrequency& at = tables[h];
    sum += t.areaM2 * (at.specificLossWkg(t.majorT) + at.specificLossWkg(t.minorT));
  }
  return sum;
}

}  // namespace

FieldLosses evaluateFieldLosses(const FieldLossSpectra& spectra, const FieldLossSettings& s) {
  FieldLosses out;
  const double fe = static_cast<double>(std::max(s.polePairs, 1)) * s.speedRpm / 60.0;
  if (!(fe > 1e-9) || !std::isfinite(fe) || !(s.stackLengthM > 0)) return out;
  if (s.coreLossOn) {
    const double k = s.stackLengthM * s.stackingFactor * s.coreLossMultiplier;
    if (s.statorLaw && !s.statorLaw->empty())
      out.statorCoreW = ellipseLossWPerM(spectra.stator, *s.statorLaw, fe) * k * s.statorDensityKgM3;
    if (s.rotorLaw && !s.rotorLaw->empty())
      out.rotorCoreW = ellipseLossWPerM(spectra.rotor, *s.rotorLaw, fe / spectra.rotorPeriods) * k * s.rotorDensityKgM3;
  }
  if (s.magnetLossOn && s.magnetConductivitySM > 0) {
    const double w1 = 2.0 * kPi * fe / spectra.rotorPeriods;
    double sum = 0;
    for (const MagnetPieceSpectrum& p : spectra.magnets) {
      double piece = 0;
      for (std::size_t i = 0; i < p.meanSquare.size(); ++i) {
        const double w = w1 * static_cast<double>(i + 1);
        piece += w * w * p.meanSquare[i];
      }
      sum += piece * magnetEndEffectFactor(p.widthM, s.stackLengthM);
    }
    out.magnetW = sum * s.magnetConductivitySM * s.stackLengthM * s.magnetLossMultiplier;
  }
  return out;
}

double magnetEndEffectFactor(double widthM, double lengthM) {
  if (!(widthM > 0) || !(lengthM > 0) || !std::isfinite(widthM) || !std::isfinite(lengthM)) return 1.0;
  double sum = 0;
  for (int n = 1; n <= 99; n += 2) {
    const double nd = static_cast<double>(n);
    sum += std::tanh(nd * kPi * lengthM / (2.0 * widthM)) / (nd * nd * nd * nd * nd);
  }
  const double k = 1.0 - 192.0 / std::pow(kPi, 5) * (widthM / lengthM) * sum;
  return std::clamp(k, 0.0, 1.0);
}

}  // namespace corvane
