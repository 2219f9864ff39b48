#include "logic/field_loss.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <utility>
#include <vector>

#include "logic/machine_rules.h"
#include "models/numeric.h"
#include "models/simulation_result.h"

namespace corvane {
namespace {

using Complex = std::complex<double>;

// Harmonic phasors of n equally spaced samples over one period by a direct
// sum, every order in one pass over the samples. The tables hold, for each
// sample k and order h, the root of unity e^{-i 2 pi h k / n} taken from the
// n roots, so each order's sum is the same sequence of products and
// additions as a sum over k for that order alone. The orders are summed a
// few at a time in local accumulators, which the compiler keeps in vector
// registers; the tables are padded with zeros to whole groups.
class Dft {
 public:
  explicit Dft(int n) : n_(n), orders_(n / 2) {
    std::vector<double> c(static_cast<std::size_t>(n)), s(static_cast<std::size_t>(n));
    for (int m = 0; m < n; ++m) {
      const double t = 2.0 * kPi * static_cast<double>(m) / static_cast<double>(n);
      c[static_cast<std::size_t>(m)] = std::cos(t);
      s[static_cast<std::size_t>(m)] = std::sin(t);
    }
    const auto N = static_cast<std::size_t>(n);
    const auto H = static_cast<std::size_t>(orders_);
    // Every order over every sample, and the odd orders over the first half.
    fill(
        all_, N, H, [](std::size_t j) { return j + 1; }, c, s);
    fill(
        odd_, N / 2, (H + 1) / 2, [](std::size_t j) { return 2 * j + 1; }, c, s);
  }
  int size() const { return n_; }
  // Highest order with a full ellipse; the order n/2 of an even count is a
  // line whose phase is lost, and is taken with its own factor.
  int orders() const { return orders_; }
  // Length of the arrays phasors() fills.
  std::size_t width() const { return all_.width; }

  // Peak phasors (re[h-1], im[h-1]) of orders h = 1 .. orders() of x[0 .. n);
  // re and im hold width() entries, those past orders() are 0.
  void phasors(const double* x, double* re, double* im) const {
    sums(all_, x, re, im);
    scale(re, im, 1.0, 1);
  }

  // True when x[k + n/2] = -x[k] for every k (the solver derives the second
  // half period this way when the field repeats with the opposite sign).
  bool halfWave(const double* x) const {
    if (n_ % 2 != 0) return false;
    const std::size_t half = static_cast<std::size_t>(n_ / 2);
    for (std::size_t k = 0; k < half; ++k)
      if (x[k + half] != -x[k]) return false;
    return true;
  }

  // phasors() of a half-wave series: the even orders vanish, and each odd
  // order's second-half terms repeat its first-half ones, so the first half
  // is summed and doubled (equal to the full sum up to rounding).
  void halfWavePhasors(const double* x, double* re, double* im) const {
    // Order 2j + 1 lands in re[j], im[j]; then each moves to index 2j, from
    // the top down so that none is overwritten before it moves, and the
    // even orders' places are cleared.
    sums(odd_, x, re, im);
    const std::size_t odd = static_cast<std::size_t>((orders_ + 1) / 2);
    std::fill(re + odd, re + all_.width, 0.0);
    std::fill(im + odd, im + all_.width, 0.0);
    for (std::size_t j = odd; j-- > 1;) {
      re[2 * j] = re[j];
      im[2 * j] = im[j];
      re[j] = im[j] = 0.0;
    }
    scale(re, im, 2.0, 2);
  }

 private:
  static constexpr std::size_t kGroup = 4;  // orders summed together

  // cos and sin of the orders' angles, samples x width, zero-padded.
  struct Table {
    std::size_t samples = 0, width = 0;
    std::vector<double> c, s;
  };

  template <class Order>
  static void fill(Table& t, std::size_t samples, std::size_t count, Order order, const std::vector<double>& c,
                   const std::vector<double>& s) {
    const std::size_t n = c.size();
    t.samples = samples;
    t.width = (count + kGroup - 1) / kGroup * kGroup;
    t.c.assign(samples * t.width, 0.0);
    t.s.assign(samples * t.width, 0.0);
    for (std::size_t k = 0; k < samples; ++k)
      for (std::size_t j = 0; j < count; ++j) {
        const std::size_t m = (order(j) * k) % n;
        t.c[k * t.width + j] = c[m];
        t.s[k * t.width + j] = s[m];
      }
  }

  // re[j] = sum over k of x[k] c[k][j], im[j] = -sum of x[k] s[k][j], in
  // the order of k.
  static void sums(const Table& t, const double* x, double* re, double* im) {
    for (std::size_t j0 = 0; j0 < t.width; j0 += kGroup) {
      double r[kGroup] = {}, i[kGroup] = {};
      for (std::size_t k = 0; k < t.samples; ++k) {
        const double xk = x[k];
        const double* c = &t.c[k * t.width + j0];
        const double* s = &t.s[k * t.width + j0];
        for (std::size_t j = 0; j < kGroup; ++j) {
          r[j] += xk * c[j];
          i[j] -= xk * s[j];
        }
      }
      std::copy(r, r + kGroup, re + j0);
      std::copy(i, i + kGroup, im + j0);
    }
  }

  // The peak amplitude factors, the sums first multiplied by `twice`; every
  // `step`-th order from the first.
  void scale(double* re, double* im, double twice, int step) const {
    for (int h = 1; h <= orders_; h += step) {
      const double f = (2 * h == n_) ? 1.0 / n_ : 2.0 / n_;
      re[h - 1] = re[h - 1] * twice * f;
      im[h - 1] = im[h - 1] * twice * f;
    }
  }

  int n_, orders_;
  Table all_, odd_;
};

// |B| of one sample. Flux densities are a few tesla, far from where x^2 + y^2
// could overflow, so this needs none of std::hypot's (slow) care.
double magnitude(double x, double y) { return std::sqrt(x * x + y * y); }

// Semi-axes of the ellipse traced by Re[(X, Y) e^{i w t}].
void ellipseAxes(Complex x, Complex y, double& major, double& minor) {
  const double m = std::norm(x) + std::norm(y);
  // |x^2 + y^2| without hypot's overflow care: the phasors are a few tesla.
  const Complex q = x * x + y * y;
  const double d = std::sqrt(std::norm(q));
  major = std::sqrt(std::max((m + d) / 2.0, 0.0));
  minor = std::sqrt(std::max((m - d) / 2.0, 0.0));
}

// The corners of triangle e.
struct Corners {
  double x[3], y[3];
};

Corners cornersOf(const SolvedField& f, std::size_t e) {
  Corners c{};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto n = static_cast<std::size_t>(f.tris[3 * e + k]);
    c.x[k] = f.nodesXyM[2 * n];
    c.y[k] = f.nodesXyM[2 * n + 1];
  }
  return c;
}

// Uniform-grid point location over the sector's triangles. Each cell lists
// the triangles whose bounding box meets it, in ascending order, all lists
// in one array; each triangle's corner and edge vectors are kept together.
class TriangleLocator {
 public:
  explicit TriangleLocator(const SolvedField& f) {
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

    const auto ne = static_cast<std::size_t>(f.nElems);
    tris_.resize(ne);
    std::vector<int> range(4 * ne);  // first and last cell in x, then in y
    for (std::size_t e = 0; e < ne; ++e) {
      const Corners p = cornersOf(f, e);
      const double xa = p.x[0], ya = p.y[0], xb = p.x[1], yb = p.y[1], xc = p.x[2], yc = p.y[2];
      Tri& t = tris_[e];
      t.xa = xa;
      t.ya = ya;
      t.bx = xb - xa;
      t.by = yb - ya;
      t.cx = xc - xa;
      t.cy = yc - ya;
      t.det = t.bx * t.cy - t.cx * t.by;
      range[4 * e] = cellOf(std::min({xa, xb, xc}), x0_);
      range[4 * e + 1] = cellOf(std::max({xa, xb, xc}), x0_);
      range[4 * e + 2] = cellOf(std::min({ya, yb, yc}), y0_);
      range[4 * e + 3] = cellOf(std::max({ya, yb, yc}), y0_);
    }
    // Count, then place: each list keeps the triangles' order.
    const auto nc = static_cast<std::size_t>(cells_) * static_cast<std::size_t>(cells_);
    start_.assign(nc + 1, 0);
    auto eachCell = [&](std::size_t e, auto&& visit) {
      for (int i = range[4 * e]; i <= range[4 * e + 1]; ++i)
        for (int j = range[4 * e + 2]; j <= range[4 * e + 3]; ++j) visit(cellIndex(i, j));
    };
    for (std::size_t e = 0; e < ne; ++e) eachCell(e, [&](std::size_t c) { ++start_[c + 1]; });
    for (std::size_t c = 0; c < nc; ++c) start_[c + 1] += start_[c];
    entries_.resize(start_[nc]);
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t e = 0; e < ne; ++e) eachCell(e, [&](std::size_t c) { entries_[next[c]++] = static_cast<int>(e); });
  }

  // The triangle holding (x, y) with its barycentric weights; the nearest
  // triangle of the cell when rounding puts the point just outside all.
  // -1 when the cell is empty. Of several triangles holding the point (on a
  // shared edge) the first listed is taken.
  int locate(double x, double y, double w[3]) const {
    const std::size_t c = cellIndex(cellOf(x, x0_), cellOf(y, y0_));
    // First the triangles that may hold the point: one whose weight
    // numerator has the sign opposite to its area's cannot, which is told
    // without the divisions.
    for (std::size_t k = start_[c]; k < start_[c + 1]; ++k) {
      const Tri& t = tris_[static_cast<std::size_t>(entries_[k])];
      if (t.det == 0.0 || surelyNegative(n1(t, x, y), t.det) || surelyNegative(n2(t, x, y), t.det)) continue;
      double l[3];
      barycentric(t, x, y, l);
      if (std::max({-l[0], -l[1], -l[2], 0.0}) == 0.0) {
        std::copy(l, l + 3, w);
        return entries_[k];
      }
    }
    // None: the nearest.
    int best = -1;
    double bestOut = 1e300;
    double bestW[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    for (std::size_t k = start_[c]; k < start_[c + 1]; ++k) {
      double l[3];
      barycentric(tris_[static_cast<std::size_t>(entries_[k])], x, y, l);
      const double out = std::max({-l[0], -l[1], -l[2], 0.0});
      if (out < bestOut) {
        bestOut = out;
        best = entries_[k];
        std::copy(l, l + 3, bestW);
      }
    }
    std::copy(bestW, bestW + 3, w);
    return best;
  }

 private:
  // A corner, the edge vectors from it to the other two, and twice the area.
  struct Tri {
    double xa, ya, bx, by, cx, cy, det;
  };

  int cellOf(double v, double origin) const {
    const double c = std::floor((v - origin) / cell_);
    if (!(c >= 0)) return 0;
    return c >= cells_ - 1 ? cells_ - 1 : static_cast<int>(c);
  }
  std::size_t cellIndex(int i, int j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(cells_) + static_cast<std::size_t>(j);
  }
  // Numerators of the second and third weights.
  static double n1(const Tri& t, double x, double y) { return (x - t.xa) * t.cy - t.cx * (y - t.ya); }
  static double n2(const Tri& t, double x, double y) { return t.bx * (y - t.ya) - (x - t.xa) * t.by; }
  // True when n / det is certainly below zero: opposite signs, and a
  // quotient too large to round to -0.
  static bool surelyNegative(double n, double det) {
    return (n < 0.0) != (det < 0.0) && n != 0.0 && std::fabs(n) > std::fabs(det) * 1e-290;
  }
  static void barycentric(const Tri& t, double x, double y, double l[3]) {
    if (t.det == 0.0) {
      l[0] = l[1] = l[2] = -1e300;
      return;
    }
    l[1] = n1(t, x, y) / t.det;
    l[2] = n2(t, x, y) / t.det;
    l[0] = 1.0 - l[1] - l[2];
  }

  double x0_ = 0, y0_ = 0, cell_ = 1;
  int cells_ = 1;
  std::vector<Tri> tris_;
  std::vector<std::size_t> start_;  // cell c lists entries_[start_[c] .. start_[c + 1])
  std::vector<int> entries_;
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
  const Corners p = cornersOf(f, e);
  return 0.5 * std::fabs((p.x[1] - p.x[0]) * (p.y[2] - p.y[0]) - (p.x[2] - p.x[0]) * (p.y[1] - p.y[0]));
}

// Accumulates the time mean of the area-weighted mean |B|, and each
// element's peak over the period with its area, for the peak over
// kPeakAreaShare of the region.
struct FluxTally {
  double sum = 0, area = 0;
  std::vector<std::pair<double, double>> peaks;  // (peak |B|, area)
  void add(double b, double a) {
    sum += b * a;
    area += a;
  }
  void addPeak(double peak, double a) { peaks.emplace_back(peak, a); }
  RegionFlux result() {
    double total = 0;
    for (const auto& p : peaks) total += p.second;
    double peak = 0;
    if (!peaks.empty()) {
      // Highest first; the peak is the value at which the elements above it
      // first cover the share. Ties in |B| are broken by area so the order
      // does not depend on the sort.
      std::sort(peaks.begin(), peaks.end(), [](const auto& x, const auto& y) { return x > y; });
      const double share = kPeakAreaShare * total;
      double covered = 0;
      peak = peaks.back().first;
      for (const auto& p : peaks) {
        covered += p.second;
        if (covered >= share) {
          peak = p.first;
          break;
        }
      }
    }
    return {peak, area > 0 ? sum / area : 0.0};
  }
};

// Turns the stack's average flux density (x, y) into the steel's; returns
// the steel's |B|.
inline double readSteel(const SteelReading& steel, double& x, double& y) {
  const double m = magnitude(x, y);
  if (steel.identity() || !(m > 0)) return m;
  const double b = steel.steelT_at(m);
  const double scale = b / m;
  x *= scale;
  y *= scale;
  return b;
}

// Below this semi-axis a harmonic's loss is negligible against the rest.
constexpr double kNegligibleT = 1e-6;

// Every order's phasors of one series, by the half-wave sum where it applies.
// `work` holds 2 x width() doubles: re, then im.
void seriesPhasors(const Dft& dft, const double* x, bool halfWave, double* work) {
  const std::size_t w = dft.width();
  if (halfWave)
    dft.halfWavePhasors(x, work, work + w);
  else
    dft.phasors(x, work, work + w);
}

// The ellipses of one element's flux-density series.
void addEllipseTerms(const Dft& dft, const double* bx, const double* by, double area, std::vector<EllipseTerm>& out,
                     std::vector<double>& work) {
  const std::size_t w = dft.width();
  work.resize(4 * w);
  const bool halfWave = dft.halfWave(bx) && dft.halfWave(by);
  double* x = work.data();
  double* y = x + 2 * w;
  seriesPhasors(dft, bx, halfWave, x);
  seriesPhasors(dft, by, halfWave, y);
  for (std::size_t h = 0; h < static_cast<std::size_t>(dft.orders()); ++h) {
    double major = 0, minor = 0;
    ellipseAxes({x[h], x[w + h]}, {y[h], y[w + h]}, major, minor);
    if (major < kNegligibleT) continue;
    out.push_back({area, static_cast<int>(h + 1), major, minor});
  }
}

}  // namespace

SteelReading SteelReading::of(const std::vector<double>& bT, const std::vector<double>& hAm, double k) {
  SteelReading r;
  if (!(k > 0 && k < 1) || bT.size() != hAm.size() || bT.size() < 2) return r;
  const double air = 1.0 - k;
  for (std::size_t i = 0; i < bT.size(); ++i) {
    const double eff = k * bT[i] + air * kMu0 * hAm[i];
    if (!std::isfinite(eff) || (!r.effectiveT.empty() && !(eff > r.effectiveT.back()))) return {};
    r.effectiveT.push_back(eff);
    r.steelT.push_back(bT[i]);
  }
  const std::size_t last = r.effectiveT.size() - 2;  // the last segment, extended above the table
  r.binsPerT_ = kBins / r.effectiveT.back();
  r.binSegment_.resize(kBins);
  std::size_t j = 0;
  for (int c = 0; c < kBins; ++c) {
    const double edge = c / r.binsPerT_;
    while (j < last && r.effectiveT[j + 1] <= edge) ++j;
    r.binSegment_[static_cast<std::size_t>(c)] = j;
  }
  return r;
}

double SteelReading::steelT_at(double bEff) const {
  if (identity()) return bEff;
  // The segment holding bEff (the last extended above the table): the last
  // j <= n - 2 with effectiveT[j] <= bEff, searched from its bin's segment.
  const std::size_t last = effectiveT.size() - 2;
  const double bin = bEff * binsPerT_;
  std::size_t j = bin >= kBins ? last : binSegment_[bin > 0 ? static_cast<std::size_t>(bin) : 0];
  while (j < last && effectiveT[j + 1] <= bEff) ++j;
  const double slope = (steelT[j + 1] - steelT[j]) / (effectiveT[j + 1] - effectiveT[j]);
  return steelT[j] + (bEff - effectiveT[j]) * slope;
}

int rotorFieldPeriods(int polePairs, int symmetry, bool antiPeriodic) {
  if (polePairs < 1 || symmetry < 1) return 1;
  // n (2 pi / p) = m (2 pi / g) (1 or 2): n = m (1 or 2) p / g.
  const long long num = static_cast<long long>(polePairs) * (antiPeriodic ? 2 : 1);
  const long long den = symmetry;
  const long long n = num / std::gcd(num, den);
  return n >= 1 && n <= 1024 ? static_cast<int>(n) : 1;
}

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

// One reading of a solved field into its loss spectra. The counts, the
// element areas and the four tallies serve every step; the rest is the rotor
// side's: the material points followed with the rotor over n steps, the
// magnet pieces with their modes, and each skew sector's samples and magnet
// harmonics. The steps below fill `out` in the order analyseFieldLosses
// calls them.
struct LossReading {
  explicit LossReading(const SolvedField& field);

  const SolvedField& f;
  const std::size_t ne;
  const int S;  // steps over one electrical period
  const double nSkew, g;
  std::vector<double> area;
  FluxTally gapTally, statorTally, rotorTally, magnetTally;
  std::vector<double> work;
  FieldLossSpectra out;

  // The rotor side: n steps over its own period, the sector and step angles.
  const int nR, n;
  const Dft dft;
  const double sectorAngle, stepAngle;
  const TriangleLocator locator;
  // The points followed: the rotor iron's elements, then the magnets'.
  std::vector<std::size_t> rotorElems, magnetElems, followed;
  std::size_t nf = 0, nMag = 0, nRot = 0;
  std::vector<double> pr, pth;  // each point's radius and angle at rotor angle 0
  double thetaLo = 0, thetaHi = 0;

  // Pieces: a pole cut by a sector side is one piece with its image beyond
  // the side, which carries -A in an anti-periodic sector.
  int polesInSector = 1, nPieces = 0, orders = 0;
  std::vector<int> pieceOf;
  std::vector<double> pieceSign, pieceArea;
  std::vector<std::size_t> modeStart, cosStart;
  std::vector<double> modeCos, modeRe, modeIm;

  // One skew sector's samples in the rotor frame (bx, by of every point,
  // A of every magnet point, n each) and its magnet harmonics.
  std::vector<double> sbx, sby, sa, pointPeak;
  std::size_t H = 0;
  std::vector<double> ph;  // each magnet element's phasors, re then im
  std::vector<Complex> means;
  std::vector<double> share, weighted;

  Complex phasor(std::size_t i, int h) const {
    const std::size_t b = 2 * H * i + static_cast<std::size_t>(h - 1);
    return Complex{ph[b], ph[b + H]};
  }
};

LossReading::LossReading(const SolvedField& field)
    : f(field),
      ne(static_cast<std::size_t>(field.nElems)),
      S(field.nSteps),
      nSkew(static_cast<double>(field.sectors.size())),
      g(static_cast<double>(field.symmetry)),
      area(ne),
      nR(rotorFieldPeriods(field.polePairs, field.symmetry, field.antiPeriodic)),
      n(nR * S),
      dft(n),
      sectorAngle(2.0 * kPi / g),
      stepAngle(2.0 * kPi / static_cast<double>(std::max(field.polePairs, 1)) / static_cast<double>(S)),
      locator(field) {
  for (std::size_t e = 0; e < ne; ++e) area[e] = triangleArea(f, e);
}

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
        const double b = readSteel(f.statorSteel, x, y);
        bx[static_cast<std::size_t>(k)] = x;
        by[static_cast<std::size_t>(k)] = y;
        r.statorTally.add(b, r.area[e]);
        peak = std::max(peak, b);
      }
      r.statorTally.addPeak(peak, r.area[e]);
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

}  // namespace

FieldLossSpectra analyseFieldLosses(const SolvedField& f) {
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

namespace {

// Sum of the terms' specific loss x area at base frequency f1, one frequency
// table per harmonic order; `above` gets the part whose flux density is
// above the law's last tabulated one.
double ellipseLossWPerM(const std::vector<EllipseTerm>& terms, const CoreLossLaw& law, double f1, double& above) {
  std::vector<CoreLossAtFrequency> tables;
  const double top = law.tableTopT();
  double sum = 0;
  above = 0;
  for (const EllipseTerm& t : terms) {
    const auto h = static_cast<std::size_t>(t.harmonic);
    while (tables.size() <= h) tables.push_back(law.atFrequency(f1 * static_cast<double>(tables.size())));
    const CoreLossAtFrequency& at = tables[h];
    const double major = t.areaM2 * at.specificLossWkg(t.majorT);
    const double minor = t.areaM2 * at.specificLossWkg(t.minorT);
    sum += major + minor;
    if (t.majorT > top) above += major;
    if (t.minorT > top) above += minor;
  }
  return sum;
}

// A piece's 2-D loss per length over sigma, each mode of each order at its
// own end factor, the rest at its 2-D value: sum over h of w_h^2 times it.
double magnetPieceLoss(const MagnetPieceSpectrum& p, double w1, double segmentLengthM) {
  const auto modes = static_cast<std::size_t>(std::max(p.modes, 0));
  std::vector<double> factor(modes);
  for (std::size_t m = 0; m < modes; ++m)
    factor[m] = magnetModeEndFactor(p.widthM / static_cast<double>(m + 1), segmentLengthM);
  double piece = 0;
  for (std::size_t i = 0; i < p.meanSquare.size(); ++i) {
    const double w = w1 * static_cast<double>(i + 1);
    double held = 0, scaled = 0;
    for (std::size_t m = 0; m < modes && i * modes + m < p.modeSquare.size(); ++m) {
      held += p.modeSquare[i * modes + m];
      scaled += p.modeSquare[i * modes + m] * factor[m];
    }
    piece += w * w * (scaled + std::max(p.meanSquare[i] - held, 0.0));
  }
  return piece;
}

}  // namespace

FieldLosses evaluateFieldLosses(const FieldLossSpectra& spectra, const FieldLossSettings& s) {
  FieldLosses out;
  const double fe = electricalFrequencyHz(std::max(s.polePairs, 1), s.speedRpm);
  if (!(fe > kStandstillFrequencyHz) || !std::isfinite(fe) || !(s.stackLengthM > 0)) return out;
  if (s.coreLossOn) {
    const double k = s.stackLengthM * s.stackingFactor * s.coreLossMultiplier;
    double above = 0;
    if (s.statorLaw && !s.statorLaw->empty()) {
      out.statorCoreW = ellipseLossWPerM(spectra.stator, *s.statorLaw, fe, above) * k * s.statorDensityKgM3;
      out.coreAboveTableW += above * k * s.statorDensityKgM3;
    }
    if (s.rotorLaw && !s.rotorLaw->empty()) {
      out.rotorCoreW =
          ellipseLossWPerM(spectra.rotor, *s.rotorLaw, fe / spectra.rotorPeriods, above) * k * s.rotorDensityKgM3;
      out.coreAboveTableW += above * k * s.rotorDensityKgM3;
    }
  }
  if (s.magnetLossOn && s.magnetConductivitySM > 0) {
    const double w1 = 2.0 * kPi * fe / spectra.rotorPeriods;
    const double segment = s.stackLengthM / static_cast<double>(std::max(spectra.magnetAxialSegments, 1));
    double sum = 0;
    for (const MagnetPieceSpectrum& p : spectra.magnets) sum += magnetPieceLoss(p, w1, segment);
    out.magnetW = sum * s.magnetConductivitySM * s.stackLengthM * s.magnetLossMultiplier;
  }
  return out;
}

double magnetModeEndFactor(double halfWavelengthM, double lengthM) {
  if (!(halfWavelengthM > 0) || !(lengthM > 0) || !std::isfinite(halfWavelengthM) || !std::isfinite(lengthM))
    return 1.0;
  const double x = kPi * lengthM / (2.0 * halfWavelengthM);
  if (x < 1e-4) return x * x / 3.0;  // 1 - tanh(x) / x without the cancellation
  return std::clamp(1.0 - std::tanh(x) / x, 0.0, 1.0);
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
