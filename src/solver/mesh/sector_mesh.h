// Periodic-sector mesh generator.
//
// build_sector_mesh triangulates the smallest periodic sector of the machine
// cross-section (angle 0 .. Theta = 2 pi / g, g = gcd(Q, 2p)), labels every
// triangle with its region code at rotor angle 0, and numbers the degrees of
// freedom so that the nodes on the side Theta are tied to their partners on
// the side 0 (with sign -1 when the sector holds an odd number of poles) and
// the nodes on the outer circle (and an outer rotor's shaft circle) carry
// A = 0.
//
// DOF map, as the assembly reads it: the potential of node i is
//     A(i) = dof_sign[i] * x[dof[i]],   x the vector of n_dof unknowns.
// Non-slave nodes own the unknowns 0 .. n_dof-1 in node order (sign +1). A
// slave (is_slave[i] = 1, on the side Theta) shares its partner's unknown,
// with sign -1 in an anti-periodic sector. A partner is never a slave. The
// Dirichlet condition is per node: on_outer_boundary[i] = 1 for nodes on the
// outer circle r_max, and for an outer rotor also on the inner circle r_min,
// the shaft that its stator yoke sits on; a DOF is a boundary DOF when any of
// its nodes is one. An inner rotor's inner circle r_min (its shaft) is a
// natural (free) boundary. For g = 1 (the whole
// circle) the two sides coincide: their points merge into single nodes, no
// node is a slave and n_dof = n_nodes.
#pragma once

#include <cstdint>

#include "mesh/fea_records.h"

// The mesh of one periodic sector. A plain record owned by the caller; every
// array is a separate heap block (std::malloc/std::calloc) owned by the
// record and released by free_sector_mesh.
struct SectorMesh {
  int32_t n_nodes = 0;
  int32_t n_elems = 0;
  double* x = nullptr;                   // [n_nodes] node x (m)
  double* y = nullptr;                   // [n_nodes] node y (m)
  int32_t* tris = nullptr;               // [3 n_elems] node indices; orientation not fixed
  int32_t* region = nullptr;             // [n_elems] region code (rotor angle 0; rotor update)
  int32_t* on_outer_boundary = nullptr;  // [n_nodes] 1: A = 0 (r_max; an outer rotor's r_min too)
  double* area = nullptr;                // [n_elems] triangle area (> 0)
  double* centroid_r = nullptr;          // [n_elems]
  double* centroid_angle = nullptr;      // [n_elems] in [0, 2 pi)
  int32_t* phase = nullptr;              // [n_elems] 0 a, 1 b, 2 c, -1 none (winding assignment)
  double* turns_density = nullptr;       // [n_elems] signed turns / m^2 (winding assignment)
  double* mag_x = nullptr;               // [n_elems] magnetisation direction x polarity
  double* mag_y = nullptr;               // [n_elems]
  int32_t radial_layers = 0;             // L used
  int32_t angular_divisions = 0;         // max(1, trunc(Theta / (2 pi / A) + 0.5))
  int32_t n_dof = 0;
  int32_t* dof = nullptr;       // [n_nodes] unknown carrying the node's potential
  double* dof_sign = nullptr;   // [n_nodes] +1, or -1 (anti-periodic slave)
  int32_t symmetry = 0;         // g: sectors in the whole machine
  int32_t anti_periodic = 0;    // 1 when the sector holds an odd number of poles
  int32_t* is_slave = nullptr;  // [n_nodes]
  int32_t parallel_paths = 0;   // set by the winding assignment (>= 1)
};

// Diagnostics of one build, for tests and benchmarks.
struct MeshBuildInfo {
  int32_t symmetry = 0;        // g
  double sector_angle = 0;     // Theta (rad)
  double h = 0;                // mesh size (m)
  int32_t outer_segments = 0;  // chords of the outer circle
  int32_t inner_segments = 0;  // chords of the inner circle
  int32_t n_points = 0;        // points handed to the triangulation
  int32_t n_constraints = 0;   // constraint edges handed to it
  int32_t unrecovered = 0;     // constraints not in the result (not forced in, or cut by a crossing one)
  int32_t n_side_pairs = 0;    // radii with a side-node pair
  int64_t cdt_work = 0;        // triangle visits of the triangulation (CdtControl::work)
  int32_t polls = 0;           // calls of the build's poll
};

// How a build of the sector mesh, or the estimate before it, ended.
enum MeshStatus : int {
  // The mesh is built (the estimate: a build would go ahead).
  MESH_OK = 0,
  // The estimate accepted the mesh but building it failed: the
  // triangulation, the side ties or the kept triangles.
  MESH_FAILED = 1,
  // The caller's poll asked to stop; nothing is handed out.
  MESH_CANCELLED = 2,
  // The geometry cannot be meshed: Q < 1 or p < 1, radii that are invalid,
  // not finite or not resolvable (radii_resolvable), parts that do not fit
  // (geometry_fit), or a symmetry that does not divide the machine's.
  MESH_DEGENERATE_GEOMETRY = 3,
  // The estimate exceeds MESH_MAX_POINTS, MESH_MAX_ASPECT or MESH_MAX_WORK.
  MESH_TOO_LARGE = 4,
  // An allocation failed while building.
  MESH_NO_MEMORY = 5,
};

// A caller's poll during a build, so that a cancel reaches the mesher: called
// with `user` on the building thread once per ring of interior points and,
// inside the triangulation, each time its work passes another
// CDT_POLL_WORK triangle visits. A non-zero answer ends the build with
// MESH_CANCELLED. Lent for the call.
struct MeshPoll {
  int32_t (*poll)(void* user) = nullptr;
  void* user = nullptr;
};

// Largest number of points a build accepts before it starts: beyond it the
// mesh would need more memory than a desktop run should take.
constexpr double MESH_MAX_POINTS = 4.0e6;

// Largest ratio of an element's length to its width that a feature may
// force on the mesh before a build starts. A tiny magnet arc or a tiny gap
// sets the spacing of the magnet band's radial lines (and of the bore's
// chords) all round the sector while the band's rings stay at the mesh
// step, so its strips become needles, the triangulation's cost per point
// grows with their length over width (measured before these limits: a 0.05
// electrical degree arc, ratio about 680, meshed 90 thousand nodes in 11 s
// where the 1.2 million well-shaped nodes of the fine outer rotor take 30 s;
// mesh_bench times the narrow arcs), and no field detail is gained.
constexpr double MESH_MAX_ASPECT = 1000.0;

// Largest product of the point estimate and the length over width: below
// the aspect limit, a large mesh of moderate needles still costs minutes
// (an outer rotor with a 0.01 degree arc: 3.4 million points at a ratio of
// about 200, 170 s to mesh), and so does a mesh graded into a micrometre
// gap.
constexpr double MESH_MAX_WORK = 1.0e8;

// What a build would take, from the settings alone.
struct MeshEstimate {
  double points = 0;  // upper estimate of the points handed to the triangulation
  // Largest length over width a feature forces on elements: the magnet
  // band's strips, the stator's first elements on the bore, and a magnet
  // thinner than the band's ring spacing.
  double aspect = 0;
};

// Builds the sector mesh of `geom`. radial_layers <= 8 is taken as 40;
// airgap_layers > 1 refines the airgap, and with it the stator's tooth tips
// and slot openings and the magnets' airgap face (meshed at the airgap step
// there and graded away from the gap, on either topology). angular_divisions A (<= 12 taken as 180,
// then held to 48 .. 480) sets the angular resolution of the airgap and the
// magnet band: their angular spacing is 168 / A times the one the default
// 168 gives, which the cogging accuracy is measured at. Returns MESH_OK with `mesh` filled, or the MeshStatus of the
// failure: MESH_DEGENERATE_GEOMETRY, MESH_TOO_LARGE (an estimate above
// MESH_MAX_POINTS, MESH_MAX_ASPECT or MESH_MAX_WORK), MESH_NO_MEMORY,
// MESH_FAILED (a failed triangulation, no side pair, or no kept triangle)
// or MESH_CANCELLED. The estimate is made before anything is built, so
// refused settings cost nothing. `mesh` must be empty (all null) on entry;
// after a failure it is empty again. `info` (may be null) receives the
// diagnostics. `symmetry` > 0 meshes a sector of 2 pi / symmetry instead of
// the smallest one; it must divide gcd(Q, 2p) (else the build fails), and
// the side tie follows the number of poles that sector holds.
// `rotor_steps` is the step count N of the analysis (<= 0: 30): the magnet
// band is meshed so that its radial mesh lines are unchanged by a rotor turn
// of 2 pi / (p N), with the magnets' side edges at rotor angle 0 on them, so
// that at every step each element there is wholly magnet or air along the
// side edges. `poll` (may be null) is polled as MeshPoll says;
// MESH_CANCELLED leaves `mesh` empty.
MeshStatus build_sector_mesh(const MachineGeometry& geom, int radial_layers, int angular_divisions, int airgap_layers,
                             SectorMesh& mesh, MeshBuildInfo* info = nullptr, int symmetry = 0, int rotor_steps = 0,
                             const MeshPoll* poll = nullptr);

// The estimate a build with these arguments would check, without building:
// MESH_OK when the build would go ahead, else MESH_DEGENERATE_GEOMETRY or
// MESH_TOO_LARGE, the status the build would be refused with before it
// starts (`estimate` filled when the geometry got as far as the estimate,
// else zero).
MeshStatus estimate_sector_mesh(const MachineGeometry& geom, int radial_layers, int airgap_layers,
                                MeshEstimate& estimate, int symmetry = 0, int rotor_steps = 0,
                                int angular_divisions = 0);

// Releases every array of the record and clears it (counts 0). Null is ignored.
void free_sector_mesh(SectorMesh* mesh);
