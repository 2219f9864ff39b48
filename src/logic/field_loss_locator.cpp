/*
 * Builds the grid that point location searches. It bounds the nodes with a square of equal cells,
 * stores each triangle's edge vectors and cell range, then packs all cell lists into one array in
 * two passes over those ranges.
 */
#include "logic/field_loss_locator.h"

namespace corvane::field_loss_parts {

TriangleLocator::TriangleLocator(const SolvedField& f) {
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
  // The lower bound keeps the cell size above zero, as cellOf divides by it.
  const double side = std::max(std::max(x1 - x0, y1 - y0), 1e-12);
  // About the square root of the element count per side, so roughly one cell per triangle: 10000
  // elements give 100 x 100.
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
    // The same cellOf serves the lookup, so a point inside the bounding box falls in a cell that
    // lists this triangle.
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
  // Counts go one place up so that the running sum yields starts: counts 2, 0, 3 become 0, 2, 2,
  // 5.
  for (std::size_t e = 0; e < ne; ++e) eachCell(e, [&](std::size_t c) { ++start_[c + 1]; });
  for (std::size_t c = 0; c < nc; ++c) start_[c + 1] += start_[c];
  entries_.resize(start_[nc]);
  // A separate cursor per cell, because locate still needs the starts unchanged.
  std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t e = 0; e < ne; ++e) eachCell(e, [&](std::size_t c) { entries_[next[c]++] = static_cast<int>(e); });
}

}  // namespace corvane::field_loss_parts
