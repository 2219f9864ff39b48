// Why a run gave no result, the calling thread's last outcome, the live
// result handles, and how the status of each layer below the driver maps
// onto the run's.
#pragma once

#include <cstdint>
#include <string>

#include "field/assembly.h"
#include "halvik.h"
#include "field/material.h"
#include "mesh/sector_geometry.h"
#include "mesh/sector_mesh.h"
#include "field/winding.h"

// Why a run gave no result handle. The C interface answers every failure
// with a null handle; the library keeps the cause of the calling thread's
// last run (fea_run_last_status) for tests and diagnostics.
enum FeaRunStatus : int32_t {
  FEA_RUN_OK = 0,
  // No input, a non-finite real the solver reads, or a B-H table or
  // stacking factor that fails its check.
  FEA_RUN_INVALID_INPUT = 1,
  // The geometry cannot be meshed: slots or pole pairs below 1, radii that
  // do not nest, or features the mesher cannot resolve.
  FEA_RUN_DEGENERATE_GEOMETRY = 2,
  // The mesh settings ask for more than a run may take: the mesh estimate
  // exceeds its point, aspect or work limit, or the field arrays of the
  // result would exceed their cap.
  FEA_RUN_MESH_TOO_LARGE = 3,
  // The estimate accepted the mesh but building it failed (the
  // triangulation, the side ties or the kept triangles).
  FEA_RUN_MESH_FAILED = 4,
  // A field solve produced a non-finite value.
  FEA_RUN_SOLVE_NOT_FINITE = 5,
  // A factorisation met a pivot that is zero, negative or not finite (the
  // system is not positive definite).
  FEA_RUN_FACTORISATION_FAILED = 6,
  // An allocation failed.
  FEA_RUN_OUT_OF_MEMORY = 7,
  // An exception of another kind ended the run.
  FEA_RUN_INTERNAL_ERROR = 8,
  // Parts of the cross-section do not fit together (geometry_fit): a tooth
  // deeper than the stator, a slot outside it, a tooth, magnet arc or magnet
  // height of 0 or thinner than the classifier resolves. Found before
  // meshing.
  FEA_RUN_GEOMETRY_DOES_NOT_FIT = 9,
  // The caller's cancel poll asked to stop.
  FEA_RUN_CANCELLED = 10,
};

// Why the calling thread's last run_field_analysis, fea_run or fea_run_bh
// gave no handle, or FEA_RUN_OK when it gave one (also before any run).
FeaRunStatus fea_run_last_status();
// Records `status` as the calling thread's last run status (the exported
// functions use it for the failures they catch themselves).
void fea_run_set_last_status(FeaRunStatus status);
// Records `status` with the text of its cause (empty: the status's own text).
void fea_run_set_last_refusal(FeaRunStatus status, const std::string& reason);
// The cause of the calling thread's last refused run, one English line
// naming the value ("turns_per_coil must be from 1 to 400 (it is 0)"); empty
// after a run that gave a handle. Valid until the thread's next run.
const char* fea_run_last_reason();

// Live result handles: every handle a run returned and fea_free has not
// released. Told by address alone, so that a foreign, freed or twice-freed
// pointer is ignored by fea_free and every getter instead of being read.
void handle_register(const void* handle);
// True when `handle` was live and is no longer.
bool handle_unregister(const void* handle);
bool handle_is_live(const void* handle);

// The run status of a mesh build's outcome.
FeaRunStatus run_status_of(MeshStatus status);
// The run status of a field solve's outcome or of a workspace that could
// not be built. The library's own misuse of the assembly (a solver the
// workspace does not serve, arguments that do not belong together) is an
// internal error.
FeaRunStatus run_status_of(SolveStatus status);
// The run status of a material that could not be made: a table that fails
// its check is the caller's input, anything else a failed allocation.
FeaRunStatus run_status_of(MaterialResult status);
// The run status of a winding that could not be assigned (a failed
// allocation).
FeaRunStatus run_status_of(WindingResult status);

// Which part of the cross-section does not fit, with its value from `in`
// (empty for FIT_OK).
std::string geometry_fit_reason(GeometryFit fit, const FeaInput& in);
