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
    {"default design", 3790244, 0xc292c90ea46c74d6ULL, 0x872845fddf56bbffULL, 15.643837950827768, 1856.2151180513033},
    {"outer rotor", 13139916, 0x1be75fed3b3c4bbdULL, 0xbc50d8593b5dfbd7ULL, -1.2331179334129638e-05,
     391.64482451739264},
    {"skewed machine", 5841396, 0x969028a48e8e18f6ULL, 0x2f3a53c223ff3831ULL, 20.174136197354613, 4925.3318754425973},
    {"sweep point 1", 1108, 0xbdfeb2ca08bc0f64ULL, 0xfe97b8ad89ee92c7ULL, 18.511976415839001, 2733.5864844072148},
    {"sweep point 2", 1108, 0xfbae18bffa914d90ULL, 0x9fb7862355939358ULL, 18.511976415839001, 2971.8519977355872},
    {"sweep point 3", 1108, 0x1d25d40221186634ULL, 0x262df42997dbf122ULL, 16.611344392877424, 3175.9798548685139},
    {"sweep point 4", 1108, 0x942cc2b438d7ff96ULL, 0x129c4fa5749717e9ULL, 16.611344392877424, 3471.9835948369764},
};

}  // namespace corvane::testing
