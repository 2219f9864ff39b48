// What a run keeps of one geometry for the next run of the same geometry,
// and the key that tells whether a run's input is that geometry.
//
// The key is compared field by field from one table per record below: each
// table lists every field of its record and whether the field is part of
// the key. A record that gains a field its table does not list fails to
// compile (the field counts are checked against the tables), so no new
// setting can be forgotten and silently reuse a stale mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "field/assembly.h"
#include "mesh/fea_records.h"
#include "field/material.h"
#include "mesh/region_codes.h"
#include "mesh/sector_mesh.h"

// X(field, in_key): every field of MachineGeometry, in declaration order.
// The whole cross-section shapes the mesh.
#define GEOMETRY_KEY_MACHINE_FIELDS(X) \
  X(stator_outer_d, true)              \
  X(stator_inner_d, true)              \
  X(tooth_depth, true)                 \
  X(slot_opening, true)                \
  X(tooth_width, true)                 \
  X(tooth_tip_depth, true)             \
  X(tip_chamfer_angle, true)           \
  X(slot_fillet, true)                 \
  X(magnet_arc_deg, true)              \
  X(airgap, true)                      \
  X(magnet_height, true)               \
  X(magnet_reduction, true)            \
  X(magnet_type, true)                 \
  X(stack_length, true)                \
  X(pole_pairs, true)                  \
  X(slots, true)                       \
  X(shaft_d, true)                     \
  X(rotor_outer_d, true)               \
  X(outer_rotor, true)

// Every field of RunSettings. The skew sectors only turn the rotor of each
// solve: the mesh is the same for any count.
#define GEOMETRY_KEY_RUN_FIELDS(X) \
  X(radial_layers, true)           \
  X(angular_divisions, true)       \
  X(airgap_layers, true)           \
  X(rotor_steps, true)             \
  X(skew_sectors, false)

// Every field of DriveSettings. The winding is assigned to the mesh; the
// speed and the currents enter only the solves.
#define GEOMETRY_KEY_DRIVE_FIELDS(X) \
  X(speed_rpm, false)                \
  X(id_a, false)                     \
  X(iq_a, false)                     \
  X(turns_per_coil, true)            \
  X(coil_pitch, true)                \
  X(layers, true)                    \
  X(parallel_paths, true)

// Every field of SolverSettings: the open-circuit solution is kept only for
// the same settings, so every one of them is part of its key.
#define OPEN_CIRCUIT_KEY_SETTINGS_FIELDS(X) \
  X(max_newton_iterations, true)            \
  X(newton_tolerance, true)                 \
  X(max_cg_iterations, true)                \
  X(cg_tolerance, true)                     \
  X(relaxation, true)                       \
  X(newton_local_tolerance, true)           \
  X(linear_solver, true)                    \
  X(step_rule, true)                        \
  X(max_line_trials, true)

namespace geometry_key {

// Converts to any field type, so that T{AnyField{}, ...} tells how many
// fields an aggregate of scalars has.
struct AnyField {
  template <class U>
  constexpr operator U() const noexcept {
    return U{};
  }
};

// The number of fields of the flat aggregate T (no arrays or nested
// records, where brace elision would count their members).
template <class T, class... Fields>
constexpr std::size_t field_count() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
    return field_count<T, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}

#define GEOMETRY_KEY_COUNT_FIELD(field, in_key) +1
// When one of these fails, the record gained (or lost) a field: list it in
// the record's table above, with whether a change of it needs a new mesh
// (or, for the solver settings, a new open-circuit solve).
static_assert(field_count<MachineGeometry>() == 0 GEOMETRY_KEY_MACHINE_FIELDS(GEOMETRY_KEY_COUNT_FIELD),
              "MachineGeometry has a field that GEOMETRY_KEY_MACHINE_FIELDS does not list");
static_assert(field_count<RunSettings>() == 0 GEOMETRY_KEY_RUN_FIELDS(GEOMETRY_KEY_COUNT_FIELD),
              "RunSettings has a field that GEOMETRY_KEY_RUN_FIELDS does not list");
static_assert(field_count<DriveSettings>() == 0 GEOMETRY_KEY_DRIVE_FIELDS(GEOMETRY_KEY_COUNT_FIELD),
              "DriveSettings has a field that GEOMETRY_KEY_DRIVE_FIELDS does not list");
static_assert(field_count<SolverSettings>() == 0 OPEN_CIRCUIT_KEY_SETTINGS_FIELDS(GEOMETRY_KEY_COUNT_FIELD),
              "SolverSettings has a field that OPEN_CIRCUIT_KEY_SETTINGS_FIELDS does not list");
#undef GEOMETRY_KEY_COUNT_FIELD

// Bitwise equality of two reals, so that -0.0 and 0.0 (which a mesher may
// treat apart) never count as the same input.
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class T>
bool same_field(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    return same_bits(a, b);
  } else {
    return a == b;
  }
}

}  // namespace geometry_key

// What the mesh, the winding assignment and the matrix structure are built
// from: the decoded geometry, the mesh settings, the winding and the
// sector it is solved on, and the linear solver the structure serves.
struct GeometryKey {
  MachineGeometry geom{};
  RunSettings run{};
  DriveSettings drive{};
  int32_t symmetry = 0;
  int32_t linear_solver = LINEAR_DIRECT;
  int32_t factorisation = FACTOR_AUTO;
};

// Every field of GeometryKey besides its three records, all part of the key.
#define GEOMETRY_KEY_OWN_FIELDS(X) \
  X(symmetry, true)                \
  X(linear_solver, true)           \
  X(factorisation, true)
// Its three records count as one field each (each is filled from one
// initialiser, so no brace elision splits them).
#define GEOMETRY_KEY_COUNT_OWN(field, in_key) +1
static_assert(geometry_key::field_count<GeometryKey>() == 3 GEOMETRY_KEY_OWN_FIELDS(GEOMETRY_KEY_COUNT_OWN),
              "GeometryKey has a member that GEOMETRY_KEY_OWN_FIELDS does not list: add it there");
#undef GEOMETRY_KEY_COUNT_OWN

// True when the key fields of the two agree bit for bit (the fields the
// tables mark as outside the key are not read).
bool same_geometry(const GeometryKey& a, const GeometryKey& b);
bool same_settings(const SolverSettings& a, const SolverSettings& b);

// A material as the open-circuit solve read it, tables copied.
struct MaterialCopy {
  int32_t nonlinear = 0;
  double mu_r = 0.0;
  double remanence = 0.0;
  std::vector<double> b, h;
};

bool same_material(const MaterialCopy& c, const MaterialRecord& m);
MaterialCopy copy_material(const MaterialRecord& m);

// The open-circuit solve of one geometry: what it was solved with and
// what it gave.
struct OpenCircuit {
  MaterialCopy materials[corvane::kRegionCount];
  double rotor_angle = 0.0;  // the skew span's centre
  SolverSettings settings{};
  std::vector<double> pot;  // [n_nodes] the solution
  double park_gamma = 0.0;
  SolveTally tally;

  // True when this solve was made with `materials`, at `rotor_angle`, with
  // `settings`, on a mesh of `n_nodes` nodes.
  bool matches(const MaterialRecord* materials, double rotor_angle, const SolverSettings& settings,
               int32_t n_nodes) const;
};

// A workspace that releases itself.
struct OwnedWorkspace {
  FieldWorkspace w;
  OwnedWorkspace() = default;
  OwnedWorkspace(const OwnedWorkspace&) = delete;
  OwnedWorkspace& operator=(const OwnedWorkspace&) = delete;
  ~OwnedWorkspace() { field_workspace_free(&w); }
};

// The parts of a run that depend on the geometry alone. Built by a run and
// released with it, or kept in a cache for the next run.
struct PreparedGeometry {
  GeometryKey key;
  SectorMesh mesh{};
  // The rotor-side labels as built (rotor angle 0). A rotor turn keeps the
  // label of an element it cannot classify, so every run starts from these.
  std::vector<int32_t> region0;
  std::vector<double> mag_x0, mag_y0;
  ElementGradient* grads = nullptr;
  FieldWorkspace solver;  // the first chain's, which solves the open circuit
  bool solver_ready = false;
  std::vector<std::unique_ptr<OwnedWorkspace>> clones;  // the other threads', sharing its structure
  std::unique_ptr<OpenCircuit> open_circuit;

  PreparedGeometry() = default;
  PreparedGeometry(const PreparedGeometry&) = delete;
  PreparedGeometry& operator=(const PreparedGeometry&) = delete;
  ~PreparedGeometry();

  // The labels back at rotor angle 0, as built.
  void restore_labels();
  // Keeps the labels as built, for restore_labels.
  void keep_labels();
};

// What a run keeps of one geometry for the next run of the same geometry:
// the sector mesh with its winding, the element gradients, the matrix
// structure and its symbolic analysis, the pool's workspaces, and the
// open-circuit solution with the materials and solver settings it was
// solved with. None of it depends on the currents. A run compares the
// decoded geometry, mesh and winding settings of its own input (and, for
// the open-circuit solution, its materials, skew centre and settings) with
// what the cache holds, bit for bit, reuses what matches and rebuilds the
// rest in its place, so a cache never changes a result. A run that finds
// the cache in use by another run solves without it.
struct FeaGeometryCache {
  std::mutex busy;  // held by the run that uses the cache
  std::unique_ptr<PreparedGeometry> prepared;
};

// A new, empty cache (throws when memory runs out); released by
// geometry_cache_free (null, a pointer that is not a live cache, or one
// released already is ignored).
FeaGeometryCache* geometry_cache_new();
void geometry_cache_free(FeaGeometryCache* cache);
// True when `p` is a cache made by geometry_cache_new and not yet freed (a
// foreign or released pointer is refused rather than used). Told by the
// address alone: nothing behind `p` is read.
bool geometry_cache_is_one(const void* p);
