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
    {"default design", 3513100, 0xb24f874195872448ULL, 0xb82ffa1224504c00ULL, 15.629266773770741, 1856.4318168803036},
    {"outer rotor", 13139916, 0x1be75fed3b3c4bbdULL, 0xbc50d8593b5dfbd7ULL, -1.2331179334129638e-05,
     391.64482451739264},
    {"skewed machine", 5661068, 0x2f582ef126b90186ULL, 0x15b85a76c685c7fbULL, 20.173864909902324, 4925.3425103023337},
    {"sweep point 1", 1108, 0xf055008a05a158cfULL, 0xb72806b5fcd3c659ULL, 18.51173076381356, 2733.5891987660825},
    {"sweep point 2", 1108, 0xb9380c287d5f4d7dULL, 0xceadaf4eee36155aULL, 18.51173076381356, 2971.8655323502471},
    {"sweep point 3", 1108, 0xadb95d198f6ee1feULL, 0x31a5a0e592a89e7dULL, 16.610997594772758, 3175.9818230513838},
    {"sweep point 4", 1108, 0x3c1d952edf253e6cULL, 0x987c0556c5d306b8ULL, 16.610997594772758, 3471.9935258987398},
};

}  // namespace corvane::testing
