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
    {"default design", 1785740, 0x1f028c79d415f87dULL, 0x0dd4c77c64eb5b70ULL, 15.630589727315661, 1856.2992695875212},
    {"outer rotor", 12307348, 0x5812830bffa2a577ULL, 0xa9edc6b4a99961a5ULL, -1.4263321065910439e-07,
     353.86745079505999},
    {"skewed machine", 2625476, 0x6abf4bd96cb442ffULL, 0x26867f4bdd175ca9ULL, 20.397967712744077, 4924.927283836485},
    {"sweep point 1", 1108, 0x49fed1c40aab677aULL, 0xf6bd4487599c0628ULL, 18.502200754660294, 2733.019623276411},
    {"sweep point 2", 1108, 0x8beeec57b62d725cULL, 0x28b00e3111067c34ULL, 18.502200754660294, 2969.2122862924589},
    {"sweep point 3", 1108, 0xe909f7025c070ecaULL, 0x7fbbcee18afd09afULL, 16.64336165338867, 3175.043210758181},
    {"sweep point 4", 1108, 0xdc87ad2e5edb79b1ULL, 0xa16eb62ab4bc7966ULL, 16.64336165338867, 3467.5473186619238},
};

}  // namespace corvane::testing
