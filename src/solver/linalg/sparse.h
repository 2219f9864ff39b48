// Sparse matrices of the field solve: a growable row pattern that collects
// the column set of every row, the compressed-sparse-row matrix built from
// it once, and the Jacobi-preconditioned conjugate gradient.
//
// Assembly happens in two phases: row_pattern_add for every entry the
// connectivity touches, then csr_from_pattern. After that the structure is
// fixed; only the values change (csr_zero, then writes through csr_find slots).
#pragma once

#include <cstdint>

// Column sets of n rows while the structure is being collected.
// Invariants: counts[i] <= capacity[i]; cols[i] holds counts[i] distinct
// column indices (unordered until csr_from_pattern sorts them). Every array
// is a std::malloc block owned by the pattern.
struct RowPattern {
  int32_t n = 0;
  int32_t* counts = nullptr;
  int32_t** cols = nullptr;
  int32_t* capacity = nullptr;
};

// Square n x n matrix in CSR form. Invariants: row_ptr[0] = 0,
// row_ptr[n] = nnz, row_ptr non-decreasing; row i occupies slots
// row_ptr[i] .. row_ptr[i+1] - 1 with col_idx strictly ascending inside the
// row; an entry not stored is zero and cannot be written. Owns its three
// arrays (std::malloc blocks).
struct CsrMatrix {
  int32_t n = 0;
  int32_t nnz = 0;
  int32_t* row_ptr = nullptr;
  int32_t* col_idx = nullptr;
  double* values = nullptr;
};

// Result codes of the pattern and matrix builders.
enum SparseResult : int {
  SPARSE_OK = 0,
  SPARSE_NO_MEMORY = 1,  // an allocation failed (or the size is out of range)
};

// Slot value of csr_find for an entry that is not stored.
constexpr int32_t CSR_NONE = -1;

// Allocates n empty rows of capacity 8. Returns SPARSE_OK, or
// SPARSE_NO_MEMORY (n < 0 or an allocation failed; whatever was allocated
// is released and the pattern is left empty).
SparseResult row_pattern_init(RowPattern& p, int32_t n);

// Appends col to row's list unless present (linear search); a full row
// doubles its capacity first. Returns SPARSE_OK, or SPARSE_NO_MEMORY when the
// row could not grow or row is outside [0, n) (the pattern is unchanged).
SparseResult row_pattern_add(RowPattern& p, int32_t row, int32_t col);

// Releases every row list and the three arrays; the pattern becomes empty.
void row_pattern_free(RowPattern& p);

// Ascending order of column indices: negative, zero or positive as a < b,
// a == b, a > b (a comparison, not a subtraction, so it cannot overflow).
int compare_int(const void* a, const void* b);

// Builds m from the pattern: row_ptr as prefix sums of the counts, each
// row's list sorted ascending (left sorted in the pattern too) and copied
// into col_idx, values zero. m must be empty (it is overwritten). Returns
// SPARSE_OK or SPARSE_NO_MEMORY (m left empty).
SparseResult csr_from_pattern(RowPattern& p, CsrMatrix& m);

// Storage slot of entry (row, col) by binary search within the row, or
// CSR_NONE when it is not stored or row is outside [0, n).
int32_t csr_find(const CsrMatrix& m, int32_t row, int32_t col);

// y = A x: y[i] = sum over the stored entries of row i, in storage order, of
// values[k] x[col_idx[k]] (0 for an empty row). x and y hold n doubles and
// must not overlap.
void csr_multiply(const CsrMatrix& m, const double* x, double* y);

// Sets all nnz values to 0; the structure is unchanged.
void csr_zero(CsrMatrix& m);

// Releases the three arrays and clears the record. Null is ignored.
void csr_free(CsrMatrix* m);

// How a conjugate-gradient run ended.
enum CgStatus : int {
  CG_CONVERGED = 0,   // relative residual <= tolerance (a zero system included)
  CG_MAX_ITER = 1,    // iteration limit reached with the residual above tolerance
  CG_BREAKDOWN = 2,   // |p.Ap| < 1e-300: no progress possible, x kept
  CG_NOT_FINITE = 3,  // a residual, p.Ap or z.r was NaN or infinite; stopped there
  CG_NO_MEMORY = 4,   // work vectors could not be allocated; x unchanged
};

// Work vectors of cg_solve (r, z, p, q and the preconditioner d), n doubles
// each, std::malloc blocks owned by the record. One workspace serves any
// number of solves of the same size, so repeated solves allocate nothing.
struct CgWorkspace {
  int32_t n = 0;
  double* r = nullptr;
  double* z = nullptr;
  double* p = nullptr;
  double* q = nullptr;
  double* d = nullptr;
};

// Allocates the five vectors for systems of n rows. SPARSE_OK or
// SPARSE_NO_MEMORY (workspace left empty).
SparseResult cg_workspace_init(CgWorkspace& w, int32_t n);
// Releases the vectors; the workspace becomes empty. Null is ignored.
void cg_workspace_free(CgWorkspace* w);

// Jacobi-preconditioned conjugate gradient for A x = b, A symmetric.
//   d_i = A_ii when stored and |A_ii| > 1e-300 (sign kept), else 1;
//   r = b - A x, z = r / d, p = z, bn = max(||b||, 1 if < 1e-300);
//   while k < max_iter and ||r|| / bn > tol:
//     alpha = (z.r) / (p.Ap); x += alpha p; r -= alpha Ap;
//     beta = (z_new.r_new) / (z.r); p = z_new + beta p.
// Dot products and norms are summed sequentially in index order; r is the
// recursively updated residual. On entry x is the start vector; on exit the
// last iterate. b and x hold A.n doubles and are lent.
// Returns the number of iterations performed. *residual (when given) gets
// the last relative residual, *status (when given) how the run ended.
// `work` (when given) must have been initialised for A.n rows and is used
// instead of fresh vectors; without it the vectors are allocated for this
// call and released on return; when they cannot be allocated no iteration
// runs, x is unchanged and the status is CG_NO_MEMORY (residual not written).
// A.n = 0 returns 0 with residual 0.
// Non-convergence and breakdown are states, never failures.
int cg_solve(const CsrMatrix& a, const double* b, double* x, int32_t max_iter, double tol, double* residual,
             CgWorkspace* work = nullptr, CgStatus* status = nullptr);
