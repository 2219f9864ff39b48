#include "supernodal.h"

// Eigen's dense kernels run on the calling thread: the pool's threads
// already fill the machine.
#define EIGEN_DONT_PARALLELIZE
#include <cholmod.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using Block = Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
using ConstBlock = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;

template <typename T>
T* alloc_array(std::size_t count) {
  if (count == 0) count = 1;
  return static_cast<T*>(std::malloc(sizeof(T) * count));
}

// From this many unknowns up the ordering is nested dissection (METIS),
// below it approximate minimum degree (AMD). On the field-solve meshes
// nested dissection needs 1.25x fewer multiply-adds than minimum degree at
// 36,000 unknowns and 1.47x fewer at 140,000, but only 1.09x fewer at
// 16,000 and none below, where its longer analysis costs more than it saves.
constexpr int32_t kNestedDissectionMinDof = 20000;

// CHOLMOD's state record for the symbolic analysis of an n x n matrix: one
// ordering (no trial of others), supernodes with CHOLMOD's default
// amalgamation, postordered, quiet.
bool start_common(cholmod_common& c, int32_t n) {
  if (!cholmod_start(&c)) return false;
  c.print = 0;
  c.nmethods = 1;
  c.method[0].ordering = n >= kNestedDissectionMinDof ? CHOLMOD_METIS : CHOLMOD_AMD;
  c.postorder = 1;
  c.supernodal = CHOLMOD_SUPERNODAL;
  c.error_handler = nullptr;
  return true;
}

// The CSR arrays of a symmetric matrix seen as a compressed-column pattern
// (its own transpose), of which CHOLMOD reads the upper triangle. Nothing
// is copied.
cholmod_sparse pattern_view(const CsrMatrix& a) {
  cholmod_sparse m;
  std::memset(&m, 0, sizeof m);
  m.nrow = static_cast<size_t>(a.n);
  m.ncol = static_cast<size_t>(a.n);
  m.nzmax = static_cast<size_t>(a.nnz);
  m.p = a.row_ptr;
  m.i = a.col_idx;
  m.stype = 1;
  m.itype = CHOLMOD_INT;
  m.xtype = CHOLMOD_PATTERN;
  m.dtype = CHOLMOD_DOUBLE;
  m.sorted = 1;
  m.packed = 1;
  return m;
}

// Copies the supernodal structure of CHOLMOD's symbolic factor into the
// analysis. False when the arrays cannot be allocated or a size is out of
// range.
bool copy_structure(const cholmod_factor& l, CholAnalysis& s) {
  const auto n = static_cast<std::size_t>(s.n);
  const auto ns = static_cast<std::size_t>(l.nsuper);
  if (ns > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  const auto* super = static_cast<const int32_t*>(l.super);
  const auto* pi = static_cast<const int32_t*>(l.pi);
  const auto* ls = static_cast<const int32_t*>(l.s);
  const auto n_rows = static_cast<std::size_t>(pi[ns]);
  s.n_super = static_cast<int32_t>(ns);
  s.perm = alloc_array<int32_t>(n);
  s.super = alloc_array<int32_t>(ns + 1);
  s.row_start = alloc_array<int32_t>(ns + 1);
  s.value_start = alloc_array<int64_t>(ns + 1);
  s.rows = alloc_array<int32_t>(n_rows);
  s.column_super = alloc_array<int32_t>(n);
  if (s.perm == nullptr || s.super == nullptr || s.row_start == nullptr || s.value_start == nullptr ||
      s.rows == nullptr || s.column_super == nullptr)
    return false;
  std::memcpy(s.perm, l.Perm, n * sizeof(int32_t));
  std::memcpy(s.rows, ls, n_rows * sizeof(int32_t));
  // The values are laid out afresh (CHOLMOD's 32-bit offsets would
  // overflow first): each block rows x columns, one after the other.
  int64_t values = 0;
  for (std::size_t k = 0; k <= ns; ++k) {
    s.super[k] = super[k];
    s.row_start[k] = pi[k];
    s.value_start[k] = values;
    if (k == ns) break;
    const int64_t cols = super[k + 1] - super[k], rows = pi[k + 1] - pi[k];
    values += rows * cols;
    s.max_rows = std::max<int32_t>(s.max_rows, static_cast<int32_t>(rows));
    for (int32_t j = super[k]; j < super[k + 1]; ++j) s.column_super[j] = static_cast<int32_t>(k);
  }
  s.factor_doubles = static_cast<double>(values);
  s.max_update = std::max<int64_t>(static_cast<int64_t>(l.maxcsize), s.max_rows);
  return true;
}

// The permuted lower triangle of the analysis: for every stored entry
// (r, c), c <= r, of the CSR matrix (the upper triangle seen as compressed
// columns) its place in column min(p(r), p(c)), row max(p(r), p(c)) of
// P A P^T, with p the inverse of the fill-reducing permutation. False when
// the arrays cannot be allocated.
bool build_permuted_lower(const CsrMatrix& a, CholAnalysis& s) {
  const auto n = static_cast<std::size_t>(a.n);
  std::vector<int32_t> pinv;
  std::vector<int64_t> keys;  // column << 32 | row, with the CSR slot alongside
  std::vector<int32_t> slots;
  try {
    pinv.resize(n);
    for (std::size_t k = 0; k < n; ++k) pinv[static_cast<std::size_t>(s.perm[k])] = static_cast<int32_t>(k);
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
  s.lower_i = alloc_array<int32_t>(nnz);
  s.lower_from = alloc_array<int32_t>(nnz);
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

// Below these sizes the dense kernels' set-up (packing, blocking, their
// dispatch) costs more than the arithmetic, so plain loops do the work:
// most supernodes of a field-solve mesh have a handful of columns.
constexpr int32_t kSmallUpdateColumns = 32;  // a descendant's columns
constexpr int32_t kSmallPanelColumns = 48;   // a supernode's columns
constexpr int32_t kSmallSolveColumns = 16;

bool pivot_ok(double pivot) { return pivot > 0.0 && std::isfinite(pivot); }

// Cholesky of a supernode's block, rows x cols with leading dimension
// rows, in place: the diagonal block becomes L11 and the rows below it
// L21 = A21 L11^-T. False at a pivot that is not positive and finite (a NaN
// fails the test too).
bool factor_panel(double* d, int32_t cols, int32_t rows) {
  if (cols > kSmallPanelColumns) {
    Block l11(d, cols, cols, Eigen::OuterStride<>(rows));
    if (Eigen::internal::llt_inplace<double, Eigen::Lower>::blocked(l11) >= 0) return false;
    for (int32_t j = 0; j < cols; ++j)
      if (!pivot_ok(d[static_cast<int64_t>(j) * (rows + 1)])) return false;
    if (rows > cols) {
      Block l21(d + cols, rows - cols, cols, Eigen::OuterStride<>(rows));
      l11.transpose().triangularView<Eigen::Upper>().solveInPlace<Eigen::OnTheRight>(l21);
    }
    return true;
  }
  // Left-looking by columns: column j less the columns left of it, over
  // every row of the block at once, then scaled by its pivot.
  for (int32_t j = 0; j < cols; ++j) {
    double* cj = d + static_cast<int64_t>(j) * rows;
    Eigen::Map<Eigen::VectorXd> tail(cj + j, rows - j);
    for (int32_t k = 0; k < j; ++k) {
      const double* ck = d + static_cast<int64_t>(k) * rows;
      const double f = ck[j];
      if (f != 0.0) tail -= f * Eigen::Map<const Eigen::VectorXd>(ck + j, rows - j);
    }
    if (!pivot_ok(cj[j])) return false;
    const double r = std::sqrt(cj[j]);
    cj[j] = r;
    tail.tail(rows - j - 1) *= 1.0 / r;
  }
  return true;
}

}  // namespace

int chol_analyse(const CsrMatrix& a, CholAnalysis& out) {
  out = CholAnalysis{};
  if (a.n < 0 || a.nnz < 0) return CHOL_NO_MEMORY;
  CholAnalysis s;
  s.n = a.n;
  cholmod_common c;
  if (!start_common(c, a.n)) return CHOL_NO_MEMORY;
  cholmod_sparse m = pattern_view(a);
  cholmod_factor* l = cholmod_analyze(&m, &c);
  const bool ok =
      l != nullptr && c.status >= CHOLMOD_OK && l->is_super && copy_structure(*l, s) && build_permuted_lower(a, s);
  if (l != nullptr) cholmod_free_factor(&l, &c);
  cholmod_finish(&c);
  if (!ok) {
    chol_analysis_free(&s);
    return CHOL_NO_MEMORY;
  }
  out = s;
  return CHOL_OK;
}

void chol_analysis_free(CholAnalysis* s) {
  if (s == nullptr) return;
  std::free(s->perm);
  std::free(s->super);
  std::free(s->row_start);
  std::free(s->value_start);
  std::free(s->rows);
  std::free(s->column_super);
  std::free(s->lower_p);
  std::free(s->lower_i);
  std::free(s->lower_from);
  *s = CholAnalysis{};
}

int chol_factor_init(CholFactor& f, const CholAnalysis& s) {
  f = CholFactor{};
  if (s.perm == nullptr || s.factor_doubles > 1e15) return CHOL_NO_MEMORY;
  const auto n = static_cast<std::size_t>(s.n);
  const auto ns = static_cast<std::size_t>(s.n_super);
  f.values = alloc_array<double>(static_cast<std::size_t>(s.factor_doubles));
  f.update = alloc_array<double>(static_cast<std::size_t>(s.max_update));
  f.work = alloc_array<double>(n + static_cast<std::size_t>(s.max_rows));
  f.relative = alloc_array<int32_t>(n);
  f.place = alloc_array<int32_t>(static_cast<std::size_t>(s.max_rows));
  f.head = alloc_array<int32_t>(ns);
  f.next = alloc_array<int32_t>(ns);
  f.next_row = alloc_array<int32_t>(ns);
  if (f.values == nullptr || f.update == nullptr || f.work == nullptr || f.relative == nullptr || f.place == nullptr ||
      f.head == nullptr || f.next == nullptr || f.next_row == nullptr) {
    chol_factor_free(&f);
    return CHOL_NO_MEMORY;
  }
  f.n = s.n;
  return CHOL_OK;
}

void chol_factor_free(CholFactor* f) {
  if (f == nullptr) return;
  std::free(f->values);
  std::free(f->update);
  std::free(f->work);
  std::free(f->relative);
  std::free(f->place);
  std::free(f->head);
  std::free(f->next);
  std::free(f->next_row);
  *f = CholFactor{};
}

// Left-looking supernodal factorisation. Supernode s is assembled from the
// permuted matrix's columns, then every descendant d whose rows reach into
// s's columns subtracts its update L(rows of d from s on, d) L(rows of d in
// s, d)^T, computed as one dense product into a work block and scattered
// through each row's place in s; then s's diagonal block is factorised and
// the rows below it solved against it. A descendant waits in the list of
// the next supernode its rows reach, so each supernode finds exactly the
// descendants that update it, always in the same order: the factor does
// not depend on the thread that computes it.
int chol_factorise(const CholAnalysis& s, CsrMatrix& a, CholFactor& f) {
  if (a.n != s.n || f.n != s.n || f.values == nullptr) return CHOL_NO_MEMORY;
  for (int32_t r = 0; r < a.n; ++r) {
    bool empty = true;
    for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1] && empty; ++k) empty = a.values[k] == 0.0;
    if (!empty) continue;
    const int32_t d = csr_find(a, r, r);
    if (d != CSR_NONE) a.values[d] = 1.0;
  }
  const int32_t* const rows = s.rows;
  double* const x = f.values;
  for (int32_t k = 0; k < s.n_super; ++k) f.head[k] = -1;
  for (int32_t sn = 0; sn < s.n_super; ++sn) {
    const int32_t k1 = s.super[sn], k2 = s.super[sn + 1], nscol = k2 - k1;
    const int32_t psi = s.row_start[sn], nsrow = s.row_start[sn + 1] - psi;
    double* const block = x + s.value_start[sn];
    for (int32_t i = 0; i < nsrow; ++i) f.relative[rows[psi + i]] = i;
    std::fill(block, block + static_cast<int64_t>(nsrow) * nscol, 0.0);
    for (int32_t j = k1; j < k2; ++j) {
      double* col = block + static_cast<int64_t>(j - k1) * nsrow;
      for (int32_t p = s.lower_p[j]; p < s.lower_p[j + 1]; ++p)
        col[f.relative[s.lower_i[p]]] += a.values[s.lower_from[p]];
    }

    for (int32_t d = f.head[sn], dnext; d != -1; d = dnext) {
      dnext = f.next[d];
      const int32_t ndcol = s.super[d + 1] - s.super[d];
      const int32_t pdi = s.row_start[d], pdend = s.row_start[d + 1], ndrow = pdend - pdi;
      const int32_t pdi1 = pdi + f.next_row[d];
      int32_t pdi2 = pdi1;
      while (pdi2 < pdend && rows[pdi2] < k2) ++pdi2;
      const int32_t ndrow1 = pdi2 - pdi1, ndrow2 = pdend - pdi1;
      const double* ld = x + s.value_start[d] + f.next_row[d];
      int32_t* const place = f.place;
      for (int32_t i = 0; i < ndrow2; ++i) place[i] = f.relative[rows[pdi1 + i]];
      if (ndcol <= kSmallUpdateColumns) {
        // Few columns: column j of the update, L(pdi1:, d) L(pdi1 + j, d)^T,
        // as a sum of column multiples into the work block, then
        // subtracted where its rows lie in s.
        ConstBlock l_all(ld, ndrow2, ndcol, Eigen::OuterStride<>(ndrow));
        for (int32_t j = 0; j < ndrow1; ++j) {
          const int32_t len = ndrow2 - j;
          Eigen::Map<Eigen::VectorXd> cj(f.update, len);
          cj.noalias() = l_all.bottomRows(len) * l_all.row(j).transpose();
          double* target = block + static_cast<int64_t>(place[j]) * nsrow;
          const int32_t* at = place + j;
          for (int32_t i = 0; i < len; ++i) target[at[i]] -= f.update[i];
        }
      } else {
        // C = L(pdi1:, d) L(pdi1:pdi2, d)^T, ndrow2 x ndrow1, as one dense
        // product; only its lower triangle is scattered, and the few
        // products above it cost less than splitting the product.
        if (static_cast<int64_t>(ndrow1) * ndrow2 > s.max_update) return CHOL_NO_MEMORY;
        ConstBlock l_all(ld, ndrow2, ndcol, Eigen::OuterStride<>(ndrow));
        Block c(f.update, ndrow2, ndrow1, Eigen::OuterStride<>(ndrow2));
        c.noalias() = l_all * l_all.topRows(ndrow1).transpose();
        for (int32_t j = 0; j < ndrow1; ++j) {
          double* target = block + static_cast<int64_t>(place[j]) * nsrow;
          const double* cj = f.update + static_cast<int64_t>(j) * ndrow2;
          for (int32_t i = j; i < ndrow2; ++i) target[place[i]] -= cj[i];
        }
      }
      f.next_row[d] = pdi2 - pdi;
      if (pdi2 < pdend) {
        const int32_t t = s.column_super[rows[pdi2]];
        f.next[d] = f.head[t];
        f.head[t] = d;
      }
    }

    if (!factor_panel(block, nscol, nsrow)) return CHOL_NOT_POSITIVE;
    if (nsrow > nscol) {
      f.next_row[sn] = nscol;
      const int32_t t = s.column_super[rows[psi + nscol]];
      f.next[sn] = f.head[t];
      f.head[t] = sn;
    }
  }
  return CHOL_OK;
}

namespace {

// One supernode of a factor, as the solves read it: its first column, its
// columns and rows, the rows below its diagonal block and its values.
struct Supernode {
  Supernode(const CholAnalysis& s, const CholFactor& f, int32_t sn)
      : k1(s.super[sn]),
        cols(s.super[sn + 1] - k1),
        rows(s.row_start[sn + 1] - s.row_start[sn]),
        below_rows(s.rows + s.row_start[sn] + cols),
        block(f.values + s.value_start[sn]) {}
  int32_t k1, cols, rows;
  const int32_t* below_rows;
  const double* block;
};

}  // namespace

int chol_solve(const CholAnalysis& s, CholFactor& f, const double* b, double* x) {
  double* const y = f.work;
  double* const gather = f.work + s.n;
  for (int32_t k = 0; k < s.n; ++k) y[k] = b[s.perm[k]];
  // L z = y, supernode by supernode: the diagonal block's triangle, then
  // the rows below it less that block's part of the solution.
  for (int32_t sn = 0; sn < s.n_super; ++sn) {
    const Supernode v(s, f, sn);
    const int32_t k1 = v.k1, nscol = v.cols, nsrow = v.rows, below = v.rows - v.cols;
    const int32_t* below_rows = v.below_rows;
    const double* block = v.block;
    if (nscol <= kSmallSolveColumns) {
      for (int32_t j = 0; j < nscol; ++j) {
        const double* cj = block + static_cast<int64_t>(j) * nsrow;
        const double yj = y[k1 + j] / cj[j];
        y[k1 + j] = yj;
        for (int32_t i = j + 1; i < nscol; ++i) y[k1 + i] -= cj[i] * yj;
        for (int32_t i = 0; i < below; ++i) y[below_rows[i]] -= cj[nscol + i] * yj;
      }
      continue;
    }
    ConstBlock l11(block, nscol, nscol, Eigen::OuterStride<>(nsrow));
    Eigen::Map<Eigen::VectorXd> ys(y + k1, nscol);
    l11.triangularView<Eigen::Lower>().solveInPlace(ys);
    if (below == 0) continue;
    ConstBlock l21(block + nscol, below, nscol, Eigen::OuterStride<>(nsrow));
    Eigen::Map<Eigen::VectorXd> g(gather, below);
    g.noalias() = l21 * ys;
    for (int32_t i = 0; i < below; ++i) y[below_rows[i]] -= gather[i];
  }
  // L^T x = z, in the reverse order: the rows below each block first.
  for (int32_t sn = s.n_super - 1; sn >= 0; --sn) {
    const Supernode v(s, f, sn);
    const int32_t k1 = v.k1, nscol = v.cols, nsrow = v.rows, below = v.rows - v.cols;
    const int32_t* below_rows = v.below_rows;
    const double* block = v.block;
    if (nscol <= kSmallSolveColumns) {
      for (int32_t j = nscol - 1; j >= 0; --j) {
        const double* cj = block + static_cast<int64_t>(j) * nsrow;
        double t = y[k1 + j];
        for (int32_t i = 0; i < below; ++i) t -= cj[nscol + i] * y[below_rows[i]];
        for (int32_t i = j + 1; i < nscol; ++i) t -= cj[i] * y[k1 + i];
        y[k1 + j] = t / cj[j];
      }
      continue;
    }
    Eigen::Map<Eigen::VectorXd> ys(y + k1, nscol);
    if (below > 0) {
      for (int32_t i = 0; i < below; ++i) gather[i] = y[below_rows[i]];
      ConstBlock l21(block + nscol, below, nscol, Eigen::OuterStride<>(nsrow));
      ys.noalias() -= l21.transpose() * Eigen::Map<const Eigen::VectorXd>(gather, below);
    }
    ConstBlock l11(block, nscol, nscol, Eigen::OuterStride<>(nsrow));
    l11.transpose().triangularView<Eigen::Upper>().solveInPlace(ys);
  }
  for (int32_t k = 0; k < s.n; ++k) x[s.perm[k]] = y[k];
  return CHOL_OK;
}
