#ifndef HALVIK_LARGE_BLOCK_H
#define HALVIK_LARGE_BLOCK_H

// The solver's large arrays (a fine mesh's factors, matrix values and result
// tables: tens of megabytes each, several per run) are written once in full
// soon after they are allocated. Taken as ordinary pages, each 4 kB of them
// costs a fault on first touch, which on a virtual machine added a tenth to
// a fine-mesh analysis; where the system grants huge pages only on request
// (Linux's "madvise" mode), they are asked for here. Nothing else changes:
// the block is the allocator's, freed with std::free.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Blocks from this size up are offered huge pages.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

// Asks for huge pages under the whole 2 MB pages inside [p, p + bytes), a
// block not touched yet. A refusal changes nothing, so it is not reported.
inline void advise_large_block(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (p == nullptr || bytes < kLargeBlockBytes) return;
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// std::malloc and std::calloc with that advice for a large block.
inline void* large_malloc(std::size_t bytes) {
  void* p = std::malloc(bytes);
  advise_large_block(p, bytes);
  return p;
}

inline void* large_calloc(std::size_t count, std::size_t size) {
  void* p = std::calloc(count, size);
  if (p != nullptr && size != 0) advise_large_block(p, count * size);
  return p;
}

#endif  // HALVIK_LARGE_BLOCK_H
