#include "supernodal.h"

#include <cholmod.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <new>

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
  out = s;
  return CHOL_OK;
}

void chol_analysis_free(CholAnalysis* s) {
  if (s == nullptr) return;
  if (s->symbolic != nullptr) cholmod_free_factor(&s->symbolic, s->common);
  free_common(s->common);
  *s = CholAnalysis{};
}

int chol_factor_init(CholFactor& f, const CholAnalysis& s) {
  f = CholFactor{};
  if (s.symbolic == nullptr) return CHOL_NO_MEMORY;
  f.common = new_common();
  if (f.common == nullptr) return CHOL_NO_MEMORY;
  f.factor = cholmod_copy_factor(s.symbolic, f.common);
  if (f.factor == nullptr) {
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
  cholmod_sparse m = view(a, false);
  const int ok = cholmod_factorize(&m, f.factor, f.common);
  if (f.common->status == CHOLMOD_NOT_POSDEF || (ok && f.factor->minor < f.factor->n)) return CHOL_NOT_POSITIVE;
  if (!ok || f.common->status < CHOLMOD_OK) return CHOL_NO_MEMORY;
  // A non-finite entry passes the pivot test as NaN; the diagonal blocks
  // hold every pivot, so one pass over the values finds it.
  const auto* v = static_cast<const double*>(f.factor->x);
  for (size_t k = 0; k < f.factor->xsize; ++k)
    if (!std::isfinite(v[k])) return CHOL_NOT_POSITIVE;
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
