// Winding assignment: gives every coil element of the sector mesh its phase
// and signed turns density, for a three-phase 60-degree phase-belt winding
// laid out by the slot star, single or double layer, with a coil pitch.
#pragma once

#include <cstdint>

#include "mesh/fea_records.h"
#include "mesh/sector_mesh.h"

// Phase (0 a, 1 b, 2 c) and sign (+1/-1) of the belt a slot falls in.
struct SlotBelt {
  int32_t phase;
  int32_t sign;
};

// Slot star of slot q (0 <= q < slots): beta = fmod(p 360 q / Q, 360) degrees
// (+360 when negative), belt = floor(beta / 60) mod 6, belts 0..5 being
// a+, c-, b+, a-, c+, b-. slots must be >= 1.
SlotBelt slot_belt(int32_t slots, int32_t pole_pairs, int32_t q);

// Mid-slot radius that splits a double-layer slot into its lower and upper
// halves: inner rotor (Dsi/2 + (Dsi/2 + d)) / 2; outer rotor
// (r_b + Dso/2) / 2 with r_b = Dso/2 - d, or the middle of Dsi/2 and Dso/2
// when Dso/2 - d <= Dsi/2 + 1e-6.
double winding_mid_radius(const MachineGeometry& g);

// Number of sectors the machine is solved in for this winding. A double-layer
// winding repeats with the machine's periodicity g = gcd(Q, 2p). A
// single-layer winding takes its own side in the even slots and a return side
// in the odd ones; when a sector of 2 pi / g holds an odd number of slots, the
// next copy of it starts on an odd slot and would get the opposite pattern,
// so the solved sector is doubled (g / 2), or is the whole machine when g is
// odd. 0 when Q < 1 or p < 1.
int32_t winding_sector_symmetry(const MachineGeometry& g, const DriveSettings& d);

// Result codes of assign_winding.
enum WindingResult : int {
  WINDING_OK = 0,
  WINDING_NO_MEMORY = 1,  // the per-slot tables could not be allocated; mesh unchanged
};

// Writes phase and turns_density of every element and parallel_paths of the
// mesh. Coil elements (kRegionCoil) of slot q = floor(angle / (2 pi / Q))
// mod Q: the upper side (or a single-layer even slot) carries the slot's own
// belt; the lower side (or a single-layer odd slot) carries the return side
// of the coil from slot q - y: phase of q - y, opposite sign. turns_density
// = N sign / max(1e-12, area of that slot side in this sector). Other
// elements get phase -1 and keep turns_density 0. Only the winding fields of
// the mesh are written; geometry and drive are lent. Q < 1 or p < 1 leaves
// every element without a phase.
WindingResult assign_winding(SectorMesh& mesh, const MachineGeometry& g, const DriveSettings& d);
