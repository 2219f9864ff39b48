// Supernodal Cholesky factorisation of the field solve's systems, for fine
// meshes: a nested-dissection ordering (METIS) and a factorisation that
// works on dense blocks of columns with a shared pattern (supernodes). On a
// fine mesh the up-looking LDL^T of ldl.h streams its factor through memory
// once per row and is bound by memory bandwidth; the blocks of the
// supernodal factorisation stay in cache, and nested dissection halves the
// work.
//
// CHOLMOD (SuiteSparse) does the symbolic part only: the ordering, the
// supernodes and the pattern of L. The numeric factorisation and the solves
// are our own: a multifrontal supernodal factorisation on dense kernels of
// its own, and solves on Eigen's. A pool of threads runs one factorisation
// each; a BLAS called from many threads at once serialises them on its
// work-buffer lock and its parallel regions' start-up, so eight
// simultaneous factorisations ran little faster than one. These kernels
// take no lock, start no thread and allocate nothing. They keep each
// block's sums in registers without packing it first (the blocks of a
// field-solve mesh are too small to repay a packed copy), and they run on
// the processor's widest vectors (AVX-512 or AVX2 where it has them, the baseline's
// otherwise) with the same operations in the same order, so the factor has
// the same bits on every processor.
//
// Multifrontal, not left-looking: most supernodes of a field-solve mesh
// have a handful of columns, and a left-looking update of one supernode by
// one descendant is a product too small for any dense kernel plus an
// indexed scatter as long as the product. Here each supernode makes its
// whole update of the supernodes above it, the Schur complement of its
// rows below the diagonal block, as one dense symmetric rank-k product,
// and hands it to its parent, which adds it in once (the extend-add).
//
// The split is that of ldl.h. The analysis (ordering, supernodes, the
// symbolic factor, the map that fills the permuted matrix) depends only on
// the matrix structure; it is done once and shared read-only by every
// factor. A factor holds its numeric values and its work arrays, so several
// threads may factorise at once, each with its own, and refactorising or
// solving allocates no array of its own.
#pragma once

#include <cstdint>

#include "linalg/factor_status.h"
#include "linalg/sparse.h"

// The shared analysis. Owned std::malloc blocks (released by
// chol_analysis_free).
struct CholAnalysis {
  int32_t n = 0;
  double factor_doubles = 0;  // values of one numeric factor
  // The fill-reducing ordering: perm[k] is the original index of the
  // unknown at position k.
  int32_t* perm = nullptr;
  // Supernode s holds columns super[s] .. super[s + 1] - 1 of L. Its rows
  // are rows[row_start[s]] .. rows[row_start[s + 1] - 1], ascending, the
  // first of them its own columns; its values are one dense column-major
  // block (rows x columns) at value_start[s] of the factor's values.
  int32_t n_super = 0;
  int32_t* super = nullptr;         // [n_super + 1]
  int32_t* row_start = nullptr;     // [n_super + 1]
  int64_t* value_start = nullptr;   // [n_super + 1]
  int32_t* rows = nullptr;          // [row_start[n_super]]
  int32_t* column_super = nullptr;  // [n] the supernode of each column
  int32_t max_rows = 0;             // rows of the tallest supernode
  // The supernodes are in a postorder of their elimination tree (the
  // parent of a supernode is the supernode of its first row below the
  // diagonal block), and the rows below a supernode's diagonal block are
  // all rows of its parent: the analysis checks both. So the pending
  // update blocks of the factorisation form a stack, and a supernode finds
  // the blocks of its children on top of it.
  // Update blocks are packed lower triangles (rows below the diagonal
  // block, columns one after the other from the diagonal down).
  int64_t max_front = 0;    // doubles of the largest update block
  int64_t max_stack = 0;    // doubles of the update blocks pending at once, at most
  int32_t max_pending = 0;  // update blocks pending at once, at most
  // For each row below a supernode's diagonal block (indexed as `rows`),
  // its place among the rows of the parent; unset elsewhere.
  int32_t* below_place = nullptr;  // [row_start[n_super]]
  // The lower triangle of the permuted matrix P A P^T in compressed
  // columns (rows ascending in each column): column starts [n + 1], and for
  // each of its [lower_nnz] entries its place in its supernode's block
  // (column within the supernode times the supernode's rows plus the row's
  // place among them) and the slot of the CSR matrix it is copied from.
  int32_t lower_nnz = 0;
  int32_t* lower_p = nullptr;
  int32_t* lower_at = nullptr;
  int32_t* lower_from = nullptr;
  // The CSR slot of each row's diagonal entry, CSR_NONE where it is not
  // stored: [n].
  int32_t* diagonal_from = nullptr;
};

// One numeric factor and its work arrays. Owned std::malloc blocks.
struct CholFactor {
  int32_t n = 0;
  double* values = nullptr;    // [factor_doubles] the supernodes' blocks
  double* front = nullptr;     // [max_front] the update block of the supernode being factorised
  double* stack = nullptr;     // [max_stack] update blocks waiting for their parent
  double* work = nullptr;      // [n + max_rows] the permuted vector and a gather buffer of the solve
  int32_t* pending = nullptr;  // [max_pending] the supernode of each block on the stack, bottom first
  // Vector lanes of the factorisation's kernels: 0 the widest the
  // processor runs (8, 4 or 2), 2 the baseline's, 4 AVX2's where it runs.
  // The factor is the same; the tests compare them.
  int32_t lanes = 0;
};

// The routines below answer in the factorisation layer's status
// (factor_status.h), under these names of its values.
inline constexpr FactorStatus CHOL_OK = FACTOR_OK;
inline constexpr FactorStatus CHOL_NO_MEMORY = FACTOR_NO_MEMORY;  // an allocation failed or a size is out of range
inline constexpr FactorStatus CHOL_NOT_POSITIVE = FACTOR_NOT_POSITIVE;  // not positive definite (or not finite)
// a matrix or factor of another size than the analysis, a factor without
// storage, or a negative size
inline constexpr FactorStatus CHOL_INVALID_INPUT = FACTOR_INVALID_INPUT;

// The fill-reducing ordering of an analysis.
enum CholOrdering : int32_t {
  // Nested dissection (METIS) from chol_orders_by_dissection's size up,
  // CHOLMOD's nested dissection (NESDIS) below it down to 2,000 unknowns,
  // approximate minimum degree (AMD) below that.
  CHOL_ORDER_AUTO = 0,
  // Approximate minimum degree at any size: on a fine mesh a factor with
  // about 1.6 times the operations of nested dissection, from an analysis
  // about a quarter as long.
  CHOL_ORDER_MINIMUM_DEGREE = 1,
  // METIS's nested dissection at any size.
  CHOL_ORDER_METIS = 2,
  // CHOLMOD's own nested dissection (METIS's separators, constrained
  // minimum degree on the parts) at any size.
  CHOL_ORDER_NESDIS = 3,
};

// True when CHOL_ORDER_AUTO orders a matrix of n unknowns by nested dissection.
bool chol_orders_by_dissection(int32_t n);

// Analyses the structure of the symmetric matrix `a` (both triangles
// stored; the values are not read) with the ordering `ordering`. CHOL_OK,
// or CHOL_NO_MEMORY or CHOL_INVALID_INPUT (a negative size, an ordering
// that is none of the above) with `out` empty. Reads `a` only, so analyses
// of one matrix may run on several threads at once.
FactorStatus chol_analyse(const CsrMatrix& a, CholAnalysis& out, int32_t ordering = CHOL_ORDER_AUTO);
void chol_analysis_free(CholAnalysis* s);

// A factor for the analysis. CHOL_OK or CHOL_NO_MEMORY (empty).
FactorStatus chol_factor_init(CholFactor& f, const CholAnalysis& s);
void chol_factor_free(CholFactor* f);

// Factorises P A P^T = L L^T with the values of `a` (the structure of the
// analysis). A row with no non-zero entry (a degree of freedom that only
// degenerate elements touch) decouples: its diagonal is set to 1 in `a`,
// which leaves its unknown at zero, as ldl_factorise does. CHOL_OK,
// CHOL_NOT_POSITIVE (the factor must not be used), CHOL_INVALID_INPUT (a
// matrix or factor not of the analysis) or CHOL_NO_MEMORY. Allocates
// nothing: its work arrays are the factor's.
FactorStatus chol_factorise(const CholAnalysis& s, CsrMatrix& a, CholFactor& f);

// The same factorisation, with the same bits, on up to `threads` threads
// (started and ended inside the call): disjoint subtrees of the
// elimination tree are factorised side by side, each on an update stack of
// its own, and the supernodes above them in one pass that takes each
// subtree's finished update block where one pass would have made it, so
// every supernode is computed exactly as chol_factorise computes it.
// Allocates its threads' stacks (CHOL_NO_MEMORY when it cannot); threads
// <= 1 is chol_factorise. For one large factorisation with idle cores.
FactorStatus chol_factorise_threads(const CholAnalysis& s, CsrMatrix& a, CholFactor& f, int32_t threads);

// Solves A x = b with a factor from chol_factorise. b and x hold n doubles
// and may be the same array. Allocates nothing; CHOL_OK.
FactorStatus chol_solve(const CholAnalysis& s, CholFactor& f, const double* b, double* x);
