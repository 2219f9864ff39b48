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
    {"default design", 1785740, 0x776965b8da2151e5ULL, 0xa8ec338122a8a920ULL, 15.630590312480688, 1856.2993360312571},
    {"outer rotor", 11880876, 0xc84f05c98dc154dfULL, 0x656f8fd1e1f4f3fcULL, -1.2056129754650646e-05,
     389.42662258888902},
    {"skewed machine", 2625476, 0xc78199e91b8d9263ULL, 0x8dda8ed8b1236fb7ULL, 20.397968763805576, 4924.9272988727953},
    {"sweep point 1", 1108, 0x84b6bcf03c712222ULL, 0x3f7f00856f2a7979ULL, 18.502201545474236, 2733.0197206784223},
    {"sweep point 2", 1108, 0x7717ebae69045145ULL, 0x480952380f2a5c74ULL, 18.502201545474236, 2969.2127888812352},
    {"sweep point 3", 1108, 0x65278b2ad66003b1ULL, 0xf05f4955edb1882cULL, 16.643362429394081, 3175.0432248502229},
    {"sweep point 4", 1108, 0x544528325067575bULL, 0x192d9ee90267bfacULL, 16.643362429394081, 3467.5473861065684},
};

}  // namespace corvane::testing
