// How a routine of the direct factorisations ended: the one status of that
// layer, for the up-looking LDL^T (ldl.h) and the supernodal Cholesky
// factorisation (supernodal.h) alike, which the field solve maps onto its
// own (SolveStatus, assembly.h).
#pragma once

enum FactorStatus : int {
  // The analysis, factor or solve is done and may be used.
  FACTOR_OK = 0,
  // An allocation failed, or a size is beyond what the factor can index.
  FACTOR_NO_MEMORY = 1,
  // A pivot was zero, negative or not finite: the matrix is not positive
  // definite (or not finite), and the factor must not be used.
  FACTOR_NOT_POSITIVE = 2,
  // The arguments do not belong together: a matrix or factor of another
  // size than the analysis, or a negative size.
  FACTOR_INVALID_INPUT = 3,
};
