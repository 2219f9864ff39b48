// Shared fixtures of the solver tests: the default design as a solver input,
// designs of the validity matrix, and a checker that verifies a sector mesh
// (topology, coverage, periodic pairing, boundary nodes, region labels).
#pragma once

#include <string>

#include "mesh/fea_records.h"
#include "halvik.h"
#include "mesh/sector_mesh.h"

namespace solver_test {

// The application's default design (inner rotor, 24 slots, 2 pole pairs,
// radial magnets) with the default mesh settings, in solver units.
FeaInput default_input();

// An outer-rotor design of similar size (stator inside, magnets on the ring).
FeaInput outer_rotor_input();

// An 18-slot / 20-pole outer-rotor hub's cross-section on a 120 mm airgap,
// laid over `in` (its mesh settings, iron and magnets kept): single-tooth
// coils of 30 turns, 7 mm teeth 20 mm deep with 1.5 mm tips and 3 mm
// openings, a 40 mm shaft, 0.7 mm airgap, 3 mm magnets over 150 electrical
// degrees on a 6 mm ring.
FeaInput hub_18_20_cross_section(FeaInput in);

struct MeshCheck {
  std::string errors;           // empty when every check passed
  double area = 0;              // summed triangle area (m^2)
  double expected_area = 0;     // area of the sector's polygonal annulus
  double mislabelled_area = 0;  // area whose sampled region differs from the element's
  double mislabelled_fraction = 0;
};

// Verifies `m` as the mesh of `geom` built with `info`. Checks that every
// triangle lies in the sector, that the oriented triangles tile it exactly
// (no fold, every interior edge shared by exactly two triangles, boundary
// edges on the sector outline, total area = polygonal annulus area within
// 1e-9 relative), that every side node has its partner at the same radius
// with the right sign, the Dirichlet flags, the DOF numbering, and measures
// the area whose material (sampled at 16 interior points per triangle,
// rotor angle 0) differs from the element's label.
MeshCheck check_mesh(const SectorMesh& m, const MachineGeometry& geom, const MeshBuildInfo& info);

struct EdgeCheck {
  int samples = 0;    // sample points that landed in the sector
  int wrong = 0;      // of those, points whose element label differs from the material there
  std::string first;  // description of the first few wrong points
};

// Samples the magnet outlines as the classifier defines them (side edges,
// top and bottom of every magnet in the sector, rotor angle 0): at points
// along each edge, a quarter of the local element size to either side, the
// element containing the point must carry the region of the point. An
// outline that is not made of mesh edges leaves elements straddling it, and
// one of its two sides then lands in an element of the other material.
EdgeCheck check_magnet_edges(const SectorMesh& m, const MachineGeometry& geom, const MeshBuildInfo& info);

}  // namespace solver_test
