#pragma once
// Small sparse matrices for the linear-solver tests: an n x n CSR matrix from
// (row, col, value) triples, built through a row pattern as assembly does.
#include <vector>

#include <gtest/gtest.h>

#include "sparse.h"

namespace solver_test {

struct Entry {
  int r, c;
  double v;
};

inline CsrMatrix make_matrix(int n, const std::vector<Entry>& entries) {
  RowPattern p;
  EXPECT_EQ(row_pattern_init(p, n), SPARSE_OK);
  for (const Entry& e : entries) EXPECT_EQ(row_pattern_add(p, e.r, e.c), SPARSE_OK);
  CsrMatrix m;
  EXPECT_EQ(csr_from_pattern(p, m), SPARSE_OK);
  row_pattern_free(p);
  for (const Entry& e : entries) {
    const int32_t s = csr_find(m, e.r, e.c);
    EXPECT_NE(s, CSR_NONE);
    m.values[s] += e.v;
  }
  return m;
}

}  // namespace solver_test
