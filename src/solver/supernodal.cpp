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
  return true;
}

// The supernode whose columns hold the first row below the diagonal block
// of supernode k (its parent in the elimination tree), or -1 for a root.
int32_t parent_of(const CholAnalysis& s, int32_t k) {
  const int32_t first_below = s.row_start[k] + (s.super[k + 1] - s.super[k]);
  return first_below < s.row_start[k + 1] ? s.column_super[s.rows[first_below]] : -1;
}

// Replays the stack of update blocks the factorisation keeps and sizes it:
// the largest block, the most doubles and blocks pending at once. False
// when a supernode's children are not on top of the stack when it comes
// (the supernodes are not in postorder) or a child has a row its parent
// lacks; neither happens with CHOLMOD's postordered supernodes.
bool plan_update_stack(CholAnalysis& s) {
  std::vector<int32_t> pending, mark, children;
  try {
    pending.reserve(static_cast<std::size_t>(s.n_super));
    mark.assign(static_cast<std::size_t>(s.n), -1);
    children.assign(static_cast<std::size_t>(s.n_super), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t k = 0; k < s.n_super; ++k) {
    const int32_t p = parent_of(s, k);
    if (p != -1 && p <= k) return false;
    if (p != -1) ++children[static_cast<std::size_t>(p)];
  }
  int64_t in_use = 0;
  for (int32_t k = 0; k < s.n_super; ++k) {
    for (int32_t p = s.row_start[k]; p < s.row_start[k + 1]; ++p) mark[static_cast<std::size_t>(s.rows[p])] = k;
    int32_t found = 0;
    while (!pending.empty() && parent_of(s, pending.back()) == k) {
      ++found;
      const int32_t c = pending.back();
      pending.pop_back();
      const int32_t below = s.row_start[c] + (s.super[c + 1] - s.super[c]);
      for (int32_t p = below; p < s.row_start[c + 1]; ++p)
        if (mark[static_cast<std::size_t>(s.rows[p])] != k) return false;
      const int64_t nb = s.row_start[c + 1] - below;
      in_use -= nb * nb;
    }
    // A child left below the top would be found by no one.
    if (found != children[static_cast<std::size_t>(k)]) return false;
    const int64_t nb = (s.row_start[k + 1] - s.row_start[k]) - (s.super[k + 1] - s.super[k]);
    if (nb == 0) continue;
    pending.push_back(k);
    in_use += nb * nb;
    s.max_front = std::max(s.max_front, nb * nb);
    s.max_stack = std::max(s.max_stack, in_use);
    s.max_pending = std::max(s.max_pending, static_cast<int32_t>(pending.size()));
  }
  return pending.empty();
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
constexpr int32_t kSmallSchurColumns = 16;  // a supernode's columns and rows below, for its update block
constexpr int32_t kSmallPanelColumns = 48;  // a supernode's columns
constexpr int32_t kSmallSolveColumns = 16;

bool pivot_ok(double pivot) { return pivot > 0.0 && std::isfinite(pivot); }

// One tile of the update block: t(r, c) = sum over k < cols of
// l(i0 + r, k) l(j0 + c, k) for kTileRows x kTileCols entries, the sum
// taken in k order. The tile's rows of L21 are read as packets and its
// columns' values broadcast, so the sums stay in registers over the whole
// k loop instead of streaming the update block through memory once per
// column of L21.
using Packet = Eigen::internal::packet_traits<double>::type;
constexpr int kPacket = Eigen::internal::packet_traits<double>::size;
constexpr int32_t kTileRows = 2 * kPacket;
constexpr int32_t kTileCols = 4;  // the sums below are written out for four

void subtract_tile(double* u, int32_t ldu, const double* l, int32_t ld, int32_t cols, int32_t i0, int32_t j0,
                   int32_t skip = 0) {
  using namespace Eigen::internal;
  // Eight named sums: an array of them would live in memory, not in
  // registers, at -O2.
  Packet s00 = pset1<Packet>(0.0), s01 = s00, s10 = s00, s11 = s00, s20 = s00, s21 = s00, s30 = s00, s31 = s00;
  const double* lk = l;
  for (int32_t k = 0; k < cols; ++k, lk += ld) {
    const Packet r0 = ploadu<Packet>(lk + i0), r1 = ploadu<Packet>(lk + i0 + kPacket);
    const Packet b0 = pset1<Packet>(lk[j0]), b1 = pset1<Packet>(lk[j0 + 1]);
    const Packet b2 = pset1<Packet>(lk[j0 + 2]), b3 = pset1<Packet>(lk[j0 + 3]);
    s00 = padd(s00, pmul(r0, b0));
    s01 = padd(s01, pmul(r1, b0));
    s10 = padd(s10, pmul(r0, b1));
    s11 = padd(s11, pmul(r1, b1));
    s20 = padd(s20, pmul(r0, b2));
    s21 = padd(s21, pmul(r1, b2));
    s30 = padd(s30, pmul(r0, b3));
    s31 = padd(s31, pmul(r1, b3));
  }
  const Packet sums[kTileCols][2] = {{s00, s01}, {s10, s11}, {s20, s21}, {s30, s31}};
  for (int c = 0; c < kTileCols; ++c) {
    double* uc = u + static_cast<int64_t>(j0 + c) * ldu + i0;
    if (skip == 0) {
      pstoreu(uc, psub(ploadu<Packet>(uc), sums[c][0]));
      pstoreu(uc + kPacket, psub(ploadu<Packet>(uc + kPacket), sums[c][1]));
      continue;
    }
    double column[kTileRows];
    pstoreu(column, sums[c][0]);
    pstoreu(column + kPacket, sums[c][1]);
    for (int32_t r = skip; r < kTileRows; ++r) uc[r] -= column[r];
  }
}

// u(i, j) -= sum over k < cols of l(i, k) l(j, k) for the columns j0 ..
// j0 + kTileCols - 1 and the rows i from i_first to i_end - 1, in register
// tiles; the rows a whole tile does not fill are taken by one more tile
// that ends at i_end and overlaps the last, of which only the rows not yet
// done are subtracted. Rows that do not fill even one tile take plain
// sums. Each entry's sum runs over k in order.
void subtract_columns(double* u, int32_t ldu, const double* l, int32_t ld, int32_t cols, int32_t i_first, int32_t i_end,
                      int32_t j0) {
  if (i_end - i_first < kTileRows) {
    for (int32_t j = j0; j < j0 + kTileCols; ++j)
      for (int32_t i = i_first; i < i_end; ++i) {
        double sum = 0.0;
        for (int32_t k = 0; k < cols; ++k)
          sum += l[static_cast<int64_t>(k) * ld + i] * l[static_cast<int64_t>(k) * ld + j];
        u[static_cast<int64_t>(j) * ldu + i] -= sum;
      }
    return;
  }
  int32_t i0 = i_first;
  for (; i0 + kTileRows <= i_end; i0 += kTileRows) subtract_tile(u, ldu, l, ld, cols, i0, j0);
  if (i0 < i_end) subtract_tile(u, ldu, l, ld, cols, i_end - kTileRows, j0, kTileRows - (i_end - i0));
}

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
  // Left-looking by groups of kTileCols columns: the group less every
  // column left of it, in register tiles, then column j of the group less
  // the group's columns left of it, over every row of the block at once,
  // and scaled by its pivot.
  for (int32_t j0 = 0; j0 < cols; j0 += kTileCols) {
    const int32_t j1 = std::min(cols, j0 + kTileCols);
    // A last group narrower than a tile takes every column left of it in
    // the loop below.
    const bool whole = j1 - j0 == kTileCols;
    if (j0 > 0 && whole) subtract_columns(d, rows, d, rows, j0, j0, rows, j0);
    for (int32_t j = j0; j < j1; ++j) {
      double* cj = d + static_cast<int64_t>(j) * rows;
      Eigen::Map<Eigen::VectorXd> tail(cj + j, rows - j);
      for (int32_t k = whole ? j0 : 0; k < j; ++k) {
        const double* ck = d + static_cast<int64_t>(k) * rows;
        tail -= ck[j] * Eigen::Map<const Eigen::VectorXd>(ck + j, rows - j);
      }
      if (!pivot_ok(cj[j])) return false;
      const double r = std::sqrt(cj[j]);
      cj[j] = r;
      tail.tail(rows - j - 1) *= 1.0 / r;
    }
  }
  return true;
}

// front (nb x nb, leading dimension nb) -= L21 L21^T in its lower
// triangle, with L21 the nb x cols block at l21 (leading dimension ld).
// Entries above the diagonal inside a diagonal tile are written too (the
// upper triangle is never read). Many columns: Eigen's blocked triangular
// product; otherwise register tiles, and plain loops for the rows and
// columns the tiles leave over. Each entry's sum runs over k in order.
void schur_update(double* front, int32_t nb, const double* l21, int32_t ld, int32_t cols) {
  if (cols > kSmallSchurColumns && nb > kSmallSchurColumns) {
    Block u(front, nb, nb, Eigen::OuterStride<>(nb));
    ConstBlock l(l21, nb, cols, Eigen::OuterStride<>(ld));
    u.triangularView<Eigen::Lower>() -= l * l.transpose();
    return;
  }
  int32_t j0 = 0;
  for (; j0 + kTileCols <= nb; j0 += kTileCols) subtract_columns(front, nb, l21, ld, cols, j0, nb, j0);
  for (int32_t j = j0; j < nb; ++j)
    for (int32_t i = j; i < nb; ++i) {
      double sum = 0.0;
      for (int32_t k = 0; k < cols; ++k)
        sum += l21[static_cast<int64_t>(k) * ld + i] * l21[static_cast<int64_t>(k) * ld + j];
      front[static_cast<int64_t>(j) * nb + i] -= sum;
    }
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
  const bool ok = l != nullptr && c.status >= CHOLMOD_OK && l->is_super && copy_structure(*l, s) &&
                  plan_update_stack(s) && build_permuted_lower(a, s);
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
  f.values = alloc_array<double>(static_cast<std::size_t>(s.factor_doubles));
  f.front = alloc_array<double>(static_cast<std::size_t>(s.max_front));
  f.stack = alloc_array<double>(static_cast<std::size_t>(s.max_stack));
  f.work = alloc_array<double>(n + static_cast<std::size_t>(s.max_rows));
  f.relative = alloc_array<int32_t>(n);
  f.place = alloc_array<int32_t>(static_cast<std::size_t>(s.max_rows));
  f.pending = alloc_array<int32_t>(static_cast<std::size_t>(s.max_pending));
  if (f.values == nullptr || f.front == nullptr || f.stack == nullptr || f.work == nullptr || f.relative == nullptr ||
      f.place == nullptr || f.pending == nullptr) {
    chol_factor_free(&f);
    return CHOL_NO_MEMORY;
  }
  f.n = s.n;
  return CHOL_OK;
}

void chol_factor_free(CholFactor* f) {
  if (f == nullptr) return;
  std::free(f->values);
  std::free(f->front);
  std::free(f->stack);
  std::free(f->work);
  std::free(f->relative);
  std::free(f->place);
  std::free(f->pending);
  *f = CholFactor{};
}

// Multifrontal supernodal factorisation, supernode by supernode in
// postorder. Supernode s is assembled from the permuted matrix's columns;
// the update block of each child c (its Schur complement, a lower triangle
// over c's rows below its diagonal block, all of them rows of s) is added
// in through each row's place in s: the part in s's columns into s's block,
// the rest into s's own update block, which starts at zero. Then s's
// diagonal block is factorised, the rows below it solved against it, and
// its update block less L21 L21^T (one dense rank-k product) goes on the
// stack for s's parent. The children are added in stack order and every
// sum is taken in the same order on every call: the factor does not depend
// on the thread that computes it.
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
  int32_t* const place = f.place;
  int32_t pending = 0;  // blocks on the stack
  int64_t top = 0;      // doubles of the stack in use
  for (int32_t sn = 0; sn < s.n_super; ++sn) {
    const int32_t k1 = s.super[sn], k2 = s.super[sn + 1], nscol = k2 - k1;
    const int32_t psi = s.row_start[sn], nsrow = s.row_start[sn + 1] - psi, nb = nsrow - nscol;
    double* const block = x + s.value_start[sn];
    for (int32_t i = 0; i < nsrow; ++i) f.relative[rows[psi + i]] = i;
    std::fill(block, block + static_cast<int64_t>(nsrow) * nscol, 0.0);
    for (int32_t j = k1; j < k2; ++j) {
      double* col = block + static_cast<int64_t>(j - k1) * nsrow;
      for (int32_t p = s.lower_p[j]; p < s.lower_p[j + 1]; ++p)
        col[f.relative[s.lower_i[p]]] += a.values[s.lower_from[p]];
    }
    double* const front = f.front;
    std::fill(front, front + static_cast<int64_t>(nb) * nb, 0.0);

    // Extend-add of the children's blocks, the last pushed first.
    while (pending > 0) {
      const int32_t c = f.pending[pending - 1];
      const int32_t below = s.row_start[c] + (s.super[c + 1] - s.super[c]);
      if (below >= s.row_start[c + 1] || s.column_super[rows[below]] != sn) break;
      const int32_t nbc = s.row_start[c + 1] - below;
      --pending;
      top -= static_cast<int64_t>(nbc) * nbc;
      const double* const u = f.stack + top;
      for (int32_t i = 0; i < nbc; ++i) place[i] = f.relative[rows[below + i]];
      for (int32_t j = 0; j < nbc; ++j) {
        const double* uj = u + static_cast<int64_t>(j) * nbc;
        const int32_t pj = place[j];
        // Rows of column j at and below the diagonal: their places in s
        // ascend from pj, in s's block for a column of s, else in the
        // update block, whose rows and columns start after s's columns.
        double* const target = pj < nscol ? block : front;
        const int64_t base =
            pj < nscol ? static_cast<int64_t>(pj) * nsrow : static_cast<int64_t>(pj - nscol) * nb - nscol;
        for (int32_t i = j; i < nbc; ++i) target[base + place[i]] += uj[i];
      }
    }

    if (!factor_panel(block, nscol, nsrow)) return CHOL_NOT_POSITIVE;
    if (nb == 0) continue;
    // The update block for the parent: front - L21 L21^T, lower triangle.
    if (top + static_cast<int64_t>(nb) * nb > s.max_stack || pending >= s.max_pending) return CHOL_NO_MEMORY;
    double* const u = f.stack + top;
    schur_update(front, nb, block + nscol, nsrow, nscol);
    std::copy(front, front + static_cast<int64_t>(nb) * nb, u);
    top += static_cast<int64_t>(nb) * nb;
    f.pending[pending++] = sn;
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
