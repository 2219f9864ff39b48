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
// from the warm start, then damped Newton steps x += relaxation dx, each
// linear system solved by the preconditioned conjugate gradient.
#pragma once

#include <cstdint>

#include "material.h"
#include "sector_mesh.h"
#include "sparse.h"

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

// Limits of every field solve. One plain record, the same for every solve.
struct SolverSettings {
    int32_t max_newton_iterations;  // Newton step limit (25)
    double newton_tolerance;        // stop when ||dx|| / ||x|| < this (1e-4)
    int32_t max_cg_iterations;      // limit of every CG solve (4000)
    double cg_tolerance;            // relative CG residual (1e-8)
    double relaxation;              // damping of each Newton step (0.85)
};

// Fills s with the defaults above and returns it.
SolverSettings solver_settings_default(SolverSettings& s);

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
void element_local_system(const ElementGradient& g, const double a[3], const double f[3], double nu,
                          double dnu, double bx, double by, int newton, double k_loc[9],
                          double r_loc[3]);

// Builds the CSR structure over the DOFs: in row dof(m) the column dof(n)
// for every ordered node pair (m, n) of every element, m = n included.
// `m` must be empty. Returns 0, or 1 when an allocation fails (m empty).
int build_dof_pattern(const SectorMesh& mesh, CsrMatrix& m);

// Overwrites every value of `a` and the n_dof right-hand-side entries with
// the Picard (newton 0) or Newton system at the nodal potential `pot`
// (n_nodes doubles). materials: 7 records indexed by region code (the
// magnet record supplies Br); currents: phases a, b, c in amperes. Elements
// of REGION_NONE, of an unknown code or below DEGENERATE_AREA are skipped.
// Entries are found with csr_find; all inputs are lent.
void assemble_system(const SectorMesh& mesh, const MaterialRecord* materials,
                     const ElementGradient* grads, const double* pot, const double currents[3],
                     CsrMatrix& a, double* rhs, int newton);

// A = 0 on every boundary DOF (one with a node on the outer circle): its
// row becomes the identity row, its column is cleared, rhs 0. The matrix
// stays symmetric. Returns 0, or 1 when the scratch array cannot be
// allocated (the system is left unchanged).
int apply_dirichlet(const SectorMesh& mesh, CsrMatrix& a, double* rhs);

// What one field solve did. Kept so that callers can see convergence that
// the step count alone does not show.
struct SolveReport {
    int32_t newton_steps = 0;      // Newton steps performed (the result of solve_field)
    int32_t cg_solves = 0;         // CG runs (Picard start included)
    int64_t cg_iterations = 0;     // CG iterations summed over those runs
    int32_t cg_max_iterations = 0; // largest iteration count of one run
    int32_t cg_unconverged = 0;    // runs that stopped above their tolerance
    int32_t converged = 0;         // 1: the Newton test was met within the limit
    int32_t failed = 0;            // 1: a non-finite value or missing memory stopped the solve
    double last_ratio = 0;         // last ||dx|| / ||x|| of the Newton test
};

// Everything a field solve needs besides the mesh, built once for a mesh
// and reused by every solve on it: the matrix (structure from
// build_dof_pattern), the matrix slot of each element's nine entries, the
// boundary rows and the columns they clear, the three DOF vectors and the
// CG work vectors. Reusing it changes no sum: every matrix entry receives
// the same terms in the same order as with csr_find. All arrays are owned.
struct FieldWorkspace {
    int32_t n_dof = 0;
    int32_t n_elems = 0;
    CsrMatrix matrix;
    int32_t* elem_dof = nullptr;     // [3 n_elems] DOF of each element node
    double* elem_sign = nullptr;     // [3 n_elems] dof_sign of each element node
    int32_t* elem_slot = nullptr;    // [9 n_elems] slot of (m, n), row-major
    int32_t n_clear = 0;
    int32_t* clear_slots = nullptr;  // off-diagonal slots zeroed by the boundary rows
    int32_t n_bc = 0;
    int32_t* bc_dofs = nullptr;      // boundary DOFs, ascending
    int32_t* bc_diag = nullptr;      // their diagonal slot (CSR_NONE when not stored)
    double* rhs = nullptr;           // [n_dof]
    double* x = nullptr;             // [n_dof]
    double* dx = nullptr;            // [n_dof]
    CgWorkspace cg;
};

// Builds the workspace for `mesh` (which must outlive it unchanged in its
// connectivity and DOF map; region labels may change). Returns 0, or 1 when
// an allocation fails (workspace left empty).
int field_workspace_init(FieldWorkspace& w, const SectorMesh& mesh);
// Releases everything; the workspace becomes empty. Null is ignored.
void field_workspace_free(FieldWorkspace* w);

// assemble_system through the precomputed slots of w (same sums, same order).
void assemble_system_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                        const ElementGradient* grads, const double* pot,
                        const double currents[3], int newton);
// apply_dirichlet through the precomputed boundary lists of w.
void apply_dirichlet_ws(FieldWorkspace& w);

// Field solve at one rotor position:
//   1. x[dof(i)] = dof_sign(i) A_i (warm start, later nodes overwrite);
//   2. Picard: assemble (newton 0), boundary rows, CG on x from x;
//      A_i = dof_sign(i) x[dof(i)];  norm = ||x|| (1 when < 1e-30);
//   3. for step = 1 .. max_newton_iterations: assemble (Newton), boundary
//      rows, dx = 0, CG on dx; x += relaxation dx; update A; stop when
//      ||dx|| / norm < newton_tolerance (norm of x before the update);
//      norm = ||x||.
// pot (n_nodes doubles) is the warm start on entry and the solution on exit.
// A non-finite system or step (a CG run that met a NaN or infinity) is not
// applied: the solve stops with the last finite iterate, report->failed = 1
// and report->converged = 0. Returns the Newton steps performed
// (0 .. max_newton_iterations). `report` may be null. Allocates nothing.
int solve_field_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                   const ElementGradient* grads, const SolverSettings& s,
                   const double currents[3], double* pot, SolveReport* report = nullptr);

// The same solve with a workspace of its own, built and released inside the
// call. Returns the Newton steps, or -1 (pot unchanged) when the matrix
// structure or the vectors cannot be allocated.
int solve_field(const SectorMesh& mesh, const MaterialRecord* materials,
                const ElementGradient* grads, const SolverSettings& s, const double currents[3],
                double* pot, SolveReport* report = nullptr);
