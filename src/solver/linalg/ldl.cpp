#include "linalg/ldl.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

namespace {

template <typename T>
T* alloc_array(std::size_t count) {
  if (count == 0) count = 1;
  return static_cast<T*>(std::malloc(sizeof(T) * count));
}

// Minimum-degree ordering of the pattern of a (symmetric, both triangles):
// perm[k] = the original index placed at position k. False when memory
// runs out.
bool minimum_degree(const CsrMatrix& a, int32_t* perm) {
  try {
    // A symmetric matrix in CSR is its own transpose in CSC, so the
    // arrays serve as a column-major matrix as they are. The ordering
    // reads the pattern only; the values are a placeholder.
    Eigen::VectorXd ones = Eigen::VectorXd::Ones(a.nnz > 0 ? a.nnz : 1);
    Eigen::Map<const Eigen::SparseMatrix<double, Eigen::ColMajor, int>> m(a.n, a.n, a.nnz, a.row_ptr, a.col_idx,
                                                                          ones.data());
    Eigen::SparseMatrix<double, Eigen::ColMajor, int> copy = m;
    Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> p;
    Eigen::AMDOrdering<int> ordering;
    ordering(copy, p);
    if (p.size() != a.n) return false;
    for (int32_t k = 0; k < a.n; ++k) perm[k] = p.indices()(k);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void ldl_analysis_free(LdlAnalysis* s) {
  if (s == nullptr) return;
  std::free(s->perm);
  std::free(s->pinv);
  std::free(s->parent);
  std::free(s->lp);
  std::free(s->li);
  *s = LdlAnalysis{};
}

FactorStatus ldl_analyse(const CsrMatrix& a, LdlAnalysis& out) {
  out = LdlAnalysis{};
  if (a.n < 0) return FACTOR_INVALID_INPUT;
  const int32_t n = a.n;
  const auto un = static_cast<std::size_t>(n);
  LdlAnalysis s;
  s.n = n;
  s.perm = alloc_array<int32_t>(un);
  s.pinv = alloc_array<int32_t>(un);
  s.parent = alloc_array<int32_t>(un);
  s.lp = alloc_array<int64_t>(un + 1);
  auto* flag = alloc_array<int32_t>(un);
  auto* lnz = alloc_array<int64_t>(un);
  auto fail = [&]() {
    std::free(flag);
    std::free(lnz);
    ldl_analysis_free(&s);
    return FACTOR_NO_MEMORY;
  };
  if (s.perm == nullptr || s.pinv == nullptr || s.parent == nullptr || s.lp == nullptr || flag == nullptr ||
      lnz == nullptr)
    return fail();
  if (!minimum_degree(a, s.perm)) return fail();
  for (int32_t i = 0; i < n; ++i) s.pinv[i] = -1;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = s.perm[k];
    if (i < 0 || i >= n || s.pinv[i] != -1) return fail();  // not a permutation
    s.pinv[i] = k;
  }

  // Elimination tree and column counts of L: row k of L is reached from
  // the entries (i, k), i < k, of the permuted matrix by walking up the
  // tree until a node already marked for row k.
  for (int32_t k = 0; k < n; ++k) {
    s.parent[k] = -1;
    flag[k] = k;
    lnz[k] = 0;
    const int32_t kk = s.perm[k];
    for (int32_t p = a.row_ptr[kk]; p < a.row_ptr[kk + 1]; ++p) {
      int32_t i = s.pinv[a.col_idx[p]];
      if (i >= k) continue;
      for (; flag[i] != k; i = s.parent[i]) {
        if (s.parent[i] == -1) s.parent[i] = k;
        ++lnz[i];
        flag[i] = k;
      }
    }
  }
  s.lp[0] = 0;
  for (int32_t k = 0; k < n; ++k) s.lp[k + 1] = s.lp[k] + lnz[k];
  s.nnz_l = s.lp[n];
  if (s.nnz_l > static_cast<int64_t>(std::numeric_limits<std::ptrdiff_t>::max() / 16)) return fail();
  s.li = alloc_array<int32_t>(static_cast<std::size_t>(s.nnz_l));
  if (s.li == nullptr) return fail();

  // Row indices of L in the order the numeric factorisation fills them
  // (the same walk, column entries appended row by row), so that the
  // factorisation only writes values.
  for (int32_t k = 0; k < n; ++k) {
    flag[k] = k;
    lnz[k] = 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    flag[k] = k;
    const int32_t kk = s.perm[k];
    for (int32_t p = a.row_ptr[kk]; p < a.row_ptr[kk + 1]; ++p) {
      int32_t i = s.pinv[a.col_idx[p]];
      if (i >= k) continue;
      for (; flag[i] != k; i = s.parent[i]) {
        s.li[s.lp[i] + lnz[i]] = k;
        ++lnz[i];
        flag[i] = k;
      }
    }
  }
  std::free(flag);
  std::free(lnz);
  out = s;
  return FACTOR_OK;
}

void ldl_factor_free(LdlFactor* f) {
  if (f == nullptr) return;
  std::free(f->lx);
  std::free(f->d);
  std::free(f->y);
  std::free(f->pattern);
  std::free(f->flag);
  std::free(f->lnz);
  *f = LdlFactor{};
}

FactorStatus ldl_factor_init(LdlFactor& f, const LdlAnalysis& s) {
  f = LdlFactor{};
  if (s.n < 0 || s.nnz_l < 0) return FACTOR_INVALID_INPUT;
  const auto un = static_cast<std::size_t>(s.n);
  f.lx = alloc_array<double>(static_cast<std::size_t>(s.nnz_l));
  f.d = alloc_array<double>(un);
  f.y = alloc_array<double>(un);
  f.pattern = alloc_array<int32_t>(un);
  f.flag = alloc_array<int32_t>(un);
  f.lnz = alloc_array<int64_t>(un);
  if (f.lx == nullptr || f.d == nullptr || f.y == nullptr || f.pattern == nullptr || f.flag == nullptr ||
      f.lnz == nullptr) {
    ldl_factor_free(&f);
    return FACTOR_NO_MEMORY;
  }
  f.n = s.n;
  return FACTOR_OK;
}

FactorStatus ldl_factorise(const LdlAnalysis& s, const CsrMatrix& a, LdlFactor& f) {
  const int32_t n = s.n;
  if (a.n != n || f.n != n) return FACTOR_INVALID_INPUT;
  double* y = f.y;
  int32_t* pattern = f.pattern;
  int32_t* flag = f.flag;
  int64_t* lnz = f.lnz;
  for (int32_t k = 0; k < n; ++k) y[k] = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    // Scatter the upper part of permuted column k into y and collect, in
    // topological order, the rows of L that row k depends on.
    int32_t top = n;
    flag[k] = k;
    lnz[k] = 0;
    bool empty = true;
    const int32_t kk = s.perm[k];
    for (int32_t p = a.row_ptr[kk]; p < a.row_ptr[kk + 1]; ++p) {
      const double v = a.values[p];
      if (v != 0.0) empty = false;
      int32_t i = s.pinv[a.col_idx[p]];
      if (i > k) continue;
      y[i] += v;
      int32_t len = 0;
      for (; flag[i] != k; i = s.parent[i]) {
        pattern[len++] = i;
        flag[i] = k;
      }
      while (len > 0) pattern[--top] = pattern[--len];
    }
    double dk = y[k];
    y[k] = 0.0;
    for (; top < n; ++top) {
      const int32_t i = pattern[top];
      const double yi = y[i];
      y[i] = 0.0;
      const int64_t p2 = s.lp[i] + lnz[i];
      for (int64_t p = s.lp[i]; p < p2; ++p) y[s.li[p]] -= f.lx[p] * yi;
      const double lki = yi / f.d[i];
      dk -= lki * yi;
      f.lx[p2] = lki;
      ++lnz[i];
    }
    // A row with no entry at all (a degree of freedom that only
    // degenerate elements touch) decouples: it is kept as the identity
    // row, which leaves its unknown at zero.
    if (empty && dk == 0.0) dk = 1.0;
    if (!(dk > 0.0) || !std::isfinite(dk)) return FACTOR_NOT_POSITIVE;
    f.d[k] = dk;
  }
  return FACTOR_OK;
}

void ldl_solve(const LdlAnalysis& s, LdlFactor& f, const double* b, double* x) {
  const int32_t n = s.n;
  double* y = f.y;
  for (int32_t k = 0; k < n; ++k) y[k] = b[s.perm[k]];
  for (int32_t j = 0; j < n; ++j) {
    const double yj = y[j];
    for (int64_t p = s.lp[j]; p < s.lp[j + 1]; ++p) y[s.li[p]] -= f.lx[p] * yj;
  }
  for (int32_t j = 0; j < n; ++j) y[j] /= f.d[j];
  for (int32_t j = n - 1; j >= 0; --j) {
    double yj = y[j];
    for (int64_t p = s.lp[j]; p < s.lp[j + 1]; ++p) yj -= f.lx[p] * y[s.li[p]];
    y[j] = yj;
  }
  for (int32_t k = 0; k < n; ++k) x[s.perm[k]] = y[k];
}
