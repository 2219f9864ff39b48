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
     {{{"avg torque Nm", 15.856008681938818, 1e-09},
       {"torque pk-pk Nm", 2.3252180642834883, 1e-09},
       {"total loss W", 1858.1108759266253, 1e-09},
       {"core loss W", 121.19349673198724, 1e-09},
       {"copper loss W", 1713.9347491312883, 1e-09},
       {"EMF rms line V", 229.55564994438106, 1e-09},
       {"flux linkage pk Wb", 0.30631371402074298, 1e-09},
       {"efficiency %", 72.247313135515185, 1e-09}}},
     3565100,
     0xbb87518520c7a898ULL,
     0xbf7fec53b45782beULL},
    {"outer rotor",
     {{{"avg torque Nm", -1.7833565839220355e-05, 1e-09},
       {"torque pk-pk Nm", 4.9927880680735219, 1e-09},
       {"total loss W", 391.22134249262439, 1e-09},
       {"core loss W", 367.57037800779881, 1e-09},
       {"copper loss W", 0, 1e-09},
       {"EMF rms line V", 435.92943887522193, 1e-09},
       {"flux linkage pk Wb", 0.39325576504947168, 1e-09},
       {"efficiency %", 0, 1e-09}}},
     5249076,
     0x8ffe248b76a3a09cULL,
     0x0af1612e099e063dULL},
    {"skewed machine",
     {{{"avg torque Nm", 20.423481101200963, 1e-09},
       {"torque pk-pk Nm", 0.55538123524233995, 1e-09},
       {"total loss W", 4921.3054851881707, 1e-09},
       {"core loss W", 84.641151920484219, 1e-09},
       {"copper loss W", 4806.0744088900738, 1e-09},
       {"EMF rms line V", 193.39741710116274, 1e-09},
       {"flux linkage pk Wb", 0.2503793803749173, 1e-09},
       {"efficiency %", 56.147087626173679, 1e-09}}},
     5718068,
     0x5c74c1c7ba00ca78ULL,
     0xc1ded543a57490dbULL},
    {"sweep point 1",
     {{{"avg torque Nm", 18.772714650038047, 1e-09},
       {"torque pk-pk Nm", 2.2595661763804173, 1e-09},
       {"total loss W", 2734.2734278230228, 1e-09},
       {"core loss W", 46.716938897110552, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 76.775879538031631, 1e-09},
       {"flux linkage pk Wb", 0.30923704728482893, 1e-09},
       {"efficiency %", 41.121145596427297, 1e-09}}},
     1108,
     0xf7d2cb1adcc9dd8fULL,
     0x77bd632eae79f1ebULL},
    {"sweep point 2",
     {{{"avg torque Nm", 18.772714650038047, 1e-09},
       {"torque pk-pk Nm", 2.2595661763804173, 1e-09},
       {"total loss W", 2975.1059059839849, 1e-09},
       {"core loss W", 250.41584773884375, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 383.87939769015816, 1e-09},
       {"flux linkage pk Wb", 0.30923704728482893, 1e-09},
       {"efficiency %", 76.213222062172662, 1e-09}}},
     1108,
     0xe16fdda179abc902ULL,
     0x1f75d2084382264aULL},
    {"sweep point 3",
     {{{"avg torque Nm", 17.058581671383568, 1e-09},
       {"torque pk-pk Nm", 2.1902861611671369, 1e-09},
       {"total loss W", 3178.0406147379836, 1e-09},
       {"core loss W", 63.29718386041619, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 82.539031271080603, 1e-09},
       {"flux linkage pk Wb", 0.33524725010731077, 1e-09},
       {"efficiency %", 35.047611730871381, 1e-09}}},
     1108,
     0x67f52611f52f309bULL,
     0x7156235ead290a06ULL},
    {"sweep point 4",
     {{{"avg torque Nm", 17.058581671383568, 1e-09},
       {"torque pk-pk Nm", 2.1902861611671369, 1e-09},
       {"total loss W", 3482.0942770628681, 1e-09},
       {"core loss W", 334.52106174141784, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 412.69515635540301, 1e-09},
       {"flux linkage pk Wb", 0.33524725010731077, 1e-09},
       {"efficiency %", 71.075009338900884, 1e-09}}},
     1108,
     0x8339b410665330b9ULL,
     0x3aa3139a724fa225ULL},
};

}  // namespace corvane::testing
