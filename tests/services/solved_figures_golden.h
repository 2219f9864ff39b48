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
     {{{"avg torque Nm", 15.643837950827768, 1e-09},
       {"torque pk-pk Nm", 2.1902595905448763, 1e-09},
       {"total loss W", 1856.2151180513033, 1e-09},
       {"core loss W", 119.48603790560591, 1e-09},
       {"copper loss W", 1713.9347491312883, 1e-09},
       {"EMF rms line V", 230.34729530366545, 1e-09},
       {"flux linkage pk Wb", 0.30494011512839908, 1e-09},
       {"efficiency %", 71.996839001912292, 1e-09}}},
     3790244,
     0xc292c90ea46c74d6ULL,
     0x872845fddf56bbffULL},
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
     0x1be75fed3b3c4bbdULL,
     0xbc50d8593b5dfbd7ULL},
    {"skewed machine",
     {{{"avg torque Nm", 20.174136197354613, 1e-09},
       {"torque pk-pk Nm", 0.52624270724723132, 1e-09},
       {"total loss W", 4925.3318754425973, 1e-09},
       {"core loss W", 89.145728921353964, 1e-09},
       {"copper loss W", 4806.0744088900738, 1e-09},
       {"EMF rms line V", 196.13666431751341, 1e-09},
       {"flux linkage pk Wb", 0.25536699044818811, 1e-09},
       {"efficiency %", 55.802702735998025, 1e-09}}},
     5841396,
     0x969028a48e8e18f6ULL,
     0x2f3a53c223ff3831ULL},
    {"sweep point 1",
     {{{"avg torque Nm", 18.511976415839001, 1e-09},
       {"torque pk-pk Nm", 2.2513277875657991, 1e-09},
       {"total loss W", 2733.5864844072148, 1e-09},
       {"core loss W", 46.233048806140026, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 77.381117912952831, 1e-09},
       {"flux linkage pk Wb", 0.31002847754576474, 1e-09},
       {"efficiency %", 40.787791508427055, 1e-09}}},
     1108,
     0xbdfeb2ca08bc0f64ULL,
     0xfe97b8ad89ee92c7ULL},
    {"sweep point 2",
     {{{"avg torque Nm", 18.511976415839001, 1e-09},
       {"torque pk-pk Nm", 2.2513277875657991, 1e-09},
       {"total loss W", 2971.8519977355872, 1e-09},
       {"core loss W", 248.05422157023068, 1e-09},
       {"copper loss W", 2678.0230455176375, 1e-09},
       {"EMF rms line V", 386.90558956476411, 1e-09},
       {"flux linkage pk Wb", 0.31002847754576474, 1e-09},
       {"efficiency %", 75.977019384477998, 1e-09}}},
     1108,
     0xfbae18bffa914d90ULL,
     0x9fb7862355939358ULL},
    {"sweep point 3",
     {{{"avg torque Nm", 16.611344392877424, 1e-09},
       {"torque pk-pk Nm", 2.0803131532590129, 1e-09},
       {"total loss W", 3175.9798548685139, 1e-09},
       {"core loss W", 61.559325046995951, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 82.93054528387087, 1e-09},
       {"flux linkage pk Wb", 0.335201400997861, 1e-09},
       {"efficiency %", 34.462403978649945, 1e-09}}},
     1108,
     0x1d25d40221186634ULL,
     0x262df42997dbf122ULL},
    {"sweep point 4",
     {{{"avg torque Nm", 16.611344392877424, 1e-09},
       {"torque pk-pk Nm", 2.0803131532590129, 1e-09},
       {"total loss W", 3471.9835948369764, 1e-09},
       {"core loss W", 325.75586786956524, 1e-09},
       {"copper loss W", 3106.5067328004602, 1e-09},
       {"EMF rms line V", 414.65272641935428, 1e-09},
       {"flux linkage pk Wb", 0.335201400997861, 1e-09},
       {"efficiency %", 70.58684519782183, 1e-09}}},
     1108,
     0x942cc2b438d7ff96ULL,
     0x129c4fa5749717e9ULL},
};

}  // namespace corvane::testing
