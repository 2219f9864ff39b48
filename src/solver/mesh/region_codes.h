#pragma once
// The region code of a mesh element, written once for the field solver,
// which labels every element with it, and the application, which reads the
// labels back (fea_get_regions) to colour, sample and weigh the field.
// Header-only and built on the language alone.
#include <cstdint>

namespace corvane {

// Region code of one mesh element. The numbers index the solver's material
// table and reach the application unchanged (1 and 4 iron, 2 magnet, 3 air).
enum RegionCode : std::int32_t {
  kRegionNone = 0,  // inside the shaft radius of an inner rotor; never meshed
  kRegionRotorIron = 1,
  kRegionMagnet = 2,
  kRegionAir = 3,         // airgap, slot opening, air beside the magnets
  kRegionStatorIron = 4,  // yoke, teeth, tooth tips
  kRegionCoil = 5,        // slot conductor area
  kRegionVoid = 6,        // excluded from the mesh; never produced by the classifier
};

// Number of region codes: every code lies in 0 .. kRegionCount - 1, and a
// table indexed by region code has kRegionCount entries.
inline constexpr int kRegionCount = 7;

}  // namespace corvane
