#pragma once
// Point location over a solved sector's triangles, for following the rotor's
// material points through the fixed mesh.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "logic/field_loss.h"

namespace corvane::field_loss_parts {

// The corners of triangle e.
struct Corners {
  double x[3], y[3];
};

inline Corners cornersOf(const SolvedField& f, std::size_t e) {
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
  explicit TriangleLocator(const SolvedField& f);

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

}  // namespace corvane::field_loss_parts
