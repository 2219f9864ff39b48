// Sparse direct solve of the symmetric systems of the field solve: an
// LDL^T factorisation under a fill-reducing (approximate minimum degree)
// ordering, by the up-looking algorithm (Davis, Direct Methods for Sparse
// Linear Systems, ch. 4): row k comes from the sparse triangular solve
// L(0:k-1, 0:k-1) y = a(0:k-1, k) with the rows above it, whose pattern is
// the reach of a's column pattern in the elimination tree; then
// l(k, i) = y_i / d_i and d_k = a_kk - sum_i l(k, i) y_i.
//
// It does exactly the sparse multiply-adds, with no dense blocks to gather,
// which suits the smallest systems (below SUPERNODAL_MIN_DOF). On larger
// ones it reads the columns above row k again for every row, one multiply-
// add per indirect access, and the supernodal factorisation of
// supernodal.h, whose updates are dense column operations, is the faster.
// It also serves as the reference the supernodal one is tested against.
//
// The work is split the way the solve uses it. The analysis (ordering,
// elimination tree, the pattern of L) depends only on the matrix structure,
// which never changes within a run, so it is done once and shared read-only
// by every factorisation. A factorisation holds the numeric values of L and
// D and its work vectors; each thread has its own, and refactorising or
// solving allocates nothing.
#pragma once

#include <cstdint>

#include "linalg/factor_status.h"
#include "linalg/sparse.h"

// Ordering, elimination tree and the pattern of L of one matrix structure.
// All arrays are std::malloc blocks owned by the record.
struct LdlAnalysis {
  int32_t n = 0;
  int64_t nnz_l = 0;          // entries of L below the diagonal
  int32_t* perm = nullptr;    // [n] original index of position k
  int32_t* pinv = nullptr;    // [n] position of original index i
  int32_t* parent = nullptr;  // [n] elimination tree (-1: root)
  int64_t* lp = nullptr;      // [n + 1] column starts of L
  int32_t* li = nullptr;      // [nnz_l] row indices of L, column by column
};

// Numeric factor of one matrix with the structure of an analysis, and the
// work vectors of factorising and solving. Owned std::malloc blocks.
struct LdlFactor {
  int32_t n = 0;
  double* lx = nullptr;        // [nnz_l] values of L
  double* d = nullptr;         // [n] the diagonal D
  double* y = nullptr;         // [n] work: a row of L while factorising, the permuted vector while solving
  int32_t* pattern = nullptr;  // [n] work
  int32_t* flag = nullptr;     // [n] work
  int64_t* lnz = nullptr;      // [n] work: entries of each column filled so far
};

// The routines below answer in the factorisation layer's status
// (factor_status.h); these names of its values are the up-looking ones'.
inline constexpr FactorStatus LDL_OK = FACTOR_OK;
inline constexpr FactorStatus LDL_NO_MEMORY = FACTOR_NO_MEMORY;
inline constexpr FactorStatus LDL_NOT_POSITIVE = FACTOR_NOT_POSITIVE;

// Analyses the structure of the symmetric matrix `a` (both triangles
// stored, as the field solve builds it): a minimum-degree ordering of its
// pattern, the elimination tree and the row indices of L. The values of
// `a` are not read. Returns FACTOR_OK, or with `out` empty FACTOR_NO_MEMORY
// (FACTOR_INVALID_INPUT for a negative size).
FactorStatus ldl_analyse(const CsrMatrix& a, LdlAnalysis& out);
void ldl_analysis_free(LdlAnalysis* s);

// Allocates a factor for the analysis. FACTOR_OK, or with `f` empty
// FACTOR_NO_MEMORY (FACTOR_INVALID_INPUT for an analysis of negative size).
FactorStatus ldl_factor_init(LdlFactor& f, const LdlAnalysis& s);
void ldl_factor_free(LdlFactor* f);

// Factorises P A P^T = L D L^T with the values of `a` (the structure of the
// analysis). Every pivot must be positive and finite, as it is for the
// symmetric positive definite systems of the field solve; otherwise the
// result is FACTOR_NOT_POSITIVE and the factor must not be used. A matrix or
// factor of another size than the analysis is FACTOR_INVALID_INPUT.
// Allocates nothing.
FactorStatus ldl_factorise(const LdlAnalysis& s, const CsrMatrix& a, LdlFactor& f);

// Solves A x = b with a factor from ldl_factorise. b and x hold n doubles
// and may be the same array. Allocates nothing.
void ldl_solve(const LdlAnalysis& s, LdlFactor& f, const double* b, double* x);
