// Nonlinear 2-D magnetostatic solve of one rotor position on the sector mesh.
//
// Unknown: the z component A of the vector potential (Wb/m), B = curl A =
// (dA/dy, -dA/dx). Per element, with linear shape functions N_m:
//   residual R_m = nu(B^2) sum_n K_mn A_n - f_m,
//   K_mn = (b_m b_n + c_m c_n) / (4 D)                (D = element area)
//   f_m  = I_k n_t / a * D / 3                        (coil of phase k)
//   f_m  = nu_mag / 2 (Mx c_m - My b_m), M = Br mag   (magnet)
// A = 0 on the outer circle; the sector sides are tied through the DOF map
// of the mesh (A(node) = dof_sign * x[dof]). The loop: one Picard solve
// from the warm start, then Newton steps, each linear system solved by a
// sparse LDL^T factorisation (or, as the reference, by the
// Jacobi-preconditioned conjugate gradient). The reference damps every
// step (x += relaxation dx), which leaves only linear convergence near the
// answer; the default takes each step as far as the energy falls along it,
// which keeps the full step and its quadratic convergence near the answer,
// lengthens the steps that fall short while saturated elements change
// segment of a B-H table, and never lets an overshoot past the knee of the
// B-H curve run away.
#pragma once

#include <cstdint>

#include "linalg/ldl.h"
#include "field/material.h"
#include "mesh/sector_mesh.h"
#include "linalg/sparse.h"
#include "linalg/supernodal.h"

// Shape-function gradients of one triangle, nodes 0, 1, 2 as stored:
//   b0 = y1 - y2, b1 = y2 - y0, b2 = y0 - y1; c0 = x2 - x1, c1 = x0 - x2,
//   c2 = x1 - x0; area = |signed area|, and all six negated when the
// triangle is clockwise. grad N_m = (b_m, c_m) / (2 area), either orientation.
struct ElementGradient {
  double b[3];
  double c[3];
  double area;
};
static_assert(sizeof(ElementGradient) == 7 * sizeof(double));

// Elements below this area (m^2) are degenerate: no stiffness, no source,
// zero flux density, no torque.
constexpr double DEGENERATE_AREA = 1e-18;

// How the linear system of each Newton step is solved.
enum LinearSolver : int32_t {
  LINEAR_DIRECT = 0,  // sparse LDL^T, analysed once per workspace, refactorised per step
  LINEAR_CG = 1,      // Jacobi-preconditioned conjugate gradient
};

// How a Newton step dx is applied.
enum NewtonStepRule : int32_t {
  // x += relaxation dx, every step (the reference method).
  NEWTON_DAMPED = 0,
  // x += lambda dx, with lambda where the energy's slope along dx comes
  // within a twentieth of zero: 1 where the full step lands there, else
  // found by a line search of up to max_line_trials further trials on the
  // elements of nonlinear materials alone. The solve also ends once the
  // shrinking steps bound the error left within the tolerances (see
  // solve_field_ws).
  NEWTON_GUARDED = 1,
};

// Which factorisation the direct path uses.
enum DirectFactorisation : int32_t {
  // Supernodal from SUPERNODAL_MIN_DOF unknowns up, up-looking below.
  FACTOR_AUTO = 0,
  // The up-looking LDL^T under a minimum-degree ordering (ldl.h).
  FACTOR_UP_LOOKING = 1,
  // The supernodal Cholesky factorisation (supernodal.h).
  FACTOR_SUPERNODAL = 2,
};

// Unknowns from which FACTOR_AUTO takes the supernodal factorisation.
// bench/factor/factor_bench found it the faster on every mesh of the
// default design, per linear solve of a whole analysis: 1.28x at 2,600
// unknowns, 1.42x at 3,300 (the default mesh), 1.78x at 16,000 and more on
// finer meshes. The up-looking one is kept for the smallest systems, below
// the meshes measured, where a handful of scalar loops beats any set-up.
constexpr int32_t SUPERNODAL_MIN_DOF = 2000;

// Limits of every field solve. One plain record, the same for every solve
// of a run.
struct SolverSettings {
  int32_t max_newton_iterations;  // Newton step limit (25)
  double newton_tolerance;        // stop when ||dx|| / ||x|| < this (1e-4) ...
  int32_t max_cg_iterations;      // limit of every CG solve (4000)
  double cg_tolerance;            // relative CG residual (1e-8)
  double relaxation;              // damping of each step of NEWTON_DAMPED (0.85)
  // ... and max |dx_i| / max |x_i| < this as well: the global test alone
  // lets single elements of a fine mesh stay far from the converged
  // field. 0 switches the local test off.
  double newton_local_tolerance;
  int32_t linear_solver;    // LinearSolver
  int32_t step_rule;        // NewtonStepRule (NEWTON_GUARDED)
  int32_t max_line_trials;  // trials of the guarded step's line search beyond the full step (6; 0: none)
};

// Fills s with the defaults above (the direct solve, the local test and
// the guarded full step included) and returns it.
SolverSettings solver_settings_default(SolverSettings& s);
// The reference the faster path is checked against: the Jacobi CG, the
// global Newton test alone and the damped step.
SolverSettings solver_settings_cg(SolverSettings& s);

// Gradient record of the triangle (x0, y0), (x1, y1), (x2, y2).
ElementGradient element_gradient(double x0, double y0, double x1, double y1, double x2, double y2);

// A new table of mesh.n_elems gradient records (std::malloc, owned by the
// caller, release with std::free), or null when it cannot be allocated.
ElementGradient* element_gradients(const SectorMesh& mesh);

// Local contribution of one element at nodal potentials a[3] (signs applied):
//   Picard (newton 0): k_loc = nu K, r_loc = f;
//   Newton:            g_m = sum_n K_mn a_n,
//                      k_loc_mn = nu K_mn + dnu g_m (Bx c_n - By b_n) / D,
//                      r_loc_m  = f_m - nu g_m.
// f is the local source (3 values), nu and dnu = dnu/d(B^2) the material
// at the element's B^2, bx, by its flux density. Outputs are row-major.
void element_local_system(const ElementGradient& g, const double a[3], const double f[3], double nu, double dnu,
                          double bx, double by, int newton, double k_loc[9], double r_loc[3]);

// How a routine of the assembly layer ended: building a workspace or its
// pattern, or one field solve (the cause of a failed solve).
enum SolveStatus : int32_t {
  // Done: the structure is built, or the solve left a usable field.
  SOLVE_OK = 0,
  // A system, solution or step held a non-finite value.
  SOLVE_NOT_FINITE = 1,
  // A factorisation met a pivot that is zero, negative or not finite.
  SOLVE_NOT_POSITIVE = 2,
  // An allocation failed: the workspace's, or the linear solver's work.
  SOLVE_NO_MEMORY = 3,
  // The settings ask for a linear solver the workspace does not serve.
  SOLVE_WRONG_SOLVER = 4,
  // The arguments do not belong together: a mesh of negative counts, a
  // linear solver or factorisation this library does not have, or a factor
  // of another size than its analysis.
  SOLVE_INVALID_INPUT = 5,
};

// The assembly layer's status of a factorisation routine's: allocation,
// pivot and argument failures keep their meaning.
SolveStatus solve_status_of(FactorStatus status);
// The assembly layer's status of a pattern or matrix builder's: a failed
// allocation.
SolveStatus solve_status_of(SparseResult status);

// Builds the CSR structure over the DOFs: in row dof(m) the column dof(n)
// for every ordered node pair (m, n) of every element, m = n included.
// `m` must be empty. SOLVE_OK, or SOLVE_NO_MEMORY when an allocation fails
// (m empty).
SolveStatus build_dof_pattern(const SectorMesh& mesh, CsrMatrix& m);

// Effort and outcome of field solves: one solve, or many added up with
// tally_add. The driver keeps one for the rotor steps and one for the
// other solves of a run.
struct SolveTally {
  int32_t solves = 0;             // field solves
  int64_t newton_steps = 0;       // Newton steps over those solves
  int32_t newton_max = 0;         // largest Newton count of one solve
  int64_t linear_solves = 0;      // linear systems solved (each Picard start included)
  int64_t cg_iterations = 0;      // CG iterations (0 on the direct path)
  int32_t cg_max_iterations = 0;  // largest CG count of one linear solve
  int64_t cg_unconverged = 0;     // CG runs that stopped above their tolerance
  int32_t unconverged = 0;        // field solves whose Newton test was never met
  int64_t factorisations = 0;     // numeric factorisations (direct path)
  int64_t step_shortenings = 0;   // guarded steps shortened because the energy rose before the full step
  int64_t step_extensions = 0;    // guarded steps lengthened because the energy still fell after it
  int32_t failed = 0;  // field solves stopped by a non-finite value, a failed factorisation or missing memory
  SolveStatus failure = SOLVE_OK;  // the cause of the first failed solve (in tally_add order)
  double last_ratio = 0;           // ||dx|| / ||x|| of the last Newton test of the last solve
};

// Adds `one` into `into` (counts summed, maxima kept, last_ratio taken, the
// first failure kept).
void tally_add(SolveTally& into, const SolveTally& one);

// Values the line search keeps per element of a table material.
constexpr int FIELD_LINE_VALUES = 7;

// Everything a field solve needs besides the mesh. The structure part
// (matrix pattern, the matrix slot and the local stiffness of each
// element's nine entries, the boundary rows and the columns they clear, and on the direct path the
// ordering and pattern of the factor) depends only on the mesh's
// connectivity and is built once; field_workspace_clone makes further
// workspaces that share it read-only, each with its own values, vectors and
// factor, so that solves may run on several threads at once. Reusing a
// workspace changes no sum: every matrix entry receives the same terms in
// the same order on every assembly.
struct FieldWorkspace {
  int32_t n_dof = 0;
  int32_t n_elems = 0;
  int32_t linear_solver = LINEAR_DIRECT;      // the one solver this workspace serves
  int32_t factorisation = FACTOR_UP_LOOKING;  // direct path: FACTOR_UP_LOOKING or FACTOR_SUPERNODAL
  bool owns_structure = false;
  bool owns_analysis = false;          // a stand-in's (field_workspace_stand_in)
  CsrMatrix matrix;                    // structure shared, values owned
  const int32_t* elem_dof = nullptr;   // [3 n_elems] DOF of each element node
  const double* elem_sign = nullptr;   // [3 n_elems] dof_sign of each element node
  const int32_t* elem_slot = nullptr;  // [9 n_elems] slot of (m, n), row-major
  const double* elem_k = nullptr;      // [9 n_elems] local stiffness K_mn of the mesh's own gradients
  int32_t n_clear = 0;
  const int32_t* clear_slots = nullptr;  // off-diagonal slots zeroed by the boundary rows
  int32_t n_bc = 0;
  const int32_t* bc_dofs = nullptr;  // boundary DOFs, ascending
  const int32_t* bc_diag = nullptr;  // their diagonal slot (CSR_NONE when not stored)
  LdlAnalysis ldl;                   // up-looking: shared analysis
  LdlFactor factor;                  // up-looking: own factor
  CholAnalysis chol;                 // supernodal: shared analysis
  CholFactor chol_factor;            // supernodal: own factor
  CgWorkspace cg;                    // CG path: own work vectors
  // Threads of each supernodal factorisation (chol_factorise_threads): 1
  // while the workspace solves beside others, more for a solve that runs
  // alone. The factor is the same.
  int32_t factor_threads = 1;
  double* rhs = nullptr;  // [n_dof]
  double* x = nullptr;    // [n_dof]
  double* dx = nullptr;   // [n_dof]
  // What stays fixed through one field solve, made at its start: the
  // elements of materials without a B-H table (air, magnets, coils) have a
  // constant reluctivity, so their matrix part (`fixed_values`, in the
  // matrix's slots) and their sources (`fixed_rhs`) are assembled once, and
  // each Newton step assembles only the elements of table materials
  // (`varying`, n_varying of them, ascending).
  double* fixed_values = nullptr;  // [matrix.nnz]
  double* fixed_rhs = nullptr;     // [n_dof]
  int32_t* varying = nullptr;      // [n_elems]
  int32_t n_varying = 0;
  // The line search's values of each table element along one Newton step
  // (its flux density and the step's, its area, magnet source and region),
  // read once per step and then at every trial.
  double* line_values = nullptr;  // [FIELD_LINE_VALUES n_elems]
};

// Builds the workspace for `mesh` (which must outlive it unchanged in its
// connectivity and DOF map; region labels may change), the linear solver
// `solver` and, on the direct path, the DirectFactorisation `factorisation`.
// SOLVE_OK, or with the workspace left empty SOLVE_NO_MEMORY when an
// allocation fails and SOLVE_INVALID_INPUT for negative mesh counts or a
// solver or factorisation that is none of the above.
SolveStatus field_workspace_init(FieldWorkspace& w, const SectorMesh& mesh, int32_t solver = LINEAR_DIRECT,
                                 int32_t factorisation = FACTOR_AUTO);
// field_workspace_init in three parts, for a caller that analyses on another
// thread while it solves on a stand-in: the structure (the matrix pattern,
// the element and boundary lists; SOLVE_OK, or as field_workspace_init with
// the workspace left empty), the analysis of that structure, which reads
// nothing but the structure, and the workspace's own values, vectors and
// factor, which need the analysis. When one of the last two fails
// (SOLVE_NO_MEMORY) the workspace keeps what was made, for
// field_workspace_free.
SolveStatus field_workspace_init_structure(FieldWorkspace& w, const SectorMesh& mesh, int32_t solver = LINEAR_DIRECT,
                                           int32_t factorisation = FACTOR_AUTO);
SolveStatus field_workspace_analyse(FieldWorkspace& w);
SolveStatus field_workspace_own_parts(FieldWorkspace& w);
// A workspace sharing the structure of `from` (analysed or not; it must
// outlive the stand-in) with an analysis of its own by minimum degree on the
// supernodal path, which is much quicker to make than nested dissection,
// and values, vectors and factor of its own: it solves while `from`'s own
// analysis is made. SOLVE_OK, or SOLVE_NO_MEMORY (left empty).
SolveStatus field_workspace_stand_in(FieldWorkspace& w, const FieldWorkspace& from);
// A workspace sharing the structure of `from` (which must outlive it) with
// values, vectors and factor of its own. SOLVE_OK, or SOLVE_NO_MEMORY (left
// empty).
SolveStatus field_workspace_clone(FieldWorkspace& w, const FieldWorkspace& from);
// Releases what the workspace owns; it becomes empty. Null is ignored.
void field_workspace_free(FieldWorkspace* w);
// Bytes a clone of `w` allocates (values, vectors, factor).
double field_workspace_clone_bytes(const FieldWorkspace& w);

// Overwrites every value of the workspace matrix and the n_dof right-hand
// side entries with the Picard (newton 0) or Newton system at the nodal
// potential `pot` (n_nodes doubles). materials: kRegionCount records indexed by region
// code (the magnet record supplies Br); currents: phases a, b, c in amperes.
// Elements of kRegionNone, of an unknown code or below DEGENERATE_AREA are
// skipped. The entries go through the precomputed slots of w, with the
// cached local stiffness; `grads` must be the mesh's gradient table.
void assemble_system_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                        const ElementGradient* grads, const double* pot, const double currents[3], int newton);
// A = 0 on every boundary DOF (one with a node on the outer circle): its
// row becomes the identity row, its column is cleared, rhs 0. The matrix
// stays symmetric. Through the precomputed boundary lists of w.
void apply_dirichlet_ws(FieldWorkspace& w);

// Field solve at one rotor position:
//   1. x[dof(i)] = dof_sign(i) A_i (warm start, later nodes overwrite);
//   2. Picard: assemble (newton 0), boundary rows, solve for x (CG from x);
//      A_i = dof_sign(i) x[dof(i)];  norm = ||x|| (1 when < 1e-30);
//   3. for step = 1 .. max_newton_iterations: assemble (Newton), boundary
//      rows; norm = ||x||; solve for dx (CG from 0); lambda = the guarded
//      rule's line search on s(lambda) = r(x + lambda dx) . dx (1 where
//      |s(1)| <= s(0) / 20; else regula falsi within a bracket of the zero,
//      or the secant's zero beyond the last trial while s > 0, at most twice
//      as far and 4 full steps; max_line_trials further trials, the last
//      one at which s > 0 kept when none comes within s(0) / 20; no
//      search, lambda 1, for a step under a quarter of the one before when
//      that one's full length met the minimum) or relaxation (damped);
//      x += lambda dx; update A; stop when ||dx|| /
//      norm < newton_tolerance (norm of x before the update) and, when the
//      local tolerance is set, max |dx_i| < local tolerance x max |x_i| (x
//      before the update). After a full step (lambda 1) the guarded rule
//      also stops when the step shrank to q < 1/2 of the one before,
//      globally and at the largest entry alike, and q / (1 - q) of it, the
//      bound of what the following steps would still add, meets both tests.
// When no material of the table is nonlinear, the Newton matrix is the
// Picard matrix (dnu = 0), so the direct path solves the Newton system
// with the Picard factor instead of factorising the same matrix again.
// The linear solver is s.linear_solver, which must be the workspace's.
// pot (n_nodes doubles) is the warm start on entry and the solution on exit.
// A non-finite system or step, or a factorisation without positive pivots,
// is not applied: the solve stops with the last finite iterate, counted as
// failed (and unconverged) in the tally, whose `failure` names the cause. Returns the Newton steps performed
// (0 .. max_newton_iterations). `tally` (may be null) receives the tally of
// this one solve (overwritten). Allocates nothing.
int solve_field_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                   const ElementGradient* grads, const SolverSettings& s, const double currents[3], double* pot,
                   SolveTally* tally = nullptr);

// The energy's slope along the Newton step dx from x (DOF vectors) as the
// guarded rule's line search reads it, s(lambda) = r(x + lambda dx) . dx,
// where w holds the Newton system assembled at x (pot = x scattered) and dx
// solves it, slope0 = s(0) = r(x) . dx: only the elements of materials that
// read a B-H table are evaluated at x + lambda dx. Allocates nothing.
double newton_line_slope(const FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                         const ElementGradient* grads, const double* x, const double* dx, double slope0, double lambda);

// The same solve with a workspace of its own for s.linear_solver, built and
// released inside the call. Returns the Newton steps, or -1 (pot unchanged)
// when the workspace cannot be allocated.
int solve_field(const SectorMesh& mesh, const MaterialRecord* materials, const ElementGradient* grads,
                const SolverSettings& s, const double currents[3], double* pot, SolveTally* tally = nullptr);
