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
    {"default design", 3790244, 0xde72b0571bb20d63ULL, 0x4b68fd8b43b59b80ULL, 15.643837950827768, 1856.2151180513033},
    {"outer rotor", 13139916, 0xb7600f518084ae11ULL, 0xa91524127e1aea54ULL, -1.2331179334129638e-05,
     391.64482451739264},
    {"skewed machine", 5841396, 0x29c2e66415e94331ULL, 0x8502136a91e1e4c3ULL, 20.174136197354613, 4925.3318754425973},
    {"sweep point 1", 1108, 0x69b825a0b6962f32ULL, 0x5dcf2eeac95c1dfbULL, 18.511976415839001, 2733.5864844072148},
    {"sweep point 2", 1108, 0xd6397d2232609708ULL, 0x065947281252995bULL, 18.511976415839001, 2971.8519977355872},
    {"sweep point 3", 1108, 0xd8e817e22625d095ULL, 0x3917953a6b188026ULL, 16.611344392877424, 3175.9798548685139},
    {"sweep point 4", 1108, 0xf0664a1127e5e2f2ULL, 0x84a624613fbc05f3ULL, 16.611344392877424, 3471.9835948369764},
};

}  // namespace corvane::testing
