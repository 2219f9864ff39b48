#pragma once
// The figures solved_figures_test.cpp checks, as the solver and the result's
// assembly gave them when they were recorded: per case the encoded result's
// length and FNV-1a hash (every figure, array and frame), the summary's hash,
// and two summary figures to read.
#include <cstddef>
#include <cstdint>

namespace corvane::testing {

struct SolvedFigures {
  const char* name;
  std::size_t encodedBytes;
  std::uint64_t resultHash;
  std::uint64_t summaryHash;
  double avgTorqueNm;
  double totalLossW;
};

// The compact JSON text a server receives: its length and FNV-1a hash.
struct RequestText {
  const char* name;
  std::size_t bytes;
  std::uint64_t hash;
};

inline const RequestText kRemoteRequests[] = {
    {"default design", 1799, 0x28614a23e24b96cfULL},
    {"outer rotor", 1804, 0x6cf8b74deaa2ba5eULL},
    {"skewed machine", 1811, 0x376b495b43195b8aULL},
    {"metric wire", 1799, 0x70f10217c35bb4b1ULL},
};

inline const SolvedFigures kSolvedFigures[] = {
    {"default design", 1785740, 0xbe45c9dc42641546ULL, 0x130124a12723c750ULL, 15.630590312480688, 1856.2993360312571},
    {"outer rotor", 11880876, 0xfd45e5d6dfc014bdULL, 0x3a0ffe64172e2498ULL, -1.2056129754650646e-05,
     389.42662258888902},
    {"skewed machine", 2625476, 0x2f7beb98ae8f0d51ULL, 0xb233f992a9ea875fULL, 20.397968763805576, 4924.9272988727953},
    {"sweep point 1", 1108, 0x2e7f7d71c3b1cf32ULL, 0x7aa0fa4250533c32ULL, 18.502201545474236, 2733.0197206784223},
    {"sweep point 2", 1108, 0x224cd7ff5f517da5ULL, 0x1a71dc7beeb5dad0ULL, 18.502201545474236, 2969.2127888812352},
    {"sweep point 3", 1108, 0x85c56dd9af7a4f59ULL, 0x7f51bd38e32f6d65ULL, 16.643362429394081, 3175.0432248502229},
    {"sweep point 4", 1108, 0xd19c911cb734cbf9ULL, 0x1ad526a310369c3dULL, 16.643362429394081, 3467.5473861065684},
};

}  // namespace corvane::testing
