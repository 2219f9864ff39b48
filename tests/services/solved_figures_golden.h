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
     {{{"avg torque Nm", 15.856008681939205, 1e-09},
       {"torque pk-pk Nm", 2.3252180642824154, 1e-09},
       {"total loss W", 1858.1108759266315, 1e-09},
       {"core loss W", 121.1934967319913, 1e-09},
       {"copper loss W", 1713.9347491312883, 1e-09},
       {"EMF rms line V", 229.55564994438328, 1e-09},
       {"flux linkage pk Wb", 0.30631371402074464, 1e-09},
       {"efficiency %", 72.247313135515597, 1e-09}}},
     3565100,
     0x28bc80112aa31eb7ULL,
     0xfbc0626788800680ULL},
    {"outer rotor",
     {{{"avg torque Nm", 1.6899878706633232e-05, 1e-09},
       {"torque pk-pk Nm", 4.9379143312063318, 1e-09},
       {"total loss W", 390.83152996731616, 1e-09},
       {"core loss W", 367.6658246512302, 1e-09},
       {"copper loss W", 0, 1e-09},
       {"EMF rms line V", 435.74348068383017, 1e-09},
       {"flux linkage pk Wb", 0.39297513997223033, 1e-09},
       {"efficiency %", 0, 1e-09}}},
     4801492,
     0x6e6374029f595c2bULL,
     0x4180c5149ca7387aULL},
    {"skewed machine",
     {{{"avg torque Nm", 20.423481101200757, 1e-09},
       {"torque pk-pk Nm", 0.55538123524101835, 1e-09},
       {"total loss W", 4921.3054851881616, 1e-09},
       {"core loss W", 84.641151920476517, 1e-09},
       {"copper loss W", 4806.0744088900738, 1e-09},
       {"EMF rms line V", 193.39741710115635, 1e-09},
       {"flux linkage pk Wb", 0.25037938037490431, 1e-09},
       {"efficiency %", 56.147087626173494, 1e-09}}},
     5718068,
     0x32c8ecf41a93f0a8ULL,
     0x7bb1a55843233154ULL},
    {"sweep point 1",
     {{{"avg torque Nm", 18.772714650038019, 1e-09},
       {"torque pk-pk Nm", 2.2595661763794368, 1e-09},
       {"total loss W", 2734.2734278230237, 1e-09},
       {"core loss W", 46.716938897111461, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 76.775879538031987, 1e-09},
       {"flux linkage pk Wb", 0.30923704728483115, 1e-09},
       {"efficiency %", 41.12114559642724, 1e-09}}},
     1108,
     0x7472ba1b9ebcad40ULL,
     0x53e92fe3bb4ae87aULL},
    {"sweep point 2",
     {{{"avg torque Nm", 18.772714650038019, 1e-09},
       {"torque pk-pk Nm", 2.2595661763794368, 1e-09},
       {"total loss W", 2975.105905983989, 1e-09},
       {"core loss W", 250.41584773884767, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 383.87939769015986, 1e-09},
       {"flux linkage pk Wb", 0.30923704728483115, 1e-09},
       {"efficiency %", 76.213222062172591, 1e-09}}},
     1108,
     0x3158efd078a0f4f0ULL,
     0x5f9ff512b66a2e48ULL},
    {"sweep point 3",
     {{{"avg torque Nm", 17.058581681823796, 1e-09},
       {"torque pk-pk Nm", 2.1902860806600959, 1e-09},
       {"total loss W", 3178.0406145354468, 1e-09},
       {"core loss W", 63.297183650608346, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 82.539031227691112, 1e-09},
       {"flux linkage pk Wb", 0.33524725009852929, 1e-09},
       {"efficiency %", 35.047611749524208, 1e-09}}},
     1108,
     0x8ed590e6226509bbULL,
     0x7cdada9ddc1a5190ULL},
    {"sweep point 4",
     {{{"avg torque Nm", 17.058581681823796, 1e-09},
       {"torque pk-pk Nm", 2.1902860806600959, 1e-09},
       {"total loss W", 3482.094276210943, 1e-09},
       {"core loss W", 334.52106086606796, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 412.69515613845545, 1e-09},
       {"flux linkage pk Wb", 0.33524725009852929, 1e-09},
       {"efficiency %", 71.075009359112187, 1e-09}}},
     1108,
     0x99d8b3255185eb38ULL,
     0xd3db3094eec36f59ULL},
};

}  // namespace corvane::testing
