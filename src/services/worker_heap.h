#pragma once
// The heap settings of a process that runs field analyses one after
// another (the solver worker). A run frees tens of megabytes of large
// blocks; left to its defaults the allocator hands them back to the system,
// and the next run takes every page afresh, at the cost of a fault each,
// which on a virtual machine outweighs the arithmetic of a small analysis.
// Plain C++: the benchmarks that time the solver as the worker runs it use
// it too.
#include <cstddef>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace corvane::worker_heap {

// Free memory a worker keeps between jobs at most; beyond it (after a job on
// a very fine mesh) the free memory goes back to the system.
inline constexpr std::size_t kKeptFreeBytes = 512u << 20;

// Large blocks from the heap rather than from mappings of their own (which
// are unmapped when freed), and the heap's top never handed back on its own:
// freed memory is reused by the next job. Call once, before the first job.
inline void keepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes));
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

// After a job: the free memory beyond kKeptFreeBytes goes back.
inline void releaseSurplus() {
#ifdef __GLIBC__
  const struct mallinfo2 info = mallinfo2();
  if (info.fordblks > kKeptFreeBytes) malloc_trim(kKeptFreeBytes);
#endif
}

}  // namespace corvane::worker_heap
