#pragma once
// Which build a test program runs in. The test code is compiled alike for
// the optimised and the sanitizer tree (the second takes the first one's
// objects), so it cannot ask the preprocessor: it asks the program it was
// linked into, which carries the address sanitizer's run time only in the
// sanitizer tree.

extern "C" void __asan_init() __attribute__((weak));

namespace corvane::testing {

// True in the sanitizer tree, where the libraries under test are
// instrumented and lightly optimised: long cases run smaller there, and
// memory figures measure the sanitizer's quarantine rather than the program.
inline bool sanitizedBuild() { return &__asan_init != nullptr; }

}  // namespace corvane::testing
