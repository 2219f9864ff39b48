// The symbolic analysis of the supernodal factorisation: the fill-reducing
// ordering, the elimination tree and the supernodes from CHOLMOD, and the
// plan the numeric factorisation follows (the rows of every supernode, the
// update stack, where each entry of the matrix lands in the factor).
#include <cholmod.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "linalg/large_block.h"
#include "linalg/supernodal.h"
#include "linalg/supernodal_blocks.h"

using supernodal_blocks::alloc_array;
using supernodal_blocks::parent_of;

namespace {

// From this many unknowns up the ordering is METIS's nested dissection;
// below it CHOLMOD's own (NESDIS), and approximate minimum degree (AMD)
// below kNesdisMinDof. On the field-solve meshes METIS needs 1.25x fewer
// multiply-adds than minimum degree at 36,000 unknowns and 1.47x fewer at
// 140,000, where NESDIS gives no fewer and takes longer to analyse. Below
// 20,000, on the default design (6,719 unknowns) NESDIS orders the factor
// with 24 % fewer operations than AMD (10.9 against 14.2 million) and a
// 24-slot / 8-pole machine (4,380) with 20 % fewer, where METIS gives no
// more than NESDIS and factorises slower (bench/factor, `orderings`); its
// analysis takes some 18 ms longer than AMD's, which the 165
// factorisations of the default analysis earn back, and every later run on
// a kept analysis gains.
constexpr int32_t kNestedDissectionMinDof = 20000;
constexpr int32_t kNesdisMinDof = 2000;

// The CHOLMOD ordering of CHOL_ORDER_AUTO for n unknowns.
int auto_ordering(int32_t n) {
  if (n >= kNestedDissectionMinDof) return CHOLMOD_METIS;
  return n >= kNesdisMinDof ? CHOLMOD_NESDIS : CHOLMOD_AMD;
}

// CHOLMOD's state record for the symbolic analysis of an n x n matrix: one
// ordering (no trial of others), supernodes with CHOLMOD's default
// amalgamation, postordered, quiet.
bool start_common(cholmod_common& c, int32_t n, int32_t ordering) {
  if (!cholmod_start(&c)) return false;
  c.print = 0;
  c.nmethods = 1;
  switch (ordering) {
    case CHOL_ORDER_METIS:
      c.method[0].ordering = CHOLMOD_METIS;
      break;
    case CHOL_ORDER_NESDIS:
      c.method[0].ordering = CHOLMOD_NESDIS;
      break;
    case CHOL_ORDER_AUTO:
      c.method[0].ordering = auto_ordering(n);
      break;
    default:
      c.method[0].ordering = CHOLMOD_AMD;
      break;
  }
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
      in_use -= nb * (nb + 1) / 2;
    }
    // A child left below the top would be found by no one.
    if (found != children[static_cast<std::size_t>(k)]) return false;
    const int64_t nb = (s.row_start[k + 1] - s.row_start[k]) - (s.super[k + 1] - s.super[k]);
    if (nb == 0) continue;
    pending.push_back(k);
    in_use += nb * (nb + 1) / 2;
    s.max_front = std::max(s.max_front, nb * (nb + 1) / 2);
    s.max_stack = std::max(s.max_stack, in_use);
    s.max_pending = std::max(s.max_pending, static_cast<int32_t>(pending.size()));
  }
  return pending.empty();
}

// For the rows below each supernode's diagonal block, their places among
// the rows of its parent (where the extend-add puts them). False when the
// array cannot be allocated.
bool place_rows_below(CholAnalysis& s) {
  std::vector<int32_t> place;
  try {
    place.assign(static_cast<std::size_t>(s.n), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  s.below_place = alloc_array<int32_t>(static_cast<std::size_t>(s.row_start[s.n_super]));
  if (s.below_place == nullptr) return false;
  for (int32_t k = 0; k < s.n_super; ++k) {
    const int32_t p = parent_of(s, k);
    if (p == -1) continue;
    for (int32_t q = s.row_start[p]; q < s.row_start[p + 1]; ++q)
      place[static_cast<std::size_t>(s.rows[q])] = q - s.row_start[p];
    for (int32_t q = s.row_start[k] + (s.super[k + 1] - s.super[k]); q < s.row_start[k + 1]; ++q)
      s.below_place[q] = place[static_cast<std::size_t>(s.rows[q])];
  }
  return true;
}

// The permuted lower triangle of the analysis: for every stored entry
// (r, c), c <= r, of the CSR matrix (the upper triangle seen as compressed
// columns) its place in column min(p(r), p(c)), row max(p(r), p(c)) of
// P A P^T, with p the inverse of the fill-reducing permutation, and that
// entry's place in its supernode's block. False when the arrays cannot be
// allocated or a block holds more than 2^31 - 1 values.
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
  s.diagonal_from = alloc_array<int32_t>(n);
  if (s.diagonal_from == nullptr) return false;
  for (int32_t r = 0; r < a.n; ++r) s.diagonal_from[r] = csr_find(a, r, r);
  const std::size_t nnz = keys.size();
  s.lower_p = static_cast<int32_t*>(std::calloc(n + 1, sizeof(int32_t)));
  s.lower_at = alloc_array<int32_t>(nnz);
  s.lower_from = alloc_array<int32_t>(nnz);
  if (s.lower_p == nullptr || s.lower_at == nullptr || s.lower_from == nullptr) return false;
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
    s.lower_at[t] = static_cast<int32_t>(key & 0xffffffff);  // the row, for now
    s.lower_from[t] = slots[order[t]];
    ++s.lower_p[static_cast<std::size_t>(key >> 32) + 1];
  }
  for (std::size_t j = 0; j < n; ++j) s.lower_p[j + 1] += s.lower_p[j];
  s.lower_nnz = static_cast<int32_t>(nnz);
  // Each row becomes the entry's place in its supernode's block.
  std::vector<int32_t>& place = pinv;
  for (int32_t k = 0; k < s.n_super; ++k) {
    const int32_t psi = s.row_start[k], rows = s.row_start[k + 1] - psi;
    if (static_cast<int64_t>(rows) * (s.super[k + 1] - s.super[k]) > std::numeric_limits<int32_t>::max()) return false;
    for (int32_t i = 0; i < rows; ++i) place[static_cast<std::size_t>(s.rows[psi + i])] = i;
    for (int32_t j = s.super[k]; j < s.super[k + 1]; ++j)
      for (int32_t p = s.lower_p[j]; p < s.lower_p[j + 1]; ++p)
        s.lower_at[p] = (j - s.super[k]) * rows + place[static_cast<std::size_t>(s.lower_at[p])];
  }
  return true;
}

}  // namespace

bool chol_orders_by_dissection(int32_t n) { return n >= kNestedDissectionMinDof; }

FactorStatus chol_analyse(const CsrMatrix& a, CholAnalysis& out, int32_t ordering) {
  out = CholAnalysis{};
  if (a.n < 0 || a.nnz < 0) return CHOL_INVALID_INPUT;
  if (ordering < CHOL_ORDER_AUTO || ordering > CHOL_ORDER_NESDIS) return CHOL_INVALID_INPUT;
  CholAnalysis s;
  s.n = a.n;
  cholmod_common c;
  if (!start_common(c, a.n, ordering)) return CHOL_NO_MEMORY;
  cholmod_sparse m = pattern_view(a);
  cholmod_factor* l = nullptr;
  if (c.method[0].ordering == CHOLMOD_METIS || c.method[0].ordering == CHOLMOD_NESDIS) {
    // METIS reseeds and draws from one random sequence of the process at
    // every call: two orderings at once would draw from each other's and
    // come out as the timing has it. One at a time they are the same on
    // every run.
    static std::mutex metis;
    const std::lock_guard<std::mutex> lock(metis);
    l = cholmod_analyze(&m, &c);
  } else {
    l = cholmod_analyze(&m, &c);
  }
  const bool ok = l != nullptr && c.status >= CHOLMOD_OK && l->is_super && copy_structure(*l, s) &&
                  plan_update_stack(s) && place_rows_below(s) && build_permuted_lower(a, s);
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
  std::free(s->below_place);
  std::free(s->lower_p);
  std::free(s->lower_at);
  std::free(s->lower_from);
  std::free(s->diagonal_from);
  *s = CholAnalysis{};
}
