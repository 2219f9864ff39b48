/*
 * Builds the sparse finite-element system for a nodal potential and repeats assembly, boundary
 * rows and a CG solve until the potential settles. One element loop serves both assembly routes;
 * they differ only in how a local entry finds its matrix slot, by search or from a table made once
 * per mesh. The solve alternates between two views of the field: one value per mesh node in pot,
 * and one per unknown in x, tied by the mesh's DOF map and signs. Each assembly wipes the previous
 * system, so the boundary rows must be imposed again after it and before CG runs. A workspace owns
 * the matrix and vectors and has to be built before the solve and freed afterwards.
 */
#include "assembly.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "sector_geometry.h"

namespace {

template <typename T>
T* alloc_array(std::size_t count) {
    // A zero count still asks for one element, so null means a failed allocation and not an empty
    // mesh. The memory is uninitialised.
    if (count == 0) count = 1;
    return static_cast<T*>(std::malloc(sizeof(T) * count));
}

double norm2(const double* v, int32_t n) {
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}

// The element loop shared by both assembly paths. `slot(e, m, n, row, col)`
// returns the storage slot of the local entry (m, n) of element e, whose
// global position is (row, col), or CSR_NONE.
template <typename SlotOf>
void assemble_elements(const SectorMesh& mesh, const MaterialRecord* materials,
                       const ElementGradient* grads, const double* pot, const double currents[3],
                       CsrMatrix& a, double* rhs, int newton, SlotOf slot) {
    // Contributions are added with += below, so both the matrix values and the right-hand side
    // must start from zero.
    csr_zero(a);
    for (int32_t i = 0; i < a.n; ++i) rhs[i] = 0.0;
    // A path count below 1 counts as one path, which keeps the coil source division away from
    // zero.
    const double paths = mesh.parallel_paths < 1 ? 1.0 : static_cast<double>(mesh.parallel_paths);
    const MaterialRecord& magnet = materials[REGION_MAGNET];

    for (int32_t e = 0; e < mesh.n_elems; ++e) {
        const int32_t reg = mesh.region[e];
        // The region code indexes materials further down, so codes outside the known range must be
        // dropped before that lookup.
        if (reg <= REGION_NONE || reg > REGION_VOID) continue;
        const ElementGradient& g = grads[e];
        const double d = g.area;
        // Written as a negated >= so that a NaN area is skipped too; a plain d < limit would let
        // it through.
        if (!(d >= DEGENERATE_AREA)) continue;

        int32_t rows[3];
        double sg[3];
        double av[3];
        for (int m = 0; m < 3; ++m) {
            const int32_t node = mesh.tris[3 * e + m];
            rows[m] = mesh.dof[node];
            sg[m] = mesh.dof_sign[node];
            // pot already carries the node signs, so the local computation works on true nodal
            // values; sg is needed only when results move to DOF rows.
            av[m] = pot[node];
        }
        // For the triangle (0,0), (1,0), (0,1), b = (-1, 1, 0), c = (-1, 0, 1) and d = 0.5. Nodal
        // values (0, 1, 0) then give bx = 0 and by = -1, the curl of A = x.
        const double bx = (av[0] * g.c[0] + av[1] * g.c[1] + av[2] * g.c[2]) / (2.0 * d);
        const double by = -(av[0] * g.b[0] + av[1] * g.b[1] + av[2] * g.b[2]) / (2.0 * d);
        const double b2 = bx * bx + by * by;
        double nu = 0.0;
        double dnu = 0.0;
        material_reluctivity(materials[reg], b2, &nu, &dnu);

        double f[3] = {0.0, 0.0, 0.0};
        if (reg == REGION_COIL) {
            const int32_t k = mesh.phase[e];
            // A coil element whose phase is outside 0 to 2 gets no source but still contributes
            // its stiffness.
            if (k >= 0 && k <= 2) {
                // The element's source is split equally over its nodes. With current 10, turns
                // density 200, 2 paths and area 3e-6, each node receives 10 * 200 / 2 * 3e-6 / 3 =
                // 1e-3.
                const double fm = currents[k] * mesh.turns_density[e] / paths * d / 3.0;
                f[0] = fm;
                f[1] = fm;
                f[2] = fm;
            }
        } else if (reg == REGION_MAGNET) {
            const double mx = magnet.remanence * mesh.mag_x[e];
            const double my = magnet.remanence * mesh.mag_y[e];
            // The magnet source scales with the reluctivity at the present b2, so it changes from
            // one iterate to the next and has to be rebuilt in each assembly.
            double nu_mag = 0.0;
            material_reluctivity(magnet, b2, &nu_mag, nullptr);
            for (int m = 0; m < 3; ++m) f[m] = nu_mag / 2.0 * (mx * g.c[m] - my * g.b[m]);
        }

        double k_loc[9];
        double r_loc[3];
        element_local_system(g, av, f, nu, dnu, bx, by, newton, k_loc, r_loc);
        for (int m = 0; m < 3; ++m) {
            // Since A = sign * x, a row takes the sign of its node and an entry the product of
            // both signs: signs (-1, 1) flip the entry, (-1, -1) leave it as it is. Nodes sharing
            // a DOF add into the same row.
            rhs[rows[m]] += sg[m] * r_loc[m];
            for (int n = 0; n < 3; ++n) {
                const int32_t s = slot(e, m, n, rows[m], rows[n]);
                if (s != CSR_NONE) a.values[s] += sg[m] * sg[n] * k_loc[3 * m + n];
            }
        }
    }
}

}  // namespace

SolverSettings solver_settings_default(SolverSettings& s) {
    s.max_newton_iterations = 25;
    s.newton_tolerance = 1e-4;
    s.max_cg_iterations = 4000;
    s.cg_tolerance = 1e-8;
    s.relaxation = 0.85;
    return s;
}

ElementGradient element_gradient(double x0, double y0, double x1, double y1, double x2, double y2) {
    ElementGradient g;
    g.b[0] = y1 - y2;
    g.b[1] = y2 - y0;
    g.b[2] = y0 - y1;
    g.c[0] = x2 - x1;
    g.c[1] = x0 - x2;
    g.c[2] = x1 - x0;
    // Signed area, positive for counter-clockwise nodes. The order (0,0), (0,1), (1,0) gives s =
    // -0.5, and the flip below turns b from (1, 0, -1) into (-1, 0, 1).
    const double s = ((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)) / 2.0;
    g.area = std::fabs(s);
    if (s < 0.0) {
        for (int m = 0; m < 3; ++m) {
            g.b[m] = -g.b[m];
            g.c[m] = -g.c[m];
        }
    }
    return g;
}

ElementGradient* element_gradients(const SectorMesh& mesh) {
    if (mesh.n_elems < 0) return nullptr;
    auto* t = alloc_array<ElementGradient>(static_cast<std::size_t>(mesh.n_elems));
    if (t == nullptr) return nullptr;
    for (int32_t e = 0; e < mesh.n_elems; ++e) {
        const int32_t i0 = mesh.tris[3 * e];
        const int32_t i1 = mesh.tris[3 * e + 1];
        const int32_t i2 = mesh.tris[3 * e + 2];
        // The corner order must stay that of tris, because assembly pairs b[m] and c[m] with node
        // tris[3 * e + m].
        t[e] = element_gradient(mesh.x[i0], mesh.y[i0], mesh.x[i1], mesh.y[i1], mesh.x[i2],
                                mesh.y[i2]);
    }
    return t;
}

void element_local_system(const ElementGradient& g, const double a[3], const double f[3], double nu,
                          double dnu, double bx, double by, int newton, double k_loc[9],
                          double r_loc[3]) {
    // The area is a divisor here and is not checked; assemble_elements filters out degenerate
    // elements before calling.
    const double d = g.area;
    double kk[9];
    for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n) kk[3 * m + n] = (g.b[m] * g.b[n] + g.c[m] * g.c[n]) / (4.0 * d);
    // The two modes solve for different unknowns: with newton 0 the solution is the potential
    // itself, otherwise it is the increment to add to it.
    if (newton == 0) {
        for (int m = 0; m < 3; ++m) {
            r_loc[m] = f[m];
            for (int n = 0; n < 3; ++n) k_loc[3 * m + n] = nu * kk[3 * m + n];
        }
        return;
    }
    for (int m = 0; m < 3; ++m) {
        // gm is the stiffness row applied to the present potential. It serves both the residual
        // and the tangent term.
        const double gm = kk[3 * m] * a[0] + kk[3 * m + 1] * a[1] + kk[3 * m + 2] * a[2];
        r_loc[m] = f[m] - nu * gm;
        // The factor (bx * c[n] - by * b[n]) / d is the derivative of B^2 with respect to a[n].
        // When bx and by come from the same a, gm equals (bx * c[m] - by * b[m]) / 2, so the added
        // term is symmetric, as CG requires.
        for (int n = 0; n < 3; ++n)
            k_loc[3 * m + n] = nu * kk[3 * m + n] + dnu * gm * (bx * g.c[n] - by * g.b[n]) / d;
    }
}

int build_dof_pattern(const SectorMesh& mesh, CsrMatrix& m) {
    // The old contents are overwritten without being released, which is why the caller must pass
    // an empty matrix.
    m = CsrMatrix{};
    RowPattern p;
    if (row_pattern_init(p, mesh.n_dof) != SPARSE_OK) return 1;
    for (int32_t e = 0; e < mesh.n_elems; ++e) {
        for (int a = 0; a < 3; ++a) {
            const int32_t ra = mesh.dof[mesh.tris[3 * e + a]];
            for (int b = 0; b < 3; ++b) {
                if (row_pattern_add(p, ra, mesh.dof[mesh.tris[3 * e + b]]) != SPARSE_OK) {
                    row_pattern_free(p);
                    return 1;
                }
            }
        }
    }
    // The row pattern is only scaffolding and is released whether or not the conversion succeeds.
    const int st = csr_from_pattern(p, m);
    row_pattern_free(p);
    return st == SPARSE_OK ? 0 : 1;
}

void assemble_system(const SectorMesh& mesh, const MaterialRecord* materials,
                     const ElementGradient* grads, const double* pot, const double currents[3],
                     CsrMatrix& a, double* rhs, int newton) {
    assemble_elements(mesh, materials, grads, pot, currents, a, rhs, newton,
                      [&a](int32_t, int, int, int32_t row, int32_t col) { return csr_find(a, row, col); });
}

int apply_dirichlet(const SectorMesh& mesh, CsrMatrix& a, double* rhs) {
    auto* is_bc = static_cast<unsigned char*>(std::calloc(a.n > 0 ? static_cast<std::size_t>(a.n) : 1, 1));
    if (is_bc == nullptr) return 1;
    // One node on the outer circle is enough to fix its whole DOF, including other nodes tied to
    // it.
    for (int32_t i = 0; i < mesh.n_nodes; ++i)
        if (mesh.on_outer_boundary[i] != 0) is_bc[mesh.dof[i]] = 1;
    for (int32_t r = 0; r < a.n; ++r) {
        if (is_bc[r] == 0) continue;
        for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) {
            const int32_t c = a.col_idx[k];
            if (c == r) continue;
            // Clears the transposed entry (c, r) to keep the matrix symmetric. Nothing has to move
            // to the right-hand side, because the fixed value is zero.
            const int32_t t = csr_find(a, c, r);
            if (t != CSR_NONE) a.values[t] = 0.0;
        }
        for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) a.values[k] = a.col_idx[k] == r ? 1.0 : 0.0;
        rhs[r] = 0.0;
    }
    std::free(is_bc);
    return 0;
}

// Also used on a half-built workspace: std::free accepts the null pointers of arrays not yet
// allocated. The final reset drops the released pointers, so they cannot be freed again through w.
void field_workspace_free(FieldWorkspace* w) {
    if (w == nullptr) return;
    csr_free(&w->matrix);
    std::free(w->elem_dof);
    std::free(w->elem_sign);
    std::free(w->elem_slot);
    std::free(w->clear_slots);
    std::free(w->bc_dofs);
    std::free(w->bc_diag);
    std::free(w->rhs);
    std::free(w->x);
    std::free(w->dx);
    cg_workspace_free(&w->cg);
    *w = FieldWorkspace{};
}

int field_workspace_init(FieldWorkspace& w, const SectorMesh& mesh) {
    // Any arrays w already holds are forgotten here, not released, so a used workspace must go
    // through field_workspace_free first.
    w = FieldWorkspace{};
    if (mesh.n_dof < 0 || mesh.n_elems < 0 || mesh.n_nodes < 0) return 1;
    if (build_dof_pattern(mesh, w.matrix) != 0) return 1;
    const auto ne = static_cast<std::size_t>(mesh.n_elems);
    const auto nd = static_cast<std::size_t>(mesh.n_dof);
    w.n_dof = mesh.n_dof;
    w.n_elems = mesh.n_elems;
    w.elem_dof = alloc_array<int32_t>(3 * ne);
    w.elem_sign = alloc_array<double>(3 * ne);
    w.elem_slot = alloc_array<int32_t>(9 * ne);
    w.rhs = alloc_array<double>(nd);
    w.x = alloc_array<double>(nd);
    w.dx = alloc_array<double>(nd);
    auto* is_bc = static_cast<unsigned char*>(std::calloc(nd > 0 ? nd : 1, 1));
    // The CG vectors come last in the chain, so they are requested only once the other allocations
    // have succeeded.
    if (w.elem_dof == nullptr || w.elem_sign == nullptr || w.elem_slot == nullptr ||
        w.rhs == nullptr || w.x == nullptr || w.dx == nullptr || is_bc == nullptr ||
        cg_workspace_init(w.cg, mesh.n_dof) != SPARSE_OK) {
        // The boundary flags are scratch that the workspace does not own, so each exit has to free
        // them separately.
        std::free(is_bc);
        field_workspace_free(&w);
        return 1;
    }
    const CsrMatrix& a = w.matrix;
    for (int32_t e = 0; e < mesh.n_elems; ++e) {
        for (int m = 0; m < 3; ++m) {
            const int32_t node = mesh.tris[3 * e + m];
            w.elem_dof[3 * e + m] = mesh.dof[node];
            w.elem_sign[3 * e + m] = mesh.dof_sign[node];
        }
        for (int m = 0; m < 3; ++m)
            for (int n = 0; n < 3; ++n)
                w.elem_slot[9 * e + 3 * m + n] = csr_find(a, w.elem_dof[3 * e + m], w.elem_dof[3 * e + n]);
    }
    // Boundary rows and the off-diagonal slots their imposition clears: the
    // row's own entries and the transposed ones (c, r).
    int64_t n_bc = 0;
    // An upper bound for sizing: a boundary row with 5 entries reserves 10 slots, while at most 8
    // are filled because the diagonal is skipped. Counting in 64 bits keeps the doubled sum from
    // overflowing on the way.
    int64_t n_clear = 0;
    for (int32_t i = 0; i < mesh.n_nodes; ++i)
        if (mesh.on_outer_boundary[i] != 0) is_bc[mesh.dof[i]] = 1;
    for (int32_t r = 0; r < a.n; ++r) {
        if (is_bc[r] == 0) continue;
        ++n_bc;
        n_clear += 2 * static_cast<int64_t>(a.row_ptr[r + 1] - a.row_ptr[r]);
    }
    w.bc_dofs = alloc_array<int32_t>(static_cast<std::size_t>(n_bc));
    w.bc_diag = alloc_array<int32_t>(static_cast<std::size_t>(n_bc));
    w.clear_slots = alloc_array<int32_t>(static_cast<std::size_t>(n_clear));
    if (w.bc_dofs == nullptr || w.bc_diag == nullptr || w.clear_slots == nullptr) {
        std::free(is_bc);
        field_workspace_free(&w);
        return 1;
    }
    for (int32_t r = 0; r < a.n; ++r) {
        if (is_bc[r] == 0) continue;
        // w.n_bc and w.n_clear start at zero and act as write cursors, ending as the list lengths.
        w.bc_dofs[w.n_bc] = r;
        w.bc_diag[w.n_bc] = csr_find(a, r, r);
        ++w.n_bc;
        for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) {
            const int32_t c = a.col_idx[k];
            if (c == r) continue;
            // When r and c are both boundary DOFs, a slot is listed once from each row. Zeroing it
            // twice changes nothing.
            w.clear_slots[w.n_clear++] = k;
            const int32_t t = csr_find(a, c, r);
            if (t != CSR_NONE) w.clear_slots[w.n_clear++] = t;
        }
    }
    std::free(is_bc);
    return 0;
}

void assemble_system_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                        const ElementGradient* grads, const double* pot,
                        const double currents[3], int newton) {
    // The table was filled from the connectivity at init, so the row and column passed by the
    // element loop can be ignored, provided the mesh still has that connectivity and DOF map.
    const int32_t* slots = w.elem_slot;
    assemble_elements(mesh, materials, grads, pot, currents, w.matrix, w.rhs, newton,
                      [slots](int32_t e, int m, int n, int32_t, int32_t) { return slots[9 * e + 3 * m + n]; });
}

void apply_dirichlet_ws(FieldWorkspace& w) {
    double* v = w.matrix.values;
    // clear_slots holds no diagonal slot, so the ones written next are not undone. Unlike
    // apply_dirichlet this allocates nothing and cannot fail.
    for (int32_t k = 0; k < w.n_clear; ++k) v[w.clear_slots[k]] = 0.0;
    for (int32_t i = 0; i < w.n_bc; ++i) {
        if (w.bc_diag[i] != CSR_NONE) v[w.bc_diag[i]] = 1.0;
        w.rhs[w.bc_dofs[i]] = 0.0;
    }
}

namespace {

// Undoes the gathering in solve_field_ws as long as the signs are 1 or -1. Nodes sharing a DOF
// come out equal up to sign.
void scatter(const SectorMesh& mesh, const double* x, double* pot) {
    for (int32_t i = 0; i < mesh.n_nodes; ++i) pot[i] = x[mesh.dof[i]] * mesh.dof_sign[i];
}

void count_cg(SolveReport& rep, int iters, CgStatus st) {
    ++rep.cg_solves;
    rep.cg_iterations += iters;
    if (iters > rep.cg_max_iterations) rep.cg_max_iterations = iters;
    // A non-finite run is counted here too, along with one that merely ran out of iterations.
    if (st != CG_CONVERGED) ++rep.cg_unconverged;
}

}  // namespace

int solve_field_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                   const ElementGradient* grads, const SolverSettings& s,
                   const double currents[3], double* pot, SolveReport* report) {
    SolveReport rep;
    const int32_t n = w.n_dof;
    double* x = w.x;
    double* dx = w.dx;

    // Zeroing first gives a defined start to a DOF that no node maps to.
    for (int32_t i = 0; i < n; ++i) x[i] = 0.0;
    for (int32_t i = 0; i < mesh.n_nodes; ++i) x[mesh.dof[i]] = mesh.dof_sign[i] * pot[i];
    for (int32_t i = 0; i < n; ++i) dx[i] = x[i];  // kept in case the start solve fails

    assemble_system_ws(w, mesh, materials, grads, pot, currents, 0);
    apply_dirichlet_ws(w);
    CgStatus st = CG_CONVERGED;
    double res = 0.0;
    // x is both the starting guess and the result, so a bad run destroys the warm start; the copy
    // in dx exists for that case.
    int it = cg_solve(w.matrix, w.rhs, x, s.max_cg_iterations, s.cg_tolerance, &res, &w.cg, &st);
    count_cg(rep, it, st);
    double norm = norm2(x, n);
    // The return comes before scatter, so pot still holds the caller's warm start.
    if (st == CG_NOT_FINITE || !std::isfinite(norm)) {
        for (int32_t i = 0; i < n; ++i) x[i] = dx[i];
        rep.failed = 1;
        if (report != nullptr) *report = rep;
        return 0;
    }
    scatter(mesh, x, pot);
    // A field that is practically zero would make the ratio below divide by almost nothing; with
    // norm 1 the test becomes an absolute one.
    if (norm < 1e-30) norm = 1.0;

    int steps = 0;
    for (int32_t step = 1; step <= s.max_newton_iterations; ++step) {
        // Counted before the solve, so a step that fails and is not applied still appears in the
        // returned number.
        steps = step;
        assemble_system_ws(w, mesh, materials, grads, pot, currents, 1);
        apply_dirichlet_ws(w);
        // The unknown is now a correction, so CG starts from zero and not from the previous step's
        // increment.
        for (int32_t i = 0; i < n; ++i) dx[i] = 0.0;
        it = cg_solve(w.matrix, w.rhs, dx, s.max_cg_iterations, s.cg_tolerance, &res, &w.cg, &st);
        count_cg(rep, it, st);
        const double dn = norm2(dx, n);
        // Only a non-finite result stops the loop. A run that hit its iteration limit is recorded
        // by count_cg, and its dx is still used.
        if (st == CG_NOT_FINITE || !std::isfinite(dn)) {
            rep.failed = 1;  // the step is not applied: pot keeps the last finite iterate
            break;
        }
        for (int32_t i = 0; i < n; ++i) x[i] += s.relaxation * dx[i];
        scatter(mesh, x, pot);
        // The ratio uses the full dx, before damping. With dn = 2e-3 and norm = 50 it is 4e-5,
        // which meets a tolerance of 1e-4; dn = 2e-2 gives 4e-4 and another step follows.
        rep.last_ratio = dn / norm;
        if (rep.last_ratio < s.newton_tolerance) {
            rep.converged = 1;
            break;
        }
        norm = norm2(x, n);
        if (norm < 1e-30) norm = 1.0;
    }
    rep.newton_steps = steps;
    if (report != nullptr) *report = rep;
    return steps;
}

int solve_field(const SectorMesh& mesh, const MaterialRecord* materials,
                const ElementGradient* grads, const SolverSettings& s, const double currents[3],
                double* pot, SolveReport* report) {
    FieldWorkspace w;
    // Nothing needs releasing on this path, because a failed init has already emptied the
    // workspace.
    if (field_workspace_init(w, mesh) != 0) return -1;
    const int steps = solve_field_ws(w, mesh, materials, grads, s, currents, pot, report);
    field_workspace_free(&w);
    return steps;
}
