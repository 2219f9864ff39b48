/*
 * Fills polygons by accumulating signed edge areas and blending the result row by row.
 * CoverageRaster::fill grows the outline into work_, drops it if it misses the raster's rows or
 * the buffer, clips it if needed, and hands it to fillClipped. There addEdge deposits area changes
 * in acc_, and a running sum turns them into coverage for blend. The vectors are reused from
 * polygon to polygon, so acc_, rowMin_ and rowMax_ must be back in their resting state after each
 * one. fillFaces gives each horizontal band its own raster, so threads share neither scratch
 * memory nor pixels.
 */
#include "logic/coverage_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace corvane {

namespace {

// Shoelace sum. The sign gives the winding direction: (0,0), (1,0), (1,1) yields +1, which is
// clockwise on screen because y points down.
double twiceSignedArea(std::span<const Pt> p) {
  double a = 0.0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const Pt& u = p[k];
    const Pt& v = p[(k + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a;
}

// Sutherland-Hodgman against one half-plane: keep where inside(pt) holds,
// cut each crossing edge at `at`.
template <typename Inside, typename Cut>
void clipAgainst(const std::vector<Pt>& in, std::vector<Pt>& out, Inside inside, Cut at) {
  // `in` and `out` must be different vectors, since the output is emptied before the input is
  // read.
  out.clear();
  const std::size_t n = in.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Pt& a = in[k];
    const Pt& b = in[(k + 1) % n];
    const bool ia = inside(a);
    const bool ib = inside(b);
    if (ia) out.push_back(a);
    // The ends lie on opposite sides of the line here, so their coordinates across it differ and
    // the cut's divisor is not zero.
    if (ia != ib) out.push_back(at(a, b));
  }
}

// Each of the four channels of x times a/255, rounded; two channels per
// multiplication.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  // A channel product is at most 255 * 255 = 65025, which fits in 16 bits, so neither channel
  // spills into its neighbour.
  std::uint32_t t = (x & 0xff00ffu) * a;
  // Division by 255 without dividing: for 255 * 128 = 32640 the sum 32640 + 127 + 128 = 32895
  // shifts down to 128.
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// Source over with the premultiplied source scaled by the coverage (0..255).
inline std::uint32_t blend(std::uint32_t dst, std::uint32_t premul, std::uint32_t cover) {
  // The destination keeps 255 minus the scaled source's alpha. Premultiplied source channels never
  // exceed their alpha, so the addition cannot carry from one channel into the next.
  const std::uint32_t s = byteMul(premul, cover);
  return s + byteMul(dst, 255 - (s >> 24));
}

}  // namespace

// `polygon` must not view `scratch`, which is cleared before the polygon is read. A negative `by`
// moves the edges inward.
void growOutline(std::span<const Pt> polygon, double by, std::vector<Pt>& out, std::vector<Pt>& scratch) {
  std::vector<Pt>& p = scratch;
  p.clear();
  for (const Pt& q : polygon) {
    if (p.empty() || !(q == p.back())) p.push_back(q);
  }
  while (p.size() > 1 && p.front() == p.back()) p.pop_back();
  const std::size_t n = p.size();
  out.clear();
  if (n < 3 || by == 0.0) {
    out.assign(p.begin(), p.end());
    return;
  }
  // (dy, -dx) points outward for a positive area; the factor flips it for the other winding, so
  // callers may pass either direction.
  const double orient = twiceSignedArea(p) >= 0 ? 1.0 : -1.0;
  // Outward unit normal of the edge from k to k + 1.
  auto normal = [&](std::size_t k) {
    const Pt& a = p[k];
    const Pt& b = p[(k + 1) % n];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The neighbours differ, but the squares of a tiny difference can still underflow to zero; a
    // zero normal then avoids the division.
    return len > 0 ? Pt{dy / len * orient, -dx / len * orient} : Pt{0.0, 0.0};
  };
  // Corner k lies between edges k - 1 and k, so the walk starts with the closing edge's normal.
  Pt n1 = normal(n - 1);
  for (std::size_t k = 0; k < n; ++k) {
    const Pt n2 = normal(k);
    const double c = n1.x * n2.x + n1.y * n2.y;
    // c is the cosine between the two normals. The mitre shifts the corner by `by` * sqrt(2 / (1 +
    // c)): 1.41 times `by` at a right angle (c = 0) and twice at c = -0.5. Past that the tip would
    // run away, and at c = -1 the divisor is zero, so two points bevel the corner.
    if (c > -0.5) {
      const double f = by / (1.0 + c);
      out.push_back({p[k].x + (n1.x + n2.x) * f, p[k].y + (n1.y + n2.y) * f});
    } else {
      out.push_back({p[k].x + n1.x * by, p[k].y + n1.y * by});
      out.push_back({p[k].x + n2.x * by, p[k].y + n2.y * by});
    }
    n1 = n2;
  }
}

std::vector<Pt> grownOutline(std::span<const Pt> polygon, double by) {
  std::vector<Pt> out, scratch;
  growOutline(polygon, by, out, scratch);
  return out;
}

// The initialisers build on one another (height_, then rowBegin_, then rowEnd_, then the row
// vectors), so the members' declaration order matters. A row with rowMax_ below rowMin_ counts as
// untouched.
CoverageRaster::CoverageRaster(std::uint32_t* pixels, int width, int height, int stride, int rowBegin, int rowEnd)
    : pixels_(pixels),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(stride),
      rowBegin_(std::clamp(rowBegin, 0, height_)),
      rowEnd_(std::clamp(rowEnd < 0 ? height_ : rowEnd, rowBegin_, height_)),
      rowMin_(static_cast<std::size_t>(rowEnd_ - rowBegin_), width_ + 1),
      rowMax_(static_cast<std::size_t>(rowEnd_ - rowBegin_), -1) {}

// Adds the signed area of the edge to the rows of the window it crosses;
// both ends lie within [0, width] x [0, height]. Each row's share depends
// only on the edge and the row, so a band of rows gets what the whole buffer
// would.
void CoverageRaster::addEdge(Pt p0, Pt p1) {
  // A horizontal edge spans no height and so changes no row's sum.
  if (p0.y == p1.y) return;
  // Edges are walked downward; `dir` keeps the original direction as the sign of the area, so
  // opposite sides of a polygon cancel to its right.
  const double dir = p0.y < p1.y ? 1.0 : -1.0;
  if (dir < 0) std::swap(p0, p1);
  const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  const int yEnd = std::min(rowEnd_, static_cast<int>(std::ceil(p1.y)));
  for (int y = std::max(rowBegin_, static_cast<int>(p0.y)); y < yEnd; ++y) {
    const double top = std::max(static_cast<double>(y), p0.y);
    const double bottom = std::min(y + 1.0, p1.y);
    const double dy = bottom - top;
    const double x = p0.x + dxdy * (top - p0.y);
    const double xnext = p0.x + dxdy * (bottom - p0.y);
    const double d = dy * dir;
    double x0 = std::min(x, xnext), x1 = std::max(x, xnext);
    x0 = std::clamp(x0, 0.0, static_cast<double>(width_));
    x1 = std::clamp(x1, 0.0, static_cast<double>(width_));
    const int r = y - rowBegin_;
    // The polygon's own block of the accumulation buffer, column accX0_ first;
    // x0i and x1i below are that block's columns.
    float* row = acc_.data() + static_cast<std::size_t>(y - accY0_) * static_cast<std::size_t>(accStride_);
    const double x0floor = std::floor(x0);
    const int x0i = static_cast<int>(x0floor) - accX0_;
    const double x1ceil = std::ceil(x1);
    const int x1i = static_cast<int>(x1ceil) - accX0_;
    // The edge stays within one pixel column. From x = 2.25 to 2.75 with d = 1, xmf is 0.5: column
    // 2 gets 0.5 and column 3 the other 0.5, so the running sum is 0.5 in the crossed pixel and 1
    // after it.
    if (x1i <= x0i + 1) {
      const double xmf = 0.5 * (x0 + x1) - x0floor;
      row[x0i] += static_cast<float>(d - d * xmf);
      row[x0i + 1] += static_cast<float>(d * xmf);
    } else {
      // The edge crosses several columns, and the shares always add up to d. From x = 0.5 to 2.5
      // with d = 1, s is 0.5 and a0 and am are 0.0625; the columns get 0.0625, 0.4375, 0.4375 and
      // 0.0625, giving running sums of 0.0625, 0.5, 0.9375 and 1.
      const double s = 1.0 / (x1 - x0);
      const double x0f = x0 - x0floor;
      const double a0 = 0.5 * s * (1.0 - x0f) * (1.0 - x0f);
      const double x1f = x1 - x1ceil + 1.0;
      const double am = 0.5 * s * x1f * x1f;
      row[x0i] += static_cast<float>(d * a0);
      if (x1i == x0i + 2) {
        row[x0i + 1] += static_cast<float>(d * (1.0 - a0 - am));
      } else {
        const double a1 = s * (1.5 - x0f);
        row[x0i + 1] += static_cast<float>(d * (a1 - a0));
        for (int xi = x0i + 2; xi < x1i - 1; ++xi) row[xi] += static_cast<float>(d * s);
        const double a2 = a1 + (x1i - x0i - 3) * s;
        row[x1i - 1] += static_cast<float>(d * (1.0 - a2 - am));
      }
      row[x1i] += static_cast<float>(d * am);
    }
    rowMin_[r] = std::min(rowMin_[r], x0i);
    rowMax_[r] = std::max(rowMax_[r], x1i);
  }
}

void CoverageRaster::fill(std::span<const Pt> polygon, std::uint32_t argb, double grow) {
  if (polygon.size() < 3 || width_ == 0 || height_ == 0) return;
  for (const Pt& q : polygon) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
  }
  // A grow that is not finite counts as none, so the face itself is still drawn.
  if (!std::isfinite(grow)) grow = 0.0;
  // clip_ serves as scratch here and is free again before clipToBuffer needs it.
  growOutline(polygon, grow, work_, clip_);
  if (work_.size() < 3) return;

  const double w = width_, h = height_;
  double xlo = work_[0].x, xhi = xlo, ylo = work_[0].y, yhi = ylo;
  for (const Pt& q : work_) {
    xlo = std::min(xlo, q.x);
    xhi = std::max(xhi, q.x);
    ylo = std::min(ylo, q.y);
    yhi = std::max(yhi, q.y);
  }
  // Wholly outside the buffer, or outside this raster's rows.
  if (xhi <= 0 || xlo >= w || ylo >= std::min(h, static_cast<double>(rowEnd_)) ||
      yhi <= std::max(0.0, static_cast<double>(rowBegin_))) {
    return;
  }
  // Clip to the buffer (left, right, top, bottom) only where the outline leaves it.
  if (xlo < 0 || xhi > w || ylo < 0 || yhi > h) clipToBuffer();
  if (work_.size() < 3) return;
  fillClipped(argb);
}

// Four passes alternate between work_ and clip_; the even number leaves the result in work_, where
// fillClipped reads it. Parts left of the buffer collapse onto x = 0 instead of vanishing, because
// the running sum still needs their area.
void CoverageRaster::clipToBuffer() {
  const double w = width_, h = height_;
  clipAgainst(
      work_, clip_, [](const Pt& q) { return q.x >= 0; },
      [](const Pt& a, const Pt& b) {
        return Pt{0.0, a.y + (b.y - a.y) * (0 - a.x) / (b.x - a.x)};
      });
  clipAgainst(
      clip_, work_, [w](const Pt& q) { return q.x <= w; },
      [w](const Pt& a, const Pt& b) {
        return Pt{w, a.y + (b.y - a.y) * (w - a.x) / (b.x - a.x)};
      });
  // The cut is at the buffer's top, not the band's, so every band works from the same edges and
  // rounds them alike.
  clipAgainst(
      work_, clip_, [](const Pt& q) { return q.y >= 0; },
      [](const Pt& a, const Pt& b) {
        return Pt{a.x + (b.x - a.x) * (0 - a.y) / (b.y - a.y), 0.0};
      });
  clipAgainst(
      clip_, work_, [h](const Pt& q) { return q.y <= h; },
      [h](const Pt& a, const Pt& b) {
        return Pt{a.x + (b.x - a.x) * (h - a.y) / (b.y - a.y), h};
      });
}

void CoverageRaster::fillClipped(std::uint32_t argb) {
  const double w = width_, h = height_;
  double ymin = h, ymax = 0.0;
  for (std::size_t k = 0; k < work_.size(); ++k) {
    // Cuts of nearly parallel edges can land a rounding error outside.
    work_[k].x = std::clamp(work_[k].x, 0.0, w);
    work_[k].y = std::clamp(work_[k].y, 0.0, h);
    ymin = std::min(ymin, work_[k].y);
    ymax = std::max(ymax, work_[k].y);
  }
  // A block of the accumulation buffer just large enough for the polygon's
  // rows and columns (and one column beyond), so that a small face works in
  // a few cache lines. The buffer is all zeros between polygons.
  double xmin = w, xmax = 0.0;
  for (const Pt& q : work_) {
    xmin = std::min(xmin, q.x);
    xmax = std::max(xmax, q.x);
  }
  accX0_ = static_cast<int>(std::floor(xmin));
  accY0_ = std::max(rowBegin_, static_cast<int>(ymin));
  const int accY1 = std::min(rowEnd_, static_cast<int>(std::ceil(ymax)));
  if (accY1 <= accY0_) return;
  // For x from 2.3 to 4.6 the block starts at column 2 and is 5 - 2 + 2 = 5 wide, leaving room for
  // the share an edge puts one column further right.
  accStride_ = static_cast<int>(std::ceil(xmax)) - accX0_ + 2;
  const std::size_t need = static_cast<std::size_t>(accStride_) * static_cast<std::size_t>(accY1 - accY0_);
  // Grows but never shrinks; new cells start at zero and old ones were zeroed by the sweep below.
  if (acc_.size() < need) acc_.resize(need, 0.0f);
  for (std::size_t k = 0; k < work_.size(); ++k) addEdge(work_[k], work_[(k + 1) % work_.size()]);

  const std::uint32_t a = argb >> 24;
  auto premul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  const std::uint32_t src =
      (a << 24) | (premul((argb >> 16) & 0xFF) << 16) | (premul((argb >> 8) & 0xFF) << 8) | premul(argb & 0xFF);
  for (int y = accY0_; y < accY1; ++y) {
    const int r = y - rowBegin_;
    if (rowMax_[r] < rowMin_[r]) continue;
    float* row = acc_.data() + static_cast<std::size_t>(y - accY0_) * static_cast<std::size_t>(accStride_);
    std::uint32_t* out = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) + accX0_;
    const int xEnd = std::min(rowMax_[r], width_ + 1 - accX0_);
    float sum = 0.0f;
    for (int x = rowMin_[r]; x <= xEnd; ++x) {
      sum += row[x];
      // Cleared before the width test, so the column just past the right side, which has no pixel,
      // is reset too.
      row[x] = 0.0f;
      if (x + accX0_ >= width_) continue;
      // The absolute value makes both winding directions fill, and the cap holds doubly wound
      // areas at full coverage.
      const float cov = std::min(std::fabs(sum), 1.0f);
      const auto cover = static_cast<std::uint32_t>(cov * 255.0f + 0.5f);
      if (cover == 0) continue;
      out[x] = (cover == 255 && a == 255) ? src : blend(out[x], src, cover);
    }
    // Back to the untouched state, or the next polygon would sweep this one's columns.
    rowMin_[r] = width_ + 1;
    rowMax_[r] = -1;
  }
}

void fillFaces(std::uint32_t* pixels, int width, int height, int stride, std::span<const Pt> points,
               std::span<const RasterFace> faces, double scale, double grow, int threads) {
  if (!pixels || width <= 0 || height <= 0) return;
  // Each face's rows, to pass over faces outside a band at once.
  std::vector<std::pair<float, float>> rows(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // A face without points keeps these bounds; they clamp to an inverted range that no band
    // matches.
    double lo = 1e300, hi = -1e300;
    const RasterFace& f = faces[i];
    if (f.first + static_cast<std::size_t>(f.count) > points.size()) {
      rows[i] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};  // never drawn
      continue;
    }
    for (std::uint32_t k = 0; k < f.count; ++k) {
      const double y = points[f.first + k].y * scale;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    const double g = std::isfinite(grow) ? std::fabs(grow) + 1.0 : 1.0;
    // Kept within the buffer's rows and one beyond, so that the narrowing to
    // float is always in range.
    rows[i] = {static_cast<float>(std::clamp(lo - g, -1.0, height + 1.0)),
               static_cast<float>(std::clamp(hi + g, -1.0, height + 1.0))};
  }
  // Bands average at least 16 rows when there is more than one: a height of 100 allows 6, however
  // many threads are asked for.
  const int bands = std::clamp(threads, 1, std::max(1, height / 16));
  auto band = [&](int b) {
    // Neighbouring bands share their boundary value, so no row is missed or drawn twice: 100 rows
    // in 3 bands split at 33 and 66. The wide product avoids int overflow.
    const int y0 = static_cast<int>(static_cast<long long>(height) * b / bands);
    const int y1 = static_cast<int>(static_cast<long long>(height) * (b + 1) / bands);
    if (y1 <= y0) return;
    CoverageRaster raster(pixels, width, height, stride, y0, y1);
    std::vector<Pt> local;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (!(rows[i].second >= y0 && rows[i].first <= y1)) continue;
      const RasterFace& f = faces[i];
      local.resize(f.count);
      for (std::uint32_t k = 0; k < f.count; ++k) {
        const Pt& p = points[f.first + k];
        local[k] = {p.x * scale, p.y * scale};
      }
      raster.fill(local, f.color, grow);
    }
  };
  if (bands == 1) {
    band(0);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(bands - 1));
  // The threads hold references to this function's locals, so they must be joined before it
  // returns. The calling thread takes band 0 itself.
  for (int b = 1; b < bands; ++b) workers.emplace_back(band, b);
  band(0);
  for (std::thread& t : workers) t.join();
}

}  // namespace corvane
