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
     {{{"avg torque Nm", 15.629266773770741, 1e-09},
       {"torque pk-pk Nm", 2.1897439692206557, 1e-09},
       {"total loss W", 1856.4318168803036, 1e-09},
       {"core loss W", 119.71674437682144, 1e-09},
       {"copper loss W", 1713.9347491312883, 1e-09},
       {"EMF rms line V", 230.35596684435762, 1e-09},
       {"flux linkage pk Wb", 0.30487807168024705, 1e-09},
       {"efficiency %", 71.974215389229329, 1e-09}}},
     3513100,
     0xf7a6f7f1b9eb7135ULL,
     0xb2619e1d6f068f25ULL},
    {"outer rotor",
     {{{"avg torque Nm", -1.2331179334129638e-05, 1e-09},
       {"torque pk-pk Nm", 3.4950828568931547, 1e-09},
       {"total loss W", 391.64482451739264, 1e-09},
       {"core loss W", 309.66364266645473, 1e-09},
       {"copper loss W", 0, 1e-09},
       {"EMF rms line V", 424.7410237464357, 1e-09},
       {"flux linkage pk Wb", 0.37999234226347167, 1e-09},
       {"efficiency %", 0, 1e-09}}},
     13139916,
     0x7f65b619e8339230ULL,
     0x1dc145903a7af6d6ULL},
    {"skewed machine",
     {{{"avg torque Nm", 20.173864909902324, 1e-09},
       {"torque pk-pk Nm", 0.52638086216685664, 1e-09},
       {"total loss W", 4925.3425103023337, 1e-09},
       {"core loss W", 89.128457482474388, 1e-09},
       {"copper loss W", 4806.0744088900738, 1e-09},
       {"EMF rms line V", 196.12683951271251, 1e-09},
       {"flux linkage pk Wb", 0.25534903479006693, 1e-09},
       {"efficiency %", 55.802269286496909, 1e-09}}},
     5661068,
     0x2b6645d9f6a3342bULL,
     0x3820333f57760fa6ULL},
    {"sweep point 1",
     {{{"avg torque Nm", 18.51173076381356, 1e-09},
       {"torque pk-pk Nm", 2.2521849223227228, 1e-09},
       {"total loss W", 2733.5891987660825, 1e-09},
       {"core loss W", 46.235977893618823, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 77.382118433895158, 1e-09},
       {"flux linkage pk Wb", 0.31003288490823172, 1e-09},
       {"efficiency %", 40.787402767732317, 1e-09}}},
     1108,
     0x901ef2b2629e7342ULL,
     0xa088b808e86778e8ULL},
    {"sweep point 2",
     {{{"avg torque Nm", 18.51173076381356, 1e-09},
       {"torque pk-pk Nm", 2.2521849223227228, 1e-09},
       {"total loss W", 2971.8655323502471, 1e-09},
       {"core loss W", 248.06920000786877, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 386.91059216947571, 1e-09},
       {"flux linkage pk Wb", 0.31003288490823172, 1e-09},
       {"efficiency %", 75.976660200568134, 1e-09}}},
     1108,
     0xb06ff2806e59d650ULL,
     0x1d95b424cca2a82fULL},
    {"sweep point 3",
     {{{"avg torque Nm", 16.610997594772758, 1e-09},
       {"torque pk-pk Nm", 2.0810149062674448, 1e-09},
       {"total loss W", 3175.9818230513838, 1e-09},
       {"core loss W", 61.561552858163346, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 82.931343850598907, 1e-09},
       {"flux linkage pk Wb", 0.3352050279564644, 1e-09},
       {"efficiency %", 34.461872216701025, 1e-09}}},
     1108,
     0x821aa54212e3b733ULL,
     0xb06c9cd7b91b37a4ULL},
    {"sweep point 4",
     {{{"avg torque Nm", 16.610997594772758, 1e-09},
       {"torque pk-pk Nm", 2.0810149062674448, 1e-09},
       {"total loss W", 3471.9935258987398, 1e-09},
       {"core loss W", 325.76711727563719, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 414.65671925299449, 1e-09},
       {"flux linkage pk Wb", 0.3352050279564644, 1e-09},
       {"efficiency %", 70.586308597146072, 1e-09}}},
     1108,
     0xa6b5408bd4b1c5ddULL,
     0x4b149588437e3b31ULL},
};

}  // namespace corvane::testing
