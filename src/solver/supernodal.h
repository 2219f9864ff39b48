// Supernodal Cholesky factorisation of the field solve's systems, for fine
// meshes: a nested-dissection ordering (METIS) and a factorisation that
// works on dense blocks of columns with a shared pattern (supernodes), done
// by CHOLMOD with the dense kernels of OpenBLAS. On a fine mesh the
// up-looking LDL^T of ldl.h streams its factor through memory once per row
// and is bound by memory bandwidth; the blocks of the supernodal
// factorisation stay in cache, and nested dissection halves the work.
//
// The split is that of ldl.h. The analysis (ordering, supernodes, the
// symbolic factor) depends only on the matrix structure; it is done once
// and read by every factor. A factor holds its own copy of the symbolic
// factor, its numeric values, the solver's state record and the solve's
// work vectors, so several threads may factorise at once, each with its
// own. Every operation of one factor runs on the calling thread alone: the
// BLAS and the parallel regions inside CHOLMOD are held to one thread,
// since a pool of threads each with a factor uses the machine better than
// threads inside each factorisation.
#pragma once

#include <cstdint>

#include "sparse.h"

struct cholmod_common_struct;
struct cholmod_factor_struct;
struct cholmod_dense_struct;

// The shared analysis. Owned: the symbolic factor and the state record it
// was made with (released by chol_analysis_free).
struct CholAnalysis {
  int32_t n = 0;
  double factor_doubles = 0;  // values of one numeric factor
  cholmod_common_struct* common = nullptr;
  cholmod_factor_struct* symbolic = nullptr;
  // The lower triangle of the permuted matrix P A P^T in compressed
  // columns (rows ascending in each column), the form the numeric
  // factorisation reads: column starts [n + 1], row indices [lower_nnz],
  // and for each of its entries the slot of the CSR matrix it is copied
  // from. Filling it through this map takes the place of the permuting
  // transposes (and their allocations) a factorisation would otherwise
  // make of the whole matrix every time.
  int32_t lower_nnz = 0;
  int32_t* lower_p = nullptr;
  int32_t* lower_i = nullptr;
  int32_t* lower_from = nullptr;
};

// One numeric factor and its work vectors. Owned.
struct CholFactor {
  int32_t n = 0;
  cholmod_common_struct* common = nullptr;
  cholmod_factor_struct* factor = nullptr;
  cholmod_dense_struct* x = nullptr;  // solution, reused by every solve
  cholmod_dense_struct* y = nullptr;  // solve work
  cholmod_dense_struct* e = nullptr;  // solve work
  double* lower_x = nullptr;          // values of the permuted lower triangle [lower_nnz]
};

enum CholResult : int {
  CHOL_OK = 0,
  CHOL_NO_MEMORY = 1,     // an allocation failed or a size is out of range
  CHOL_NOT_POSITIVE = 2,  // the matrix is not positive definite (or not finite)
};

// Analyses the structure of the symmetric matrix `a` (both triangles
// stored; the values are not read). CHOL_OK, or CHOL_NO_MEMORY with `out`
// empty.
int chol_analyse(const CsrMatrix& a, CholAnalysis& out);
void chol_analysis_free(CholAnalysis* s);

// A factor for the analysis (a copy of its symbolic factor). CHOL_OK or
// CHOL_NO_MEMORY (empty).
int chol_factor_init(CholFactor& f, const CholAnalysis& s);
void chol_factor_free(CholFactor* f);

// Factorises A = L L^T with the values of `a` (the structure of the
// analysis). A row with no non-zero entry (a degree of freedom that only
// degenerate elements touch) decouples: its diagonal is set to 1 in `a`,
// which leaves its unknown at zero, as ldl_factorise does. CHOL_OK,
// CHOL_NOT_POSITIVE (the factor must not be used) or CHOL_NO_MEMORY.
int chol_factorise(const CholAnalysis& s, CsrMatrix& a, CholFactor& f);

// Solves A x = b with a factor from chol_factorise. b and x hold n doubles
// and may be the same array. CHOL_OK, or CHOL_NO_MEMORY when the work
// vectors cannot be allocated on the first solve (x unchanged).
int chol_solve(CholFactor& f, const double* b, double* x);
