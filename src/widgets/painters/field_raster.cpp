#include "widgets/painters/field_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "logic/field_quantities.h"
#include "widgets/painters/b_field_painter.h"

namespace corvane {

namespace {

constexpr QRgb kGrey = 0xFF2A2A2A;

// Sub-pixel precision of the rasteriser: 1/256 px.
constexpr int kSubBits = 8;
constexpr std::int64_t kOne = 1 << kSubBits;
constexpr std::int64_t kHalf = kOne / 2;
// Coordinates beyond this many pixels from the image are not rasterised
// (far outside any view; keeps the edge products well inside 64 bits).
constexpr double kFar = 1 << 20;

struct FixedPt {
  std::int64_t x, y;
};

// Pixel i has its centre at i·one + half.
std::int64_t firstPixel(std::int64_t v) {  // smallest i with i·one + half >= v
  const std::int64_t n = v - kHalf;
  return n >= 0 ? (n + kOne - 1) >> kSubBits : -((-n) >> kSubBits);
}
std::int64_t lastPixel(std::int64_t v) {  // largest i with i·one + half <= v
  const std::int64_t n = v - kHalf;
  return n >= 0 ? n >> kSubBits : -((-n + kOne - 1) >> kSubBits);
}

// The pixels whose centres the box of (a, b, c) holds, within the columns
// 0 .. w - 1 and the rows rowLo .. rowHi - 1.
struct PixelBox {
  std::int64_t x0, x1, y0, y1;
  bool empty() const { return x0 > x1 || y0 > y1; }
  std::int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};
PixelBox pixelBox(FixedPt a, FixedPt b, FixedPt c, int w, int rowLo, int rowHi) {
  return {std::max<std::int64_t>(firstPixel(std::min({a.x, b.x, c.x})), 0),
          std::min<std::int64_t>(lastPixel(std::max({a.x, b.x, c.x})), w - 1),
          std::max<std::int64_t>(firstPixel(std::min({a.y, b.y, c.y})), rowLo),
          std::min<std::int64_t>(lastPixel(std::max({a.y, b.y, c.y})), rowHi - 1)};
}

// Edge p→q: E(s) = (q.x − p.x)(s.y − p.y) − (q.y − p.y)(s.x − p.x) ≥ 0 inside
// a triangle turned so that its area is positive. On an edge, the pixel
// belongs to the triangle for which that edge runs upwards (or, when
// horizontal, to the right), so of two triangles sharing an edge exactly one
// paints it and nothing is painted twice.
inline std::int64_t edgeBias(std::int64_t dx, std::int64_t dy) { return dy < 0 || (dy == 0 && dx > 0) ? 0 : -1; }

// Whether the pixel centre s lies in (a, b, c) by the rule above.
bool covers(FixedPt a, FixedPt b, FixedPt c, FixedPt s) {
  const std::int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0) return false;
  if (area < 0) std::swap(b, c);
  auto inside = [&](FixedPt p, FixedPt q) {
    const std::int64_t dx = q.x - p.x, dy = q.y - p.y;
    return dx * (s.y - p.y) - dy * (s.x - p.x) + edgeBias(dx, dy) >= 0;
  };
  return inside(a, b) && inside(b, c) && inside(c, a);
}

// Pixels whose centre lies in the triangle (a, b, c), by the rule above.
void fillTri(QRgb* bits, std::int64_t stride, int w, int rowLo, int rowHi, FixedPt a, FixedPt b, FixedPt c,
             QRgb colour) {
  const PixelBox box = pixelBox(a, b, c, w, rowLo, rowHi);
  if (box.empty()) return;  // no pixel centre inside: most sub-triangles of a fine mesh
  const std::int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0) return;
  if (area < 0) std::swap(b, c);

  struct Edge {
    std::int64_t dx, dy, rowStart, bias;
  };
  const std::int64_t sx0 = box.x0 * kOne + kHalf, sy0 = box.y0 * kOne + kHalf;
  auto edge = [&](FixedPt p, FixedPt q) {
    Edge e;
    e.dx = q.x - p.x;
    e.dy = q.y - p.y;
    e.rowStart = e.dx * (sy0 - p.y) - e.dy * (sx0 - p.x);
    e.bias = edgeBias(e.dx, e.dy);
    return e;
  };
  Edge e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
  const std::int64_t step0 = -e0.dy * kOne, step1 = -e1.dy * kOne, step2 = -e2.dy * kOne;
  for (std::int64_t y = box.y0; y <= box.y1; ++y) {
    std::int64_t w0 = e0.rowStart + e0.bias, w1 = e1.rowStart + e1.bias, w2 = e2.rowStart + e2.bias;
    QRgb* row = bits + y * stride;
    for (std::int64_t x = box.x0; x <= box.x1; ++x) {
      if ((w0 | w1 | w2) >= 0) row[x] = colour;
      w0 += step0;
      w1 += step1;
      w2 += step2;
    }
    e0.rowStart += e0.dx * kOne;
    e1.rowStart += e1.dx * kOne;
    e2.rowStart += e2.dx * kOne;
  }
}

}  // namespace

QRgb midColour(QRgb a, QRgb b) {
  // Per 8-bit channel floor((a + b) / 2), without carries between channels.
  return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

QRgb flatColour(QRgb a, QRgb b, QRgb c) { return midColour(midColour(a, b), c); }

std::vector<float> nodalAverages(const MeshData& mesh, const std::vector<float>& values, bool greyNonMagnet) {
  const int nodes = meshNodeCount(mesh);
  const int elems = meshElementCount(mesh);
  std::vector<float> sum(static_cast<std::size_t>(nodes), 0.0f);
  std::vector<int> count(static_cast<std::size_t>(nodes), 0);
  for (int e = 0; e < elems; ++e) {
    if (greyNonMagnet && mesh.regions[static_cast<std::size_t>(e)] != kRegionMagnet) continue;
    int n[3];
    if (!elementNodes(mesh, e, n)) continue;
    const float v = static_cast<std::size_t>(e) < values.size() ? std::abs(values[static_cast<std::size_t>(e)]) : 0.0f;
    for (int k : n) {
      sum[static_cast<std::size_t>(k)] += v;
      ++count[static_cast<std::size_t>(k)];
    }
  }
  for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = count[i] > 0 ? sum[i] / static_cast<float>(count[i]) : 0.0f;
  return sum;
}

std::vector<QRgb> nodalColours(const std::vector<float>& averages, double u) {
  std::vector<QRgb> out(averages.size());
  for (std::size_t i = 0; i < averages.size(); ++i) out[i] = turbo(averages[i] * u);
  return out;
}

void rasteriseField(QImage& image, const MeshData& mesh, const std::vector<QRgb>& colours, bool greyNonMagnet,
                    const MeshToPixels& map) {
  if (image.isNull() || (image.format() != QImage::Format_ARGB32_Premultiplied &&
                         image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)) {
    return;
  }
  const int w = image.width(), h = image.height();
  QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
  const std::int64_t stride = image.bytesPerLine() / 4;
  const int nodes = meshNodeCount(mesh);
  if (colours.size() < static_cast<std::size_t>(nodes)) return;

  // Every node in fixed point once; nodes far outside the image are marked.
  std::vector<FixedPt> pts(static_cast<std::size_t>(nodes));
  std::vector<char> usable(static_cast<std::size_t>(nodes));
  const float* xy = mesh.nodesXyMm.data();
  for (int i = 0; i < nodes; ++i) {
    const double X = map.ax * xy[2 * i] + map.bx;
    const double Y = map.ay * xy[2 * i + 1] + map.by;
    const bool ok = X > -kFar && X < w + kFar && Y > -kFar && Y < h + kFar;  // false for NaN
    usable[static_cast<std::size_t>(i)] = ok;
    pts[static_cast<std::size_t>(i)] = ok ? FixedPt{std::llround(X * kOne), std::llround(Y * kOne)} : FixedPt{0, 0};
  }

  const int elems = meshElementCount(mesh);
  const std::int64_t maxX = static_cast<std::int64_t>(w) * kOne;
  // Rows rowLo .. rowHi - 1 of the image: each band is filled on its own,
  // and a pixel belongs to exactly one band, so bands may run in parallel.
  auto band = [&](int rowLo, int rowHi) {
    const std::int64_t bandTop = static_cast<std::int64_t>(rowLo) * kOne;
    const std::int64_t bandBottom = static_cast<std::int64_t>(rowHi) * kOne;
    for (int e = 0; e < elems; ++e) {
      int n[3];
      if (!elementNodes(mesh, e, n)) continue;
      if (!usable[n[0]] || !usable[n[1]] || !usable[n[2]]) continue;
      const FixedPt p0 = pts[n[0]], p1 = pts[n[1]], p2 = pts[n[2]];
      // Quick rejection of elements wholly outside the image or the band.
      if (std::max({p0.y, p1.y, p2.y}) < bandTop || std::min({p0.y, p1.y, p2.y}) > bandBottom ||
          std::max({p0.x, p1.x, p2.x}) < 0 || std::min({p0.x, p1.x, p2.x}) > maxX) {
        continue;
      }
      // The sub-triangles lie inside the element's box: no pixel centre in
      // it, nothing to paint.
      const PixelBox box = pixelBox(p0, p1, p2, w, rowLo, rowHi);
      if (box.empty()) continue;
      if (greyNonMagnet && mesh.regions[static_cast<std::size_t>(e)] != kRegionMagnet) {
        fillTri(bits, stride, w, rowLo, rowHi, p0, p1, p2, kGrey);
        continue;
      }
      const QRgb c0 = colours[n[0]], c1 = colours[n[1]], c2 = colours[n[2]];
      const QRgb c01 = midColour(c0, c1), c12 = midColour(c1, c2), c02 = midColour(c0, c2);
      // Midpoints symmetric in their two ends, so a neighbour sharing the edge
      // finds the very same point.
      const FixedPt m01{(p0.x + p1.x) >> 1, (p0.y + p1.y) >> 1};
      const FixedPt m12{(p1.x + p2.x) >> 1, (p1.y + p2.y) >> 1};
      const FixedPt m20{(p2.x + p0.x) >> 1, (p2.y + p0.y) >> 1};
      const FixedPt sub[4][3] = {{p0, m01, m20}, {p1, m12, m01}, {p2, m20, m12}, {m01, m12, m20}};
      const QRgb flat[4] = {flatColour(c0, c01, c02), flatColour(c1, c12, c01), flatColour(c2, c02, c12),
                            flatColour(c01, c12, c02)};
      if (box.count() <= 2) {
        // An element about a pixel in size: test its few pixel centres
        // against the sub-triangles directly, the last one painted first, so
        // that the pixels are those the four fills would leave.
        for (std::int64_t y = box.y0; y <= box.y1; ++y) {
          for (std::int64_t x = box.x0; x <= box.x1; ++x) {
            const FixedPt s{x * kOne + kHalf, y * kOne + kHalf};
            for (int k = 3; k >= 0; --k) {
              if (covers(sub[k][0], sub[k][1], sub[k][2], s)) {
                bits[y * stride + x] = flat[k];
                break;
              }
            }
          }
        }
        continue;
      }
      for (int k = 0; k < 4; ++k) fillTri(bits, stride, w, rowLo, rowHi, sub[k][0], sub[k][1], sub[k][2], flat[k]);
    }
  };
  // Large meshes are filled in a few horizontal bands on their own threads;
  // the pixels are the same whatever the split.
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const int bands = elems < 20000 || h < 64 ? 1 : static_cast<int>(std::min(hw, 4u));
  if (bands <= 1) {
    band(0, h);
    return;
  }
  std::vector<std::thread> pool;
  for (int b = 1; b < bands; ++b) pool.emplace_back(band, h * b / bands, h * (b + 1) / bands);
  band(0, h / bands);
  for (std::thread& t : pool) t.join();
}

std::vector<QLineF> fluxLineSegments(const MeshData& mesh, const std::vector<float>& az) {
  std::vector<QLineF> out;
  if (az.empty()) return out;
  float lo = az[0], hi = az[0];
  for (float a : az) {
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  const double aMin = lo, aMax = hi;
  if (!(aMax - aMin >= 1e-12)) return out;  // constant, or NaN among them
  std::array<double, 39> levels;
  for (int i = 1; i <= 39; ++i) levels[static_cast<std::size_t>(i - 1)] = aMin + i * (aMax - aMin) / 40;

  const int elems = meshElementCount(mesh);
  const float* xy = mesh.nodesXyMm.data();
  for (int e = 0; e < elems; ++e) {
    int n[3];
    if (!elementNodes(mesh, e, n)) continue;
    if (static_cast<std::size_t>(std::max({n[0], n[1], n[2]})) >= az.size()) continue;
    const double v[3] = {az[n[0]], az[n[1]], az[n[2]]};
    const double vMin = std::min({v[0], v[1], v[2]}), vMax = std::max({v[0], v[1], v[2]});
    // Only the levels with vMin < L <= vMax can cross an edge of this element.
    const auto first = std::upper_bound(levels.begin(), levels.end(), vMin);
    for (auto it = first; it != levels.end() && *it <= vMax; ++it) {
      const double level = *it;
      QPointF hits[2];
      int count = 0;
      for (int k = 0; k < 3 && count < 2; ++k) {
        const int a = n[k], b = n[(k + 1) % 3];
        const double va = v[k], vb = v[(k + 1) % 3];
        if ((va < level && level <= vb) || (vb < level && level <= va)) {
          const double t = (level - va) / (vb - va);
          const double ax = xy[2 * a], ay = xy[2 * a + 1];
          hits[count++] = QPointF(ax + t * (xy[2 * b] - ax), ay + t * (xy[2 * b + 1] - ay));
        }
      }
      if (count == 2) out.emplace_back(hits[0], hits[1]);
    }
  }
  return out;
}

}  // namespace corvane
