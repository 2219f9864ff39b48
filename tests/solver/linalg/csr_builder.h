#pragma once
// Small sparse matrices for the linear-solver tests: an n x n CSR matrix from
// (row, col, value) triples, built through a row pattern as assembly does;
// a grid Laplacian and a dense reference solve; the grid and pivot cases
// that both direct factorisations are run on.
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "linalg/sparse.h"

namespace solver_test {

struct Entry {
  int r, c;
  double v;
};

inline CsrMatrix make_matrix(int n, const std::vector<Entry>& entries) {
  RowPattern p;
  EXPECT_EQ(row_pattern_init(p, n), SPARSE_OK);
  for (const Entry& e : entries) EXPECT_EQ(row_pattern_add(p, e.r, e.c), SPARSE_OK);
  CsrMatrix m;
  EXPECT_EQ(csr_from_pattern(p, m), SPARSE_OK);
  row_pattern_free(p);
  for (const Entry& e : entries) {
    const int32_t s = csr_find(m, e.r, e.c);
    EXPECT_NE(s, CSR_NONE);
    m.values[s] += e.v;
  }
  return m;
}

// Five-point Laplacian of an nx x ny grid, with the corner nodes of the
// first row also tied to the last row (a periodic side, as a sector has),
// plus `shift` on the diagonal.
inline std::vector<Entry> grid(int nx, int ny, double shift) {
  std::vector<Entry> e;
  auto id = [nx](int i, int j) { return j * nx + i; };
  auto link = [&e](int a, int b, double w) {
    e.push_back({a, a, w});
    e.push_back({b, b, w});
    e.push_back({a, b, -w});
    e.push_back({b, a, -w});
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      e.push_back({id(i, j), id(i, j), shift});
      if (i + 1 < nx) link(id(i, j), id(i + 1, j), 1.0 + 0.1 * j);
      if (j + 1 < ny) link(id(i, j), id(i, j + 1), 1.0 + 0.05 * i);
    }
  for (int i = 0; i < nx; ++i) link(id(i, 0), id(i, ny - 1), 0.5);
  return e;
}

// Dense Gaussian elimination with partial pivoting, the reference.
inline std::vector<double> dense_solve(const CsrMatrix& a, std::vector<double> b) {
  const int n = a.n;
  std::vector<double> m(static_cast<size_t>(n) * n, 0.0);
  for (int r = 0; r < n; ++r)
    for (int k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) m[static_cast<size_t>(r) * n + a.col_idx[k]] = a.values[k];
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(m[static_cast<size_t>(r) * n + c]) > std::fabs(m[static_cast<size_t>(piv) * n + c])) piv = r;
    for (int k = 0; k < n; ++k) std::swap(m[static_cast<size_t>(c) * n + k], m[static_cast<size_t>(piv) * n + k]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < n; ++r) {
      const double f = m[static_cast<size_t>(r) * n + c] / m[static_cast<size_t>(c) * n + c];
      for (int k = c; k < n; ++k) m[static_cast<size_t>(r) * n + k] -= f * m[static_cast<size_t>(c) * n + k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k) s -= m[static_cast<size_t>(r) * n + k] * x[k];
    x[r] = s / m[static_cast<size_t>(r) * n + r];
  }
  return x;
}

// A grid Laplacian case: nx x ny nodes, `shift` on the diagonal.
struct GridCase {
  int nx, ny;
  double shift;
};

// Right-hand side of the grid solves.
inline std::vector<double> grid_rhs(int n) {
  std::vector<double> b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = std::sin(0.7 * i) + 0.2;
  return b;
}

// Largest magnitude of v (0 for an empty v): the scale of a solution's
// tolerance.
inline double max_magnitude(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::fmax(m, std::fabs(x));
  return m;
}

// A 3 x 3 system whose middle row decides whether it is positive definite:
// [2 off 0; off diag 0; 0 0 1].
struct PivotCase {
  const char* name;
  double diag;   // diagonal of the middle row
  double off;    // its coupling to the first row
  int expected;  // the factorisation's result code
};

inline void PrintTo(const PivotCase& c, std::ostream* os) { *os << c.name; }

inline CsrMatrix pivot_matrix(const PivotCase& c) {
  return make_matrix(3, {{0, 0, 2.0}, {0, 1, c.off}, {1, 0, c.off}, {1, 1, c.diag}, {2, 2, 1.0}});
}

// Test name of a pivot case: its name with spaces and commas as '_'.
inline std::string pivot_case_name(const PivotCase& c) {
  std::string s = c.name;
  for (char& ch : s)
    if (ch == ' ' || ch == ',') ch = '_';
  return s;
}

// The solution of pivot_matrix(c) x = (1, 0, 3) satisfies each row.
inline void expect_pivot_solution(const PivotCase& c, const double x[3]) {
  EXPECT_NEAR(x[2], 3.0, 1e-14);
  EXPECT_NEAR(2.0 * x[0] + c.off * x[1], 1.0, 1e-14);
  EXPECT_NEAR(c.off * x[0] + c.diag * x[1], 0.0, 1e-14);
}

}  // namespace solver_test
