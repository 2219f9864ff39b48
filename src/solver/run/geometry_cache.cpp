/*
 * Decides whether a run may reuse what an earlier run prepared, and looks after the lifetime of
 * the caches that hold it. Geometry, settings and materials are compared bit for bit through the
 * header's field tables, and an open-circuit solution matches only if all its inputs do. The mesh
 * labels are saved once as built and copied back before a later run turns the rotor. Separately, a
 * mutex-guarded set of addresses records the live caches, so that a pointer can be checked without
 * being read.
 */
#include "run/geometry_cache.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

using geometry_key::same_bits;
using geometry_key::same_field;

namespace {

// The key fields of one record agree; `in_key` is a constant of the table.
#define GEOMETRY_KEY_SAME_FIELD(field, in_key) &&(!(in_key) || same_field(a.field, b.field))

bool same_key_fields(const MachineGeometry& a, const MachineGeometry& b) {
  // Expands to one && term per table row. A row marked false gives !(false), which is true, so
  // runs with 1 and 5 skew_sectors still compare equal here.
  return true GEOMETRY_KEY_MACHINE_FIELDS(GEOMETRY_KEY_SAME_FIELD);
}
bool same_key_fields(const RunSettings& a, const RunSettings& b) {
  return true GEOMETRY_KEY_RUN_FIELDS(GEOMETRY_KEY_SAME_FIELD);
}
bool same_key_fields(const DriveSettings& a, const DriveSettings& b) {
  return true GEOMETRY_KEY_DRIVE_FIELDS(GEOMETRY_KEY_SAME_FIELD);
}
bool same_key_fields(const SolverSettings& a, const SolverSettings& b) {
  return true OPEN_CIRCUIT_KEY_SETTINGS_FIELDS(GEOMETRY_KEY_SAME_FIELD);
}
bool same_own_fields(const GeometryKey& a, const GeometryKey& b) {
  return true GEOMETRY_KEY_OWN_FIELDS(GEOMETRY_KEY_SAME_FIELD);
}

#undef GEOMETRY_KEY_SAME_FIELD

// The caches handed out and not yet taken back. A caller's pointer is told
// to be one of them by its address alone, never by reading through it: a
// foreign or released pointer may point anywhere.
std::mutex& live_caches_mutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<const void*>& live_caches() {
  // Hold live_caches_mutex() for every access: the set has no locking of its own.
  static std::unordered_set<const void*> set;
  return set;
}

}  // namespace

bool same_geometry(const GeometryKey& a, const GeometryKey& b) {
  return same_key_fields(a.geom, b.geom) && same_key_fields(a.run, b.run) && same_key_fields(a.drive, b.drive) &&
         same_own_fields(a, b);
}

bool same_settings(const SolverSettings& a, const SolverSettings& b) { return same_key_fields(a, b); }

bool same_material(const MaterialCopy& c, const MaterialRecord& m) {
  if (c.nonlinear != m.nonlinear || !same_bits(c.mu_r, m.mu_r) || !same_bits(c.remanence, m.remanence)) return false;
  // A linear material, or one without points, counts as n = 0: its table pointers are not read,
  // and it matches a copy whose vectors are empty.
  const std::size_t n = m.nonlinear != 0 && m.n_points > 0 ? static_cast<std::size_t>(m.n_points) : 0;
  if (c.b.size() != n || c.h.size() != n) return false;
  return n == 0 || (std::memcmp(c.b.data(), m.b_table, n * sizeof(double)) == 0 &&
                    std::memcmp(c.h.data(), m.h_table, n * sizeof(double)) == 0);
}

MaterialCopy copy_material(const MaterialRecord& m) {
  MaterialCopy c;
  c.nonlinear = m.nonlinear;
  c.mu_r = m.mu_r;
  c.remanence = m.remanence;
  if (m.nonlinear != 0 && m.n_points > 0) {
    c.b.assign(m.b_table, m.b_table + m.n_points);
    c.h.assign(m.h_table, m.h_table + m.n_points);
  }
  return c;
}

bool OpenCircuit::matches(const MaterialRecord* mats, double angle, const SolverSettings& with, int32_t n_nodes) const {
  // The cheap comparisons come first, so the material tables are read only when angle and settings
  // agree. `mats` must hold kRegionCount records.
  if (!same_bits(rotor_angle, angle) || !same_settings(settings, with)) return false;
  for (int code = 0; code < corvane::kRegionCount; ++code)
    if (!same_material(materials[code], mats[code])) return false;
  return pot.size() == static_cast<std::size_t>(n_nodes);
}

PreparedGeometry::~PreparedGeometry() {
  clones.clear();  // before the structure they share
  field_workspace_free(&solver);
  std::free(grads);
  free_sector_mesh(&mesh);
}

void PreparedGeometry::restore_labels() {
  // The sizes come from the mesh, so keep_labels must have run on this same mesh first.
  const auto ne = static_cast<std::size_t>(mesh.n_elems);
  if (ne == 0) return;
  std::memcpy(mesh.region, region0.data(), ne * sizeof(int32_t));
  std::memcpy(mesh.mag_x, mag_x0.data(), ne * sizeof(double));
  std::memcpy(mesh.mag_y, mag_y0.data(), ne * sizeof(double));
}

void PreparedGeometry::keep_labels() {
  const auto ne = static_cast<std::size_t>(mesh.n_elems);
  region0.assign(mesh.region, mesh.region + ne);
  mag_x0.assign(mesh.mag_x, mesh.mag_x + ne);
  mag_y0.assign(mesh.mag_y, mesh.mag_y + ne);
}

FeaGeometryCache* geometry_cache_new() {
  auto cache = std::make_unique<FeaGeometryCache>();
  const std::lock_guard<std::mutex> lock(live_caches_mutex());
  // If the insert throws, the unique_ptr still owns the cache and frees it; ownership passes to
  // the caller only afterwards.
  live_caches().insert(cache.get());
  return cache.release();
}

void geometry_cache_free(FeaGeometryCache* cache) {
  if (cache == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(live_caches_mutex());
    // Erasing under the lock lets just one of two concurrent calls go on to the delete.
    if (live_caches().erase(cache) == 0) return;  // not one of ours, or released already
  }
  // Deleted outside the lock, so other callers need not wait for the teardown. No run may still
  // hold `busy`, since destroying a locked mutex is undefined.
  delete cache;
}

bool geometry_cache_is_one(const void* p) {
  if (p == nullptr) return false;
  const std::lock_guard<std::mutex> lock(live_caches_mutex());
  return live_caches().count(p) != 0;
}
