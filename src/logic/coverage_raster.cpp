#include "logic/coverage_raster.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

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
  out.clear();
  const std::size_t n = in.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Pt& a = in[k];
    const Pt& b = in[(k + 1) % n];
    const bool ia = inside(a);
    const bool ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(at(a, b));
  }
}

// Each of the four channels of x times a/255, rounded; two channels per
// multiplication.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// Source over with the premultiplied source scaled by the coverage (0..255).
inline std::uint32_t blend(std::uint32_t dst, std::uint32_t premul, std::uint32_t cover) {
  const std::uint32_t s = byteMul(premul, cover);
  return s + byteMul(dst, 255 - (s >> 24));
}

}  // namespace

std::vector<Pt> grownOutline(std::span<const Pt> polygon, double by) {
  std::vector<Pt> p;
  p.reserve(polygon.size());
  for (const Pt& q : polygon) {
    if (p.empty() || !(q == p.back())) p.push_back(q);
  }
  while (p.size() > 1 && p.front() == p.back()) p.pop_back();
  const std::size_t n = p.size();
  if (n < 3 || by == 0.0) return p;
  const double orient = twiceSignedArea(p) >= 0 ? 1.0 : -1.0;
  // Outward unit normal of the edge from k to k + 1.
  std::vector<Pt> normal(n);
  for (std::size_t k = 0; k < n; ++k) {
    const Pt& a = p[k];
    const Pt& b = p[(k + 1) % n];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    normal[k] = len > 0 ? Pt{dy / len * orient, -dx / len * orient} : Pt{0.0, 0.0};
  }
  std::vector<Pt> out;
  out.reserve(2 * n);
  for (std::size_t k = 0; k < n; ++k) {
    const Pt& n1 = normal[(k + n - 1) % n];
    const Pt& n2 = normal[k];
    const double c = n1.x * n2.x + n1.y * n2.y;
    if (c > -0.5) {
      const double f = by / (1.0 + c);
      out.push_back({p[k].x + (n1.x + n2.x) * f, p[k].y + (n1.y + n2.y) * f});
    } else {
      out.push_back({p[k].x + n1.x * by, p[k].y + n1.y * by});
      out.push_back({p[k].x + n2.x * by, p[k].y + n2.y * by});
    }
  }
  return out;
}

CoverageRaster::CoverageRaster(std::uint32_t* pixels, int width, int height, int stride)
    : pixels_(pixels),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(stride),
      acc_(static_cast<std::size_t>(width_ + 2) * static_cast<std::size_t>(height_), 0.0f),
      rowMin_(static_cast<std::size_t>(height_), 0),
      rowMax_(static_cast<std::size_t>(height_), -1) {
  for (int y = 0; y < height_; ++y) rowMin_[y] = width_ + 1;
}

// Adds the signed area of the edge to the rows it crosses; both ends lie
// within [0, width] x [0, height].
void CoverageRaster::addEdge(Pt p0, Pt p1) {
  if (p0.y == p1.y) return;
  const double dir = p0.y < p1.y ? 1.0 : -1.0;
  if (dir < 0) std::swap(p0, p1);
  const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  const int stride = width_ + 2;
  double x = p0.x;
  const int yEnd = std::min(height_, static_cast<int>(std::ceil(p1.y)));
  for (int y = std::max(0, static_cast<int>(p0.y)); y < yEnd; ++y) {
    const double dy = std::min(y + 1.0, p1.y) - std::max(static_cast<double>(y), p0.y);
    const double xnext = x + dxdy * dy;
    const double d = dy * dir;
    double x0 = std::min(x, xnext), x1 = std::max(x, xnext);
    x0 = std::clamp(x0, 0.0, static_cast<double>(width_));
    x1 = std::clamp(x1, 0.0, static_cast<double>(width_));
    float* row = acc_.data() + static_cast<std::size_t>(y) * stride;
    const double x0floor = std::floor(x0);
    const int x0i = static_cast<int>(x0floor);
    const double x1ceil = std::ceil(x1);
    const int x1i = static_cast<int>(x1ceil);
    if (x1i <= x0i + 1) {
      const double xmf = 0.5 * (x0 + x1) - x0floor;
      row[x0i] += static_cast<float>(d - d * xmf);
      row[x0i + 1] += static_cast<float>(d * xmf);
    } else {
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
    rowMin_[y] = std::min(rowMin_[y], x0i);
    rowMax_[y] = std::max(rowMax_[y], x1i);
    x = xnext;
  }
}

void CoverageRaster::fill(std::span<const Pt> polygon, std::uint32_t argb, double grow) {
  if (polygon.size() < 3 || width_ == 0 || height_ == 0) return;
  for (const Pt& q : polygon) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
  }
  if (!std::isfinite(grow)) grow = 0.0;
  work_ = grow != 0.0 ? grownOutline(polygon, grow) : std::vector<Pt>(polygon.begin(), polygon.end());
  if (work_.size() < 3) return;

  // Clip to the buffer: left, right, top, bottom.
  const double w = width_, h = height_;
  clipAgainst(work_, clip_, [](const Pt& q) { return q.x >= 0; },
              [](const Pt& a, const Pt& b) { return Pt{0.0, a.y + (b.y - a.y) * (0 - a.x) / (b.x - a.x)}; });
  clipAgainst(clip_, work_, [w](const Pt& q) { return q.x <= w; },
              [w](const Pt& a, const Pt& b) { return Pt{w, a.y + (b.y - a.y) * (w - a.x) / (b.x - a.x)}; });
  clipAgainst(work_, clip_, [](const Pt& q) { return q.y >= 0; },
              [](const Pt& a, const Pt& b) { return Pt{a.x + (b.x - a.x) * (0 - a.y) / (b.y - a.y), 0.0}; });
  clipAgainst(clip_, work_, [h](const Pt& q) { return q.y <= h; },
              [h](const Pt& a, const Pt& b) { return Pt{a.x + (b.x - a.x) * (h - a.y) / (b.y - a.y), h}; });
  if (work_.size() < 3) return;

  double ymin = h, ymax = 0.0;
  for (std::size_t k = 0; k < work_.size(); ++k) {
    // Cuts of nearly parallel edges can land a rounding error outside.
    work_[k].x = std::clamp(work_[k].x, 0.0, w);
    work_[k].y = std::clamp(work_[k].y, 0.0, h);
    ymin = std::min(ymin, work_[k].y);
    ymax = std::max(ymax, work_[k].y);
  }
  for (std::size_t k = 0; k < work_.size(); ++k) addEdge(work_[k], work_[(k + 1) % work_.size()]);

  const std::uint32_t a = argb >> 24;
  auto premul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  const std::uint32_t src = (a << 24) | (premul((argb >> 16) & 0xFF) << 16) | (premul((argb >> 8) & 0xFF) << 8) |
                            premul(argb & 0xFF);
  const int stride = width_ + 2;
  const int y0 = std::max(0, static_cast<int>(ymin));
  const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(ymax)));
  for (int y = y0; y <= y1; ++y) {
    if (rowMax_[y] < rowMin_[y]) continue;
    float* row = acc_.data() + static_cast<std::size_t>(y) * stride;
    std::uint32_t* out = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
    const int xEnd = std::min(rowMax_[y], width_ + 1);
    float sum = 0.0f;
    for (int x = rowMin_[y]; x <= xEnd; ++x) {
      sum += row[x];
      row[x] = 0.0f;
      if (x >= width_) continue;
      const float cov = std::min(std::fabs(sum), 1.0f);
      const auto cover = static_cast<std::uint32_t>(cov * 255.0f + 0.5f);
      if (cover == 0) continue;
      out[x] = (cover == 255 && a == 255) ? src : blend(out[x], src, cover);
    }
    rowMin_[y] = width_ + 1;
    rowMax_[y] = -1;
  }
}

}  // namespace corvane
