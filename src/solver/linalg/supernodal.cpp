#include "linalg/supernodal.h"

// Eigen's dense kernels run on the calling thread: the pool's threads
// already fill the machine.
#define EIGEN_DONT_PARALLELIZE

#include <Eigen/Core>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "linalg/large_block.h"
#include "linalg/supernodal_blocks.h"

namespace {

using ConstBlock = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
using supernodal_blocks::alloc_array;
using supernodal_blocks::parent_of;

// Below this many columns a supernode's triangular solves take plain loops:
// the dense kernels' set-up costs more than the arithmetic, and most
// supernodes of a field-solve mesh have a handful of columns.
constexpr int32_t kSmallSolveColumns = 16;

bool pivot_ok(double pivot) { return pivot > 0.0 && std::isfinite(pivot); }

// The dense kernels of the factorisation, written once for vectors of W
// doubles and compiled for three widths: the baseline's (two lanes) and, on
// processors that run them, AVX2's (four) and AVX-512's (eight). Every entry is computed by the
// same operations in the same order whatever the width, the remainder
// loops included: a sum over k taken in k order from zero, then
// subtracted (no fused multiply-add, no reordering), so the factor has the
// same bits on every processor. A vector width only decides which entries
// are computed side by side.
//
// The sums of a tile, H W rows by four columns, stay in registers over the
// whole k loop: rows of L are read as vectors, the tile's columns' values
// broadcast. Named sums: an array of them would live in memory at -O2.
#pragma GCC diagnostic push
// The vectors never cross a call: every kernel is inlined into the entry
// point of its width.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));
template <int W>
struct LanesOf;
template <>
struct LanesOf<2> {
  typedef Lanes2 type;
};
template <>
struct LanesOf<4> {
  typedef Lanes4 type;
};
template <>
struct LanesOf<8> {
  typedef Lanes8 type;
};

// Under the address sanitizer the kernels are left to the compiler: forced
// inlining there makes a few instrumented functions so large that this one
// file takes longer to compile than all the others together (every result is
// the same: no contraction, the same operations in the same order).
#if defined(__SANITIZE_ADDRESS__)
#define CHOL_KERNEL inline
#else
#define CHOL_KERNEL inline __attribute__((always_inline))
#endif

template <int W>
CHOL_KERNEL typename LanesOf<W>::type load(const double* p) {
  typename LanesOf<W>::type v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <int W>
CHOL_KERNEL void store(double* p, typename LanesOf<W>::type v) {
  std::memcpy(p, &v, sizeof v);
}

// Each lane's number, for the masks of partial stores.
constexpr double kLaneNumbers[8] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};

// v into the rows i0 .. i0 + W - 1 at p + i0 where i >= from; the other
// rows keep what p holds (the bytes are read and written back).
template <int W>
CHOL_KERNEL void store_from(double* p, int32_t i0, int32_t from, typename LanesOf<W>::type v) {
  const typename LanesOf<W>::type kept = load<W>(p + i0);
  store<W>(p + i0, load<W>(kLaneNumbers) >= static_cast<double>(from - i0) ? v : kept);
}

// f.template operator()<c>() for c = 0, 1, 2, 3: the four columns of a
// tile with their sums' names fixed at compile time.
template <class F>
CHOL_KERNEL void each_of_four(const F& f) {
  f.template operator()<0>();
  f.template operator()<1>();
  f.template operator()<2>();
  f.template operator()<3>();
}

// Calls tile.template operator()<H>(i0, keep) for tiles of H W rows (H 1
// or 2) starting at i0 that cover the rows i_first .. i_end - 1, each to be
// kept from row `keep` on: whole tiles of two vectors, then one more that
// ends at i_end and overlaps the ones before (of one vector where that
// covers the rest). Rows below 0 are never touched; where not even one
// vector fits, plain(i_first) takes the rows.
template <int W, class Tile, class Plain>
CHOL_KERNEL void cover_rows(int32_t i_first, int32_t i_end, const Tile& tile, const Plain& plain) {
  int32_t i0 = i_first;
  for (; i0 + 2 * W <= i_end; i0 += 2 * W) tile.template operator()<2>(i0, i0);
  const int32_t rest = i_end - i0;
  if (rest == 0) return;
  if (rest <= W && i_end >= W) {
    tile.template operator()<1>(i_end - W, i0);
  } else if (i_end >= 2 * W) {
    tile.template operator()<2>(i_end - 2 * W, i0);
  } else if (i_end >= W) {
    tile.template operator()<1>(i0, i0);
    tile.template operator()<1>(i_end - W, i0 + W);
  } else {
    plain(i0);
  }
}

// A lower triangle by columns: column(j)[i] is entry (i, j), i >= j.
// Square: the columns ld apart (a supernode's block). Packed: column j
// holds rows j .. n - 1 only, right after column j - 1 (update blocks).
template <class T>
struct Square {
  T* base;
  int64_t ld;
  T* column(int32_t j) const { return base + j * ld; }
};
template <class T>
struct Packed {
  T* base;
  int64_t n;
  T* column(int32_t j) const { return base + j * n - static_cast<int64_t>(j) * (j + 1) / 2; }
};

// The four columns of a tile from j0 on: those at or past j_end (a last
// group narrower than four) are computed on a copy of the last one and
// dropped.
struct TileColumns {
  TileColumns(int32_t j0, int32_t j_end)
      : j{j0, std::min(j0 + 1, j_end - 1), std::min(j0 + 2, j_end - 1), std::min(j0 + 3, j_end - 1)},
        count(std::min(4, j_end - j0)) {}
  int32_t j[4];
  int32_t count;
};

// The sums of a tile: s(r, c) = sum over k < cols of l(i0 + r, k) l(j[c],
// k), with l(i, k) at l[k ld + i].
template <int W, int H>
struct TileSums {
  typedef typename LanesOf<W>::type V;

  CHOL_KERNEL TileSums(const double* l, int64_t ld, int32_t cols, int32_t i0, const TileColumns& tc) {
    V s00 = {}, s01 = {}, s10 = {}, s11 = {}, s20 = {}, s21 = {}, s30 = {}, s31 = {};
    const double* lk = l + i0;
    const int32_t ja = tc.j[0] - i0, jb = tc.j[1] - i0, jc = tc.j[2] - i0, jd = tc.j[3] - i0;
    for (int32_t k = 0; k < cols; ++k, lk += ld) {
      const V r0 = load<W>(lk);
      const double b0 = lk[ja], b1 = lk[jb], b2 = lk[jc], b3 = lk[jd];
      s00 += r0 * b0;
      s10 += r0 * b1;
      s20 += r0 * b2;
      s30 += r0 * b3;
      if constexpr (H == 2) {
        const V r1 = load<W>(lk + W);
        s01 += r1 * b0;
        s11 += r1 * b1;
        s21 += r1 * b2;
        s31 += r1 * b3;
      }
    }
    t00 = s00;
    t01 = s01;
    t10 = s10;
    t11 = s11;
    t20 = s20;
    t21 = s21;
    t30 = s30;
    t31 = s31;
  }
  // The sums of column c, rows h W .. h W + W - 1.
  template <int c, int h>
  CHOL_KERNEL const V& get() const {
    static_assert(c >= 0 && c < 4 && h >= 0 && h < H);
    if constexpr (c == 0) return h == 0 ? t00 : t01;
    if constexpr (c == 1) return h == 0 ? t10 : t11;
    if constexpr (c == 2) return h == 0 ? t20 : t21;
    if constexpr (c == 3) return h == 0 ? t30 : t31;
  }
  // Named, not an array: an array would live in memory at -O2.
  V t00, t01, t10, t11, t20, t21, t30, t31;
};

// The plain sum of one entry, in the order of the tiles.
CHOL_KERNEL double entry_sum(const double* l, int64_t ld, int32_t cols, int32_t i, int32_t j) {
  double sum = 0.0;
  for (int32_t k = 0; k < cols; ++k, l += ld) sum += l[i] * l[j];
  return sum;
}

// dst(i, j) = src(i, j) - sum over k < cols of l(i, k) l(j, k) for the
// group of columns tc and the rows i0 .. i0 + H W - 1, only where i >= j
// and i >= i_first. src and dst may be the same triangle.
template <int W, int H, class Src, class Dst>
CHOL_KERNEL void update_tile(const double* l, int64_t ld, int32_t cols, int32_t i0, int32_t i_first,
                             const TileColumns& tc, const Src& src, const Dst& dst) {
  const TileSums<W, H> t(l, ld, cols, i0, tc);
  if (tc.count == 4 && i0 >= i_first && i0 >= tc.j[3]) {
    each_of_four([&]<int c>() __attribute__((always_inline)) {
      const double* from = src.column(tc.j[c]) + i0;
      double* to = dst.column(tc.j[c]) + i0;
      store<W>(to, load<W>(from) - t.template get<c, 0>());
      if constexpr (H == 2) store<W>(to + W, load<W>(from + W) - t.template get<c, 1>());
    });
    return;
  }
  each_of_four([&]<int c>() __attribute__((always_inline)) {
    if (c >= tc.count) return;
    const double* from = src.column(tc.j[c]);
    double* to = dst.column(tc.j[c]);
    const int32_t keep = std::max(i_first, tc.j[c]);
    store_from<W>(to, i0, keep, load<W>(from + i0) - t.template get<c, 0>());
    if constexpr (H == 2) store_from<W>(to, i0 + W, keep, load<W>(from + i0 + W) - t.template get<c, 1>());
  });
}

// update_tile over the rows i_first .. i_end - 1 of the columns tc.
template <int W, class Src, class Dst>
CHOL_KERNEL void update_rows(const double* l, int64_t ld, int32_t cols, int32_t i_first, int32_t i_end,
                             const TileColumns& tc, const Src& src, const Dst& dst) {
  cover_rows<W>(
      i_first, i_end,
      [&]<int H>(int32_t i0, int32_t keep)
          __attribute__((always_inline)) { update_tile<W, H>(l, ld, cols, i0, keep, tc, src, dst); },
      [&](int32_t i0) __attribute__((always_inline)) {
        for (int c = 0; c < tc.count; ++c) {
          const int32_t j = tc.j[c];
          const double* from = src.column(j);
          double* to = dst.column(j);
          for (int32_t i = std::max(i0, j); i < i_end; ++i) to[i] = from[i] - entry_sum(l, ld, cols, i, j);
        }
      });
}

// The update block of a supernode for its parent: out = front - L21
// L21^T, both nb x nb packed lower triangles, L21 the nb x cols block at
// l21 (leading dimension ld).
template <int W>
CHOL_KERNEL void schur_update(const double* front, double* out, int32_t nb, const double* l21, int64_t ld,
                              int32_t cols) {
  const Packed<const double> src{front, nb};
  const Packed<double> dst{out, nb};
  for (int32_t j0 = 0; j0 < nb; j0 += 4) update_rows<W>(l21, ld, cols, j0, nb, TileColumns(j0, nb), src, dst);
}

// The group of columns j0 .. j0 + count - 1 of a supernode's block d (ld
// rows), for the rows i0 .. i0 + H W - 1 below the group's diagonal block,
// kept from i_first on: each column less the columns left of the group
// (the tile's sums), then less the group's columns left of it, one by
// one, and scaled by its pivot's inverse. The group's diagonal block is
// factorised already.
template <int W, int H>
CHOL_KERNEL void solve_tile(double* d, int64_t ld, int32_t i0, int32_t i_first, const TileColumns& tc,
                            const double* inverse) {
  typedef typename LanesOf<W>::type V;
  const int32_t j0 = tc.j[0];
  const TileSums<W, H> t(d, ld, j0, i0, tc);
  // Entry (j0 + c, j0 + k) of the group's diagonal block, 0 outside it.
  auto l = [&](int c, int k) { return c < tc.count ? d[(j0 + k) * ld + j0 + c] : 0.0; };
  const double l10 = l(1, 0), l20 = l(2, 0), l21 = l(2, 1), l30 = l(3, 0), l31 = l(3, 1), l32 = l(3, 2);
  auto solve = [&](V & v0, V & v1, V & v2, V & v3) __attribute__((always_inline)) {
    v0 = v0 * inverse[0];
    v1 = v1 - v0 * l10;
    v1 = v1 * inverse[1];
    v2 = v2 - v0 * l20;
    v2 = v2 - v1 * l21;
    v2 = v2 * inverse[2];
    v3 = v3 - v0 * l30;
    v3 = v3 - v1 * l31;
    v3 = v3 - v2 * l32;
    v3 = v3 * inverse[3];
  };
  const double* c0 = d + tc.j[0] * ld + i0;
  const double* c1 = d + tc.j[1] * ld + i0;
  const double* c2 = d + tc.j[2] * ld + i0;
  const double* c3 = d + tc.j[3] * ld + i0;
  V v00 = load<W>(c0) - t.template get<0, 0>(), v10 = load<W>(c1) - t.template get<1, 0>();
  V v20 = load<W>(c2) - t.template get<2, 0>(), v30 = load<W>(c3) - t.template get<3, 0>();
  solve(v00, v10, v20, v30);
  V v01 = {}, v11 = {}, v21 = {}, v31 = {};
  if constexpr (H == 2) {
    v01 = load<W>(c0 + W) - t.template get<0, 1>();
    v11 = load<W>(c1 + W) - t.template get<1, 1>();
    v21 = load<W>(c2 + W) - t.template get<2, 1>();
    v31 = load<W>(c3 + W) - t.template get<3, 1>();
    solve(v01, v11, v21, v31);
  }
  auto put = [&](int c, const V& a, const V& b) __attribute__((always_inline)) {
    if (c >= tc.count) return;
    double* to = d + tc.j[c] * ld;
    if (i0 >= i_first) {
      store<W>(to + i0, a);
      if constexpr (H == 2) store<W>(to + i0 + W, b);
    } else {
      store_from<W>(to, i0, i_first, a);
      if constexpr (H == 2) store_from<W>(to, i0 + W, i_first, b);
    }
  };
  put(0, v00, v01);
  put(1, v10, v11);
  put(2, v20, v21);
  put(3, v30, v31);
}

// Cholesky of a supernode's block, rows x cols with leading dimension
// rows, in place: the diagonal block becomes L11 and the rows below it
// L21 = A21 L11^-T. Left-looking by groups of four columns: the group's
// diagonal block less every column left of it, factorised; then the rows
// below in tiles, each less the columns left of the group and solved
// against the group's diagonal block in registers. Entries above the
// diagonal are not touched. False at a pivot that is not positive and
// finite (a NaN fails the test too).
template <int W>
CHOL_KERNEL bool factor_panel(double* d, int32_t cols, int32_t rows) {
  const int64_t ld = rows;
  const Square<double> block{d, ld};
  for (int32_t j0 = 0; j0 < cols; j0 += 4) {
    const TileColumns tc(j0, cols);
    const int32_t j1 = j0 + tc.count;
    if (j0 > 0) update_rows<W>(d, ld, j0, j0, j1, tc, block, block);
    double inverse[4] = {0.0, 0.0, 0.0, 0.0};
    for (int32_t j = j0; j < j1; ++j) {
      double* cj = d + j * ld;
      for (int32_t k = j0; k < j; ++k) {
        const double* ck = d + k * ld;
        const double f = ck[j];
        for (int32_t i = j; i < j1; ++i) cj[i] = cj[i] - ck[i] * f;
      }
      if (!pivot_ok(cj[j])) return false;
      const double r = std::sqrt(cj[j]);
      cj[j] = r;
      inverse[j - j0] = 1.0 / r;
      for (int32_t i = j + 1; i < j1; ++i) cj[i] = cj[i] * inverse[j - j0];
    }
    cover_rows<W>(
        j1, rows,
        [&]<int H>(int32_t i0, int32_t keep)
            __attribute__((always_inline)) { solve_tile<W, H>(d, ld, i0, keep, tc, inverse); },
        [&](int32_t i0) __attribute__((always_inline)) {
          for (int32_t i = i0; i < rows; ++i)
            for (int32_t j = j0; j < j1; ++j) {
              double* cj = d + j * ld;
              double x = cj[i] - entry_sum(d, ld, j0, i, j);
              for (int32_t k = j0; k < j; ++k) x = x - d[k * ld + i] * d[k * ld + j];
              cj[i] = x * inverse[j - j0];
            }
        });
  }
  return true;
}

// Multifrontal supernodal factorisation, supernode by supernode in
// postorder, with the kernels of width W. Supernode s is assembled from the
// permuted matrix's columns; the update block of each child c (its Schur
// complement, a packed lower triangle over c's rows below its diagonal
// block, all of them rows of s) is added in through each row's place in s:
// the part in s's columns into s's block, the rest into s's own update
// block (the front), which starts at zero. Then s's block is factorised
// and front - L21 L21^T is written straight onto the stack, where the
// children's blocks were, for s's parent. The children are added in stack
// order and every sum is taken in the same order on every call: the factor
// does not depend on the thread that computes it.
// The stack of update blocks of one pass of the factorisation: the blocks
// waiting for their parent, the supernode of each, and the front of the
// supernode being factorised. Not owned.
struct UpdateStack {
  double* front;
  double* stack;
  int32_t* pending;
  int32_t count = 0;  // blocks on the stack
  int64_t top = 0;    // doubles of the stack in use
};

// One supernode of the factorisation (see factorise_supernodes), on `st`.
template <int W>
CHOL_KERNEL FactorStatus factorise_one(const CholAnalysis& s, const CsrMatrix& a, double* const x, UpdateStack& st,
                                       const int32_t sn) {
  const int32_t* const rows = s.rows;
  const int32_t k1 = s.super[sn], k2 = s.super[sn + 1], nscol = k2 - k1;
  const int32_t psi = s.row_start[sn], nsrow = s.row_start[sn + 1] - psi, nb = nsrow - nscol;
  const int64_t nb_packed = static_cast<int64_t>(nb) * (nb + 1) / 2;
  double* const block = x + s.value_start[sn];
  std::fill(block, block + static_cast<int64_t>(nsrow) * nscol, 0.0);
  for (int32_t p = s.lower_p[k1]; p < s.lower_p[k2]; ++p) block[s.lower_at[p]] += a.values[s.lower_from[p]];
  double* const front = st.front;
  std::fill(front, front + nb_packed, 0.0);
  const Packed<double> front_columns{front, nb};

  // Extend-add of the children's blocks, the last pushed first.
  while (st.count > 0) {
    const int32_t c = st.pending[st.count - 1];
    const int32_t below = s.row_start[c] + (s.super[c + 1] - s.super[c]);
    if (below >= s.row_start[c + 1] || s.column_super[rows[below]] != sn) break;
    const int32_t nbc = s.row_start[c + 1] - below;
    --st.count;
    st.top -= static_cast<int64_t>(nbc) * (nbc + 1) / 2;
    const Packed<const double> u{st.stack + st.top, nbc};
    const int32_t* const place = s.below_place + below;
    for (int32_t j = 0; j < nbc; ++j) {
      const double* uj = u.column(j);
      const int32_t pj = place[j];
      // Rows of column j at and below the diagonal: their places in s
      // ascend from pj, in s's block for a column of s, else in the
      // front, whose rows and columns start after s's columns.
      double* const target =
          pj < nscol ? block + static_cast<int64_t>(pj) * nsrow : front_columns.column(pj - nscol) - nscol;
      for (int32_t i = j; i < nbc; ++i) target[place[i]] += uj[i];
    }
  }

  if (!factor_panel<W>(block, nscol, nsrow)) return CHOL_NOT_POSITIVE;
  if (nb == 0) return CHOL_OK;
  if (st.top + nb_packed > s.max_stack || st.count >= s.max_pending) return CHOL_NO_MEMORY;
  schur_update<W>(front, st.stack + st.top, nb, block + nscol, nsrow, nscol);
  st.top += nb_packed;
  st.pending[st.count++] = sn;
  return CHOL_OK;
}

// Multifrontal supernodal factorisation, supernode by supernode in
// postorder, with the kernels of width W. Supernode s is assembled from the
// permuted matrix's columns; the update block of each child c (its Schur
// complement, a packed lower triangle over c's rows below its diagonal
// block, all of them rows of s) is added in through each row's place in s:
// the part in s's columns into s's block, the rest into s's own update
// block (the front), which starts at zero. Then s's block is factorised
// and front - L21 L21^T is written straight onto the stack, where the
// children's blocks were, for s's parent. The children are added in stack
// order and every sum is taken in the same order on every call: the factor
// does not depend on the thread that computes it.
template <int W>
CHOL_KERNEL FactorStatus factorise_supernodes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f) {
  UpdateStack st{f.front, f.stack, f.pending};
  for (int32_t sn = 0; sn < s.n_super; ++sn)
    if (const FactorStatus r = factorise_one<W>(s, a, f.values, st, sn); r != CHOL_OK) return r;
  return CHOL_OK;
}

// Supernodes begin .. end - 1 (a whole subtree of the elimination tree, in
// postorder) on their own stack, which starts empty and ends holding the
// subtree root's update block alone (none for a root of the tree).
template <int W>
CHOL_KERNEL FactorStatus factorise_subtree(const CholAnalysis& s, const CsrMatrix& a, double* x, UpdateStack& st,
                                           int32_t begin, int32_t end) {
  for (int32_t sn = begin; sn < end; ++sn)
    if (const FactorStatus r = factorise_one<W>(s, a, x, st, sn); r != CHOL_OK) return r;
  return CHOL_OK;
}

// The supernodes above the subtrees factorised apart: in postorder as
// factorise_supernodes takes them, except that a subtree (subtree_end[sn]
// > 0 at its first supernode sn) is passed over and its root's update
// block, done already, is pushed where the root would have pushed it. So
// every parent finds the same blocks in the same order as in one pass.
template <int W>
CHOL_KERNEL FactorStatus factorise_above(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f,
                                         const int32_t* subtree_end, const int32_t* subtree_of,
                                         const std::vector<std::vector<double>>& root_block) {
  UpdateStack st{f.front, f.stack, f.pending};
  for (int32_t sn = 0; sn < s.n_super;) {
    const int32_t end = subtree_end[sn];
    if (end <= 0) {
      if (const FactorStatus r = factorise_one<W>(s, a, f.values, st, sn); r != CHOL_OK) return r;
      ++sn;
      continue;
    }
    const std::vector<double>& b = root_block[static_cast<std::size_t>(subtree_of[sn])];
    if (!b.empty()) {
      const auto size = static_cast<int64_t>(b.size());
      if (st.top + size > s.max_stack || st.count >= s.max_pending) return CHOL_NO_MEMORY;
      std::copy(b.begin(), b.end(), st.stack + st.top);
      st.top += size;
      st.pending[st.count++] = end - 1;
    }
    sn = end;
  }
  return CHOL_OK;
}

#undef CHOL_KERNEL
#pragma GCC diagnostic pop

FactorStatus factorise_two_lanes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f) {
  return factorise_supernodes<2>(s, a, f);
}
FactorStatus subtree_two_lanes(const CholAnalysis& s, const CsrMatrix& a, double* x, UpdateStack& st, int32_t begin,
                               int32_t end) {
  return factorise_subtree<2>(s, a, x, st, begin, end);
}
FactorStatus above_two_lanes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f, const int32_t* subtree_end,
                             const int32_t* subtree_of, const std::vector<std::vector<double>>& root_block) {
  return factorise_above<2>(s, a, f, subtree_end, subtree_of, root_block);
}

#if defined(__x86_64__) || defined(__i386__)
// Four lanes where the processor has them, chosen at run time: the library is
// built for the baseline instruction set and runs on any x86-64 processor.
__attribute__((target("avx2"))) FactorStatus factorise_four_lanes(const CholAnalysis& s, const CsrMatrix& a,
                                                                  CholFactor& f) {
  return factorise_supernodes<4>(s, a, f);
}
__attribute__((target("avx2"))) FactorStatus subtree_four_lanes(const CholAnalysis& s, const CsrMatrix& a, double* x,
                                                                UpdateStack& st, int32_t begin, int32_t end) {
  return factorise_subtree<4>(s, a, x, st, begin, end);
}
__attribute__((target("avx2"))) FactorStatus above_four_lanes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f,
                                                              const int32_t* subtree_end, const int32_t* subtree_of,
                                                              const std::vector<std::vector<double>>& root_block) {
  return factorise_above<4>(s, a, f, subtree_end, subtree_of, root_block);
}

// Eight lanes (AVX-512) likewise: on the fine mesh a fifth faster than four.
__attribute__((target("avx512f"))) FactorStatus factorise_eight_lanes(const CholAnalysis& s, const CsrMatrix& a,
                                                                      CholFactor& f) {
  return factorise_supernodes<8>(s, a, f);
}
__attribute__((target("avx512f"))) FactorStatus subtree_eight_lanes(const CholAnalysis& s, const CsrMatrix& a,
                                                                    double* x, UpdateStack& st, int32_t begin,
                                                                    int32_t end) {
  return factorise_subtree<8>(s, a, x, st, begin, end);
}
__attribute__((target("avx512f"))) FactorStatus above_eight_lanes(const CholAnalysis& s, const CsrMatrix& a,
                                                                  CholFactor& f, const int32_t* subtree_end,
                                                                  const int32_t* subtree_of,
                                                                  const std::vector<std::vector<double>>& root_block) {
  return factorise_above<8>(s, a, f, subtree_end, subtree_of, root_block);
}

// The widest kernels the processor runs: 8, 4 or 2 lanes.
int32_t widest_lanes() {
  static const int32_t lanes = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") != 0) return 8;
    return __builtin_cpu_supports("avx2") != 0 ? 4 : 2;
  }();
  return lanes;
}
#else
// Elsewhere the two-lane kernels, which give the same bits.
FactorStatus factorise_four_lanes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f) {
  return factorise_supernodes<2>(s, a, f);
}
FactorStatus subtree_four_lanes(const CholAnalysis& s, const CsrMatrix& a, double* x, UpdateStack& st, int32_t begin,
                                int32_t end) {
  return factorise_subtree<2>(s, a, x, st, begin, end);
}
FactorStatus above_four_lanes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f, const int32_t* subtree_end,
                              const int32_t* subtree_of, const std::vector<std::vector<double>>& root_block) {
  return factorise_above<2>(s, a, f, subtree_end, subtree_of, root_block);
}
FactorStatus factorise_eight_lanes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f) {
  return factorise_supernodes<2>(s, a, f);
}
FactorStatus subtree_eight_lanes(const CholAnalysis& s, const CsrMatrix& a, double* x, UpdateStack& st, int32_t begin,
                                 int32_t end) {
  return factorise_subtree<2>(s, a, x, st, begin, end);
}
FactorStatus above_eight_lanes(const CholAnalysis& s, const CsrMatrix& a, CholFactor& f, const int32_t* subtree_end,
                               const int32_t* subtree_of, const std::vector<std::vector<double>>& root_block) {
  return factorise_above<2>(s, a, f, subtree_end, subtree_of, root_block);
}
int32_t widest_lanes() { return 2; }
#endif

// The lanes of f's factorisation: f.lanes where the processor runs it
// (0 asks for the widest).
int32_t lanes_of(const CholFactor& f) {
  const int32_t widest = widest_lanes();
  return f.lanes == 2 || (f.lanes == 4 && widest >= 4) ? f.lanes : widest;
}

}  // namespace

FactorStatus chol_factor_init(CholFactor& f, const CholAnalysis& s) {
  f = CholFactor{};
  if (s.perm == nullptr || s.factor_doubles > 1e15) return CHOL_NO_MEMORY;
  const auto n = static_cast<std::size_t>(s.n);
  f.values = alloc_array<double>(static_cast<std::size_t>(s.factor_doubles));
  f.front = alloc_array<double>(static_cast<std::size_t>(s.max_front));
  f.stack = alloc_array<double>(static_cast<std::size_t>(s.max_stack));
  f.work = alloc_array<double>(n + static_cast<std::size_t>(s.max_rows));
  f.pending = alloc_array<int32_t>(static_cast<std::size_t>(s.max_pending));
  if (f.values == nullptr || f.front == nullptr || f.stack == nullptr || f.work == nullptr || f.pending == nullptr) {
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
  std::free(f->pending);
  *f = CholFactor{};
}

namespace {

// A row with no non-zero entry gets 1 on its diagonal (see chol_factorise).
// Only a row whose diagonal is stored and zero can be one, so the others
// are passed over on the diagonal's slot alone.
void decouple_empty_rows(const CholAnalysis& s, CsrMatrix& a) {
  for (int32_t r = 0; r < a.n; ++r) {
    const int32_t d = s.diagonal_from[r];
    if (d == CSR_NONE || a.values[d] != 0.0) continue;
    bool empty = true;
    for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1] && empty; ++k) empty = a.values[k] == 0.0;
    if (empty) a.values[d] = 1.0;
  }
}

// Subtrees of the elimination tree that are factorised apart, each a range
// first .. root of the postorder, largest work first.
struct Subtree {
  int32_t first;
  int32_t root;
  double work;
};

// Cuts the tree from its roots down: a subtree whose work (the dense
// kernels' operations, nscol nsrow^2 per supernode, summed) exceeds
// 1 / (4 threads) of the whole is split into its children's subtrees and
// its own supernode left to the pass above them; the rest are kept whole.
// Depends on the structure and the thread count alone.
std::vector<Subtree> plan_subtrees(const CholAnalysis& s, int32_t threads) {
  const auto ns = static_cast<std::size_t>(s.n_super);
  std::vector<int32_t> parent(ns), first(ns), child_start(ns + 1, 0), children(ns);
  std::vector<double> work(ns);
  for (int32_t sn = 0; sn < s.n_super; ++sn) {
    parent[sn] = parent_of(s, sn);
    first[sn] = sn;
    const double cols = s.super[sn + 1] - s.super[sn];
    const double rows = s.row_start[sn + 1] - s.row_start[sn];
    work[sn] = cols * rows * rows;
  }
  for (int32_t sn = 0; sn < s.n_super; ++sn) {
    const int32_t p = parent[sn];
    if (p < 0) continue;
    first[p] = std::min(first[p], first[sn]);
    work[p] += work[sn];
    ++child_start[static_cast<std::size_t>(p) + 1];
  }
  double total = 0.0;
  for (int32_t sn = 0; sn < s.n_super; ++sn)
    if (parent[sn] < 0) total += work[sn];
  for (std::size_t k = 0; k < ns; ++k) child_start[k + 1] += child_start[k];
  std::vector<int32_t> fill(child_start.begin(), child_start.end() - 1);
  for (int32_t sn = 0; sn < s.n_super; ++sn)
    if (parent[sn] >= 0) children[static_cast<std::size_t>(fill[static_cast<std::size_t>(parent[sn])]++)] = sn;
  const double limit = total / (4.0 * threads);
  std::vector<int32_t> open;
  for (int32_t sn = 0; sn < s.n_super; ++sn)
    if (parent[sn] < 0) open.push_back(sn);
  std::vector<Subtree> out;
  while (!open.empty()) {
    const int32_t sn = open.back();
    open.pop_back();
    const auto at = static_cast<std::size_t>(sn);
    if (work[at] > limit && child_start[at + 1] > child_start[at]) {
      for (int32_t k = child_start[at]; k < child_start[at + 1]; ++k)
        open.push_back(children[static_cast<std::size_t>(k)]);
    } else {
      out.push_back({first[at], sn, work[at]});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const Subtree& x, const Subtree& y) { return x.work != y.work ? x.work > y.work : x.root < y.root; });
  return out;
}

// The update stack of one thread that factorises subtrees.
struct SubtreeStack {
  std::vector<double> front, stack;
  std::vector<int32_t> pending;
};

}  // namespace

FactorStatus chol_factorise(const CholAnalysis& s, CsrMatrix& a, CholFactor& f) {
  if (a.n != s.n || f.n != s.n || f.values == nullptr) return CHOL_INVALID_INPUT;
  decouple_empty_rows(s, a);
  switch (lanes_of(f)) {
    case 8:
      return factorise_eight_lanes(s, a, f);
    case 4:
      return factorise_four_lanes(s, a, f);
    default:
      return factorise_two_lanes(s, a, f);
  }
}

FactorStatus chol_factorise_threads(const CholAnalysis& s, CsrMatrix& a, CholFactor& f, int32_t threads) {
  if (threads <= 1 || s.n_super < 2) return chol_factorise(s, a, f);
  if (a.n != s.n || f.n != s.n || f.values == nullptr) return CHOL_INVALID_INPUT;
  decouple_empty_rows(s, a);
  const int32_t lanes = lanes_of(f);
  try {
    const std::vector<Subtree> subtrees = plan_subtrees(s, threads);
    const auto ns = static_cast<std::size_t>(s.n_super);
    std::vector<int32_t> subtree_end(ns, 0), subtree_of(ns, -1);
    for (std::size_t k = 0; k < subtrees.size(); ++k) {
      subtree_end[static_cast<std::size_t>(subtrees[k].first)] = subtrees[k].root + 1;
      subtree_of[static_cast<std::size_t>(subtrees[k].first)] = static_cast<int32_t>(k);
    }
    std::vector<std::vector<double>> root_block(subtrees.size());
    std::vector<FactorStatus> status(subtrees.size(), CHOL_OK);
    std::atomic<std::size_t> next{0};
    const auto workers = static_cast<std::size_t>(std::min<int64_t>(threads, static_cast<int64_t>(subtrees.size())));
    std::vector<SubtreeStack> stacks(workers);
    for (SubtreeStack& t : stacks) {
      t.front.resize(static_cast<std::size_t>(std::max<int64_t>(s.max_front, 1)));
      t.stack.resize(static_cast<std::size_t>(std::max<int64_t>(s.max_stack, 1)));
      t.pending.resize(static_cast<std::size_t>(std::max(s.max_pending, 1)));
    }
    auto body = [&](std::size_t w) {
      SubtreeStack& t = stacks[w];
      for (;;) {
        const std::size_t k = next.fetch_add(1);
        if (k >= subtrees.size()) break;
        UpdateStack st{t.front.data(), t.stack.data(), t.pending.data()};
        const Subtree& sub = subtrees[k];
        const FactorStatus r = lanes == 8   ? subtree_eight_lanes(s, a, f.values, st, sub.first, sub.root + 1)
                               : lanes == 4 ? subtree_four_lanes(s, a, f.values, st, sub.first, sub.root + 1)
                                            : subtree_two_lanes(s, a, f.values, st, sub.first, sub.root + 1);
        status[k] = r;
        if (r == CHOL_OK) root_block[k].assign(t.stack.begin(), t.stack.begin() + st.top);
      }
    };
    std::vector<std::thread> pool;
    for (std::size_t w = 1; w < workers; ++w) {
      try {
        pool.emplace_back(body, w);
      } catch (const std::system_error&) {
        break;  // the threads there are share the subtrees
      }
    }
    body(0);
    for (std::thread& t : pool) t.join();
    for (const FactorStatus r : status)
      if (r != CHOL_OK) return r;
    if (lanes == 8) return above_eight_lanes(s, a, f, subtree_end.data(), subtree_of.data(), root_block);
    if (lanes == 4) return above_four_lanes(s, a, f, subtree_end.data(), subtree_of.data(), root_block);
    return above_two_lanes(s, a, f, subtree_end.data(), subtree_of.data(), root_block);
  } catch (const std::bad_alloc&) {
    return CHOL_NO_MEMORY;
  }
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

// The triangular solves of a supernode of few columns, in plain loops.
// The solution's entries at the rows below the diagonal block are gathered
// into g first (and scattered back after the forward solve), and the
// columns taken four at a time, so that each entry of g is loaded once per
// four columns. Every entry of y gets the same subtractions in the same
// order as one column after the other: the same bits.

// L z = y: each column's unknown from the diagonal block, then the rows
// below less the group's columns.
void forward_small(const Supernode& v, double* y, double* g) {
  const int32_t nscol = v.cols, nsrow = v.rows, below = v.rows - v.cols;
  double* const yk = y + v.k1;
  for (int32_t i = 0; i < below; ++i) g[i] = y[v.below_rows[i]];
  for (int32_t j0 = 0; j0 < nscol; j0 += 4) {
    const int32_t j1 = std::min(j0 + 4, nscol);
    for (int32_t j = j0; j < j1; ++j) {
      const double* cj = v.block + static_cast<int64_t>(j) * nsrow;
      const double yj = yk[j] / cj[j];
      yk[j] = yj;
      for (int32_t i = j + 1; i < nscol; ++i) yk[i] -= cj[i] * yj;
    }
    const double* c0 = v.block + static_cast<int64_t>(j0) * nsrow + nscol;
    if (j1 - j0 == 4) {
      const double* c1 = c0 + nsrow;
      const double* c2 = c1 + nsrow;
      const double* c3 = c2 + nsrow;
      const double y0 = yk[j0], y1 = yk[j0 + 1], y2 = yk[j0 + 2], y3 = yk[j0 + 3];
      for (int32_t i = 0; i < below; ++i) {
        double t = g[i];
        t -= c0[i] * y0;
        t -= c1[i] * y1;
        t -= c2[i] * y2;
        t -= c3[i] * y3;
        g[i] = t;
      }
      continue;
    }
    for (int32_t j = j0; j < j1; ++j, c0 += nsrow) {
      const double yj = yk[j];
      for (int32_t i = 0; i < below; ++i) g[i] -= c0[i] * yj;
    }
  }
  for (int32_t i = 0; i < below; ++i) y[v.below_rows[i]] = g[i];
}

// L^T x = z: each column's unknown less the rows below, then less the
// diagonal block's later columns, last column first.
void backward_small(const Supernode& v, double* y, double* g) {
  const int32_t nscol = v.cols, nsrow = v.rows, below = v.rows - v.cols;
  double* const yk = y + v.k1;
  for (int32_t i = 0; i < below; ++i) g[i] = y[v.below_rows[i]];
  for (int32_t j1 = nscol; j1 > 0; j1 -= 4) {
    const int32_t j0 = std::max(0, j1 - 4);
    double t[4] = {0.0, 0.0, 0.0, 0.0};  // the unknowns of columns j0 .. j1 - 1
    const double* c0 = v.block + static_cast<int64_t>(j0) * nsrow + nscol;
    if (j1 - j0 == 4) {
      const double* c1 = c0 + nsrow;
      const double* c2 = c1 + nsrow;
      const double* c3 = c2 + nsrow;
      double t0 = yk[j0], t1 = yk[j0 + 1], t2 = yk[j0 + 2], t3 = yk[j0 + 3];
      for (int32_t i = 0; i < below; ++i) {
        const double gi = g[i];
        t0 -= c0[i] * gi;
        t1 -= c1[i] * gi;
        t2 -= c2[i] * gi;
        t3 -= c3[i] * gi;
      }
      t[0] = t0;
      t[1] = t1;
      t[2] = t2;
      t[3] = t3;
    } else {
      for (int32_t j = j0; j < j1; ++j, c0 += nsrow) {
        double tj = yk[j];
        for (int32_t i = 0; i < below; ++i) tj -= c0[i] * g[i];
        t[j - j0] = tj;
      }
    }
    for (int32_t j = j1 - 1; j >= j0; --j) {
      const double* cj = v.block + static_cast<int64_t>(j) * nsrow;
      double tj = t[j - j0];
      for (int32_t i = j + 1; i < nscol; ++i) tj -= cj[i] * yk[i];
      yk[j] = tj / cj[j];
    }
  }
}

}  // namespace

FactorStatus chol_solve(const CholAnalysis& s, CholFactor& f, const double* b, double* x) {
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
      forward_small(v, y, gather);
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
      backward_small(v, y, gather);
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
