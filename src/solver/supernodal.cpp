#include "supernodal.h"

#include <cholmod.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// OpenBLAS's own setting of its thread count (process-wide).
extern "C" void openblas_set_num_threads(int num_threads);

namespace {

// CHOLMOD's parallel regions would each start a team of threads inside
// every factorisation and solve of the pool; the pool's threads already
// fill the machine, and the teams' spinning threads then take the cores
// from the work (ten times slower on a loaded machine). The limit on
// active parallel levels belongs to the calling thread, so every call
// sets it on the thread it runs on.
void single_threaded_regions() { omp_set_max_active_levels(0); }

// The state record of one thread's work: METIS ordering of the whole
// matrix (no trial of other orderings), a supernodal factor kept in
// supernodal form so that refactorising reuses it, quiet.
cholmod_common* new_common() {
  auto* c = new (std::nothrow) cholmod_common;
  if (c == nullptr) return nullptr;
  if (!cholmod_start(c)) {
    delete c;
    return nullptr;
  }
  c->print = 0;
  c->nmethods = 1;
  c->method[0].ordering = CHOLMOD_METIS;
  c->postorder = 1;
  c->supernodal = CHOLMOD_SUPERNODAL;
  c->final_super = 1;
  c->final_ll = 0;
  c->quick_return_if_not_posdef = 1;
  c->error_handler = nullptr;
  return c;
}

void free_common(cholmod_common* c) {
  if (c == nullptr) return;
  cholmod_finish(c);
  delete c;
}

// The CSR arrays of a symmetric matrix seen as a compressed-column matrix
// (its own transpose), of which CHOLMOD reads the upper triangle. Nothing
// is copied.
cholmod_sparse view(const CsrMatrix& a, bool pattern_only) {
  cholmod_sparse m;
  std::memset(&m, 0, sizeof m);
  m.nrow = static_cast<size_t>(a.n);
  m.ncol = static_cast<size_t>(a.n);
  m.nzmax = static_cast<size_t>(a.nnz);
  m.p = a.row_ptr;
  m.i = a.col_idx;
  m.x = pattern_only ? nullptr : a.values;
  m.stype = 1;
  m.itype = CHOLMOD_INT;
  m.xtype = pattern_only ? CHOLMOD_PATTERN : CHOLMOD_REAL;
  m.dtype = CHOLMOD_DOUBLE;
  m.sorted = 1;
  m.packed = 1;
  return m;
}

// The permuted lower triangle of the analysis: for every stored entry
// (r, c), c <= r, of the CSR matrix (the upper triangle CHOLMOD reads, seen
// as compressed columns) its place in column min(p(r), p(c)), row
// max(p(r), p(c)) of P A P^T, with p the inverse of the fill-reducing
// permutation. False when the arrays cannot be allocated.
bool build_permuted_lower(const CsrMatrix& a, const int32_t* perm, CholAnalysis& s) {
  const auto n = static_cast<std::size_t>(a.n);
  std::vector<int32_t> pinv;
  std::vector<int64_t> keys;  // column << 32 | row, with the CSR slot alongside
  std::vector<int32_t> slots;
  try {
    pinv.resize(n);
    for (std::size_t k = 0; k < n; ++k) pinv[static_cast<std::size_t>(perm[k])] = static_cast<int32_t>(k);
    for (int32_t r = 0; r < a.n; ++r)
      for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) {
        const int32_t c = a.col_idx[k];
        if (c > r) continue;
        const int32_t pr = pinv[static_cast<std::size_t>(r)], pc = pinv[static_cast<std::size_t>(c)];
        const int64_t col = std::min(pr, pc), row = std::max(pr, pc);
        keys.push_back(col << 32 | row);
        slots.push_back(k);
      }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::size_t nnz = keys.size();
  s.lower_p = static_cast<int32_t*>(std::calloc(n + 1, sizeof(int32_t)));
  s.lower_i = static_cast<int32_t*>(std::malloc((nnz ? nnz : 1) * sizeof(int32_t)));
  s.lower_from = static_cast<int32_t*>(std::malloc((nnz ? nnz : 1) * sizeof(int32_t)));
  if (s.lower_p == nullptr || s.lower_i == nullptr || s.lower_from == nullptr) return false;
  std::vector<std::size_t> order;
  try {
    order.resize(nnz);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t t = 0; t < nnz; ++t) order[t] = t;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return keys[x] < keys[y]; });
  for (std::size_t t = 0; t < nnz; ++t) {
    const int64_t key = keys[order[t]];
    s.lower_i[t] = static_cast<int32_t>(key & 0xffffffff);
    s.lower_from[t] = slots[order[t]];
    ++s.lower_p[static_cast<std::size_t>(key >> 32) + 1];
  }
  for (std::size_t j = 0; j < n; ++j) s.lower_p[j + 1] += s.lower_p[j];
  s.lower_nnz = static_cast<int32_t>(nnz);
  return true;
}

}  // namespace

int chol_analyse(const CsrMatrix& a, CholAnalysis& out) {
  out = CholAnalysis{};
  if (a.n < 0 || a.nnz < 0) return CHOL_NO_MEMORY;
  // The BLAS's own threads, like CHOLMOD's parallel regions, would only
  // contend with the pool. Its thread count is one setting for the whole
  // process, in which only this solver uses it.
  openblas_set_num_threads(1);
  single_threaded_regions();
  CholAnalysis s;
  s.n = a.n;
  s.common = new_common();
  if (s.common == nullptr) return CHOL_NO_MEMORY;
  cholmod_sparse m = view(a, true);
  s.symbolic = cholmod_analyze(&m, s.common);
  if (s.symbolic == nullptr || s.common->status < CHOLMOD_OK || !s.symbolic->is_super) {
    chol_analysis_free(&s);
    return CHOL_NO_MEMORY;
  }
  s.factor_doubles = static_cast<double>(s.symbolic->xsize);
  if (!build_permuted_lower(a, static_cast<const int32_t*>(s.symbolic->Perm), s)) {
    chol_analysis_free(&s);
    return CHOL_NO_MEMORY;
  }
  out = s;
  return CHOL_OK;
}

void chol_analysis_free(CholAnalysis* s) {
  if (s == nullptr) return;
  if (s->symbolic != nullptr) cholmod_free_factor(&s->symbolic, s->common);
  free_common(s->common);
  std::free(s->lower_p);
  std::free(s->lower_i);
  std::free(s->lower_from);
  *s = CholAnalysis{};
}

int chol_factor_init(CholFactor& f, const CholAnalysis& s) {
  f = CholFactor{};
  if (s.symbolic == nullptr) return CHOL_NO_MEMORY;
  f.common = new_common();
  if (f.common == nullptr) return CHOL_NO_MEMORY;
  f.factor = cholmod_copy_factor(s.symbolic, f.common);
  f.lower_x = static_cast<double*>(std::malloc((s.lower_nnz > 0 ? s.lower_nnz : 1) * sizeof(double)));
  if (f.factor == nullptr || f.lower_x == nullptr) {
    chol_factor_free(&f);
    return CHOL_NO_MEMORY;
  }
  f.n = s.n;
  return CHOL_OK;
}

void chol_factor_free(CholFactor* f) {
  if (f == nullptr) return;
  if (f->common != nullptr) {
    if (f->factor != nullptr) cholmod_free_factor(&f->factor, f->common);
    if (f->x != nullptr) cholmod_free_dense(&f->x, f->common);
    if (f->y != nullptr) cholmod_free_dense(&f->y, f->common);
    if (f->e != nullptr) cholmod_free_dense(&f->e, f->common);
  }
  free_common(f->common);
  std::free(f->lower_x);
  *f = CholFactor{};
}

int chol_factorise(const CholAnalysis& s, CsrMatrix& a, CholFactor& f) {
  if (a.n != s.n || f.n != s.n || f.factor == nullptr) return CHOL_NO_MEMORY;
  single_threaded_regions();
  for (int32_t r = 0; r < a.n; ++r) {
    bool empty = true;
    for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1] && empty; ++k) empty = a.values[k] == 0.0;
    if (!empty) continue;
    const int32_t d = csr_find(a, r, r);
    if (d != CSR_NONE) a.values[d] = 1.0;
  }
  // The numeric factorisation of the permuted lower triangle, copied
  // through the analysis's map: the same matrix, with the same values in
  // the same places, as the permuting transpose of the general entry point
  // would give it, so the factor is the same to the last bit.
  for (int32_t t = 0; t < s.lower_nnz; ++t) f.lower_x[t] = a.values[s.lower_from[t]];
  cholmod_sparse m;
  std::memset(&m, 0, sizeof m);
  m.nrow = static_cast<size_t>(a.n);
  m.ncol = static_cast<size_t>(a.n);
  m.nzmax = static_cast<size_t>(s.lower_nnz);
  m.p = s.lower_p;
  m.i = s.lower_i;
  m.x = f.lower_x;
  m.stype = -1;
  m.itype = CHOLMOD_INT;
  m.xtype = CHOLMOD_REAL;
  m.dtype = CHOLMOD_DOUBLE;
  m.sorted = 1;
  m.packed = 1;
  double beta[2] = {0.0, 0.0};
  f.common->status = CHOLMOD_OK;
  const int ok = cholmod_super_numeric(&m, nullptr, beta, f.factor, f.common);
  if (f.common->status == CHOLMOD_NOT_POSDEF || (ok && f.factor->minor < f.factor->n)) return CHOL_NOT_POSITIVE;
  if (!ok || f.common->status < CHOLMOD_OK) return CHOL_NO_MEMORY;
  // A NaN passes the dense kernels' pivot test (which asks only for a
  // pivot above zero). It never stays off the diagonal: an entry L(i, k)
  // enters the pivot of row i as L(i, k)^2, so a NaN anywhere makes a
  // later pivot NaN, and an infinite entry makes one -inf, which the
  // pivot test rejects. The pivots, on the diagonals of the supernodes'
  // dense blocks, are all there is to check.
  const auto* v = static_cast<const double*>(f.factor->x);
  const auto* super = static_cast<const int32_t*>(f.factor->super);
  const auto* pi = static_cast<const int32_t*>(f.factor->pi);
  const auto* px = static_cast<const int32_t*>(f.factor->px);
  for (size_t sn = 0; sn < f.factor->nsuper; ++sn) {
    const int32_t cols = super[sn + 1] - super[sn];
    const int32_t rows = pi[sn + 1] - pi[sn];
    for (int32_t j = 0; j < cols; ++j)
      if (!std::isfinite(v[px[sn] + static_cast<int64_t>(j) * (rows + 1)])) return CHOL_NOT_POSITIVE;
  }
  return CHOL_OK;
}

int chol_solve(CholFactor& f, const double* b, double* x) {
  single_threaded_regions();
  cholmod_dense rhs;
  std::memset(&rhs, 0, sizeof rhs);
  rhs.nrow = static_cast<size_t>(f.n);
  rhs.ncol = 1;
  rhs.nzmax = static_cast<size_t>(f.n);
  rhs.d = static_cast<size_t>(f.n);
  rhs.x = const_cast<double*>(b);
  rhs.xtype = CHOLMOD_REAL;
  rhs.dtype = CHOLMOD_DOUBLE;
  if (!cholmod_solve2(CHOLMOD_A, f.factor, &rhs, nullptr, &f.x, nullptr, &f.y, &f.e, f.common) || f.x == nullptr)
    return CHOL_NO_MEMORY;
  std::memcpy(x, f.x->x, static_cast<size_t>(f.n) * sizeof(double));
  return CHOL_OK;
}
