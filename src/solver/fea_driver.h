// The field-solution driver behind fea_run: one synchronous call that
// meshes the sector, assigns the winding, finds the Park angle from an
// open-circuit solve, steps the rotor through one electrical period over
// every skew sector, and derives back-EMF, torque statistics and the
// incremental inductances.
//
// After the open-circuit solve, the remaining solves (the four inductance
// solves of every skew sector first, then the rotor steps) are cut into a
// fixed number of contiguous chains. Each chain starts from the open-circuit
// solution and carries its potential from one solve to the next, so no
// solve's starting guess depends on which thread ran which chain: the
// results are the same for any number of threads. The chains run on a pool
// of threads with a workspace and factorisation each, sharing the analysis
// of the matrix structure.
#pragma once

#include <cstdint>
#include <string>

#include "assembly.h"
#include "fea_result.h"
#include "halvik.h"

// Number of chains the solves after the open-circuit one are cut into. A
// constant, so that results never depend on the machine.
constexpr int32_t FEA_CHAINS = 8;

// Solver effort of one run, for tests and benchmarks (the exported
// interface shows only the unconverged count). "Step" solves are the
// n_steps x n solves of the rotor steps; "extra" solves the open-circuit
// and inductance solves.
struct FeaRunStats {
  int32_t n_dof;          // unknowns of the sector system
  int32_t threads;        // threads that solved the chains
  int32_t factorisation;  // DirectFactorisation of the direct path (FACTOR_UP_LOOKING on the CG path)
  // Rotor steps whose fields were derived from the first half period
  // instead of solved (0, or n_steps / 2).
  int32_t derived_steps;
  // steps.unconverged counts the reported steps whose solve stopped at its
  // limit (a derived step with the step it comes from); steps.solves and
  // the effort count the solves alone.
  SolveTally steps;
  SolveTally extra;
  // 1 when the run took its mesh, gradients and matrix structure from a
  // geometry cache instead of building them, and when it took the
  // open-circuit solution from there as well; else 0.
  int32_t geometry_reused;
  int32_t open_circuit_reused;
};

// Which rotor steps a run solves.
enum StepSymmetry : int32_t {
  // Solve the first half period and derive the second where the field
  // repeats with the opposite sign (see run_field_analysis).
  STEPS_HALF_WAVE = 0,
  // Solve every step.
  STEPS_SOLVE_ALL = 1,
};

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
struct FeaGeometryCache;

// A new, empty cache (throws when memory runs out); released by
// geometry_cache_free (null, a pointer that is not a live cache, or one
// released already is ignored).
FeaGeometryCache* geometry_cache_new();
void geometry_cache_free(FeaGeometryCache* cache);
// True when `p` is a cache made by geometry_cache_new and not yet freed (a
// foreign or released pointer is refused rather than used). Told by the
// address alone: nothing behind `p` is read.
bool geometry_cache_is_one(const void* p);

// Internal settings of a run, never part of the C interface.
struct FeaRunOptions {
  // LINEAR_DIRECT with the local Newton test (the default), or LINEAR_CG
  // with the global test alone and the single warm-started sequence of
  // solves (open circuit, rotor steps, inductance solves) of the reference
  // method, which the faster path is checked against.
  int32_t linear_solver = LINEAR_DIRECT;
  // Threads for the chains: 0 sizes the pool to the hardware, 1 solves on
  // the caller's thread alone. The pool is also kept within a memory
  // budget. Results do not depend on it.
  int32_t threads = 0;
  // Newton step limit of every solve; below 0 the default.
  int32_t max_newton_iterations = -1;
  // The local Newton test of the direct path; below 0 the default, 0 off.
  double newton_local_tolerance = -1.0;
  // B-H tables of the stator and rotor iron (not owned; read during the
  // call). When both are given they replace the built-in curve and the linear
  // permeability whatever `steel_nonlinear` says, each laminated by the
  // input's stacking factor (material_laminated_steel); a bad table or factor
  // gives no result. Unless both are given, the irons follow
  // `steel_nonlinear` as in fea_run.
  const BhTable* stator_iron = nullptr;
  const BhTable* rotor_iron = nullptr;
  // STEPS_HALF_WAVE (the default) or STEPS_SOLVE_ALL; the reference
  // method always solves every step.
  int32_t step_symmetry = STEPS_HALF_WAVE;
  // DirectFactorisation of the direct path; FACTOR_AUTO picks by size.
  int32_t factorisation = FACTOR_AUTO;
  // Cancel poll (may be null; not owned) with its argument: polled by the
  // mesher (MeshPoll) and before each progress report; a non-zero answer
  // ends the run with FEA_RUN_CANCELLED.
  FeaCancelCallback cancel = nullptr;
  void* cancel_user = nullptr;
  // What the run may take from an earlier run of the same geometry and
  // leaves for the next (may be null; not owned; see FeaGeometryCache).
  FeaGeometryCache* geometry_cache = nullptr;
};

// The block behind a result handle: the fixed-layout public record first
// (so the handle is the address of both), then the statistics. Allocated
// zero-filled as one std::calloc block; result_free(&record.result)
// releases it with its arrays.
struct FeaResultRecord {
  FeaResult result;
  FeaRunStats stats;
  int32_t pole_pairs;  // p of the run, which turns the speed into the EMF's frequency
};
static_assert(offsetof(FeaResultRecord, result) == 0);

// Mechanical rotor offsets (rad) of n skew sectors (1..16); all 16 entries
// of `out` are written, zero beyond n. n = 1: 0. A zero skew step with any
// explicit angle non-zero: sector_angles_deg[i] (mechanical degrees).
// Otherwise (i - (n - 1)/2) x step / p (electrical to mechanical, p > 0),
// symmetric about 0.
void skew_offsets(const FeaInput& in, int32_t n, double out[16]);

// Rotor offset (mechanical rad) at the centre of the skew span: the mean of
// the n offsets, summed in pairs from both ends so that offsets symmetric
// about 0 give exactly 0. The open-circuit solve that fixes the d axis puts
// the rotor there, so the current is aligned with the mean rotor's axis.
double skew_span_centre(const double offsets[16], int32_t n);

// Half-wave symmetry. Turning the rotor by one pole pitch (half an
// electrical period, N / 2 steps of an even step count N) carries every
// magnet onto the place of its neighbour of the opposite polarity: in the
// fixed mesh the relabelled rotor is the same with every magnetisation
// reversed, since the poles are alike and alternate. The balanced phase
// currents of the step are those of step k reversed as well, whatever the
// winding, because they follow the electrical angle alone, and the stator
// does not move. Every source of step k + N / 2 is thus that of step k with
// the opposite sign, and the reluctivity depends on B^2 only, so the field
// is exactly -A of step k: B and the flux linkages change sign, |B| and the
// torque (quadratic in A) stay. This holds for each skew sector on its own
// (a sector keeps its offset at both steps) and for every sector
// periodicity of the mesh (the side ties do not change with the rotor).
// An odd step count has no step half a period on, and solves every step.
//
// Runs the analysis of `in`. Returns a new record (handle = its address),
// or null when the input is not finite, cannot be meshed, would need more
// memory than a run may take, memory runs out, or any field solve fails (a
// non-finite value or a factorisation without positive pivots), each cause
// recorded for fea_run_last_status; every path releases what it allocated. progress (may be null) gets (k + 1) / n_steps
// after step k, in order, on the caller's thread.
FeaResult* run_field_analysis(const FeaInput& in, FeaProgressCallback progress, void* user,
                              const FeaRunOptions& options = FeaRunOptions{});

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

// Statistics of a handle returned by run_field_analysis; null for null.
const FeaRunStats* fea_run_stats(const void* handle);

// Field solves of the run behind the handle that stopped at their Newton
// limit (every solve of the run counted); 0 for null.
int32_t fea_run_unconverged(const void* handle);

// dx/dt at the n samples x[k] = x(k T / n) of a signal periodic over
// `period_s` (T), exactly for every harmonic the samples resolve (1 to
// (n - 1) / 2; the even count's Nyquist harmonic has no derivative at the
// samples): the derivative of the trigonometric interpolant, by a direct
// transform (n^2 products). A difference quotient would scale harmonic h by
// sin(2 pi h / n) / (2 pi h / n). n < 1 writes nothing; a period that is not
// positive, or n <= 2, gives zeros.
void periodic_derivative(const double* x, int32_t n, double period_s, double* out);

// e = -d(psi)/dt of the three phases of `record` at `speed_rpm`: the exact
// derivative of the flux linkage over the electrical period that the steps
// sample without repeating a sample (1 s when the speed gives no
// frequency). The field does not depend on the speed, so this is all a run
// at another speed would give differently.
void derive_back_emf(FeaResultRecord& record, double speed_rpm);

// The most threads a run whose options leave the count to the library (0)
// solves on, for every later run in the process: 0 (the default) as many as
// the hardware has. Results do not depend on it.
void set_process_thread_limit(int32_t threads);
