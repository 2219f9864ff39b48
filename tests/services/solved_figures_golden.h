#pragma once
// The figures solved_figures_test.cpp checks, as the solver and the result's
// assembly gave them when they were recorded: per case the figures to read,
// each with how far it may move, then the encoded result's length and FNV-1a
// hash (every figure, array and frame) and the summary's hash. The hashes pin
// every bit; the named figures say, when one moved, which and by how much.
#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::testing {

// A figure of a result and its relative tolerance: |got - value| may be at
// most relTolerance * |value| (a figure recorded as 0 must stay 0). Within it
// a change of the bits still fails, on the hashes, after the figures.
struct NamedFigure {
  const char* name;
  double value;
  double relTolerance;
};

inline constexpr std::size_t kNamedFigures = 8;

struct SolvedFigures {
  const char* name;
  std::array<NamedFigure, kNamedFigures> figures;
  std::size_t encodedBytes;
  std::uint64_t resultHash;
  std::uint64_t summaryHash;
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
    {"default design",
     {{{"avg torque Nm", 15.629266773770487, 1e-09},
       {"torque pk-pk Nm", 2.1897439692204319, 1e-09},
       {"total loss W", 1856.4318168802974, 1e-09},
       {"core loss W", 119.71674437681554, 1e-09},
       {"copper loss W", 1713.9347491312883, 1e-09},
       {"EMF rms line V", 230.35596684435646, 1e-09},
       {"flux linkage pk Wb", 0.304878071680249, 1e-09},
       {"efficiency %", 71.974215389229087, 1e-09}}},
     3513100,
     0x1dae45b0f39ca9c7ULL,
     0xd764541c22e5561aULL},
    {"outer rotor",
     {{{"avg torque Nm", -1.233117953938212e-05, 1e-09},
       {"torque pk-pk Nm", 3.4950828568940793, 1e-09},
       {"total loss W", 391.64482451747546, 1e-09},
       {"core loss W", 309.66364266648509, 1e-09},
       {"copper loss W", 0, 1e-09},
       {"EMF rms line V", 424.74102374642763, 1e-09},
       {"flux linkage pk Wb", 0.37999234226349193, 1e-09},
       {"efficiency %", 0, 1e-09}}},
     13139916,
     0xc46f61c056059fb8ULL,
     0x1595825128c77487ULL},
    {"skewed machine",
     {{{"avg torque Nm", 20.173864909901983, 1e-09},
       {"torque pk-pk Nm", 0.52638086216681756, 1e-09},
       {"total loss W", 4925.3425103023319, 1e-09},
       {"core loss W", 89.128457482472655, 1e-09},
       {"copper loss W", 4806.0744088900738, 1e-09},
       {"EMF rms line V", 196.12683951271438, 1e-09},
       {"flux linkage pk Wb", 0.25534903479007304, 1e-09},
       {"efficiency %", 55.802269286496497, 1e-09}}},
     5661068,
     0xbd031f7927160135ULL,
     0x8f3f35e29b59691eULL},
    {"sweep point 1",
     {{{"avg torque Nm", 18.511730763813432, 1e-09},
       {"torque pk-pk Nm", 2.2521849223225026, 1e-09},
       {"total loss W", 2733.5891987660816, 1e-09},
       {"core loss W", 46.235977893618035, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 77.382118433895059, 1e-09},
       {"flux linkage pk Wb", 0.31003288490823139, 1e-09},
       {"efficiency %", 40.787402767732175, 1e-09}}},
     1108,
     0x7ac0db15da82b737ULL,
     0xaf3297d8c0455945ULL},
    {"sweep point 2",
     {{{"avg torque Nm", 18.511730763813432, 1e-09},
       {"torque pk-pk Nm", 2.2521849223225026, 1e-09},
       {"total loss W", 2971.8655323502426, 1e-09},
       {"core loss W", 248.06920000786454, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 386.91059216947525, 1e-09},
       {"flux linkage pk Wb", 0.31003288490823139, 1e-09},
       {"efficiency %", 75.976660200568034, 1e-09}}},
     1108,
     0x4bfea47c4c8529abULL,
     0x7459095c513f739fULL},
    {"sweep point 3",
     {{{"avg torque Nm", 16.610997594772645, 1e-09},
       {"torque pk-pk Nm", 2.0810149062675407, 1e-09},
       {"total loss W", 3175.9818230513833, 1e-09},
       {"core loss W", 61.561552858162898, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 82.931343850598907, 1e-09},
       {"flux linkage pk Wb", 0.33520502795646284, 1e-09},
       {"efficiency %", 34.461872216700883, 1e-09}}},
     1108,
     0x08fa760dce5f58b7ULL,
     0xcb6bad673c0a7da6ULL},
    {"sweep point 4",
     {{{"avg torque Nm", 16.610997594772645, 1e-09},
       {"torque pk-pk Nm", 2.0810149062675407, 1e-09},
       {"total loss W", 3471.9935258987375, 1e-09},
       {"core loss W", 325.7671172756352, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 414.65671925299449, 1e-09},
       {"flux linkage pk Wb", 0.33520502795646284, 1e-09},
       {"efficiency %", 70.586308597145958, 1e-09}}},
     1108,
     0x7886d216551a1effULL,
     0xdf1c0bd0c0dcaf1cULL},
};

}  // namespace corvane::testing
