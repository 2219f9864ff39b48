// Row pattern, CSR matrix and the preconditioned conjugate gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "csr_builder.h"
#include "linalg/sparse.h"

namespace {

using solver_test::Entry;
using solver_test::make_matrix;

// 1-D Laplacian (2 on the diagonal, -1 beside it), symmetric positive definite.
CsrMatrix laplacian(int n) {
  std::vector<Entry> e;
  for (int i = 0; i < n; ++i) {
    e.push_back({i, i, 2.0});
    if (i > 0) e.push_back({i, i - 1, -1.0});
    if (i + 1 < n) e.push_back({i, i + 1, -1.0});
  }
  return make_matrix(n, e);
}

TEST(RowPattern, DeduplicatesAndDoublesCapacity) {
  RowPattern p;
  ASSERT_EQ(row_pattern_init(p, 2), SPARSE_OK);
  EXPECT_EQ(p.capacity[0], 8);
  for (int c : {5, 3, 5, 5}) row_pattern_add(p, 0, c);
  EXPECT_EQ(p.counts[0], 2);
  for (int c = 0; c < 9; ++c) row_pattern_add(p, 1, c);
  EXPECT_EQ(p.counts[1], 9);
  EXPECT_EQ(p.capacity[1], 16);
  EXPECT_EQ(row_pattern_add(p, 2, 0), SPARSE_NO_MEMORY);  // row out of range refused
  EXPECT_EQ(row_pattern_add(p, -1, 0), SPARSE_NO_MEMORY);
  row_pattern_free(p);
  EXPECT_EQ(p.n, 0);
  EXPECT_EQ(p.cols, nullptr);
}

TEST(Csr, StructureAndLookup) {
  CsrMatrix m = make_matrix(3, {{0, 2, 1}, {0, 0, 2}, {2, 1, 3}, {0, 1, 4}});
  ASSERT_EQ(m.n, 3);
  ASSERT_EQ(m.nnz, 4);
  EXPECT_EQ(m.row_ptr[0], 0);
  EXPECT_EQ(m.row_ptr[1], 3);
  EXPECT_EQ(m.row_ptr[2], 3);  // row 1 empty
  EXPECT_EQ(m.row_ptr[3], 4);
  EXPECT_EQ(m.col_idx[0], 0);  // sorted within the row
  EXPECT_EQ(m.col_idx[1], 1);
  EXPECT_EQ(m.col_idx[2], 2);
  EXPECT_EQ(csr_find(m, 0, 1), 1);
  EXPECT_EQ(csr_find(m, 0, 3), CSR_NONE);  // column not stored
  EXPECT_EQ(csr_find(m, 1, 0), CSR_NONE);  // empty row
  EXPECT_EQ(csr_find(m, 3, 0), CSR_NONE);  // row out of range
  EXPECT_EQ(csr_find(m, -1, 0), CSR_NONE);

  const double x[3] = {1, 10, 100};
  double y[3] = {-1, -1, -1};
  csr_multiply(m, x, y);
  EXPECT_EQ(y[0], 2 + 40 + 100);
  EXPECT_EQ(y[1], 0.0);
  EXPECT_EQ(y[2], 30.0);
  csr_zero(m);
  EXPECT_EQ(m.values[0], 0.0);
  csr_free(&m);
  EXPECT_EQ(m.nnz, 0);
  csr_free(&m);  // twice: harmless
  csr_free(nullptr);
}

TEST(CompareInt, NoOverflowAtTheExtremes) {
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  EXPECT_LT(compare_int(&lo, &hi), 0);
  EXPECT_GT(compare_int(&hi, &lo), 0);
  EXPECT_EQ(compare_int(&hi, &hi), 0);
}

TEST(Cg, DegenerateStarts) {
  CsrMatrix empty;
  double res = -1;
  EXPECT_EQ(cg_solve(empty, nullptr, nullptr, 10, 1e-8, &res), 0);
  EXPECT_EQ(res, 0.0);

  CsrMatrix a = laplacian(4);
  std::vector<double> b(4, 0.0), x(4, 0.0);
  CgStatus st = CG_MAX_ITER;
  EXPECT_EQ(cg_solve(a, b.data(), x.data(), 10, 1e-8, &res, nullptr, &st), 0);
  EXPECT_EQ(res, 0.0);  // zero system: bn taken as 1
  EXPECT_EQ(st, CG_CONVERGED);
  for (double v : x) EXPECT_EQ(v, 0.0);

  // Iteration limit 0: x unchanged, the starting residual reported.
  b = {1, 0, 0, 0};
  EXPECT_EQ(cg_solve(a, b.data(), x.data(), 0, 1e-8, &res, nullptr, &st), 0);
  EXPECT_DOUBLE_EQ(res, 1.0);
  EXPECT_EQ(st, CG_MAX_ITER);
  for (double v : x) EXPECT_EQ(v, 0.0);
  csr_free(&a);
}

TEST(Cg, IdentityConvergesInOneIteration) {
  CsrMatrix id = make_matrix(3, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}});
  std::vector<double> b = {1, 2, 3}, x = {5, 5, 5};
  double res = -1;
  EXPECT_EQ(cg_solve(id, b.data(), x.data(), 10, 1e-12, &res), 1);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(x[i], b[i]);
  csr_free(&id);
}

TEST(Cg, MissingOrTinyDiagonalIsPreconditionedWithOne) {
  // Row 1 has no diagonal entry stored and row 2 a negligible one; with
  // d = 1 there, CG still converges on this SPD-in-the-remaining-rows
  // system rather than dividing by zero.
  CsrMatrix m = make_matrix(3, {{0, 0, 4}, {1, 2, 0}, {2, 1, 0}, {2, 2, 1e-310}});
  std::vector<double> b = {8, 0, 0}, x = {0, 0, 0};
  double res = -1;
  CgStatus st = CG_MAX_ITER;
  cg_solve(m, b.data(), x.data(), 10, 1e-12, &res, nullptr, &st);
  EXPECT_EQ(st, CG_CONVERGED);
  EXPECT_DOUBLE_EQ(x[0], 2.0);
  for (double v : x) EXPECT_TRUE(std::isfinite(v));
  csr_free(&m);
}

TEST(Cg, SolvesLaplacianAndReusesWorkspaceBitForBit) {
  const int n = 50;
  CsrMatrix a = laplacian(n);
  std::vector<double> b(n), x1(n, 0.0), x2(n, 0.0);
  for (int i = 0; i < n; ++i) b[i] = std::sin(0.3 * i) + 0.1;
  double r1 = 0, r2 = 0;
  const int k1 = cg_solve(a, b.data(), x1.data(), 1000, 1e-10, &r1);
  CgWorkspace w;
  ASSERT_EQ(cg_workspace_init(w, n), SPARSE_OK);
  const int k2 = cg_solve(a, b.data(), x2.data(), 1000, 1e-10, &r2, &w);
  EXPECT_EQ(k1, k2);
  EXPECT_EQ(r1, r2);
  for (int i = 0; i < n; ++i) EXPECT_EQ(x1[i], x2[i]);
  EXPECT_LE(r1, 1e-10);
  EXPECT_LE(k1, n);  // exact arithmetic would need at most n
  // True residual check, not the recursive one.
  std::vector<double> ax(n);
  csr_multiply(a, x1.data(), ax.data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(ax[i], b[i], 1e-8);
  cg_workspace_free(&w);
  csr_free(&a);
}

TEST(Cg, NonFiniteInputStopsWithoutPoisoningX) {
  CsrMatrix a = laplacian(3);
  std::vector<double> b = {1, std::numeric_limits<double>::quiet_NaN(), 0}, x = {0, 0, 0};
  double res = 0;
  CgStatus st = CG_CONVERGED;
  EXPECT_EQ(cg_solve(a, b.data(), x.data(), 100, 1e-8, &res, nullptr, &st), 0);
  EXPECT_EQ(st, CG_NOT_FINITE);
  for (double v : x) EXPECT_EQ(v, 0.0);

  // An overflowing direction: the solve stops instead of writing inf/NaN.
  b = {1e308, -1e308, 1e308};
  x = {0, 0, 0};
  cg_solve(a, b.data(), x.data(), 100, 1e-8, &res, nullptr, &st);
  for (double v : x) EXPECT_FALSE(std::isnan(v));
  csr_free(&a);
}

TEST(Cg, IterationLimitReportsLastResidual) {
  CsrMatrix a = laplacian(40);
  std::vector<double> b(40, 1.0), x(40, 0.0);
  double res = 0;
  CgStatus st = CG_CONVERGED;
  EXPECT_EQ(cg_solve(a, b.data(), x.data(), 3, 1e-12, &res, nullptr, &st), 3);
  EXPECT_EQ(st, CG_MAX_ITER);
  EXPECT_GT(res, 1e-12);
  csr_free(&a);
}

}  // namespace
