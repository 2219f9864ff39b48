// Helpers the symbolic analysis and the numeric factorisation of the
// supernodal solver share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linalg/large_block.h"
#include "linalg/supernodal.h"

namespace supernodal_blocks {

template <typename T>
inline T* alloc_array(std::size_t count) {
  if (count == 0) count = 1;
  return static_cast<T*>(large_malloc(sizeof(T) * count));
}

// The supernode whose columns hold the first row below the diagonal block
// of supernode k (its parent in the elimination tree), or -1 for a root.
inline int32_t parent_of(const CholAnalysis& s, int32_t k) {
  const int32_t first_below = s.row_start[k] + (s.super[k + 1] - s.super[k]);
  return first_below < s.row_start[k + 1] ? s.column_super[s.rows[first_below]] : -1;
}

}  // namespace supernodal_blocks
