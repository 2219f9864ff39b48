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
#include <vector>

#include "field/assembly.h"
#include "run/back_emf.h"
#include "run/fea_result.h"
#include "run/geometry_cache.h"
#include "run/run_status.h"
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
  // The slot's tooth angle and fillet radius (may be null: the defaults;
  // not owned; read during the call), checked before any meshing.
  const FeaSlotShape* slot_shape = nullptr;
  // Chains the solves after the open-circuit one are cut into; 0 (the
  // default) FEA_CHAINS. For benchmarks that weigh cold starts against
  // parallel work; the results depend on it (never on the threads).
  int32_t chains = 0;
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

// The most operating points one series solves.
constexpr int32_t FEA_SERIES_MAX_POINTS = 4096;

// Runs the analysis of `in` at n_points pairs of d and q currents (id_a[i],
// iq_a[i]), every other value of `in` shared; `options` as for
// run_field_analysis on the direct path (the reference method is refused). Point 0's result is the one run_field_analysis gives
// for its currents, bit for bit; each later point's rotor step and
// inductance solves start from the previous point's converged ones, so
// that its figures equal a run of its own within the Newton tolerance, and
// the same on any number of threads. Returns the n_points results in point
// order (each registered as run_field_analysis registers its result), or
// none with the cause recorded for fea_run_last_status: a point count
// outside 1 .. FEA_SERIES_MAX_POINTS or a point whose record a run would
// refuse, named before anything is allocated; every failure of a run; the
// memory of all points' results beyond what a run may take. progress gets
// the fraction of the series solved, rising, on the caller's thread.
std::vector<FeaResult*> run_field_series(const FeaInput& in, int32_t n_points, const double* id_a, const double* iq_a,
                                         FeaProgressCallback progress, void* user,
                                         const FeaRunOptions& options = FeaRunOptions{});

// Statistics of a handle returned by run_field_analysis; null for null.
const FeaRunStats* fea_run_stats(const void* handle);

// Field solves of the run behind the handle that stopped at their Newton
// limit (every solve of the run counted); 0 for null.
int32_t fea_run_unconverged(const void* handle);

// The most threads a run whose options leave the count to the library (0)
// solves on, for every later run in the process: 0 (the default) as many as
// the hardware has. Results do not depend on it.
void set_process_thread_limit(int32_t threads);
