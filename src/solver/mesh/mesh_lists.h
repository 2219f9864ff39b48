// Working lists of one sector-mesh build: points merged within a
// tolerance, de-duplicated constraint edges and distinct radii. Points and
// edges are found through hash tables, so a build stays linear in its size
// while giving the same lists as scans over everything added before.
// Internal to the mesher.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace mesh_lists {

// Thrown inside a build to abandon it; caught at build_sector_mesh.
struct MeshFail {};

// Open-addressing hash map from a 64-bit key to an int (-1 = absent).
class KeyMap {
 public:
  int find(long long key) const {
    if (slots_.empty()) return -1;
    for (size_t i = hash(key) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].value < 0) return -1;
      if (slots_[i].key == key) return slots_[i].value;
    }
  }
  void put(long long key, int value) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    size_t i = hash(key) & mask_;
    while (slots_[i].value >= 0 && slots_[i].key != key) i = (i + 1) & mask_;
    if (slots_[i].value < 0) ++used_;
    slots_[i] = {key, value};
  }

 private:
  struct Slot {
    long long key;
    int value;
  };
  static size_t hash(long long k) {
    unsigned long long z = static_cast<unsigned long long>(k) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<size_t>(z ^ (z >> 31));
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    const size_t cap = old.empty() ? 1024 : 2 * old.size();
    slots_.assign(cap, Slot{0, -1});
    mask_ = cap - 1;
    used_ = 0;
    for (const Slot& s : old)
      if (s.value >= 0) put(s.key, s.value);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

// Points of one build. Adding a point returns the first earlier point within
// the merge tolerance (squared distance <= tol^2), else appends it. A hash
// grid of cells 4 tol wide finds candidates in the 3 x 3 cells around the
// point, so the result equals that of a scan over all points in order.
struct PointList {
  std::vector<double> x, y;
  std::vector<int> next;  // chain of points in the same cell
  KeyMap head;
  double tol = 0;
  double cell = 0;

  // Cells that share a key merely share a chain: the distance test decides.
  static long long cell_key(long long ix, long long iy) {
    const unsigned long long k =
        static_cast<unsigned long long>(ix) * 0x9E3779B97F4A7C15ULL ^ static_cast<unsigned long long>(iy);
    return static_cast<long long>(k);
  }

  int add(double px, double py) {
    if (!std::isfinite(px) || !std::isfinite(py)) throw MeshFail{};
    const double fx = std::floor(px / cell), fy = std::floor(py / cell);
    if (!(std::fabs(fx) < 1e15 && std::fabs(fy) < 1e15)) throw MeshFail{};
    const long long ix = static_cast<long long>(fx), iy = static_cast<long long>(fy);
    int best = -1;
    const double t2 = tol * tol;
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (int k = head.find(cell_key(ix + dx, iy + dy)); k >= 0; k = next[k]) {
          const double ex = x[k] - px, ey = y[k] - py;
          if (ex * ex + ey * ey <= t2 && (best < 0 || k < best)) best = k;
        }
    if (best >= 0) return best;
    const int idx = static_cast<int>(x.size());
    x.push_back(px);
    y.push_back(py);
    const long long key = cell_key(ix, iy);
    next.push_back(head.find(key));
    head.put(key, idx);
    return idx;
  }
};

// Undirected constraint edges, de-duplicated, in order of first addition.
struct EdgeList {
  std::vector<int32_t> pairs;
  KeyMap seen;
  void add(int a, int b) {
    if (a == b) return;
    const long long lo = std::min(a, b), hi = std::max(a, b);
    const long long key = (lo << 32) | hi;
    if (seen.find(key) >= 0) return;
    seen.put(key, 1);
    pairs.push_back(static_cast<int32_t>(lo));
    pairs.push_back(static_cast<int32_t>(hi));
  }
};

// Distinct radii: a value within 1e-11 of one present is ignored.
struct RadiusList {
  std::set<double> values;
  void add(double r) {
    if (!std::isfinite(r)) return;
    auto it = values.lower_bound(r - 1e-11);
    if (it != values.end() && *it <= r + 1e-11) return;
    values.insert(r);
  }
};

}  // namespace mesh_lists
