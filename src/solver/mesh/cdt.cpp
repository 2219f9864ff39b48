#include "mesh/cdt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// Thrown by Meter::tick when the caller's poll asks to stop; caught at the
// entry points.
struct Cancelled {};

// The work counter of one triangulation and its polls of the caller.
struct Meter {
  CdtControl* control = nullptr;  // not owned; may be null
  int64_t work = 0;
  int64_t next_poll = CDT_POLL_WORK;

  explicit Meter(CdtControl* c) : control(c) {
    if (control != nullptr) {
      work = control->work;
      next_poll = (work / CDT_POLL_WORK + 1) * CDT_POLL_WORK;
    }
  }
  // Counts n triangle visits; polls once each time the count passes a
  // multiple of CDT_POLL_WORK and throws Cancelled when told to stop.
  void tick(int64_t n = 1) {
    work += n;
    if (work < next_poll) return;
    next_poll = (work / CDT_POLL_WORK + 1) * CDT_POLL_WORK;
    if (control == nullptr) return;
    control->work = work;
    if (control->poll == nullptr) return;
    ++control->polls;
    if (control->poll(control->user) != 0) {
      control->cancelled = 1;
      throw Cancelled{};
    }
  }
  void finish() {
    if (control != nullptr) control->work = work;
  }
};

// One triangle of the working triangulation: vertices counter-clockwise,
// nb[i] the triangle across the edge opposite v[i] (-1: none).
struct Tri {
  int v[3];
  int nb[3];
};

// Working triangulation with adjacency. Points n, n+1, n+2 are the
// super-triangle vertices. Owned by one call of cdt_triangulate.
struct Work {
  int n = 0;
  std::vector<double> x, y;
  std::vector<Tri> t;
  std::vector<char> dead;
  std::vector<int> free_slots;
  std::vector<int> vtri;   // one live triangle per vertex, -1 before insertion
  std::vector<int> stamp;  // per triangle scratch marks
  int stamp_now = 0;
  mutable Meter meter{nullptr};  // counts the visits of every walk and test
};

// Twice the signed area of (a, b, c): > 0 when counter-clockwise.
double orient(const Work& w, int a, int b, int c) {
  return (w.x[b] - w.x[a]) * (w.y[c] - w.y[a]) - (w.y[b] - w.y[a]) * (w.x[c] - w.x[a]);
}

bool tri_in_circle(const Work& w, int t, int p) {
  w.meter.tick();
  const Tri& T = w.t[t];
  return cdt_in_circumcircle(w.x[T.v[0]], w.y[T.v[0]], w.x[T.v[1]], w.y[T.v[1]], w.x[T.v[2]], w.y[T.v[2]], w.x[p],
                             w.y[p]) != 0;
}

// In-circle determinant for the counter-clockwise triangle (a, b, c): > 0
// when d lies inside its circumcircle. Used to pick the Delaunay apex when
// a cavity beside a constraint is re-triangulated.
double in_circle_det(const Work& w, int a, int b, int c, int d) {
  w.meter.tick();
  const double adx = w.x[a] - w.x[d], ady = w.y[a] - w.y[d];
  const double bdx = w.x[b] - w.x[d], bdy = w.y[b] - w.y[d];
  const double cdx = w.x[c] - w.x[d], cdy = w.y[c] - w.y[d];
  const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
  return adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
}

int index_in(const Tri& T, int v) { return T.v[0] == v ? 0 : (T.v[1] == v ? 1 : (T.v[2] == v ? 2 : -1)); }

// Index in T of the vertex that is neither a nor b.
int index_other(const Tri& T, int a, int b) {
  for (int i = 0; i < 3; ++i)
    if (T.v[i] != a && T.v[i] != b) return i;
  return -1;
}

int new_stamp(Work& w) {
  if (w.stamp.size() < w.t.size()) w.stamp.resize(w.t.size(), 0);
  if (++w.stamp_now == 0x7fffffff) {
    std::fill(w.stamp.begin(), w.stamp.end(), 0);
    w.stamp_now = 1;
  }
  return w.stamp_now;
}

int alloc_tri(Work& w, std::vector<int>& reuse) {
  if (!reuse.empty()) {
    const int s = reuse.back();
    reuse.pop_back();
    w.dead[s] = 0;
    return s;
  }
  if (!w.free_slots.empty()) {
    const int s = w.free_slots.back();
    w.free_slots.pop_back();
    w.dead[s] = 0;
    return s;
  }
  w.t.push_back(Tri{});
  w.dead.push_back(0);
  w.stamp.push_back(0);
  return static_cast<int>(w.t.size()) - 1;
}

// Walks from triangle `start` towards point p through edges that p lies
// beyond. Returns the triangle that contains p, or -1 when the walk leaves
// the triangulation or exceeds one step per triangle.
int locate(const Work& w, int p, int start) {
  int t = start;
  const size_t limit = w.t.size() + 16;
  for (size_t step = 0; step < limit; ++step) {
    w.meter.tick();
    const Tri& T = w.t[t];
    bool moved = false;
    for (int k = 0; k < 3; ++k) {
      const int e = static_cast<int>((k + step) % 3);  // rotate the first edge: no cycling
      if (orient(w, T.v[(e + 1) % 3], T.v[(e + 2) % 3], p) < 0.0) {
        if (T.nb[e] < 0) return -1;
        t = T.nb[e];
        moved = true;
        break;
      }
    }
    if (!moved) return t;
  }
  return -1;
}

struct BoundaryEdge {
  int a, b, outside;
};

// Sets up w with the super-triangle around the n points.
void work_init(Work& w, const double* x, const double* y, int n) {
  w.n = n;
  w.x.assign(x, x + n);
  w.y.assign(y, y + n);
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::sqrt(x[i] * x[i] + y[i] * y[i]));
  if (!(m > 0.0)) m = 1.0;
  m *= 20.0;
  w.x.push_back(0.0);
  w.y.push_back(3.0 * m);
  w.x.push_back(-3.0 * m);
  w.y.push_back(-2.0 * m);
  w.x.push_back(3.0 * m);
  w.y.push_back(-2.0 * m);
  w.t.assign(1, Tri{{n, n + 1, n + 2}, {-1, -1, -1}});
  w.dead.assign(1, 0);
  w.stamp.assign(1, 0);
  w.vtri.assign(n + 3, -1);
  w.vtri[n] = w.vtri[n + 1] = w.vtri[n + 2] = 0;
}

// Bowyer-Watson insertion of every point in index order, with adjacency.
// The cavity of p is the connected set of triangles whose circumcircle holds
// p strictly, grown from the triangle that contains p.
void work_insert_all(Work& w) {
  const int n = w.n;
  std::vector<int> bad, stack, reuse;
  std::vector<BoundaryEdge> boundary;
  std::vector<int> start_of(n + 3, -1), end_of(n + 3, -1);
  std::vector<int> made;
  int last = 0;
  for (int p = 0; p < n; ++p) {
    int seed = locate(w, p, last);
    if (seed >= 0 && !tri_in_circle(w, seed, p)) seed = -1;
    if (seed < 0) {
      // Only a point that duplicates an earlier one, or a failed walk,
      // lands here: fall back to the exhaustive search.
      for (size_t i = 0; i < w.t.size(); ++i) {
        if (w.dead[i]) {
          w.meter.tick();
          continue;
        }
        if (tri_in_circle(w, static_cast<int>(i), p)) {
          seed = static_cast<int>(i);
          break;
        }
      }
      if (seed < 0) continue;
    }
    const int visit = new_stamp(w);
    bad.clear();
    stack.clear();
    stack.push_back(seed);
    w.stamp[seed] = visit;
    while (!stack.empty()) {
      const int t = stack.back();
      stack.pop_back();
      bad.push_back(t);
      for (int e = 0; e < 3; ++e) {
        const int nb = w.t[t].nb[e];
        if (nb < 0 || w.stamp[nb] == visit || w.stamp[nb] == -visit) continue;
        if (tri_in_circle(w, nb, p)) {
          w.stamp[nb] = visit;
          stack.push_back(nb);
        } else {
          w.stamp[nb] = -visit;  // tested, not in the cavity
        }
      }
    }
    boundary.clear();
    for (int t : bad)
      for (int e = 0; e < 3; ++e) {
        const int nb = w.t[t].nb[e];
        if (nb >= 0 && w.stamp[nb] == visit) continue;
        boundary.push_back({w.t[t].v[(e + 1) % 3], w.t[t].v[(e + 2) % 3], nb});
      }
    reuse.assign(bad.begin(), bad.end());
    std::reverse(reuse.begin(), reuse.end());
    for (int t : bad) w.dead[t] = 1;
    made.clear();
    for (const BoundaryEdge& be : boundary) {
      const int s = alloc_tri(w, reuse);
      Tri& T = w.t[s];
      T.v[0] = be.a;
      T.v[1] = be.b;
      T.v[2] = p;
      T.nb[0] = T.nb[1] = -1;
      T.nb[2] = be.outside;
      if (be.outside >= 0) {
        const int k = index_other(w.t[be.outside], be.a, be.b);
        if (k >= 0) w.t[be.outside].nb[k] = s;
      }
      start_of[be.a] = s;
      end_of[be.b] = s;
      made.push_back(s);
    }
    for (int s : made) {
      Tri& T = w.t[s];
      T.nb[0] = start_of[T.v[1]];  // across (b, p): the new triangle that starts at b
      T.nb[1] = end_of[T.v[0]];    // across (p, a): the new triangle that ends at a
    }
    for (int s : made) {
      const Tri& T = w.t[s];
      start_of[T.v[0]] = -1;
      end_of[T.v[1]] = -1;
      w.vtri[T.v[0]] = w.vtri[T.v[1]] = w.vtri[T.v[2]] = s;
    }
    for (int s : reuse) w.free_slots.push_back(s);  // leftover slots stay dead
    if (!made.empty()) last = made.front();
  }
}

// Copies the live triangles without super vertices into a malloc'd array.
CdtResult work_extract(const Work& w, int32_t** tris, int* count) {
  size_t m = 0;
  for (size_t i = 0; i < w.t.size(); ++i)
    if (!w.dead[i] && w.t[i].v[0] < w.n && w.t[i].v[1] < w.n && w.t[i].v[2] < w.n) ++m;
  if (m == 0) return CDT_FAIL;
  auto* out = static_cast<int32_t*>(std::malloc(3 * m * sizeof(int32_t)));
  if (!out) return CDT_FAIL;
  size_t k = 0;
  for (size_t i = 0; i < w.t.size(); ++i) {
    const Tri& T = w.t[i];
    if (w.dead[i] || T.v[0] >= w.n || T.v[1] >= w.n || T.v[2] >= w.n) continue;
    out[k++] = T.v[0];
    out[k++] = T.v[1];
    out[k++] = T.v[2];
  }
  *tris = out;
  *count = static_cast<int>(m);
  return CDT_OK;
}

// Calls f(t, i) for the triangles around vertex s (i: index of s in t) until
// f returns true. Bounded by the number of triangles. Returns whether f
// stopped the walk.
template <class F>
bool for_each_around(const Work& w, int s, F f) {
  const int t0 = w.vtri[s];
  if (t0 < 0) return false;
  const size_t limit = w.t.size() + 1;
  int t = t0;
  for (size_t k = 0; k < limit; ++k) {  // counter-clockwise
    w.meter.tick();
    const int i = index_in(w.t[t], s);
    if (i < 0) return false;
    if (f(t, i)) return true;
    const int nx = w.t[t].nb[(i + 1) % 3];
    if (nx < 0) break;
    if (nx == t0) return false;
    t = nx;
  }
  t = t0;
  for (size_t k = 0; k < limit; ++k) {  // clockwise, after meeting the hull
    w.meter.tick();
    const int i = index_in(w.t[t], s);
    if (i < 0) return false;
    const int nx = w.t[t].nb[(i + 2) % 3];
    if (nx < 0 || nx == t0) return false;
    t = nx;
    const int j = index_in(w.t[t], s);
    if (j < 0) return false;
    if (f(t, j)) return true;
  }
  return false;
}

bool has_edge(const Work& w, int s, int e) {
  return for_each_around(w, s, [&](int t, int i) { return w.t[t].v[(i + 1) % 3] == e || w.t[t].v[(i + 2) % 3] == e; });
}

// True when point c lies on the open segment s-e, given o = orient(s, e, c):
// the sine of its angle off the segment is below 1e-10 and it lies between
// the ends.
bool on_segment(const Work& w, int s, int e, int c, double o) {
  const double dx = w.x[e] - w.x[s], dy = w.y[e] - w.y[s];
  const double cx = w.x[c] - w.x[s], cy = w.y[c] - w.y[s];
  const double l2 = dx * dx + dy * dy, c2 = cx * cx + cy * cy;
  const double dot = dx * cx + dy * cy;
  return std::fabs(o) <= 1e-10 * std::sqrt(l2 * c2) && dot > 0.0 && c2 < l2;
}

// Triangulates the pseudo-polygon a, chain[0..m), b whose chain lies to the
// left of a->b, choosing at each edge the apex whose circumcircle holds no
// other chain point (constrained Delaunay). Appends counter-clockwise
// triangles to out. Explicit stack: depth is bounded by m.
void triangulate_pseudo_polygon(const Work& w, int a, int b, const std::vector<int>& chain,
                                std::vector<std::array<int, 3>>& out) {
  struct Task {
    int a, b, lo, hi;
  };
  std::vector<Task> tasks{{a, b, 0, static_cast<int>(chain.size())}};
  while (!tasks.empty()) {
    const Task k = tasks.back();
    tasks.pop_back();
    if (k.lo >= k.hi) continue;
    int c = k.lo;
    for (int i = k.lo + 1; i < k.hi; ++i)
      if (in_circle_det(w, k.a, k.b, chain[c], chain[i]) > 0.0) c = i;
    out.push_back({k.a, k.b, chain[c]});
    tasks.push_back({k.a, chain[c], k.lo, c});
    tasks.push_back({chain[c], k.b, c + 1, k.hi});
  }
}

// Replaces the triangles `crossed` by the constrained triangulation of the
// two sides of s-e. Leaves w unchanged and returns false when the new
// triangles would not be a valid counter-clockwise replacement.
bool retriangulate(Work& w, const std::vector<int>& crossed, int s, int e, const std::vector<int>& left,
                   std::vector<int> right) {
  std::vector<std::array<int, 3>> tris;
  triangulate_pseudo_polygon(w, s, e, left, tris);
  std::reverse(right.begin(), right.end());
  triangulate_pseudo_polygon(w, e, s, right, tris);
  if (tris.size() != crossed.size()) return false;
  for (const auto& T : tris)
    if (!(orient(w, T[0], T[1], T[2]) > 0.0)) return false;

  const int mark = new_stamp(w);
  for (int t : crossed) w.stamp[t] = mark;
  struct DirEdge {
    long long key;
    int tri;
    int slot;
  };  // key = from * (n+3) + to
  const long long nv = w.n + 3;
  std::vector<DirEdge> outside;
  for (int t : crossed)
    for (int k = 0; k < 3; ++k) {
      const int nb = w.t[t].nb[k];
      if (nb >= 0 && w.stamp[nb] == mark) continue;
      const long long f = w.t[t].v[(k + 1) % 3], to = w.t[t].v[(k + 2) % 3];
      outside.push_back({f * nv + to, nb, -1});
    }
  std::vector<DirEdge> inner;
  for (size_t j = 0; j < tris.size(); ++j) {
    const int slot = crossed[j];
    Tri& T = w.t[slot];
    for (int k = 0; k < 3; ++k) {
      T.v[k] = tris[j][k];
      T.nb[k] = -1;
    }
    for (int k = 0; k < 3; ++k) {
      const long long f = T.v[(k + 1) % 3], to = T.v[(k + 2) % 3];
      inner.push_back({f * nv + to, slot, k});
    }
  }
  w.meter.tick(static_cast<int64_t>(outside.size() + inner.size()));
  auto by_key = [](const DirEdge& a, const DirEdge& b) { return a.key < b.key; };
  std::sort(outside.begin(), outside.end(), by_key);
  std::vector<DirEdge> sorted_inner = inner;
  std::sort(sorted_inner.begin(), sorted_inner.end(), by_key);
  for (const DirEdge& d : inner) {
    const long long f = d.key / nv, to = d.key % nv;
    Tri& T = w.t[d.tri];
    auto it = std::lower_bound(outside.begin(), outside.end(), DirEdge{d.key, 0, 0}, by_key);
    if (it != outside.end() && it->key == d.key) {
      T.nb[d.slot] = it->tri;
      if (it->tri >= 0) {
        const int k = index_other(w.t[it->tri], static_cast<int>(f), static_cast<int>(to));
        if (k >= 0) w.t[it->tri].nb[k] = d.tri;
      }
      continue;
    }
    const long long rev = to * nv + f;
    auto jt = std::lower_bound(sorted_inner.begin(), sorted_inner.end(), DirEdge{rev, 0, 0}, by_key);
    if (jt != sorted_inner.end() && jt->key == rev) T.nb[d.slot] = jt->tri;
  }
  for (int t : crossed)
    for (int k = 0; k < 3; ++k) w.vtri[w.t[t].v[k]] = t;
  return true;
}

// Forces the segment u-v into the triangulation. A point lying on the
// segment splits it into pieces that are recovered in turn. Every piece
// handed back as an edge is appended to `leaves` (pairs). Returns the
// number of pieces that could not be recovered (0 on success).
int recover_edge(Work& w, int u, int v, std::vector<int32_t>& pieces, std::vector<int32_t>& leaves) {
  std::vector<std::pair<int, int>> todo{{u, v}};
  std::vector<int> crossed, left, right;
  int failed = 0;
  size_t budget = 2 * static_cast<size_t>(w.n) + 8;  // every split consumes a point
  while (!todo.empty() && budget-- > 0) {
    const auto [s, e] = todo.back();
    todo.pop_back();
    if (s == e) continue;
    if (s != u || e != v) {
      pieces.push_back(s);
      pieces.push_back(e);
    }
    if (has_edge(w, s, e)) {
      leaves.push_back(s);
      leaves.push_back(e);
      continue;
    }
    int t0 = -1, a = -1, b = -1, split = -1;
    for_each_around(w, s, [&](int t, int i) {
      const int ta = w.t[t].v[(i + 1) % 3], tb = w.t[t].v[(i + 2) % 3];
      const double oa = orient(w, s, e, ta), ob = orient(w, s, e, tb);
      if (on_segment(w, s, e, ta, oa)) {
        split = ta;
        return true;
      }
      if (on_segment(w, s, e, tb, ob)) {
        split = tb;
        return true;
      }
      if (oa < 0.0 && ob > 0.0) {
        t0 = t;
        a = ta;
        b = tb;
        return true;
      }
      return false;
    });
    if (split < 0 && t0 >= 0) {
      crossed.assign(1, t0);
      right.assign(1, a);
      left.assign(1, b);
      int t = t0;
      bool done = false;
      const size_t limit = w.t.size() + 1;
      for (size_t k = 0; k < limit; ++k) {
        w.meter.tick();
        const int ki = index_other(w.t[t], a, b);
        const int nb = ki < 0 ? -1 : w.t[t].nb[ki];
        if (nb < 0) break;
        const int ko = index_other(w.t[nb], a, b);
        if (ko < 0) break;
        const int wv = w.t[nb].v[ko];
        crossed.push_back(nb);
        if (wv == e) {
          done = true;
          break;
        }
        const double o = orient(w, s, e, wv);
        if (on_segment(w, s, e, wv, o)) {
          split = wv;
          break;
        }
        if (o > 0.0) {
          left.push_back(wv);
          b = wv;
        } else {
          right.push_back(wv);
          a = wv;
        }
        t = nb;
      }
      if (split < 0) {
        if (!done || !retriangulate(w, crossed, s, e, left, right)) {
          ++failed;
        } else {
          leaves.push_back(s);
          leaves.push_back(e);
        }
        continue;
      }
    }
    if (split >= 0) {
      todo.push_back({split, e});
      todo.push_back({s, split});
      continue;
    }
    ++failed;
  }
  return failed + static_cast<int>(todo.size());
}

long long edge_key(int a, int b) {
  const long long lo = std::min(a, b), hi = std::max(a, b);
  return (lo << 32) | hi;
}

double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

}  // namespace

int cdt_in_circumcircle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
  // The closed circumcentre formula, evaluated with vertex a as origin:
  // the same value in exact arithmetic, but without the cancellation that
  // |a|^2-sized terms cause for small triangles far from the axis.
  bx -= ax;
  by -= ay;
  cx -= ax;
  cy -= ay;
  px -= ax;
  py -= ay;
  ax = 0.0;
  ay = 0.0;
  const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  if (!(std::fabs(d) >= 1e-20)) return 0;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
  const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
  const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
  const double d2 = (px - ux) * (px - ux) + (py - uy) * (py - uy);
  return r2 - r2 * 1e-12 > d2 ? 1 : 0;
}

CdtResult cdt_bowyer_watson(const double* x, const double* y, int n, int32_t** tris, int* count) {
  if (n < 3 || !x || !y || !tris || !count) return CDT_FAIL;
  try {
    Work w;
    work_init(w, x, y, n);
    work_insert_all(w);
    return work_extract(w, tris, count);
  } catch (const std::bad_alloc&) {
    return CDT_FAIL;
  }
}

namespace {

// Edge table of the flip passes: for every undirected edge its triangles and
// the node of each opposite the edge (count 3 or more: not a manifold edge).
struct FlipEdges {
  struct Info {
    int tri[2];
    int opp[2];
    int count;
  };
  std::vector<long long> keys;  // sorted, one per edge ever seen
  std::vector<Info> info;       // parallel to keys

  int find(long long key) const {
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    return (it != keys.end() && *it == key) ? static_cast<int>(it - keys.begin()) : -1;
  }
  void add(int e, int t, int opp) {
    Info& in = info[e];
    if (in.count < 2) {
      in.tri[in.count] = t;
      in.opp[in.count] = opp;
    }
    ++in.count;
  }
  // Replaces triangle `old_t` of edge e by (t, opp).
  void replace(int e, int old_t, int t, int opp) {
    Info& in = info[e];
    for (int i = 0; i < 2 && i < in.count; ++i)
      if (in.tri[i] == old_t) {
        in.tri[i] = t;
        in.opp[i] = opp;
        return;
      }
  }
};

}  // namespace

void cdt_flip_pass(int32_t* tris, int count, const double* x, const double* y, const int32_t* edges, int n_edges,
                   CdtControl* control) {
  if (!tris || count <= 0) return;
  Meter meter(control);
  try {
    std::vector<long long> ckeys;
    try {
      for (int i = 0; i < n_edges && edges; ++i)
        if (edges[2 * i] != edges[2 * i + 1]) ckeys.push_back(edge_key(edges[2 * i], edges[2 * i + 1]));
      std::sort(ckeys.begin(), ckeys.end());
    } catch (const std::bad_alloc&) {
      ckeys.clear();  // run with no constraint keys
    }
    // The edge table holds every edge that exists or can arise: the
    // edges of the triangles now plus, per flip, the new diagonal, which
    // is inserted when it appears (kept sorted by key).
    FlipEdges fe;
    {
      std::vector<long long> all(3 * static_cast<size_t>(count));
      for (int t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k) all[3 * t + k] = edge_key(tris[3 * t + k], tris[3 * t + (k + 1) % 3]);
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
      fe.keys = std::move(all);
      fe.info.assign(fe.keys.size(), FlipEdges::Info{{-1, -1}, {-1, -1}, 0});
      for (int t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
          fe.add(fe.find(edge_key(tris[3 * t + k], tris[3 * t + (k + 1) % 3])), t, tris[3 * t + (k + 2) % 3]);
    }
    // Pass 0 examines every edge. An edge examined in one pass and left
    // alone with both triangles unchanged is left alone again, so each
    // later pass only needs the edges of the triangles flipped in the
    // pass before, still in ascending key order.
    std::vector<long long> cand = fe.keys;
    std::vector<char> flipped(count, 0);
    std::vector<int> flipped_list;
    std::vector<long long> pending_keys;
    struct NewDiagonal {
      long long key;
      int t1, opp1, t2, opp2;
    };
    std::vector<NewDiagonal> diagonals;
    for (int pass = 0; pass < 80 && !cand.empty(); ++pass) {
      for (int t : flipped_list) flipped[t] = 0;
      flipped_list.clear();
      pending_keys.clear();
      diagonals.clear();
      for (long long key : cand) {
        meter.tick();
        const int e = fe.find(key);
        if (e < 0) continue;
        const FlipEdges::Info in = fe.info[e];
        if (in.count != 2) continue;
        // Equal keys are ordered by their opposite node.
        const int s0 = in.opp[0] <= in.opp[1] ? 0 : 1;
        const int t1 = in.tri[s0], a = in.opp[s0];
        const int t2 = in.tri[1 - s0], b = in.opp[1 - s0];
        const int p = static_cast<int>(key >> 32), q = static_cast<int>(key & 0xffffffffLL);
        if (std::binary_search(ckeys.begin(), ckeys.end(), key) || flipped[t1] || flipped[t2] || a == b) continue;
        const double qpx = x[q] - x[p], qpy = y[q] - y[p];
        const double bax = x[b] - x[a], bay = y[b] - y[a];
        const bool convex =
            cross(qpx, qpy, x[b] - x[p], y[b] - y[p]) * cross(qpx, qpy, x[a] - x[p], y[a] - y[p]) < 0.0 &&
            cross(bax, bay, x[p] - x[a], y[p] - y[a]) * cross(bax, bay, x[q] - x[a], y[q] - y[a]) < 0.0;
        if (!convex || !cdt_in_circumcircle(x[p], y[p], x[a], y[a], x[q], y[q], x[b], y[b])) continue;
        // (p, q | a, b) -> t1 = (a, q, b), t2 = (a, b, p).
        tris[3 * t1] = a;
        tris[3 * t1 + 1] = q;
        tris[3 * t1 + 2] = b;
        tris[3 * t2] = a;
        tris[3 * t2 + 1] = b;
        tris[3 * t2 + 2] = p;
        flipped[t1] = flipped[t2] = 1;
        flipped_list.push_back(t1);
        flipped_list.push_back(t2);
        fe.info[e].count = 0;  // p-q is gone
        fe.replace(fe.find(edge_key(a, q)), t1, t1, b);
        fe.replace(fe.find(edge_key(q, b)), t2, t1, a);
        fe.replace(fe.find(edge_key(b, p)), t2, t2, a);
        fe.replace(fe.find(edge_key(p, a)), t1, t2, b);
        pending_keys.push_back(edge_key(a, b));
        diagonals.push_back({edge_key(a, b), t1, q, t2, p});
      }
      if (flipped_list.empty()) break;
      // Register the new diagonals (a-b keys were absent before).
      std::sort(pending_keys.begin(), pending_keys.end());
      {
        std::vector<long long> merged;
        std::vector<FlipEdges::Info> minfo;
        merged.reserve(fe.keys.size() + pending_keys.size());
        minfo.reserve(merged.capacity());
        size_t i = 0, j = 0;
        while (i < fe.keys.size() || j < pending_keys.size()) {
          if (j >= pending_keys.size() || (i < fe.keys.size() && fe.keys[i] < pending_keys[j])) {
            merged.push_back(fe.keys[i]);
            minfo.push_back(fe.info[i]);
            ++i;
          } else if (i < fe.keys.size() && fe.keys[i] == pending_keys[j]) {
            merged.push_back(fe.keys[i]);
            minfo.push_back(fe.info[i]);
            minfo.back().count = 0;
            ++i;
            ++j;
          } else {
            merged.push_back(pending_keys[j]);
            minfo.push_back(FlipEdges::Info{{-1, -1}, {-1, -1}, 0});
            ++j;
          }
        }
        fe.keys.swap(merged);
        fe.info.swap(minfo);
      }
      for (const NewDiagonal& d : diagonals) {
        const int e = fe.find(d.key);
        fe.info[e].count = 0;
        fe.add(e, d.t1, d.opp1);
        fe.add(e, d.t2, d.opp2);
      }
      cand.clear();
      for (int t : flipped_list)
        for (int k = 0; k < 3; ++k) cand.push_back(edge_key(tris[3 * t + k], tris[3 * t + (k + 1) % 3]));
      std::sort(cand.begin(), cand.end());
      cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
    }
  } catch (const std::bad_alloc&) {
    // No room for the edge table: leave the triangles as they are.
  } catch (const Cancelled&) {
    // Told to stop between two flips: the triangles are valid as they are.
  }
  meter.finish();
}

CdtResult cdt_triangulate(const double* x, const double* y, int n, const int32_t* edges, int n_edges, int32_t** tris,
                          int* count, int* unrecovered, CdtControl* control) {
  if (unrecovered) *unrecovered = 0;
  if (n < 3 || !x || !y || !tris || !count) return CDT_FAIL;
  int32_t* out = nullptr;
  int m = 0;
  int missing = 0;
  // Constraints plus the pieces of split ones: none may be flipped away.
  std::vector<int32_t> keep;
  try {
    keep.assign(edges ? edges : static_cast<const int32_t*>(nullptr),
                edges ? edges + 2 * static_cast<size_t>(std::max(n_edges, 0)) : nullptr);
    Work w;
    w.meter = Meter(control);
    work_init(w, x, y, n);
    work_insert_all(w);
    // Each constraint's recovered pieces, kept to verify at the end: a
    // later constraint that crosses an earlier one cuts it, so a piece
    // recovered in its turn can be gone afterwards. Such a constraint
    // counts as unrecovered, like one that could not be forced in.
    std::vector<int32_t> leaves;
    std::vector<size_t> leaf_start;
    std::vector<char> failed;
    for (int i = 0; i < n_edges && edges; ++i) {
      const int u = edges[2 * i], v = edges[2 * i + 1];
      if (u < 0 || u >= n || v < 0 || v >= n || u == v) continue;
      if (w.vtri[u] < 0 || w.vtri[v] < 0) {
        ++missing;
        continue;
      }
      leaf_start.push_back(leaves.size());
      failed.push_back(recover_edge(w, u, v, keep, leaves) > 0 ? 1 : 0);
    }
    leaf_start.push_back(leaves.size());
    for (size_t c = 0; c + 1 < leaf_start.size(); ++c) {
      bool lost = failed[c] != 0;
      for (size_t k = leaf_start[c]; !lost && k < leaf_start[c + 1]; k += 2)
        lost = !has_edge(w, leaves[k], leaves[k + 1]);
      if (lost) ++missing;
    }
    w.meter.finish();
    if (work_extract(w, &out, &m) != CDT_OK) return CDT_FAIL;
  } catch (const std::bad_alloc&) {
    std::free(out);
    return CDT_FAIL;
  } catch (const Cancelled&) {
    std::free(out);
    return CDT_CANCELLED;
  }
  cdt_flip_pass(out, m, x, y, keep.data(), static_cast<int>(keep.size() / 2), control);
  if (control != nullptr && control->cancelled != 0) {
    std::free(out);
    return CDT_CANCELLED;
  }
  if (unrecovered) *unrecovered = missing;
  *tris = out;
  *count = m;
  return CDT_OK;
}
