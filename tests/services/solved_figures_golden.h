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
    {"default design", 1785740, 0xd73b83e1ed287d57ULL, 0x70a37b6e408e9df5ULL, 15.630590293721593, 1856.2993382947304},
    {"outer rotor", 12307348, 0x334626644a592021ULL, 0x3628497d1befd654ULL, -5.0295060025629115e-07,
     353.86748185349626},
    {"skewed machine", 2625476, 0xefad0111949abbd9ULL, 0x73f37b390dec489dULL, 20.397969621355035, 4924.9273071169937},
    {"sweep point 1", 1108, 0xd05b0901a8eae5e3ULL, 0x99ba946cebadaae9ULL, 18.502201665184018, 2733.0195935420757},
    {"sweep point 2", 1108, 0x6a92744e4e7d632eULL, 0xcaf5438a042db996ULL, 18.502201665184018, 2969.2121335687648},
    {"sweep point 3", 1108, 0xbde7c81b57065fd7ULL, 0xd37e1d40296b4773ULL, 16.643363693396143, 3175.0432060360517},
    {"sweep point 4", 1108, 0x1a5f566caed73e8eULL, 0x39fa93fe92bf230cULL, 16.643363693396143, 3467.5472937521872},
};

}  // namespace corvane::testing
