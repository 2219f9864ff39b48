// Constrained Delaunay triangulation: small exact cases, constraint
// recovery, and the fast insertion against the exhaustive reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <random>
#include <set>
#include <vector>

#include "mesh/cdt.h"

namespace {

using TriSet = std::set<std::array<int, 3>>;

// Reference insertion: the same algorithm as cdt_bowyer_watson, testing
// every triangle of the list against every new point (O(n^2)), to
// cross-check the fast one.
int cdt_bowyer_watson_scan(const double* x, const double* y, int n, int32_t** tris, int* count) {
  if (n < 3 || !x || !y || !tris || !count) return CDT_FAIL;
  try {
    std::vector<double> wx(x, x + n), wy(y, y + n);
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::sqrt(x[i] * x[i] + y[i] * y[i]));
    if (!(m > 0.0)) m = 1.0;
    m *= 20.0;
    wx.push_back(0.0);
    wy.push_back(3.0 * m);
    wx.push_back(-3.0 * m);
    wy.push_back(-2.0 * m);
    wx.push_back(3.0 * m);
    wy.push_back(-2.0 * m);
    std::vector<std::array<int, 3>> list{{n, n + 1, n + 2}};
    std::vector<std::pair<int, int>> edges;
    std::vector<int> bad;
    for (int p = 0; p < n; ++p) {
      edges.clear();
      bad.clear();
      for (size_t i = 0; i < list.size(); ++i) {
        const auto& T = list[i];
        if (cdt_in_circumcircle(wx[T[0]], wy[T[0]], wx[T[1]], wy[T[1]], wx[T[2]], wy[T[2]], wx[p], wy[p])) {
          edges.push_back({T[0], T[1]});
          edges.push_back({T[1], T[2]});
          edges.push_back({T[2], T[0]});
          bad.push_back(static_cast<int>(i));
        }
      }
      for (auto it = bad.rbegin(); it != bad.rend(); ++it) {
        list[*it] = list.back();
        list.pop_back();
      }
      for (size_t i = 0; i < edges.size(); ++i) {
        bool inner = false;
        for (size_t j = 0; j < edges.size() && !inner; ++j) {
          if (j == i) continue;
          inner = (edges[j] == edges[i]) || (edges[j].first == edges[i].second && edges[j].second == edges[i].first);
        }
        if (!inner) list.push_back({edges[i].first, edges[i].second, p});
      }
    }
    std::vector<int32_t> out;
    for (const auto& T : list)
      if (T[0] < n && T[1] < n && T[2] < n) out.insert(out.end(), T.begin(), T.end());
    if (out.empty()) return CDT_FAIL;
    auto* buf = static_cast<int32_t*>(std::malloc(out.size() * sizeof(int32_t)));
    if (!buf) return CDT_FAIL;
    std::memcpy(buf, out.data(), out.size() * sizeof(int32_t));
    *tris = buf;
    *count = static_cast<int>(out.size() / 3);
    return CDT_OK;
  } catch (const std::bad_alloc&) {
    return CDT_FAIL;
  }
}

TriSet as_set(const int32_t* t, int count) {
  TriSet s;
  for (int i = 0; i < count; ++i) {
    std::array<int, 3> a{t[3 * i], t[3 * i + 1], t[3 * i + 2]};
    std::sort(a.begin(), a.end());
    s.insert(a);
  }
  return s;
}

bool has_edge(const TriSet& s, int u, int v) {
  for (const auto& t : s) {
    const bool hu = t[0] == u || t[1] == u || t[2] == u;
    const bool hv = t[0] == v || t[1] == v || t[2] == v;
    if (hu && hv) return true;
  }
  return false;
}

double total_area(const std::vector<double>& x, const std::vector<double>& y, const int32_t* t, int n) {
  double a = 0;
  for (int i = 0; i < n; ++i) {
    const int p = t[3 * i], q = t[3 * i + 1], r = t[3 * i + 2];
    a += std::fabs((x[q] - x[p]) * (y[r] - y[p]) - (x[r] - x[p]) * (y[q] - y[p])) / 2;
  }
  return a;
}

TEST(Cdt, InCircle) {
  // Unit right triangle: circumcircle centred at (0.5, 0.5).
  EXPECT_EQ(cdt_in_circumcircle(0, 0, 1, 0, 0, 1, 0.5, 0.5), 1);
  EXPECT_EQ(cdt_in_circumcircle(0, 0, 0, 1, 1, 0, 0.5, 0.5), 1);  // either orientation
  EXPECT_EQ(cdt_in_circumcircle(0, 0, 1, 0, 0, 1, 1, 1), 0);      // on the circle: not strictly inside
  EXPECT_EQ(cdt_in_circumcircle(0, 0, 1, 0, 2, 0, 1, 0.1), 0);    // degenerate triangle
  // A tiny triangle far from the origin keeps an exact answer.
  const double o = 0.027, s = 1e-5;
  EXPECT_EQ(cdt_in_circumcircle(o, o, o + s, o, o, o + s, o + s, o + s), 0);
  EXPECT_EQ(cdt_in_circumcircle(o, o, o + s, o, o, o + s, o + 0.99 * s, o + 0.99 * s), 1);
}

TEST(Cdt, SmallInputs) {
  int32_t* t = nullptr;
  int n = 0;
  const double x3[] = {0, 1, 0}, y3[] = {0, 0, 1};
  ASSERT_EQ(cdt_triangulate(x3, y3, 3, nullptr, 0, &t, &n), CDT_OK);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(as_set(t, n), (TriSet{{0, 1, 2}}));
  std::free(t);
  t = nullptr;
  EXPECT_EQ(cdt_triangulate(x3, y3, 2, nullptr, 0, &t, &n), CDT_FAIL);
  EXPECT_EQ(cdt_triangulate(x3, y3, 0, nullptr, 0, &t, &n), CDT_FAIL);
  EXPECT_EQ(t, nullptr);
}

TEST(Cdt, DuplicatePointIsLeftOut) {
  const double x[] = {0, 1, 0, 1, 1}, y[] = {0, 0, 1, 1, 0};  // point 4 repeats point 1
  int32_t* t = nullptr;
  int n = 0;
  ASSERT_EQ(cdt_triangulate(x, y, 5, nullptr, 0, &t, &n), CDT_OK);
  for (int i = 0; i < 3 * n; ++i) EXPECT_NE(t[i], 4);
  EXPECT_EQ(n, 2);
  std::free(t);
}

TEST(Cdt, CocircularSquareKeepsInsertionDiagonal) {
  const double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1};
  int32_t *a = nullptr, *b = nullptr;
  int na = 0, nb = 0;
  ASSERT_EQ(cdt_bowyer_watson(x, y, 4, &a, &na), CDT_OK);
  ASSERT_EQ(cdt_triangulate(x, y, 4, nullptr, 0, &b, &nb), CDT_OK);
  EXPECT_EQ(as_set(a, na), as_set(b, nb));  // the flip pass changes nothing
  std::free(a);
  std::free(b);
}

// The constraint u-v across a convex quadrilateral whose Delaunay diagonal
// is b-c: the constraint must be present afterwards, whatever the order in
// which the triangles store u.
TEST(Cdt, ConstraintAcrossDiagonalIsRecovered) {
  // u (-1, 0), v (1, 0), b (0, 0.3), c (0, -0.3): Delaunay picks b-c.
  const std::vector<std::array<int, 4>> orders = {{0, 1, 2, 3}, {2, 0, 1, 3}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  for (const auto& ord : orders) {
    double x[4], y[4];
    const double px[] = {-1, 1, 0, 0}, py[] = {0, 0, 0.3, -0.3};
    for (int i = 0; i < 4; ++i) {
      x[ord[i]] = px[i];
      y[ord[i]] = py[i];
    }
    const int u = ord[0], v = ord[1];
    int32_t* t = nullptr;
    int n = 0;
    ASSERT_EQ(cdt_bowyer_watson(x, y, 4, &t, &n), CDT_OK);
    EXPECT_FALSE(has_edge(as_set(t, n), u, v));
    std::free(t);
    const int32_t e[] = {u, v};
    int missing = -1;
    ASSERT_EQ(cdt_triangulate(x, y, 4, e, 1, &t, &n, &missing), CDT_OK);
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(has_edge(as_set(t, n), u, v));
    EXPECT_EQ(n, 2);
    std::free(t);
  }
}

TEST(Cdt, ConstraintThroughAPointIsSplit) {
  // Points on a grid; the constraint 0-2 runs through point 1.
  const double x[] = {0, 1, 2, 0.5, 1.5, 1.0, 1.0}, y[] = {0, 0, 0, 0.2, -0.2, 1, -1};
  const int32_t e[] = {0, 2};
  int32_t* t = nullptr;
  int n = 0, missing = -1;
  ASSERT_EQ(cdt_triangulate(x, y, 7, e, 1, &t, &n, &missing), CDT_OK);
  EXPECT_EQ(missing, 0);
  const TriSet s = as_set(t, n);
  EXPECT_TRUE(has_edge(s, 0, 1));
  EXPECT_TRUE(has_edge(s, 1, 2));
  std::free(t);
}

TEST(Cdt, BadConstraintsAreSkipped) {
  const double x[] = {0, 1, 0, 1}, y[] = {0, 0, 1, 1};
  const int32_t e[] = {-1, 2, 0, 4, 3, 3};
  int32_t* t = nullptr;
  int n = 0, missing = -1;
  ASSERT_EQ(cdt_triangulate(x, y, 4, e, 3, &t, &n, &missing), CDT_OK);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(n, 2);
  for (int i = 0; i < 3 * n; ++i) EXPECT_TRUE(t[i] >= 0 && t[i] < 4);
  std::free(t);
}

// Random clouds and a ring pattern like the mesher's: the fast insertion
// gives exactly the triangle set of the exhaustive one, and constraints
// recovered on top keep a full tiling of the hull.
TEST(Cdt, FastInsertionEqualsExhaustiveScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<double> x, y;
    if (trial % 2 == 0) {
      for (int i = 0; i < 600; ++i) {
        x.push_back(uni(rng));
        y.push_back(uni(rng));
      }
    } else {
      // Concentric staggered rings: many near-cocircular quadruples.
      for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 40; ++i) {
          const double r = 0.02 + 0.001 * j, a = (i + 0.5 * (j % 2)) * 0.03;
          x.push_back(r * std::cos(a));
          y.push_back(r * std::sin(a));
        }
    }
    int32_t *a = nullptr, *b = nullptr;
    int na = 0, nb = 0;
    ASSERT_EQ(cdt_bowyer_watson(x.data(), y.data(), static_cast<int>(x.size()), &a, &na), CDT_OK);
    ASSERT_EQ(cdt_bowyer_watson_scan(x.data(), y.data(), static_cast<int>(x.size()), &b, &nb), CDT_OK);
    EXPECT_EQ(as_set(a, na), as_set(b, nb)) << "trial " << trial;
    std::free(a);
    std::free(b);
  }
}

TEST(Cdt, CrossingConstraintsKeepATiling) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  std::vector<double> x = {0, 1, 1, 0}, y = {0, 0, 1, 1};
  for (int i = 0; i < 300; ++i) {
    x.push_back(uni(rng));
    y.push_back(uni(rng));
  }
  // The square's sides are constraints, as the mesher's outer circle is:
  // insertion alone may leave hull triangles attached to the super-triangle.
  std::vector<int32_t> e = {0, 1, 1, 2, 2, 3, 3, 0};
  for (int i = 0; i < 40; ++i) {
    e.push_back(4 + 2 * i);
    e.push_back(4 + 2 * i + 150);
  }
  e.insert(e.end(), {0, 2, 1, 3});  // the two diagonals cross
  int32_t* t = nullptr;
  int n = 0, missing = 0;
  ASSERT_EQ(cdt_triangulate(x.data(), y.data(), static_cast<int>(x.size()), e.data(), static_cast<int>(e.size() / 2),
                            &t, &n, &missing),
            CDT_OK);
  EXPECT_NEAR(total_area(x, y, t, n), 1.0, 1e-12);
  EXPECT_TRUE(has_edge(as_set(t, n), 1, 3));  // the last constraint wins
  std::free(t);
}

// A constraint cut by a later one that crosses it is reported, whole or as
// the pieces it was split into: the count is what tells a caller that an
// outline has lost an edge.
TEST(Cdt, ConstraintCutByALaterOneCountsAsUnrecovered) {
  // Unit square 0..3, point 4 on the vertical from 5 (bottom midpoint) to
  // 6 (top midpoint), below the centre.
  const double x[] = {0, 1, 1, 0, 0.5, 0.5, 0.5}, y[] = {0, 0, 1, 1, 0.2, 0, 1};
  struct Case {
    const char* what;
    std::vector<int32_t> e;
    int missing;
  };
  const std::vector<Case> cases = {
      {"diagonals cross", {0, 2, 1, 3}, 1},
      {"constraint split at 4, one piece crossed later", {5, 6, 0, 2}, 1},
      {"the later one split, the earlier crossed", {0, 2, 5, 6}, 1},
      {"no crossing", {0, 1, 1, 2, 5, 6}, 0},
  };
  for (const Case& c : cases) {
    int32_t* t = nullptr;
    int n = 0, missing = -1;
    ASSERT_EQ(cdt_triangulate(x, y, 7, c.e.data(), static_cast<int>(c.e.size() / 2), &t, &n, &missing), CDT_OK)
        << c.what;
    EXPECT_EQ(missing, c.missing) << c.what;
    EXPECT_NEAR(total_area({x, x + 7}, {y, y + 7}, t, n), 1.0, 1e-12) << c.what;
    std::free(t);
  }
}

}  // namespace
