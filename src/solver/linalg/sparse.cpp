/*
 * Collects the column indices of a square sparse matrix row by row, freezes them into compressed
 * arrays, and solves linear systems on the result iteratively. The growable lists drop duplicates
 * on entry and are sorted once at the freeze, which is what lets entries be looked up by bisection
 * afterwards. Builders reset their record before allocating, so a failure part-way can hand it to
 * the matching free routine, which copes with null arrays. The solver borrows a caller's workspace
 * when its size fits and otherwise makes a temporary one; both routes run the same iteration.
 */
#include "linalg/sparse.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

template <typename T>
T* alloc_array(std::size_t count) {
  if (count == 0) count = 1;  // malloc(0) may return null; keep "null means failure"
  return static_cast<T*>(std::malloc(sizeof(T) * count));
}

}  // namespace

SparseResult row_pattern_init(RowPattern& p, int32_t n) {
  p = RowPattern{};
  if (n < 0) return SPARSE_NO_MEMORY;
  const auto un = static_cast<std::size_t>(n);
  p.counts = alloc_array<int32_t>(un);
  p.capacity = alloc_array<int32_t>(un);
  p.cols = alloc_array<int32_t*>(un);
  if (p.counts == nullptr || p.capacity == nullptr || p.cols == nullptr) {
    row_pattern_free(p);
    return SPARSE_NO_MEMORY;
  }
  // Every row pointer must be null before p.n is set, because row_pattern_free walks all n of
  // them. If the allocation for row 2 of 5 fails, rows 0 and 1 are released and the other three
  // frees act on null.
  for (int32_t i = 0; i < n; ++i) p.cols[i] = nullptr;
  p.n = n;  // from here row_pattern_free releases every row list
  for (int32_t i = 0; i < n; ++i) {
    p.counts[i] = 0;
    p.capacity[i] = 0;
    p.cols[i] = alloc_array<int32_t>(8);
    if (p.cols[i] == nullptr) {
      row_pattern_free(p);
      return SPARSE_NO_MEMORY;
    }
    p.capacity[i] = 8;
  }
  return SPARSE_OK;
}

SparseResult row_pattern_add(RowPattern& p, int32_t row, int32_t col) {
  if (row < 0 || row >= p.n) return SPARSE_NO_MEMORY;
  int32_t* list = p.cols[row];
  const int32_t count = p.counts[row];
  // The scan keeps the list free of duplicates, which csr_from_pattern relies on for strictly
  // ascending rows. Its cost grows with the row's length, so it suits short rows.
  for (int32_t k = 0; k < count; ++k) {
    if (list[k] == col) return SPARSE_OK;
  }
  if (count == p.capacity[row]) {
    // Doubling from 8 reaches 2^30, which exceeds the limit of 2^30 - 1, so the next doubling to
    // 2^31 is refused before it can overflow.
    if (p.capacity[row] > std::numeric_limits<int32_t>::max() / 2) return SPARSE_NO_MEMORY;
    const int32_t cap = p.capacity[row] * 2;
    // The result goes to a separate pointer because a failed realloc leaves the old block alive;
    // p.cols[row] still owns it and the row stays usable.
    auto* grown = static_cast<int32_t*>(std::realloc(list, sizeof(int32_t) * static_cast<std::size_t>(cap)));
    if (grown == nullptr) return SPARSE_NO_MEMORY;
    p.cols[row] = grown;
    p.capacity[row] = cap;
    list = grown;
  }
  list[count] = col;
  p.counts[row] = count + 1;
  return SPARSE_OK;
}

void row_pattern_free(RowPattern& p) {
  if (p.cols != nullptr) {
    for (int32_t i = 0; i < p.n; ++i) std::free(p.cols[i]);
  }
  std::free(p.cols);
  std::free(p.counts);
  std::free(p.capacity);
  p = RowPattern{};
}

int compare_int(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a);
  const int32_t y = *static_cast<const int32_t*>(b);
  return (x > y) - (x < y);
}

SparseResult csr_from_pattern(RowPattern& p, CsrMatrix& m) {
  m = CsrMatrix{};
  if (p.n < 0 || (p.n > 0 && (p.counts == nullptr || p.cols == nullptr))) return SPARSE_NO_MEMORY;
  // Prefix sums in 64 bits first: a pattern too large for 32-bit slots is
  // refused rather than wrapped.
  std::int64_t total = 0;
  for (int32_t i = 0; i < p.n; ++i) total += p.counts[i];
  if (total > std::numeric_limits<int32_t>::max()) return SPARSE_NO_MEMORY;
  const auto nnz = static_cast<std::size_t>(total);
  m.row_ptr = alloc_array<int32_t>(static_cast<std::size_t>(p.n) + 1);
  m.col_idx = alloc_array<int32_t>(nnz);
  m.values = alloc_array<double>(nnz);
  if (m.row_ptr == nullptr || m.col_idx == nullptr || m.values == nullptr) {
    csr_free(&m);
    return SPARSE_NO_MEMORY;
  }
  int32_t at = 0;
  m.row_ptr[0] = 0;
  for (int32_t i = 0; i < p.n; ++i) {
    const int32_t count = p.counts[i];
    // csr_find bisects each row and depends on this order.
    std::qsort(p.cols[i], static_cast<std::size_t>(count), sizeof(int32_t), compare_int);
    for (int32_t k = 0; k < count; ++k) {
      m.col_idx[at] = p.cols[i][k];
      m.values[at] = 0.0;
      ++at;
    }
    // The running slot count closes row i and opens row i + 1: counts 2, 0, 3 give row_ptr 0, 2,
    // 2, 5, the empty row having equal bounds.
    m.row_ptr[i + 1] = at;
  }
  m.n = p.n;
  m.nnz = at;
  return SPARSE_OK;
}

int32_t csr_find(const CsrMatrix& m, int32_t row, int32_t col) {
  if (row < 0 || row >= m.n) return CSR_NONE;
  int32_t lo = m.row_ptr[row];
  // For an empty row hi is lo - 1, so the loop is skipped and the entry is reported as not stored.
  int32_t hi = m.row_ptr[row + 1] - 1;
  while (lo <= hi) {
    // Adding half the distance avoids the sum lo + hi, which could overflow for slots near the
    // 32-bit limit.
    const int32_t mid = lo + (hi - lo) / 2;  // floor((lo + hi) / 2) for lo, hi >= 0
    const int32_t c = m.col_idx[mid];
    if (c == col) return mid;
    if (c < col) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return CSR_NONE;
}

void csr_multiply(const CsrMatrix& m, const double* x, double* y) {
  for (int32_t i = 0; i < m.n; ++i) {
    double s = 0.0;
    for (int32_t k = m.row_ptr[i]; k < m.row_ptr[i + 1]; ++k) s += m.values[k] * x[m.col_idx[k]];
    y[i] = s;
  }
}

void csr_zero(CsrMatrix& m) {
  for (int32_t k = 0; k < m.nnz; ++k) m.values[k] = 0.0;
}

void csr_free(CsrMatrix* m) {
  if (m == nullptr) return;
  std::free(m->row_ptr);
  std::free(m->col_idx);
  std::free(m->values);
  *m = CsrMatrix{};
}

SparseResult cg_workspace_init(CgWorkspace& w, int32_t n) {
  w = CgWorkspace{};
  if (n < 0) return SPARSE_NO_MEMORY;
  const auto un = static_cast<std::size_t>(n);
  w.r = alloc_array<double>(un);
  w.z = alloc_array<double>(un);
  w.p = alloc_array<double>(un);
  w.q = alloc_array<double>(un);
  w.d = alloc_array<double>(un);
  if (w.r == nullptr || w.z == nullptr || w.p == nullptr || w.q == nullptr || w.d == nullptr) {
    cg_workspace_free(&w);
    return SPARSE_NO_MEMORY;
  }
  // The size is set last, since cg_solve compares it with the matrix to decide whether the
  // workspace can be used.
  w.n = n;
  return SPARSE_OK;
}

void cg_workspace_free(CgWorkspace* w) {
  if (w == nullptr) return;
  std::free(w->r);
  std::free(w->z);
  std::free(w->p);
  std::free(w->q);
  std::free(w->d);
  *w = CgWorkspace{};
}

namespace {

double dot(const double* a, const double* b, int32_t n) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// The iteration proper on a workspace of the right size.
int cg_iterate(const CsrMatrix& a, const double* b, double* x, int32_t max_iter, double tol, double* residual,
               CgWorkspace& w, CgStatus* status) {
  // Traced for A = [4], b = [8], x = 0: d = 4, r = 8, z = p = 2 and z.r = 16. Then Ap = 8 and p.Ap
  // = 16, so alpha = 1, x = 2 and r = 0, and the loop ends as converged with k = 1.
  const int32_t n = a.n;
  double* r = w.r;
  double* z = w.z;
  double* p = w.p;
  double* q = w.q;
  double* d = w.d;

  for (int32_t i = 0; i < n; ++i) {
    // The fallback of 1 leaves the residual unscaled in a row whose diagonal is missing or
    // negligible, and keeps the divisions by d away from zero.
    double di = 1.0;
    for (int32_t k = a.row_ptr[i]; k < a.row_ptr[i + 1]; ++k) {
      if (a.col_idx[k] == i) {
        if (std::fabs(a.values[k]) > 1e-300) di = a.values[k];
        break;
      }
    }
    d[i] = di;
  }
  // q serves here as scratch for A x; the loop overwrites it with A p.
  csr_multiply(a, x, q);
  for (int32_t i = 0; i < n; ++i) r[i] = b[i] - q[i];
  for (int32_t i = 0; i < n; ++i) {
    z[i] = r[i] / d[i];
    p[i] = z[i];
  }
  double bn = std::sqrt(dot(b, b, n));
  // With a zero right-hand side the residual is measured absolutely instead of being divided by
  // zero.
  if (bn < 1e-300) bn = 1.0;
  double rz = dot(z, r, n);
  double res = std::sqrt(dot(r, r, n)) / bn;

  CgStatus st = CG_MAX_ITER;
  int32_t k = 0;
  while (true) {
    // Convergence is tested before the iteration limit, so a good start vector returns 0
    // iterations and success on the last permitted step still counts. A NaN residual fails this
    // comparison and is caught by the next test.
    if (res <= tol) {
      st = CG_CONVERGED;
      break;
    }
    if (!std::isfinite(res)) {
      st = CG_NOT_FINITE;
      break;
    }
    if (k >= max_iter) {
      st = CG_MAX_ITER;
      break;
    }
    // q = A p and p.q in one pass; every sum still runs in index order,
    // so the result is bit-identical to separate passes.
    double pq = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      double qi = 0.0;
      for (int32_t kk = a.row_ptr[i]; kk < a.row_ptr[i + 1]; ++kk) qi += a.values[kk] * p[a.col_idx[kk]];
      q[i] = qi;
      pq += qi * p[i];
    }
    if (!std::isfinite(pq)) {
      st = CG_NOT_FINITE;
      break;
    }
    // This must precede the division for alpha; leaving here keeps x as the previous step made it.
    if (std::fabs(pq) < 1e-300) {
      st = CG_BREAKDOWN;
      break;
    }
    const double alpha = rz / pq;
    // Updates of x and r, the preconditioned residual, z.r and r.r in
    // one pass (same per-element operations and summation order).
    double rz_new = 0.0;
    double rr = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      // x needs the direction that produced q, so p is replaced only after this pass.
      x[i] += alpha * p[i];
      const double ri = r[i] - alpha * q[i];
      r[i] = ri;
      const double zi = ri / d[i];
      z[i] = zi;
      rz_new += zi * ri;
      rr += ri * ri;
    }
    // If the old z.r is zero, beta becomes infinite or NaN. The check below then leaves the loop
    // before the spoiled p is used, while x and res already hold this step's valid update.
    const double beta = rz_new / rz;
    for (int32_t i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    rz = rz_new;
    res = std::sqrt(rr) / bn;
    ++k;
    if (!std::isfinite(beta)) {
      // z.r vanished or overflowed: the next direction is meaningless.
      st = res <= tol ? CG_CONVERGED : CG_NOT_FINITE;
      break;
    }
  }
  if (residual != nullptr) *residual = res;
  if (status != nullptr) *status = st;
  return k;
}

}  // namespace

int cg_solve(const CsrMatrix& a, const double* b, double* x, int32_t max_iter, double tol, double* residual,
             CgWorkspace* work, CgStatus* status) {
  if (a.n <= 0) {
    if (residual != nullptr) *residual = 0.0;
    if (status != nullptr) *status = CG_CONVERGED;
    return 0;
  }
  // A workspace of another size is not an error: it is left alone and temporary vectors are
  // allocated instead.
  if (work != nullptr && work->n == a.n) {
    return cg_iterate(a, b, x, max_iter, tol, residual, *work, status);
  }
  CgWorkspace own;
  if (cg_workspace_init(own, a.n) != SPARSE_OK) {
    if (status != nullptr) *status = CG_NO_MEMORY;
    return 0;
  }
  const int k = cg_iterate(a, b, x, max_iter, tol, residual, own, status);
  cg_workspace_free(&own);
  return k;
}
