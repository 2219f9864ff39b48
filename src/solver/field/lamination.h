#pragma once
// The laminated iron law and the reading of a steel's B-H table, written
// once for the field solver, which solves each iron on its grade's table,
// and the application, which recolours a solved field by the permeability
// and field strength of the same curve. Header-only and built on the
// language alone, so that the two read one curve the same way.
#include <cmath>
#include <cstddef>

namespace corvane {

// Permeability of free space (H/m), 4 pi 1e-7.
inline constexpr double kMu0 = 1.2566370614359173e-6;

// Flux densities (T) below this one are read as it: a table's reluctivity
// H / B has no value at B = 0.
inline constexpr double kMinTableFluxDensityT = 1e-4;

// True for a stacking factor k that makes a stack: finite, 0 < k <= 1
// (NaN fails).
constexpr bool stackingFactorUsable(double k) { return k > 0.0 && k <= 1.0; }

// Effective flux density (T) of a stack of stacking factor k at field
// strength h (A/m) where the steel alone carries bSteel: the steel's share
// k and the insulation's share 1 - k side by side,
//   B_eff = k B_steel(H) + (1 - k) mu0 H.
constexpr double laminatedFluxDensity(double k, double bSteel, double h) { return k * bSteel + (1.0 - k) * kMu0 * h; }

// True when the n points (b(i) T, h(i) A/m) can serve as an iron's curve:
// at least two points, the first (0, 0), every value finite, and B and H
// strictly rising from point to point. `b` and `h` are called with the
// indices 0 .. n - 1.
template <class B, class H>
bool bhTableUsable(std::size_t n, B b, H h) {
  if (n < 2 || !(b(0) == 0.0 && h(0) == 0.0)) return false;
  for (std::size_t i = 1; i < n; ++i) {
    // Written so that a NaN or an infinity fails.
    if (!(std::isfinite(b(i)) && std::isfinite(h(i)))) return false;
    if (!(b(i) > b(i - 1) && h(i) > h(i - 1))) return false;
  }
  return true;
}

// True when every one of the n values rises strictly over the one before
// (NaN fails). Rounding could merge two points of a laminated table whose B
// values lie a few units in the last place apart; such a table is refused,
// not divided by a zero-width segment.
inline bool strictlyRising(const double* v, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if (!(v[i] > v[i - 1])) return false;
  return true;
}

// A B-H table read at one flux density.
struct BhTableReading {
  double b = 0.0;      // the flux density read (T): the one asked, at least kMinTableFluxDensityT
  double h = 0.0;      // field strength there (A/m)
  double slope = 0.0;  // dH/dB of the segment read (A/(m T))
};

// The reading at b (at least kMinTableFluxDensityT) of the table of n
// points, given `first`, the first point of 1 .. n - 1 at or above b (n when
// there is none), as readBhTable finds it.
inline BhTableReading bhTableReadingAt(const double* bt, const double* ht, std::size_t n, double b, std::size_t first) {
  std::size_t lo = 0;
  std::size_t anchor = 0;
  if (b > bt[0]) {
    if (first < n) {
      lo = first - 1;
      anchor = lo;
    } else {
      lo = n - 2;
      anchor = n - 1;
    }
  }
  const double slope = (ht[lo + 1] - ht[lo]) / (bt[lo + 1] - bt[lo]);
  return {b, ht[anchor] + (b - bt[anchor]) * slope, slope};
}

// Reads the usable table of n >= 2 points bt (T, rising) and ht (A/m) at
// flux density b (T; NaN, 0 and values below kMinTableFluxDensityT read as
// that floor): H = H_a + (B - B_a) k on the segment that holds B, the first
// segment below the table and the last one extended above it, with k its
// slope and a the first point at or above B (the last point above the
// table). The reluctivity there is h / b.
inline BhTableReading readBhTable(const double* bt, const double* ht, std::size_t n, double b) {
  if (!(b >= kMinTableFluxDensityT)) b = kMinTableFluxDensityT;
  // The first point at or above B, by bisection over points 1 .. n - 1
  // (the same point a scan from the start finds).
  std::size_t first = 1;
  std::size_t past = n;
  while (first < past) {
    const std::size_t mid = first + (past - first) / 2;
    if (bt[mid] >= b) {
      past = mid;
    } else {
      first = mid + 1;
    }
  }
  return bhTableReadingAt(bt, ht, n, b, first);
}

}  // namespace corvane
