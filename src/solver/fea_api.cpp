// The exported functions. Every export catches everything: no exception
// crosses the C boundary.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "mesh/fea_records.h"
#include "run/fea_result.h"
#include "halvik.h"
#include "run/fea_driver.h"
#include "field/material.h"

namespace {

// The handles the exports give out are opaque ids, never the results'
// addresses: an address comes back from the allocator once its result is
// freed, and a stale copy of it would then reach the new result (a second
// fea_free releasing a live one). An id is issued once per result and never
// again (a 60-bit count), and its low bits are ones no allocated address has,
// so that no id is ever taken for an internal result's address.
constexpr std::uintptr_t kIdTag = 0x9;
constexpr std::uintptr_t kIdTagMask = 0xf;
constexpr int kIdShift = 4;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, FeaResult*> live;  // the results are owned
  std::uintptr_t issued = 0;
};

// Never destroyed: a caller may free its handles while the process exits.
HandleTable& handle_table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

bool is_issued_id(const void* h) { return (reinterpret_cast<std::uintptr_t>(h) & kIdTagMask) == kIdTag; }

// The id under which the exports hand out `r` (null for null). When no id can
// be recorded the result is freed and null returned, as for a run without
// memory.
void* issue_handle(FeaResult* r) {
  if (r == nullptr) return nullptr;
  try {
    HandleTable& t = handle_table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    const std::uintptr_t id = (++t.issued << kIdShift) | kIdTag;
    t.live.emplace(id, r);
    return reinterpret_cast<void*>(id);
  } catch (...) {
    result_free(r);
    fea_run_set_last_status(FEA_RUN_OUT_OF_MEMORY);
    return nullptr;
  }
}

// The result behind an id and, with `release`, the id forgotten: null for an
// id never issued or released already.
FeaResult* issued_result(const void* h, bool release) {
  HandleTable& t = handle_table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.live.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == t.live.end()) return nullptr;
  FeaResult* r = it->second;
  if (release) t.live.erase(it);
  return r;
}

// The result behind a live handle; null for null and for any pointer that is
// not a live handle (foreign, or released already), which every export then
// treats as null. Besides the ids, the address of a result a C++ caller of
// run_field_analysis holds is taken while it is live.
FeaResult* as_result(void* h) {
  if (h == nullptr) return nullptr;
  if (is_issued_id(h)) return issued_result(h, false);
  return handle_is_live(h) ? static_cast<FeaResult*>(h) : nullptr;
}

// A figure of the result behind a live handle, or `fallback` for any other
// pointer: the one lookup of every scalar getter.
template <class T>
T result_figure(void* h, T FeaResult::*field, T fallback) {
  const FeaResult* r = as_result(h);
  return r ? r->*field : fallback;
}

// The mesh array `field` of the result behind a live handle, `per` entries
// for each of its `count` items, copied to `out`; nothing is written for any
// other pointer, a null output or an empty array.
template <class T>
void copy_mesh_array(void* h, T* FeaResult::*field, int32_t FeaResult::*count, size_t per, T* out) {
  const FeaResult* r = as_result(h);
  if (r && r->*field && out && r->*count > 0)
    std::memcpy(out, r->*field, per * static_cast<size_t>(r->*count) * sizeof(T));
}

void copy_doubles(const double* src, double* out, int32_t n) {
  if (src && out && n > 0) std::memcpy(out, src, static_cast<size_t>(n) * sizeof(double));
}

// The answers of the exports that fill the caller's arrays or change a
// result (the field getters, fea_set_speed), as halvik.h documents them.
constexpr int32_t kDone = 0;     // written or changed
constexpr int32_t kRefused = 1;  // nothing written or changed: a null handle, or an argument out of range

bool step_ok(const FeaResult* r, int32_t step) { return step >= 0 && step < r->n_steps; }
bool sector_ok(const FeaResult* r, int32_t sector) { return sector >= 0 && sector < r->n_skew_sectors; }

// Both B-H tables and the stacking factor, checked before any meshing; a
// refusal names what fails.
bool tables_usable(const BhTable& stator, const BhTable& rotor, double k) {
  const char* bad = material_check_table(stator) != MATERIAL_OK  ? "stator"
                    : material_check_table(rotor) != MATERIAL_OK ? "rotor"
                                                                 : nullptr;
  if (bad != nullptr) {
    fea_run_set_last_refusal(FEA_RUN_INVALID_INPUT, std::string("the ") + bad +
                                                        " B-H table must hold at least two finite points from (0, 0) "
                                                        "with b and h rising");
    return false;
  }
  if (!corvane::stackingFactorUsable(k)) {
    fea_run_set_last_refusal(FEA_RUN_INVALID_INPUT,
                             "stacking_factor must be above 0 and up to 1 (it is " + number_text(k) + ")");
    return false;
  }
  return true;
}

// The options of a run on a geometry cache (may be null) with its slot
// shape (null: the default one) and its irons' tables (null: the built-in
// curve), polling `cancel`.
FeaRunOptions cached_run_options(void* cache, const FeaSlotShape* slot, const BhTable* stator, const BhTable* rotor,
                                 FeaCancelCallback cancel, void* user) {
  FeaRunOptions options;
  options.stator_iron = stator;
  options.rotor_iron = rotor;
  options.cancel = cancel;
  options.cancel_user = user;
  options.geometry_cache = static_cast<FeaGeometryCache*>(cache);
  options.slot_shape = slot;
  return options;
}

}  // namespace

FeaResult* result_behind(const void* handle) {
  if (is_issued_id(handle)) return issued_result(handle, false);
  return static_cast<FeaResult*>(const_cast<void*>(handle));
}

void result_free(FeaResult* r) {
  if (!r) return;
  handle_unregister(r);
  void* arrays[] = {r->nodes, r->tris,          r->regions,   r->az,          r->bx,        r->by,
                    r->bmag,  r->sector_torque, r->sector_az, r->sector_bx,   r->sector_by, r->sector_bmag,
                    r->angle, r->torque,        r->torque_vw, r->flux_a,      r->flux_b,    r->flux_c,
                    r->emf_a, r->emf_b,         r->emf_c,     r->magnet_piece};
  for (void* a : arrays) std::free(a);
  std::free(r);
}

extern "C" {

HALVIK_API void* fea_run(const FeaInput* input, FeaProgressCallback progress, void* user) {
  if (!input) {
    fea_run_set_last_refusal(FEA_RUN_INVALID_INPUT, "no input record");
    return nullptr;
  }
  try {
    return issue_handle(run_field_analysis(*input, progress, user));
  } catch (...) {
    return nullptr;  // the analysis recorded the cause
  }
}

HALVIK_API void* fea_run_cancellable(const FeaInput* input, FeaProgressCallback progress, FeaCancelCallback cancel,
                                     void* user) {
  if (!input) {
    fea_run_set_last_refusal(FEA_RUN_INVALID_INPUT, "no input record");
    return nullptr;
  }
  try {
    FeaRunOptions options;
    options.cancel = cancel;
    options.cancel_user = user;
    return issue_handle(run_field_analysis(*input, progress, user, options));
  } catch (...) {
    return nullptr;  // the analysis recorded the cause
  }
}

HALVIK_API void fea_free(void* h) {
  // Only a live handle is released, once: a double, stale or foreign free is
  // ignored.
  if (h == nullptr) return;
  if (is_issued_id(h)) {
    if (FeaResult* r = issued_result(h, true)) result_free(r);
  } else if (handle_unregister(h)) {
    result_free(static_cast<FeaResult*>(h));
  }
}

// Scalar getters: a null or foreign handle gives the fallback.
#define HALVIK_FIGURE_GETTER(type, name, field, fallback) \
  HALVIK_API type name(void* h) { return result_figure<type>(h, &FeaResult::field, fallback); }
HALVIK_FIGURE_GETTER(int32_t, fea_n_steps, n_steps, 0)
HALVIK_FIGURE_GETTER(int32_t, fea_n_nodes, n_nodes, 0)
HALVIK_FIGURE_GETTER(int32_t, fea_n_elems, n_elems, 0)
HALVIK_FIGURE_GETTER(int32_t, fea_n_skew_sectors, n_skew_sectors, 1)
HALVIK_FIGURE_GETTER(double, fea_avg_torque, avg_torque, 0.0)
HALVIK_FIGURE_GETTER(double, fea_avg_torque_vw, avg_torque_vw, 0.0)
HALVIK_FIGURE_GETTER(double, fea_torque_ripple, torque_ripple, 0.0)
HALVIK_FIGURE_GETTER(double, fea_torque_vw_ripple, torque_vw_ripple, 0.0)
HALVIK_FIGURE_GETTER(double, fea_park_gamma, park_gamma, 0.0)
HALVIK_FIGURE_GETTER(double, fea_ld_incremental, ld_incremental, 0.0)
HALVIK_FIGURE_GETTER(double, fea_lq_incremental, lq_incremental, 0.0)
HALVIK_FIGURE_GETTER(int32_t, fea_sector_symmetry, symmetry, 0)
HALVIK_FIGURE_GETTER(int32_t, fea_sector_anti_periodic, anti_periodic, 0)
#undef HALVIK_FIGURE_GETTER

HALVIK_API int32_t fea_n_unconverged(void* h) {
  const FeaResult* r = as_result(h);
  return r ? fea_run_unconverged(r) : 0;
}

HALVIK_API double fea_sector_avg_torque(void* h, int32_t sector) {
  const FeaResult* r = as_result(h);
  if (!r || !sector_ok(r, sector) || sector >= 16) return 0.0;
  return r->sector_avg_torque[sector];
}

// Plain series and mesh getters: a null handle or null output writes nothing.
#define HALVIK_SERIES_GETTER(name, field)           \
  HALVIK_API void name(void* h, double* out) {      \
    const FeaResult* r = as_result(h);              \
    if (r) copy_doubles(r->field, out, r->n_steps); \
  }
HALVIK_SERIES_GETTER(fea_get_angle, angle)
HALVIK_SERIES_GETTER(fea_get_torque, torque)
HALVIK_SERIES_GETTER(fea_get_torque_vw, torque_vw)
HALVIK_SERIES_GETTER(fea_get_flux_a, flux_a)
HALVIK_SERIES_GETTER(fea_get_flux_b, flux_b)
HALVIK_SERIES_GETTER(fea_get_flux_c, flux_c)
HALVIK_SERIES_GETTER(fea_get_emf_a, emf_a)
HALVIK_SERIES_GETTER(fea_get_emf_b, emf_b)
HALVIK_SERIES_GETTER(fea_get_emf_c, emf_c)
#undef HALVIK_SERIES_GETTER

HALVIK_API void fea_get_nodes(void* h, double* out) {
  copy_mesh_array(h, &FeaResult::nodes, &FeaResult::n_nodes, 2, out);
}
HALVIK_API void fea_get_tris(void* h, int32_t* out) {
  copy_mesh_array(h, &FeaResult::tris, &FeaResult::n_elems, 3, out);
}
HALVIK_API void fea_get_regions(void* h, int32_t* out) {
  copy_mesh_array(h, &FeaResult::regions, &FeaResult::n_elems, 1, out);
}

HALVIK_API int32_t fea_get_az(void* h, int32_t step, double* out) {
  const FeaResult* r = as_result(h);
  if (!r || !step_ok(r, step)) return kRefused;
  copy_doubles(r->az + static_cast<size_t>(step) * r->n_nodes, out, r->n_nodes);
  return kDone;
}

HALVIK_API int32_t fea_get_bfield(void* h, int32_t step, double* bx, double* by, double* bmag) {
  const FeaResult* r = as_result(h);
  if (!r || !step_ok(r, step)) return kRefused;
  const size_t off = static_cast<size_t>(step) * r->n_elems;
  copy_doubles(r->bx + off, bx, r->n_elems);
  copy_doubles(r->by + off, by, r->n_elems);
  copy_doubles(r->bmag + off, bmag, r->n_elems);
  return kDone;
}

HALVIK_API int32_t fea_get_sector_az(void* h, int32_t step, int32_t sector, double* out) {
  const FeaResult* r = as_result(h);
  if (!r || !step_ok(r, step) || !sector_ok(r, sector)) return kRefused;
  const int32_t n = r->n_skew_sectors;
  if (n > 1) {
    if (!r->sector_az) return kRefused;
    const size_t row = static_cast<size_t>(step) * n + sector;
    copy_doubles(r->sector_az + row * r->n_nodes, out, r->n_nodes);
  } else {
    copy_doubles(r->az + static_cast<size_t>(step) * r->n_nodes, out, r->n_nodes);
  }
  return kDone;
}

HALVIK_API int32_t fea_get_sector_bfield(void* h, int32_t step, int32_t sector, double* bx, double* by, double* bmag) {
  const FeaResult* r = as_result(h);
  if (!r || !step_ok(r, step) || !sector_ok(r, sector)) return kRefused;
  const int32_t n = r->n_skew_sectors;
  if (n > 1) {
    if (!r->sector_bx || !r->sector_by || !r->sector_bmag) return kRefused;
    const size_t off = (static_cast<size_t>(step) * n + sector) * r->n_elems;
    copy_doubles(r->sector_bx + off, bx, r->n_elems);
    copy_doubles(r->sector_by + off, by, r->n_elems);
    copy_doubles(r->sector_bmag + off, bmag, r->n_elems);
  } else {
    const size_t off = static_cast<size_t>(step) * r->n_elems;
    copy_doubles(r->bx + off, bx, r->n_elems);
    copy_doubles(r->by + off, by, r->n_elems);
    copy_doubles(r->bmag + off, bmag, r->n_elems);
  }
  return kDone;
}

HALVIK_API void fea_get_sector_torque(void* h, int32_t sector, double* out) {
  const FeaResult* r = as_result(h);
  if (!r || !out || !sector_ok(r, sector) || !r->sector_torque) return;
  const int32_t n = r->n_skew_sectors;
  for (int32_t k = 0; k < r->n_steps; ++k) out[k] = r->sector_torque[static_cast<size_t>(k) * n + sector];
}

HALVIK_API void* fea_run_bh(const FeaInput* input, const double* stator_b_t, const double* stator_h_a_m,
                            int32_t stator_points, const double* rotor_b_t, const double* rotor_h_a_m,
                            int32_t rotor_points, FeaProgressCallback progress, void* user) {
  if (!input) {
    fea_run_set_last_refusal(FEA_RUN_INVALID_INPUT, "no input record");
    return nullptr;
  }
  // Both tables and the stacking factor are checked before any meshing.
  const BhTable stator{stator_b_t, stator_h_a_m, stator_points};
  const BhTable rotor{rotor_b_t, rotor_h_a_m, rotor_points};
  const double k = input->stacking_factor;
  if (!tables_usable(stator, rotor, k)) return nullptr;
  try {
    FeaRunOptions options;
    options.stator_iron = &stator;
    options.rotor_iron = &rotor;
    return issue_handle(run_field_analysis(*input, progress, user, options));
  } catch (...) {
    return nullptr;  // the analysis recorded the cause
  }
}

HALVIK_API void fea_get_sector_offsets(void* h, double* out) {
  const FeaResult* r = as_result(h);
  if (r && r->n_skew_sectors <= 16) copy_doubles(r->sector_offsets, out, r->n_skew_sectors);
}

HALVIK_API void fea_get_magnet_pieces(void* h, int32_t* out) {
  copy_mesh_array(h, &FeaResult::magnet_piece, &FeaResult::n_elems, 1, out);
}
HALVIK_API int32_t fea_set_speed(void* h, double speed_rpm) {
  // The speeds fea_run takes: finite and within a million rpm either way.
  FeaResult* r = as_result(h);
  if (!r || !(std::fabs(speed_rpm) <= 1.0e6)) return kRefused;
  derive_back_emf(*reinterpret_cast<FeaResultRecord*>(r), speed_rpm);  // the record starts with its result
  return kDone;
}

HALVIK_API int32_t fea_last_status(void) { return fea_run_last_status(); }
HALVIK_API const char* fea_last_refusal(void) { return fea_run_last_reason(); }

HALVIK_API void fea_set_thread_limit(int32_t n) { set_process_thread_limit(n); }

HALVIK_API void* fea_cache_new(void) {
  try {
    return geometry_cache_new();
  } catch (...) {
    return nullptr;
  }
}

HALVIK_API void fea_cache_free(void* cache) { geometry_cache_free(static_cast<FeaGeometryCache*>(cache)); }

HALVIK_API void* fea_run_cached(void* cache, const FeaInput* input, const double* stator_b_t,
                                const double* stator_h_a_m, int32_t stator_points, const double* rotor_b_t,
                                const double* rotor_h_a_m, int32_t rotor_points, FeaProgressCallback progress,
                                FeaCancelCallback cancel, void* user) {
  return fea_run_cached_slot(cache, input, nullptr, stator_b_t, stator_h_a_m, stator_points, rotor_b_t, rotor_h_a_m,
                             rotor_points, progress, cancel, user);
}

HALVIK_API void* fea_run_cached_slot(void* cache, const FeaInput* input, const FeaSlotShape* slot,
                                     const double* stator_b_t, const double* stator_h_a_m, int32_t stator_points,
                                     const double* rotor_b_t, const double* rotor_h_a_m, int32_t rotor_points,
                                     FeaProgressCallback progress, FeaCancelCallback cancel, void* user) {
  if (!input || (cache != nullptr && !geometry_cache_is_one(cache))) {
    fea_run_set_last_refusal(FEA_RUN_INVALID_INPUT,
                             !input ? "no input record" : "the cache is not one from fea_cache_new");
    return nullptr;
  }
  // No tables at all is the built-in curve; one table, or a bad one, is refused before any meshing.
  const bool tables = stator_points != 0 || rotor_points != 0;
  const BhTable stator{stator_b_t, stator_h_a_m, stator_points};
  const BhTable rotor{rotor_b_t, rotor_h_a_m, rotor_points};
  if (tables && !tables_usable(stator, rotor, input->stacking_factor)) return nullptr;
  try {
    const FeaRunOptions options = cached_run_options(cache, slot, tables ? &stator : nullptr, tables ? &rotor : nullptr,
                                                     cancel, user);  // the slot is checked before any meshing
    return issue_handle(run_field_analysis(*input, progress, user, options));
  } catch (...) {
    return nullptr;  // the analysis recorded the cause
  }
}

HALVIK_API int32_t fea_run_series(void* cache, const FeaInput* input, const FeaSlotShape* slot,
                                  const double* stator_b_t, const double* stator_h_a_m, int32_t stator_points,
                                  const double* rotor_b_t, const double* rotor_h_a_m, int32_t rotor_points,
                                  int32_t n_points, const double* id_a, const double* iq_a, void** out_handles,
                                  FeaProgressCallback progress, FeaCancelCallback cancel, void* user) {
  if (!input || !out_handles || (cache != nullptr && !geometry_cache_is_one(cache))) {
    fea_run_set_last_refusal(FEA_RUN_INVALID_INPUT, !input         ? "no input record"
                                                    : !out_handles ? "no out_handles array"
                                                                   : "the cache is not one from fea_cache_new");
    return 0;
  }
  const bool tables = stator_points != 0 || rotor_points != 0;
  const BhTable stator{stator_b_t, stator_h_a_m, stator_points};
  const BhTable rotor{rotor_b_t, rotor_h_a_m, rotor_points};
  if (tables && !tables_usable(stator, rotor, input->stacking_factor)) return 0;
  std::vector<FeaResult*> results;
  try {
    const FeaRunOptions options =
        cached_run_options(cache, slot, tables ? &stator : nullptr, tables ? &rotor : nullptr, cancel, user);
    results = run_field_series(*input, n_points, id_a, iq_a, progress, user, options);
  } catch (...) {
    return 0;  // the series recorded the cause
  }
  if (results.empty()) return 0;
  // Every handle or none: an id that cannot be issued releases the rest.
  std::vector<void*> handles(results.size(), nullptr);
  for (std::size_t i = 0; i < results.size(); ++i) {
    handles[i] = issue_handle(results[i]);
    if (handles[i] == nullptr) {
      for (std::size_t k = 0; k < i; ++k) fea_free(handles[k]);
      for (std::size_t k = i + 1; k < results.size(); ++k) result_free(results[k]);
      return 0;
    }
  }
  std::memcpy(out_handles, handles.data(), handles.size() * sizeof(void*));
  return static_cast<int32_t>(handles.size());
}

}  // extern "C"
