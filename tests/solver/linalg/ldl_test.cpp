// The sparse LDL^T factorisation: solutions against a dense reference,
// reuse of one analysis by several factors, and the pivots it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "linalg/ldl.h"
#include "csr_builder.h"
#include "linalg/sparse.h"

namespace {

using solver_test::dense_solve;
using solver_test::grid;
using solver_test::grid_rhs;
using solver_test::GridCase;
using solver_test::make_matrix;
using solver_test::max_magnitude;
using solver_test::PivotCase;

class LdlGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(LdlGrid, SolvesLikeDenseEliminationAndTwoFactorsShareOneAnalysis) {
  const GridCase c = GetParam();
  CsrMatrix a = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, c.shift));
  LdlAnalysis s;
  ASSERT_EQ(ldl_analyse(a, s), FACTOR_OK);
  // The ordering is a permutation and reduces fill below the dense lower
  // triangle.
  std::vector<int> seen(a.n, 0);
  for (int k = 0; k < a.n; ++k) {
    ASSERT_GE(s.perm[k], 0);
    ASSERT_LT(s.perm[k], a.n);
    ++seen[s.perm[k]];
    EXPECT_EQ(s.pinv[s.perm[k]], k);
  }
  for (int v : seen) EXPECT_EQ(v, 1);
  if (a.n > 2) {
    EXPECT_LT(s.nnz_l, static_cast<int64_t>(a.n) * (a.n - 1) / 2);
  }

  LdlFactor f1, f2;
  ASSERT_EQ(ldl_factor_init(f1, s), FACTOR_OK);
  ASSERT_EQ(ldl_factor_init(f2, s), FACTOR_OK);
  const std::vector<double> b = grid_rhs(a.n);
  const std::vector<double> ref = dense_solve(a, b);
  ASSERT_EQ(ldl_factorise(s, a, f1), FACTOR_OK);
  std::vector<double> x(a.n);
  ldl_solve(s, f1, b.data(), x.data());
  const double scale = max_magnitude(ref);
  for (int i = 0; i < a.n; ++i) EXPECT_NEAR(x[i], ref[i], 1e-11 * scale) << i;

  // A second factor of other values on the same structure, then the first
  // refactorised: each is exact for its own matrix, bit for bit the same
  // as a factor that saw only that matrix.
  CsrMatrix a2 = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, 3.0 * c.shift + 0.5));
  ASSERT_EQ(ldl_factorise(s, a2, f2), FACTOR_OK);
  std::vector<double> x2(a.n), again(a.n);
  ldl_solve(s, f2, b.data(), x2.data());
  const std::vector<double> ref2 = dense_solve(a2, b);
  for (int i = 0; i < a.n; ++i) EXPECT_NEAR(x2[i], ref2[i], 1e-11 * scale) << i;
  ASSERT_EQ(ldl_factorise(s, a, f1), FACTOR_OK);
  ldl_solve(s, f1, b.data(), again.data());  // in place is allowed too
  for (int i = 0; i < a.n; ++i) ASSERT_EQ(again[i], x[i]);
  std::vector<double> in_place = b;
  ldl_solve(s, f1, in_place.data(), in_place.data());
  for (int i = 0; i < a.n; ++i) ASSERT_EQ(in_place[i], x[i]);

  ldl_factor_free(&f1);
  ldl_factor_free(&f2);
  ldl_analysis_free(&s);
  csr_free(&a);
  csr_free(&a2);
}

INSTANTIATE_TEST_SUITE_P(Grids, LdlGrid,
                         ::testing::Values(GridCase{1, 1, 1.0}, GridCase{7, 5, 0.01}, GridCase{12, 9, 1e-4},
                                           GridCase{30, 4, 1e-3}));

class LdlPivots : public ::testing::TestWithParam<PivotCase> {};

TEST_P(LdlPivots, RefusesWhatIsNotPositiveDefinite) {
  const PivotCase c = GetParam();
  CsrMatrix a = solver_test::pivot_matrix(c);
  LdlAnalysis s;
  ASSERT_EQ(ldl_analyse(a, s), FACTOR_OK);
  LdlFactor f;
  ASSERT_EQ(ldl_factor_init(f, s), FACTOR_OK);
  EXPECT_EQ(ldl_factorise(s, a, f), c.expected) << c.name;
  if (c.expected == FACTOR_OK) {
    const double b[3] = {1.0, 0.0, 3.0};
    double x[3];
    ldl_solve(s, f, b, x);
    EXPECT_DOUBLE_EQ(x[2], 3.0);
    solver_test::expect_pivot_solution(c, x);
  }
  ldl_factor_free(&f);
  ldl_analysis_free(&s);
  csr_free(&a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LdlPivots,
    ::testing::Values(PivotCase{"positive definite", 3.0, -1.0, FACTOR_OK},
                      // A row with no entry at all decouples: its unknown is 0.
                      PivotCase{"empty row", 0.0, 0.0, FACTOR_OK},
                      PivotCase{"zero pivot", 0.5, 1.0, FACTOR_NOT_POSITIVE},
                      PivotCase{"indefinite", -1.0, 0.0, FACTOR_NOT_POSITIVE},
                      PivotCase{"zero diagonal, coupled", 0.0, 1.0, FACTOR_NOT_POSITIVE},
                      PivotCase{"not a number", std::numeric_limits<double>::quiet_NaN(), 0.0, FACTOR_NOT_POSITIVE},
                      PivotCase{"infinite", std::numeric_limits<double>::infinity(), 0.0, FACTOR_NOT_POSITIVE}),
    [](const auto& row) { return solver_test::pivot_case_name(row.param); });

TEST(Ldl, EmptyMatrix) {
  CsrMatrix a = make_matrix(0, {});
  LdlAnalysis s;
  ASSERT_EQ(ldl_analyse(a, s), FACTOR_OK);
  EXPECT_EQ(s.nnz_l, 0);
  LdlFactor f;
  ASSERT_EQ(ldl_factor_init(f, s), FACTOR_OK);
  EXPECT_EQ(ldl_factorise(s, a, f), FACTOR_OK);
  ldl_solve(s, f, nullptr, nullptr);
  ldl_factor_free(&f);
  ldl_analysis_free(&s);
  csr_free(&a);
}

// Arguments that do not belong together are named as such, not as a
// failed allocation: a matrix or a factor of another size than the
// analysis, or a negative size.
TEST(Ldl, ArgumentsOfAnotherSizeAreInvalidInput) {
  CsrMatrix a = make_matrix(4, grid(2, 2, 1.0));
  CsrMatrix b = make_matrix(9, grid(3, 3, 1.0));
  LdlAnalysis s;
  ASSERT_EQ(ldl_analyse(a, s), FACTOR_OK);
  LdlFactor f;
  ASSERT_EQ(ldl_factor_init(f, s), FACTOR_OK);
  EXPECT_EQ(ldl_factorise(s, b, f), FACTOR_INVALID_INPUT);
  LdlAnalysis sb;
  ASSERT_EQ(ldl_analyse(b, sb), FACTOR_OK);
  EXPECT_EQ(ldl_factorise(sb, b, f), FACTOR_INVALID_INPUT);  // a factor made for `a`
  CsrMatrix negative;
  negative.n = -1;
  LdlAnalysis sn;
  EXPECT_EQ(ldl_analyse(negative, sn), FACTOR_INVALID_INPUT);
  ldl_factor_free(&f);
  ldl_analysis_free(&s);
  ldl_analysis_free(&sb);
  csr_free(&a);
  csr_free(&b);
}

}  // namespace
