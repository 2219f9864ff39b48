/*
 * Works out which phase and current direction each coil element carries, and spreads a coil side's
 * turns over the elements that fill it. assign_winding passes over the mesh twice: first it sums
 * the coil area per slot side, then it divides the signed turns by that sum. Both passes must
 * therefore choose slot and side by the same tests.
 */
#include "field/winding.h"

#include <cmath>
#include <numbers>
#include <numeric>
#include <cstdlib>

#include "mesh/sector_geometry.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Entries three apart are the same phase with opposite sign, as belts 180 degrees apart must be.
constexpr SlotBelt kBelts[6] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};

// Non-negative remainder of a by m (m >= 1).
int64_t floor_mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  // The % operator keeps the sign of a, so -1 % 12 is -1 and becomes 11 here.
  return r < 0 ? r + m : r;
}

// Slot index of a coil element, or -1 when its angle is not finite.
int32_t slot_of(double angle, double pitch, int32_t slots) {
  const double s = std::floor(angle / pitch);
  // The bound keeps the cast to int64_t defined, since a huge quotient would not fit.
  if (!std::isfinite(s) || std::fabs(s) > 1e15) return -1;
  return static_cast<int32_t>(floor_mod(static_cast<int64_t>(s), slots));
}

}  // namespace

SlotBelt slot_belt(int32_t slots, int32_t pole_pairs, int32_t q) {
  // The product is formed in double, so it cannot overflow int32_t. With 12 slots and 5 pole
  // pairs, slot 1 gives 150 degrees, belt 2, which is b+.
  double beta =
      std::fmod(static_cast<double>(pole_pairs) * 360.0 * static_cast<double>(q) / static_cast<double>(slots), 360.0);
  if (beta < 0.0) beta += 360.0;
  const double belt = std::floor(beta / 60.0);  // 0..6 (6 only if beta rounds to 360)
  const int64_t b = floor_mod(static_cast<int64_t>(belt), 6);
  return kBelts[b];
}

double winding_mid_radius(const MachineGeometry& g) {
  if (g.outer_rotor == 1) {
    const double ro = g.stator_outer_d / 2.0;
    double rb = ro - g.tooth_depth;
    if (rb <= g.stator_inner_d / 2.0 + 1e-6) rb = (g.stator_inner_d / 2.0 + ro) / 2.0;
    return (rb + ro) / 2.0;
  }
  const double ri = g.stator_inner_d / 2.0;
  return (ri + (ri + g.tooth_depth)) / 2.0;
}

int32_t winding_sector_symmetry(const MachineGeometry& g, const DriveSettings& d) {
  if (g.slots < 1 || g.pole_pairs < 1) return 0;
  // With 12 slots and 4 pole pairs sym is 4, or 3 slots per sector; a single layer then gets 2
  // sectors of 6 slots.
  const auto sym = static_cast<int32_t>(std::gcd(static_cast<long long>(g.slots), 2LL * g.pole_pairs));
  if (d.layers == 2 || (g.slots / sym) % 2 == 0) return sym;
  return sym % 2 == 0 ? sym / 2 : 1;
}

WindingResult assign_winding(SectorMesh& mesh, const MachineGeometry& g, const DriveSettings& d) {
  const int32_t q_count = g.slots;
  const int32_t pitch = d.coil_pitch < 1 ? 1 : d.coil_pitch;
  const int double_layer = d.layers == 2 ? 1 : 0;
  if (q_count < 1 || g.pole_pairs < 1) {
    mesh.parallel_paths = d.parallel_paths < 1 ? 1 : d.parallel_paths;
    for (int32_t e = 0; e < mesh.n_elems; ++e) mesh.phase[e] = -1;
    return WINDING_OK;
  }
  const auto nq = static_cast<std::size_t>(q_count);
  // Per slot: lower and upper coil-side area of this sector.
  auto* side_area = static_cast<double*>(std::calloc(2 * nq, sizeof(double)));
  // Nothing in the mesh has been written yet, so this failure leaves it as it was.
  if (side_area == nullptr) return WINDING_NO_MEMORY;

  mesh.parallel_paths = d.parallel_paths < 1 ? 1 : d.parallel_paths;
  const double sigma = 2.0 * kPi / static_cast<double>(q_count);
  const double r_mid = winding_mid_radius(g);

  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    if (mesh.region[e] != corvane::kRegionCoil) {
      mesh.phase[e] = -1;
      continue;
    }
    const int32_t q = slot_of(mesh.centroid_angle[e], sigma, q_count);
    if (q < 0) continue;
    const int lower = double_layer != 0 && mesh.centroid_r[e] < r_mid ? 1 : 0;
    // Entry 2q holds the lower side and 2q + 1 the upper; a single layer uses only the latter.
    side_area[2 * q + (lower != 0 ? 0 : 1)] += mesh.area[e];
  }
  const double turns = static_cast<double>(d.turns_per_coil);
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    if (mesh.region[e] != corvane::kRegionCoil) continue;
    const int32_t q = slot_of(mesh.centroid_angle[e], sigma, q_count);
    if (q < 0) {
      mesh.phase[e] = -1;
      continue;
    }
    const int lower = double_layer != 0 && mesh.centroid_r[e] < r_mid ? 1 : 0;
    const int own = double_layer != 0 ? !lower : (q % 2 == 0);
    SlotBelt belt;
    if (own != 0) {
      belt = slot_belt(q_count, g.pole_pairs, q);
    } else {
      // The coil may start before slot 0: slot 0 with pitch 1 of 12 slots returns from slot 11.
      const auto back = static_cast<int32_t>(floor_mod(static_cast<int64_t>(q) - pitch, q_count));
      belt = slot_belt(q_count, g.pole_pairs, back);
      belt.sign = -belt.sign;
    }
    const double a = side_area[2 * q + (lower != 0 ? 0 : 1)];
    mesh.phase[e] = belt.phase;
    // Density times area, summed over a side, gives back the signed turns; the floor prevents
    // division by zero.
    mesh.turns_density[e] = turns * static_cast<double>(belt.sign) / (a > 1e-12 ? a : 1e-12);
  }
  std::free(side_area);
  return WINDING_OK;
}
