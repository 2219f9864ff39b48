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
    {"default design", 1785740, 0x2b7fbd7359c0a9e6ULL, 0x5c85ef147fee3453ULL, 15.630590295143227, 1856.2993398120152},
    {"outer rotor", 12307348, 0xfcff78c89336c19fULL, 0x9a37418676c0c83eULL, -1.3510816432305006e-07,
     353.86744241180259},
    {"skewed machine", 2625476, 0x66c77f428e2f4fddULL, 0x9eb3c4141ce8f7b3ULL, 20.397969154076584, 4924.9272903038018},
    {"sweep point 1", 1108, 0x29154b18616be711ULL, 0x25e386b9d2cd4f21ULL, 18.502200764470253, 2733.0196237795167},
    {"sweep point 2", 1108, 0xfd44eea1a47767cdULL, 0x02d06b2fd1926dc7ULL, 18.502200764470253, 2969.2122891426716},
    {"sweep point 3", 1108, 0x4a3a95894b4f1c17ULL, 0xf5f2f0e523815c37ULL, 16.643362410621865, 3175.0432252735777},
    {"sweep point 4", 1108, 0x772685aa44f5c488ULL, 0x0fe2750455c948c6ULL, 16.643362410621865, 3467.5473884924631},
};

}  // namespace corvane::testing
