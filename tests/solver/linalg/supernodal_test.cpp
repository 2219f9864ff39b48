// The supernodal factorisation: solutions against a dense reference and the
// up-looking factorisation, reuse of one analysis by several factors, and
// the matrices it refuses, as the up-looking one refuses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "csr_builder.h"
#include "linalg/ldl.h"
#include "linalg/sparse.h"
#include "linalg/supernodal.h"

namespace {

using solver_test::dense_solve;
using solver_test::grid;
using solver_test::grid_rhs;
using solver_test::GridCase;
using solver_test::make_matrix;
using solver_test::max_magnitude;
using solver_test::PivotCase;

// x against the up-looking factorisation's solution of A x = b, the
// reference every supernodal path is held to (1e-10 of its largest entry).
void expect_up_looking_solution(const CsrMatrix& a, const std::vector<double>& b, const std::vector<double>& x) {
  LdlAnalysis ls;
  LdlFactor lf;
  ASSERT_EQ(ldl_analyse(a, ls), LDL_OK);
  ASSERT_EQ(ldl_factor_init(lf, ls), LDL_OK);
  ASSERT_EQ(ldl_factorise(ls, a, lf), LDL_OK);
  std::vector<double> lx(a.n);
  ldl_solve(ls, lf, b.data(), lx.data());
  ldl_factor_free(&lf);
  ldl_analysis_free(&ls);
  const double scale = max_magnitude(lx);
  for (int i = 0; i < a.n; ++i) ASSERT_NEAR(x[i], lx[i], 1e-10 * scale) << i;
}

// Factorises `a` again with the four- and the two-lane kernels and expects
// the bits of the factor `f` holds (factorised with the widest, eight lanes
// where the processor has them). Widths the processor lacks fall back to
// narrower kernels.
void expect_same_factor_with_narrower_lanes(const CholAnalysis& s, CsrMatrix& a, CholFactor& f) {
  const auto doubles = static_cast<std::size_t>(s.factor_doubles);
  const std::vector<double> widest(f.values, f.values + doubles);
  for (const int32_t lanes : {4, 2}) {
    f.lanes = lanes;
    ASSERT_EQ(chol_factorise(s, a, f), CHOL_OK) << lanes;
    for (std::size_t k = 0; k < doubles; ++k)
      ASSERT_EQ(std::memcmp(&f.values[k], &widest[k], sizeof(double)), 0)
          << lanes << " lanes, " << k << ": " << f.values[k] << " " << widest[k];
  }
  f.lanes = 0;
}

// The entries of L a factor holds: each supernode's block on and below
// its diagonal (the entries above it are no part of the factor).
std::vector<double> factor_entries(const CholAnalysis& s, const CholFactor& f) {
  std::vector<double> out;
  for (int32_t sn = 0; sn < s.n_super; ++sn) {
    const int32_t cols = s.super[sn + 1] - s.super[sn], rows = s.row_start[sn + 1] - s.row_start[sn];
    const double* block = f.values + s.value_start[sn];
    for (int32_t j = 0; j < cols; ++j) out.insert(out.end(), block + j * rows + j, block + (j + 1) * rows);
  }
  return out;
}

bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

// A factor of `s` made from `a` in f and the solution of A x = grid_rhs
// with it (empty when a step fails).
std::vector<double> factorise_and_solve(const CholAnalysis& s, CsrMatrix& a, CholFactor& f) {
  const std::vector<double> b = grid_rhs(a.n);
  std::vector<double> x(a.n);
  if (chol_factor_init(f, s) != CHOL_OK || chol_factorise(s, a, f) != CHOL_OK ||
      chol_solve(s, f, b.data(), x.data()) != CHOL_OK)
    x.clear();
  return x;
}

class CholGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(CholGrid, SolvesLikeDenseEliminationAndTwoFactorsShareOneAnalysis) {
  const GridCase c = GetParam();
  CsrMatrix a = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, c.shift));
  CsrMatrix a2 = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, 3.0 * c.shift + 0.5));
  CholAnalysis s;
  ASSERT_EQ(chol_analyse(a, s), CHOL_OK);
  CholFactor f1, f2;
  ASSERT_EQ(chol_factor_init(f1, s), CHOL_OK);
  ASSERT_EQ(chol_factor_init(f2, s), CHOL_OK);
  const std::vector<double> b = grid_rhs(a.n);
  const std::vector<double> ref = dense_solve(a, b), ref2 = dense_solve(a2, b);
  const double scale = max_magnitude(ref);

  ASSERT_EQ(chol_factorise(s, a, f1), CHOL_OK);
  ASSERT_EQ(chol_factorise(s, a2, f2), CHOL_OK);
  std::vector<double> x(a.n), x2(a.n);
  ASSERT_EQ(chol_solve(s, f1, b.data(), x.data()), CHOL_OK);
  ASSERT_EQ(chol_solve(s, f2, b.data(), x2.data()), CHOL_OK);
  for (int i = 0; i < a.n; ++i) {
    EXPECT_NEAR(x[i], ref[i], 1e-11 * scale) << i;
    EXPECT_NEAR(x2[i], ref2[i], 1e-11 * scale) << i;
  }
  // Refactorising the first factor gives the same bits; so does solving
  // in place.
  ASSERT_EQ(chol_factorise(s, a, f1), CHOL_OK);
  std::vector<double> in_place = b;
  ASSERT_EQ(chol_solve(s, f1, in_place.data(), in_place.data()), CHOL_OK);
  for (int i = 0; i < a.n; ++i) ASSERT_EQ(in_place[i], x[i]);
  ASSERT_NO_FATAL_FAILURE(expect_same_factor_with_narrower_lanes(s, a, f1));

  // The up-looking factorisation of the same matrix agrees.
  LdlAnalysis ls;
  LdlFactor lf;
  ASSERT_EQ(ldl_analyse(a, ls), LDL_OK);
  ASSERT_EQ(ldl_factor_init(lf, ls), LDL_OK);
  ASSERT_EQ(ldl_factorise(ls, a, lf), LDL_OK);
  std::vector<double> lx(a.n);
  ldl_solve(ls, lf, b.data(), lx.data());
  for (int i = 0; i < a.n; ++i) EXPECT_NEAR(x[i], lx[i], 1e-11 * scale) << i;

  ldl_factor_free(&lf);
  ldl_analysis_free(&ls);
  chol_factor_free(&f1);
  chol_factor_free(&f2);
  chol_analysis_free(&s);
  csr_free(&a);
  csr_free(&a2);
}

INSTANTIATE_TEST_SUITE_P(Grids, CholGrid,
                         ::testing::Values(GridCase{1, 1, 1.0}, GridCase{7, 5, 0.01}, GridCase{12, 9, 1e-4},
                                           GridCase{30, 4, 1e-3}, GridCase{40, 20, 1e-4}));

// Grids wide enough that their separators make supernodes of many columns
// (many groups of columns, update blocks of many tiles), the larger one
// ordered by nested dissection instead of minimum degree. The up-looking
// factorisation is the reference, the two-lane kernels give the same bits,
// and a bad pivot in the last supernode (a wide one, holding the last
// column of the ordering) is refused.
class CholWideGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(CholWideGrid, DenseKernelsAgreeWithTheUpLookingFactorisation) {
  const GridCase c = GetParam();
  CsrMatrix a = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, c.shift));
  CholAnalysis s;
  ASSERT_EQ(chol_analyse(a, s), CHOL_OK);
  int32_t widest = 0, widest_with_rows_below = 0;
  for (int32_t k = 0; k < s.n_super; ++k) {
    const int32_t cols = s.super[k + 1] - s.super[k], rows = s.row_start[k + 1] - s.row_start[k];
    widest = std::max(widest, cols);
    if (rows > cols) widest_with_rows_below = std::max(widest_with_rows_below, cols);
  }
  ASSERT_GT(widest, 48) << "no wide supernode";
  ASSERT_GT(widest_with_rows_below, 16) << "no wide supernode with an update block";
  ASSERT_GT(s.n - s.super[s.n_super - 1], 48) << "the last supernode is narrow";

  CholFactor f;
  const std::vector<double> x = factorise_and_solve(s, a, f);
  ASSERT_EQ(x.size(), static_cast<std::size_t>(a.n));
  ASSERT_NO_FATAL_FAILURE(expect_up_looking_solution(a, grid_rhs(a.n), x));
  ASSERT_NO_FATAL_FAILURE(expect_same_factor_with_narrower_lanes(s, a, f));

  const int32_t last = csr_find(a, s.perm[a.n - 1], s.perm[a.n - 1]);
  ASSERT_NE(last, CSR_NONE);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), -1e6}) {
    const double kept = a.values[last];
    a.values[last] = bad;
    EXPECT_EQ(chol_factorise(s, a, f), CHOL_NOT_POSITIVE) << bad;
    a.values[last] = kept;
  }

  chol_factor_free(&f);
  chol_analysis_free(&s);
  csr_free(&a);
}

INSTANTIATE_TEST_SUITE_P(Grids, CholWideGrid,
                         ::testing::Values(GridCase{150, 100, 1e-3},    // minimum degree
                                           GridCase{200, 110, 1e-4}));  // nested dissection

// Mid-sized grids, whose supernodes of a few to a few dozen columns take
// every path of the kernels at every vector width (two, four and eight
// lanes, tiles of one or two vectors by four columns): update blocks of
// whole tiles and an overlapping last one, of fewer rows than two vectors
// (two tiles of one vector, or one) and of fewer than one (plain sums), and
// diagonal blocks of whole groups of four columns and a narrower last
// group. Each path is reached (checked on the structure, for four and for
// eight lanes), and the solution is the up-looking factorisation's; a
// second factorisation reproduces every bit, and so do ones with the
// narrower kernels.
class CholTiles : public ::testing::TestWithParam<GridCase> {};

TEST_P(CholTiles, RegisterTilesAgreeWithTheUpLookingFactorisation) {
  const GridCase c = GetParam();
  CsrMatrix a = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, c.shift));
  CholAnalysis s;
  ASSERT_EQ(chol_analyse(a, s), CHOL_OK);
  bool narrow_group = false;
  for (const int32_t w : {4, 8}) {
    bool overlapping_tile = false, one_vector_tiles = false, no_tile = false;
    for (int32_t k = 0; k < s.n_super; ++k) {
      const int32_t cols = s.super[k + 1] - s.super[k], below = s.row_start[k + 1] - s.row_start[k] - cols;
      if (below > 2 * w && below % (2 * w) != 0) overlapping_tile = true;
      if (below > w && below < 2 * w) one_vector_tiles = true;
      if (below >= 1 && below < w) no_tile = true;
      if (cols > 8 && cols % 4 != 0) narrow_group = true;
    }
    EXPECT_TRUE(overlapping_tile) << w << " lanes: no update block ends in an overlapping tile";
    EXPECT_TRUE(one_vector_tiles) << w << " lanes: no update block of two tiles of one vector";
    EXPECT_TRUE(no_tile) << w << " lanes: no update block too small for one vector";
  }
  EXPECT_TRUE(narrow_group) << "no diagonal block with whole groups and a narrower last one";

  CholFactor f;
  ASSERT_EQ(chol_factor_init(f, s), CHOL_OK);
  ASSERT_EQ(chol_factorise(s, a, f), CHOL_OK);
  const std::vector<double> b = grid_rhs(a.n);
  std::vector<double> x(a.n);
  ASSERT_EQ(chol_solve(s, f, b.data(), x.data()), CHOL_OK);
  ASSERT_NO_FATAL_FAILURE(expect_up_looking_solution(a, b, x));
  ASSERT_EQ(chol_factorise(s, a, f), CHOL_OK);
  std::vector<double> again(a.n);
  ASSERT_EQ(chol_solve(s, f, b.data(), again.data()), CHOL_OK);
  for (int i = 0; i < a.n; ++i) ASSERT_EQ(again[i], x[i]) << i;

  ASSERT_NO_FATAL_FAILURE(expect_same_factor_with_narrower_lanes(s, a, f));

  chol_factor_free(&f);
  chol_analysis_free(&s);
  csr_free(&a);
}

INSTANTIATE_TEST_SUITE_P(Grids, CholTiles, ::testing::Values(GridCase{60, 45, 1e-3}, GridCase{90, 70, 1e-5}));

// Arguments that do not belong together are named as such, not as a
// failed allocation, on one thread and on several.
TEST(Chol, ArgumentsOfAnotherSizeAreInvalidInput) {
  CsrMatrix a = make_matrix(4, grid(2, 2, 1.0));
  CsrMatrix b = make_matrix(9, grid(3, 3, 1.0));
  CholAnalysis s, sb;
  ASSERT_EQ(chol_analyse(a, s), CHOL_OK);
  ASSERT_EQ(chol_analyse(b, sb), CHOL_OK);
  CholFactor f, unmade;
  ASSERT_EQ(chol_factor_init(f, s), CHOL_OK);
  for (int32_t threads : {1, 4}) {
    EXPECT_EQ(chol_factorise_threads(s, b, f, threads), CHOL_INVALID_INPUT) << threads;
    EXPECT_EQ(chol_factorise_threads(sb, b, f, threads), CHOL_INVALID_INPUT) << threads;  // a factor made for `a`
    EXPECT_EQ(chol_factorise_threads(s, a, unmade, threads), CHOL_INVALID_INPUT) << threads;
  }
  CsrMatrix negative;
  negative.n = -1;
  CholAnalysis sn;
  EXPECT_EQ(chol_analyse(negative, sn), CHOL_INVALID_INPUT);
  chol_factor_free(&f);
  chol_analysis_free(&s);
  chol_analysis_free(&sb);
  csr_free(&a);
  csr_free(&b);
}

// A grid above the size that is ordered by nested dissection.
CsrMatrix dissected_grid() {
  CsrMatrix a = make_matrix(150 * 140, grid(150, 140, 1e-4));
  EXPECT_TRUE(chol_orders_by_dissection(a.n));
  return a;
}

bool same_analysis(const CholAnalysis& x, const CholAnalysis& y) {
  return x.n == y.n && x.n_super == y.n_super && x.factor_doubles == y.factor_doubles &&
         std::equal(x.perm, x.perm + x.n, y.perm);
}

// The orderings the caller picks: minimum degree on a grid that would be
// dissected gives another analysis that solves the same system; what is
// no ordering is refused.
TEST(Chol, MinimumDegreeOnADissectedGridSolvesTheSameSystem) {
  CsrMatrix a = dissected_grid();
  CholAnalysis dissected, degree, none;
  ASSERT_EQ(chol_analyse(a, dissected), CHOL_OK);
  ASSERT_EQ(chol_analyse(a, degree, CHOL_ORDER_MINIMUM_DEGREE), CHOL_OK);
  EXPECT_FALSE(same_analysis(dissected, degree));
  EXPECT_EQ(chol_analyse(a, none, 7), CHOL_INVALID_INPUT);
  EXPECT_EQ(none.perm, nullptr);
  CholFactor f;
  const std::vector<double> x = factorise_and_solve(degree, a, f);
  ASSERT_EQ(x.size(), static_cast<std::size_t>(a.n));
  expect_up_looking_solution(a, grid_rhs(a.n), x);
  chol_factor_free(&f);
  chol_analysis_free(&dissected);
  chol_analysis_free(&degree);
  csr_free(&a);
}

// Analyses of one matrix on several threads at once each give the analysis
// made alone: the nested dissection draws from the process's one random
// sequence, which concurrent orderings would share.
TEST(Chol, ConcurrentAnalysesGiveTheAnalysisMadeAlone) {
  CsrMatrix a = dissected_grid();
  CholAnalysis alone;
  ASSERT_EQ(chol_analyse(a, alone), CHOL_OK);
  for (int round = 0; round < 3; ++round) {
    std::vector<CholAnalysis> each(4);
    std::vector<int> status(each.size(), -1);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < each.size(); ++k)
      threads.emplace_back([&, k] { status[k] = chol_analyse(a, each[k]); });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < each.size(); ++k) {
      EXPECT_EQ(status[k], CHOL_OK) << round << " " << k;
      EXPECT_TRUE(same_analysis(alone, each[k])) << round << " " << k;
      chol_analysis_free(&each[k]);
    }
  }
  chol_analysis_free(&alone);
  csr_free(&a);
}

class CholPivots : public ::testing::TestWithParam<PivotCase> {};

TEST_P(CholPivots, RefusesWhatIsNotPositiveDefinite) {
  const PivotCase c = GetParam();
  CsrMatrix a = solver_test::pivot_matrix(c);
  CholAnalysis s;
  ASSERT_EQ(chol_analyse(a, s), CHOL_OK);
  CholFactor f;
  ASSERT_EQ(chol_factor_init(f, s), CHOL_OK);
  EXPECT_EQ(chol_factorise(s, a, f), c.expected) << c.name;
  if (c.expected == CHOL_OK) {
    const double b[3] = {1.0, 0.0, 3.0};
    double x[3];
    ASSERT_EQ(chol_solve(s, f, b, x), CHOL_OK);
    solver_test::expect_pivot_solution(c, x);
  }
  chol_factor_free(&f);
  chol_analysis_free(&s);
  csr_free(&a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CholPivots,
    ::testing::Values(PivotCase{"positive definite", 3.0, -1.0, CHOL_OK},
                      // A row with no entry at all decouples: its unknown is 0.
                      PivotCase{"empty row", 0.0, 0.0, CHOL_OK},
                      // Singular only after elimination (2 x 0.4 < 1 x 1); an exactly
                      // singular pair may round to a tiny positive pivot in L L^T.
                      PivotCase{"negative pivot after elimination", 0.4, 1.0, CHOL_NOT_POSITIVE},
                      PivotCase{"indefinite", -1.0, 0.0, CHOL_NOT_POSITIVE},
                      PivotCase{"zero diagonal, coupled", 0.0, 1.0, CHOL_NOT_POSITIVE},
                      PivotCase{"not a number", std::numeric_limits<double>::quiet_NaN(), 0.0, CHOL_NOT_POSITIVE},
                      PivotCase{"infinite", std::numeric_limits<double>::infinity(), 0.0, CHOL_NOT_POSITIVE},
                      // A non-finite coupling reaches the factor off the diagonal
                      // first; it must still be refused.
                      PivotCase{"coupling not a number", 3.0, std::numeric_limits<double>::quiet_NaN(),
                                CHOL_NOT_POSITIVE},
                      PivotCase{"infinite coupling", 3.0, std::numeric_limits<double>::infinity(), CHOL_NOT_POSITIVE}),
    [](const auto& row) { return solver_test::pivot_case_name(row.param); });

}  // namespace

namespace {

// The factorisation on several threads gives the bits of the one-pass
// factorisation for any thread count, on grids whose trees split into
// many subtrees and on one too small to split; a bad pivot inside a
// subtree is refused as the one pass refuses it.
class CholThreads : public ::testing::TestWithParam<GridCase> {};

TEST_P(CholThreads, GiveTheBitsOfOnePass) {
  const GridCase c = GetParam();
  CsrMatrix a = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, c.shift));
  CholAnalysis s;
  ASSERT_EQ(chol_analyse(a, s), CHOL_OK);
  CholFactor one, many;
  ASSERT_EQ(chol_factor_init(one, s), CHOL_OK);
  ASSERT_EQ(chol_factor_init(many, s), CHOL_OK);
  ASSERT_EQ(chol_factorise(s, a, one), CHOL_OK);
  const auto doubles = static_cast<std::size_t>(s.factor_doubles);
  for (int threads : {2, 3, 8, 64}) {
    std::fill(many.values, many.values + doubles, -1.0);
    ASSERT_EQ(chol_factorise_threads(s, a, many, threads), CHOL_OK) << threads;
    EXPECT_EQ(std::memcmp(one.values, many.values, doubles * sizeof(double)), 0) << threads;
  }
  // A negative diagonal in the first column of the ordering (the first
  // supernode, a leaf of the tree) is met inside a subtree.
  const int32_t first = s.perm[0];
  a.values[csr_find(a, first, first)] = -1.0;
  EXPECT_EQ(chol_factorise(s, a, one), CHOL_NOT_POSITIVE);
  EXPECT_EQ(chol_factorise_threads(s, a, many, 4), CHOL_NOT_POSITIVE);
  chol_factor_free(&one);
  chol_factor_free(&many);
  chol_analysis_free(&s);
  csr_free(&a);
}

INSTANTIATE_TEST_SUITE_P(Grids, CholThreads,
                         ::testing::Values(GridCase{3, 2, 0.1}, GridCase{40, 20, 1e-4}, GridCase{90, 70, 1e-5}));

}  // namespace

namespace {

// A factor is reused from one Newton step to the next: one that has been
// refused at any supernode, or that held another matrix's factor, must give
// the bits of a fresh one, nothing of the earlier factorisation left in its
// front, its update stack or its blocks.
TEST(Chol, RefactorisingAfterARefusalOrOtherValuesGivesTheBitsOfAFreshFactor) {
  const GridCase c{24, 16, 1e-3};
  CsrMatrix a = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, c.shift));
  CsrMatrix other = make_matrix(c.nx * c.ny, grid(c.nx, c.ny, 2.0 * c.shift + 0.25));
  CholAnalysis s;
  ASSERT_EQ(chol_analyse(a, s), CHOL_OK);
  ASSERT_GT(s.n_super, 8);
  CholFactor fresh, reused;
  ASSERT_EQ(chol_factor_init(fresh, s), CHOL_OK);
  ASSERT_EQ(chol_factor_init(reused, s), CHOL_OK);
  ASSERT_EQ(chol_factorise(s, a, fresh), CHOL_OK);
  const std::vector<double> expected = factor_entries(s, fresh);
  // Another matrix first, then `a`, on one pass and on four threads.
  for (const int32_t threads : {1, 4}) {
    ASSERT_EQ(chol_factorise_threads(s, other, reused, threads), CHOL_OK);
    ASSERT_EQ(chol_factorise_threads(s, a, reused, threads), CHOL_OK);
    EXPECT_TRUE(same_bits(expected, factor_entries(s, reused))) << threads << " threads";
  }
  // A refusal at the first column of each supernode, children's update
  // blocks added in, then `a` again.
  for (int32_t sn = 0; sn < s.n_super; ++sn) {
    const int32_t row = s.perm[s.super[sn]];
    const int32_t d = csr_find(a, row, row);
    const double kept = a.values[d];
    a.values[d] = -kept;
    const int32_t threads = sn % 2 == 0 ? 1 : 4;
    ASSERT_EQ(chol_factorise_threads(s, a, reused, threads), CHOL_NOT_POSITIVE) << sn;
    a.values[d] = kept;
    ASSERT_EQ(chol_factorise(s, a, reused), CHOL_OK) << sn;
    ASSERT_TRUE(same_bits(expected, factor_entries(s, reused))) << "refused at supernode " << sn;
  }
  chol_factor_free(&fresh);
  chol_factor_free(&reused);
  chol_analysis_free(&s);
  csr_free(&a);
  csr_free(&other);
}

}  // namespace
