/*
 * Records how a run ended, keeps the set of live result handles, and turns the status of the mesh,
 * solve, material and winding layers into a run status. The last status and its reason are
 * thread-local, so they need no lock, and fea_run_set_last_refusal is the one place that writes
 * both. The handle set is shared by the whole process and is touched only under its mutex.
 * geometry_fit_reason builds a text that can be passed on as the reason of a refusal.
 */
#include "run/run_status.h"

#include "mesh/fea_records.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace {

// Per thread, so that runs on several threads at once each keep their own.
thread_local FeaRunStatus t_last_status = FEA_RUN_OK;
// Backs the pointer that fea_run_last_reason returns, so assigning to it can invalidate a pointer
// handed out earlier on the same thread.
thread_local std::string t_last_reason;

// The cause of a status when the stage that failed named nothing more.
const char* status_text(FeaRunStatus status) {
  switch (status) {
    case FEA_RUN_OK:
      return "";
    case FEA_RUN_INVALID_INPUT:
      return "the input record is missing or holds a value that is not a finite number, or a B-H table or "
             "stacking factor fails its check";
    case FEA_RUN_DEGENERATE_GEOMETRY:
      return "the cross-section cannot be meshed: its radii do not nest, or the slot or pole count is below 1";
    case FEA_RUN_MESH_TOO_LARGE:
      return "the mesh settings ask for a mesh larger than a run may build";
    case FEA_RUN_MESH_FAILED:
      return "the mesh could not be built";
    case FEA_RUN_SOLVE_NOT_FINITE:
      return "a field solve gave values that are not finite";
    case FEA_RUN_FACTORISATION_FAILED:
      return "the field equations could not be solved (the system is not positive definite)";
    case FEA_RUN_OUT_OF_MEMORY:
      return "the run ran out of memory";
    case FEA_RUN_INTERNAL_ERROR:
      return "the solver met an internal error";
    case FEA_RUN_GEOMETRY_DOES_NOT_FIT:
      return "parts of the cross-section do not fit together";
    case FEA_RUN_CANCELLED:
      return "the run was cancelled";
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // when a new status lacks a text.
  return "the solver met an internal error";
}

// A local static is built on first use, so handles can be registered even while other files'
// statics are still being constructed.
std::mutex& live_handles_mutex() {
  static std::mutex m;
  return m;
}
// Hold live_handles_mutex for as long as the returned reference is used.
std::unordered_set<const void*>& live_handles() {
  static std::unordered_set<const void*> s;
  return s;
}

}  // namespace

FeaRunStatus fea_run_last_status() { return t_last_status; }
void fea_run_set_last_status(FeaRunStatus status) { fea_run_set_last_refusal(status, {}); }
void fea_run_set_last_refusal(FeaRunStatus status, const std::string& reason) {
  // The status is stored first: building the text may throw for lack of memory, and the status
  // then stands already.
  t_last_status = status;
  // Success drops any reason given, an empty reason takes the status's standard text, and any
  // other reason is kept word for word.
  t_last_reason = status == FEA_RUN_OK ? std::string() : reason.empty() ? std::string(status_text(status)) : reason;
}
// Never null: before any run, and after a success, it points to an empty string.
const char* fea_run_last_reason() { return t_last_reason.c_str(); }

void handle_register(const void* handle) {
  const std::lock_guard<std::mutex> lock(live_handles_mutex());
  live_handles().insert(handle);
}

// The lookup and the removal happen under one lock, so when two threads release the same handle
// only one of them gets true.
bool handle_unregister(const void* handle) {
  if (handle == nullptr) return false;
  const std::lock_guard<std::mutex> lock(live_handles_mutex());
  return live_handles().erase(handle) != 0;
}

// The answer holds for the moment of the lookup only; another thread may unregister the handle
// right after.
bool handle_is_live(const void* handle) {
  if (handle == nullptr) return false;
  const std::lock_guard<std::mutex> lock(live_handles_mutex());
  return live_handles().count(handle) != 0;
}

FeaRunStatus run_status_of(MeshStatus status) {
  switch (status) {
    case MESH_OK:
      return FEA_RUN_OK;
    case MESH_FAILED:
      return FEA_RUN_MESH_FAILED;
    case MESH_CANCELLED:
      return FEA_RUN_CANCELLED;
    case MESH_DEGENERATE_GEOMETRY:
      return FEA_RUN_DEGENERATE_GEOMETRY;
    case MESH_TOO_LARGE:
      return FEA_RUN_MESH_TOO_LARGE;
    case MESH_NO_MEMORY:
      return FEA_RUN_OUT_OF_MEMORY;
  }
  return FEA_RUN_INTERNAL_ERROR;
}

FeaRunStatus run_status_of(SolveStatus status) {
  switch (status) {
    case SOLVE_OK:
      return FEA_RUN_OK;
    case SOLVE_NOT_POSITIVE:
      return FEA_RUN_FACTORISATION_FAILED;
    case SOLVE_NO_MEMORY:
      return FEA_RUN_OUT_OF_MEMORY;
    case SOLVE_NOT_FINITE:
      return FEA_RUN_SOLVE_NOT_FINITE;
    // These two stay apart from FEA_RUN_INVALID_INPUT, which would blame the caller's record for a
    // mistake made inside the library.
    case SOLVE_WRONG_SOLVER:
    case SOLVE_INVALID_INPUT:
      break;
  }
  return FEA_RUN_INTERNAL_ERROR;
}

FeaRunStatus run_status_of(MaterialResult status) {
  switch (status) {
    case MATERIAL_OK:
      return FEA_RUN_OK;
    case MATERIAL_BAD_TABLE:
      return FEA_RUN_INVALID_INPUT;
    case MATERIAL_NO_MEMORY:
      // Leaves the switch for the shared return below, so a value outside the enum is also
      // reported as out of memory.
      break;
  }
  return FEA_RUN_OUT_OF_MEMORY;
}

FeaRunStatus run_status_of(WindingResult status) {
  switch (status) {
    case WINDING_OK:
      return FEA_RUN_OK;
    case WINDING_NO_MEMORY:
      break;
  }
  return FEA_RUN_OUT_OF_MEMORY;
}

std::string geometry_fit_reason(GeometryFit fit, const FeaInput& in) {
  // Each value as the record holds it, in its own unit (metres, degrees):
  // a conversion could turn a tiny value into 0 or a huge one into infinity.
  const auto v = [](const char* name, double x) { return std::string(name) + " " + number_text(x); };
  switch (fit) {
    case FIT_OK:
      break;
    case FIT_NO_STATOR_YOKE:
      return "the slots leave no stator yoke (" + v("tooth_depth_m", in.tooth_depth_m) + ", " +
             v("stator_outer_d_m", in.stator_outer_d_m) + ", " + v("stator_inner_d_m", in.stator_inner_d_m) + ")";
    case FIT_SLOT_OUTSIDE_STATOR:
      return "the slot lies outside the stator (" + v("tooth_depth_m", in.tooth_depth_m) + ", " +
             v("tooth_tip_depth_m", in.tooth_tip_depth_m) + ")";
    case FIT_NO_TOOTH:
      return "the teeth are too thin to mesh (" + v("tooth_width_m", in.tooth_width_m) + ")";
    // Both values are given because the arc is divided by the pole pairs: 120 degrees with 4 pole
    // pairs spans 30 degrees of the rotor.
    case FIT_MAGNET_ARC_UNRESOLVABLE:
      return "the magnet arc is too narrow to mesh (" + v("magnet_arc_deg", in.magnet_arc_deg) + ", " +
             v("pole_pairs", in.pole_pairs) + ")";
    case FIT_MAGNET_HEIGHT_UNRESOLVABLE:
      return "the magnet is too thin to mesh (" + v("magnet_height_m", in.magnet_height_m) + ")";
    case FIT_SLOT_CLOSED:
      return "the slot opening is too narrow to mesh (" + v("slot_opening_m", in.slot_opening_m) + ")";
  }
  // An empty text makes fea_run_set_last_refusal fall back to the status's own sentence.
  return {};
}
