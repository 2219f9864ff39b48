#include "field/assembly.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "linalg/large_block.h"
#include "mesh/sector_geometry.h"

namespace {

template <typename T>
T* alloc_array(std::size_t count) {
  if (count == 0) count = 1;
  return static_cast<T*>(large_malloc(sizeof(T) * count));
}

double norm2(const double* v, int32_t n) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += v[i] * v[i];
  return std::sqrt(s);
}

// Local stiffness K_mn = (b_m b_n + c_m c_n) / (4 D) of one element,
// row-major. It depends only on the element's geometry.
void element_stiffness(const ElementGradient& g, double kk[9]) {
  const double d = g.area;
  for (int m = 0; m < 3; ++m)
    for (int n = 0; n < 3; ++n) kk[3 * m + n] = (g.b[m] * g.b[n] + g.c[m] * g.c[n]) / (4.0 * d);
}

// The source of magnet element e per unit of its reluctivity, u_m =
// (Mx c_m - My b_m) / 2 with M = Br mag: its source is f_m = nu_mag u_m.
void magnet_source_per_reluctivity(const SectorMesh& mesh, const MaterialRecord& magnet, int32_t e,
                                   const ElementGradient& g, double u[3]) {
  const double mx = magnet.remanence * mesh.mag_x[e];
  const double my = magnet.remanence * mesh.mag_y[e];
  for (int m = 0; m < 3; ++m) u[m] = 0.5 * (mx * g.c[m] - my * g.b[m]);
}

// element_local_system with the local stiffness kk given.
void local_system(const double kk[9], const ElementGradient& g, const double a[3], const double f[3], double nu,
                  double dnu, double bx, double by, int newton, double k_loc[9], double r_loc[3]) {
  const double d = g.area;
  if (newton == 0) {
    for (int m = 0; m < 3; ++m) {
      r_loc[m] = f[m];
      for (int n = 0; n < 3; ++n) k_loc[3 * m + n] = nu * kk[3 * m + n];
    }
    return;
  }
  for (int m = 0; m < 3; ++m) {
    const double gm = kk[3 * m] * a[0] + kk[3 * m + 1] * a[1] + kk[3 * m + 2] * a[2];
    r_loc[m] = f[m] - nu * gm;
    for (int n = 0; n < 3; ++n) k_loc[3 * m + n] = nu * kk[3 * m + n] + dnu * gm * (bx * g.c[n] - by * g.b[n]) / d;
  }
}

}  // namespace

SolverSettings solver_settings_default(SolverSettings& s) {
  s.max_newton_iterations = 25;
  s.newton_tolerance = 1e-4;
  s.max_cg_iterations = 4000;
  s.cg_tolerance = 1e-8;
  s.relaxation = 0.85;
  s.newton_local_tolerance = 3e-4;
  s.linear_solver = LINEAR_DIRECT;
  s.step_rule = NEWTON_GUARDED;
  s.max_line_trials = 6;
  return s;
}

SolverSettings solver_settings_cg(SolverSettings& s) {
  solver_settings_default(s);
  s.newton_local_tolerance = 0.0;
  s.linear_solver = LINEAR_CG;
  s.step_rule = NEWTON_DAMPED;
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
    t[e] = element_gradient(mesh.x[i0], mesh.y[i0], mesh.x[i1], mesh.y[i1], mesh.x[i2], mesh.y[i2]);
  }
  return t;
}

void element_local_system(const ElementGradient& g, const double a[3], const double f[3], double nu, double dnu,
                          double bx, double by, int newton, double k_loc[9], double r_loc[3]) {
  double kk[9];
  element_stiffness(g, kk);
  local_system(kk, g, a, f, nu, dnu, bx, by, newton, k_loc, r_loc);
}

SolveStatus solve_status_of(FactorStatus status) {
  switch (status) {
    case FACTOR_OK:
      return SOLVE_OK;
    case FACTOR_NOT_POSITIVE:
      return SOLVE_NOT_POSITIVE;
    case FACTOR_INVALID_INPUT:
      return SOLVE_INVALID_INPUT;
    case FACTOR_NO_MEMORY:
      break;
  }
  return SOLVE_NO_MEMORY;
}

SolveStatus solve_status_of(SparseResult status) {
  switch (status) {
    case SPARSE_OK:
      return SOLVE_OK;
    case SPARSE_NO_MEMORY:
      break;
  }
  return SOLVE_NO_MEMORY;
}

SolveStatus build_dof_pattern(const SectorMesh& mesh, CsrMatrix& m) {
  m = CsrMatrix{};
  RowPattern p;
  if (row_pattern_init(p, mesh.n_dof) != SPARSE_OK) return SOLVE_NO_MEMORY;
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    for (int a = 0; a < 3; ++a) {
      const int32_t ra = mesh.dof[mesh.tris[3 * e + a]];
      for (int b = 0; b < 3; ++b) {
        if (row_pattern_add(p, ra, mesh.dof[mesh.tris[3 * e + b]]) != SPARSE_OK) {
          row_pattern_free(p);
          return SOLVE_NO_MEMORY;
        }
      }
    }
  }
  const SparseResult st = csr_from_pattern(p, m);
  row_pattern_free(p);
  return solve_status_of(st);
}

void tally_add(SolveTally& into, const SolveTally& one) {
  into.solves += one.solves;
  into.newton_steps += one.newton_steps;
  if (one.newton_max > into.newton_max) into.newton_max = one.newton_max;
  into.linear_solves += one.linear_solves;
  into.cg_iterations += one.cg_iterations;
  if (one.cg_max_iterations > into.cg_max_iterations) into.cg_max_iterations = one.cg_max_iterations;
  into.cg_unconverged += one.cg_unconverged;
  into.unconverged += one.unconverged;
  into.failed += one.failed;
  if (into.failure == SOLVE_OK) into.failure = one.failure;
  into.factorisations += one.factorisations;
  into.step_shortenings += one.step_shortenings;
  into.step_extensions += one.step_extensions;
  into.last_ratio = one.last_ratio;
}

void field_workspace_free(FieldWorkspace* w) {
  if (w == nullptr) return;
  if (w->owns_structure) {
    std::free(w->matrix.row_ptr);
    std::free(w->matrix.col_idx);
    std::free(const_cast<int32_t*>(w->elem_dof));
    std::free(const_cast<double*>(w->elem_sign));
    std::free(const_cast<int32_t*>(w->elem_slot));
    std::free(const_cast<double*>(w->elem_k));
    std::free(const_cast<int32_t*>(w->clear_slots));
    std::free(const_cast<int32_t*>(w->bc_dofs));
    std::free(const_cast<int32_t*>(w->bc_diag));
    ldl_analysis_free(&w->ldl);
    chol_analysis_free(&w->chol);
  } else if (w->owns_analysis) {
    ldl_analysis_free(&w->ldl);
    chol_analysis_free(&w->chol);
  }
  std::free(w->matrix.values);
  std::free(w->rhs);
  std::free(w->x);
  std::free(w->dx);
  std::free(w->fixed_values);
  std::free(w->fixed_rhs);
  std::free(w->varying);
  std::free(w->line_values);
  ldl_factor_free(&w->factor);
  chol_factor_free(&w->chol_factor);
  cg_workspace_free(&w->cg);
  *w = FieldWorkspace{};
}

namespace {

// The values, vectors and factor of one workspace whose structure is set.
SolveStatus workspace_own_parts(FieldWorkspace& w) {
  const auto nd = static_cast<std::size_t>(w.n_dof);
  w.matrix.values = alloc_array<double>(static_cast<std::size_t>(w.matrix.nnz));
  w.rhs = alloc_array<double>(nd);
  w.x = alloc_array<double>(nd);
  w.dx = alloc_array<double>(nd);
  w.fixed_values = alloc_array<double>(static_cast<std::size_t>(w.matrix.nnz));
  w.fixed_rhs = alloc_array<double>(nd);
  w.varying = alloc_array<int32_t>(static_cast<std::size_t>(w.n_elems));
  w.line_values = alloc_array<double>(FIELD_LINE_VALUES * static_cast<std::size_t>(w.n_elems));
  if (w.matrix.values == nullptr || w.rhs == nullptr || w.x == nullptr || w.dx == nullptr ||
      w.fixed_values == nullptr || w.fixed_rhs == nullptr || w.varying == nullptr || w.line_values == nullptr)
    return SOLVE_NO_MEMORY;
  for (int32_t k = 0; k < w.matrix.nnz; ++k) w.matrix.values[k] = 0.0;
  if (w.linear_solver == LINEAR_CG) return solve_status_of(cg_workspace_init(w.cg, w.n_dof));
  if (w.factorisation == FACTOR_SUPERNODAL) return solve_status_of(chol_factor_init(w.chol_factor, w.chol));
  return solve_status_of(ldl_factor_init(w.factor, w.ldl));
}

}  // namespace

SolveStatus field_workspace_init(FieldWorkspace& w, const SectorMesh& mesh, int32_t solver, int32_t factorisation) {
  SolveStatus st = field_workspace_init_structure(w, mesh, solver, factorisation);
  if (st == SOLVE_OK) st = field_workspace_analyse(w);
  if (st == SOLVE_OK) st = field_workspace_own_parts(w);
  if (st != SOLVE_OK) field_workspace_free(&w);
  return st;
}

SolveStatus field_workspace_init_structure(FieldWorkspace& w, const SectorMesh& mesh, int32_t solver,
                                           int32_t factorisation) {
  w = FieldWorkspace{};
  if (mesh.n_dof < 0 || mesh.n_elems < 0 || mesh.n_nodes < 0) return SOLVE_INVALID_INPUT;
  if (solver != LINEAR_DIRECT && solver != LINEAR_CG) return SOLVE_INVALID_INPUT;
  if (factorisation != FACTOR_AUTO && factorisation != FACTOR_UP_LOOKING && factorisation != FACTOR_SUPERNODAL)
    return SOLVE_INVALID_INPUT;
  w.owns_structure = true;
  w.linear_solver = solver;
  if (factorisation == FACTOR_AUTO)
    factorisation = mesh.n_dof >= SUPERNODAL_MIN_DOF ? FACTOR_SUPERNODAL : FACTOR_UP_LOOKING;
  w.factorisation = factorisation;
  if (const SolveStatus st = build_dof_pattern(mesh, w.matrix); st != SOLVE_OK) return st;
  std::free(w.matrix.values);  // the values are the workspace's own part
  w.matrix.values = nullptr;
  const auto ne = static_cast<std::size_t>(mesh.n_elems);
  const auto nd = static_cast<std::size_t>(mesh.n_dof);
  w.n_dof = mesh.n_dof;
  w.n_elems = mesh.n_elems;
  auto* elem_dof = alloc_array<int32_t>(3 * ne);
  auto* elem_sign = alloc_array<double>(3 * ne);
  auto* elem_slot = alloc_array<int32_t>(9 * ne);
  auto* elem_k = alloc_array<double>(9 * ne);
  w.elem_k = elem_k;
  w.elem_dof = elem_dof;
  w.elem_sign = elem_sign;
  w.elem_slot = elem_slot;
  auto* is_bc = static_cast<unsigned char*>(std::calloc(nd > 0 ? nd : 1, 1));
  if (elem_dof == nullptr || elem_sign == nullptr || elem_slot == nullptr || elem_k == nullptr || is_bc == nullptr) {
    std::free(is_bc);
    field_workspace_free(&w);
    return SOLVE_NO_MEMORY;
  }
  const CsrMatrix& a = w.matrix;
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    for (int m = 0; m < 3; ++m) {
      const int32_t node = mesh.tris[3 * e + m];
      elem_dof[3 * e + m] = mesh.dof[node];
      elem_sign[3 * e + m] = mesh.dof_sign[node];
    }
    for (int m = 0; m < 3; ++m)
      for (int n = 0; n < 3; ++n) elem_slot[9 * e + 3 * m + n] = csr_find(a, elem_dof[3 * e + m], elem_dof[3 * e + n]);
    // The same gradient record as element_gradients gives, so the cached
    // stiffness equals the one computed from the gradient table.
    const int32_t i0 = mesh.tris[3 * e], i1 = mesh.tris[3 * e + 1], i2 = mesh.tris[3 * e + 2];
    const ElementGradient g = element_gradient(mesh.x[i0], mesh.y[i0], mesh.x[i1], mesh.y[i1], mesh.x[i2], mesh.y[i2]);
    if (g.area >= DEGENERATE_AREA) {
      element_stiffness(g, elem_k + 9 * e);
    } else {
      for (int k = 0; k < 9; ++k) elem_k[9 * e + k] = 0.0;  // never assembled
    }
  }
  // Boundary rows and the off-diagonal slots their imposition clears: the
  // row's own entries and the transposed ones (c, r).
  int64_t n_bc = 0;
  int64_t n_clear = 0;
  for (int32_t i = 0; i < mesh.n_nodes; ++i)
    if (mesh.on_outer_boundary[i] != 0) is_bc[mesh.dof[i]] = 1;
  for (int32_t r = 0; r < a.n; ++r) {
    if (is_bc[r] == 0) continue;
    ++n_bc;
    n_clear += 2 * static_cast<int64_t>(a.row_ptr[r + 1] - a.row_ptr[r]);
  }
  auto* bc_dofs = alloc_array<int32_t>(static_cast<std::size_t>(n_bc));
  auto* bc_diag = alloc_array<int32_t>(static_cast<std::size_t>(n_bc));
  auto* clear_slots = alloc_array<int32_t>(static_cast<std::size_t>(n_clear));
  w.bc_dofs = bc_dofs;
  w.bc_diag = bc_diag;
  w.clear_slots = clear_slots;
  if (bc_dofs == nullptr || bc_diag == nullptr || clear_slots == nullptr) {
    std::free(is_bc);
    field_workspace_free(&w);
    return SOLVE_NO_MEMORY;
  }
  for (int32_t r = 0; r < a.n; ++r) {
    if (is_bc[r] == 0) continue;
    bc_dofs[w.n_bc] = r;
    bc_diag[w.n_bc] = csr_find(a, r, r);
    ++w.n_bc;
    for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) {
      const int32_t c = a.col_idx[k];
      if (c == r) continue;
      clear_slots[w.n_clear++] = k;
      const int32_t t = csr_find(a, c, r);
      if (t != CSR_NONE) clear_slots[w.n_clear++] = t;
    }
  }
  std::free(is_bc);
  return SOLVE_OK;
}

namespace {

// The analysis of w's structure with `ordering` (the supernodal path's).
SolveStatus analyse(FieldWorkspace& w, int32_t ordering) {
  if (w.linear_solver != LINEAR_DIRECT) return SOLVE_OK;
  return solve_status_of(w.factorisation == FACTOR_SUPERNODAL ? chol_analyse(w.matrix, w.chol, ordering)
                                                              : ldl_analyse(w.matrix, w.ldl));
}

// w as `from` with the structure (and analysis) by pointer and no part of
// its own yet.
void share_structure(FieldWorkspace& w, const FieldWorkspace& from) {
  w = from;
  w.owns_structure = false;
  w.owns_analysis = false;
  w.factor_threads = 1;
  w.matrix.values = nullptr;
  w.rhs = w.x = w.dx = nullptr;
  w.fixed_values = w.fixed_rhs = w.line_values = nullptr;
  w.varying = nullptr;
  w.n_varying = 0;
  w.factor = LdlFactor{};
  w.chol_factor = CholFactor{};
  w.cg = CgWorkspace{};
}

}  // namespace

SolveStatus field_workspace_analyse(FieldWorkspace& w) { return analyse(w, CHOL_ORDER_AUTO); }

SolveStatus field_workspace_own_parts(FieldWorkspace& w) { return workspace_own_parts(w); }

SolveStatus field_workspace_stand_in(FieldWorkspace& w, const FieldWorkspace& from) {
  share_structure(w, from);
  w.owns_analysis = true;
  w.ldl = LdlAnalysis{};
  w.chol = CholAnalysis{};
  SolveStatus st = analyse(w, CHOL_ORDER_MINIMUM_DEGREE);
  if (st == SOLVE_OK) st = workspace_own_parts(w);
  if (st != SOLVE_OK) field_workspace_free(&w);
  return st;
}

SolveStatus field_workspace_clone(FieldWorkspace& w, const FieldWorkspace& from) {
  share_structure(w, from);
  const SolveStatus st = workspace_own_parts(w);
  if (st != SOLVE_OK) field_workspace_free(&w);
  return st;
}

double field_workspace_clone_bytes(const FieldWorkspace& w) {
  const double nd = static_cast<double>(w.n_dof);
  // The matrix and its fixed part, the vectors, the element list and the
  // line search's element values.
  double bytes = 8.0 * (2.0 * static_cast<double>(w.matrix.nnz) + 4.0 * nd) +
                 (4.0 + 8.0 * FIELD_LINE_VALUES) * static_cast<double>(w.n_elems);
  if (w.linear_solver == LINEAR_CG) return bytes + 8.0 * 5.0 * nd;
  // The numeric supernodes, the update block, the solve's vectors and the
  // factor's index work arrays.
  if (w.factorisation == FACTOR_SUPERNODAL)
    return bytes +
           8.0 * (w.chol.factor_doubles + static_cast<double>(w.chol.max_front) +
                  static_cast<double>(w.chol.max_stack) + nd) +
           12.0 * static_cast<double>(w.chol.max_rows) + 4.0 * nd + 4.0 * static_cast<double>(w.chol.max_pending) +
           8.0 * 3.0 * nd;
  return bytes + 8.0 * static_cast<double>(w.ldl.nnz_l) + nd * (8.0 + 8.0 + 4.0 + 4.0 + 8.0);
}

namespace {

// The source f of element e (3 values): a coil's current density, a
// magnet's remanence at its reluctivity for b2; zero elsewhere.
void element_source(const SectorMesh& mesh, const MaterialRecord* materials, const ElementGradient& g, int32_t e,
                    int32_t reg, double b2, const double currents[3], double paths, double f[3]) {
  f[0] = f[1] = f[2] = 0.0;
  if (reg == corvane::kRegionCoil) {
    const int32_t k = mesh.phase[e];
    if (k >= 0 && k <= 2) {
      const double fm = currents[k] * mesh.turns_density[e] / paths * g.area / 3.0;
      f[0] = fm;
      f[1] = fm;
      f[2] = fm;
    }
  } else if (reg == corvane::kRegionMagnet) {
    const MaterialRecord& magnet = materials[corvane::kRegionMagnet];
    double nu_mag = 0.0;
    material_reluctivity(magnet, b2, &nu_mag, nullptr);
    double u[3];
    magnet_source_per_reluctivity(mesh, magnet, e, g, u);
    for (int m = 0; m < 3; ++m) f[m] = nu_mag * u[m];
  }
}

double parallel_paths_of(const SectorMesh& mesh) {
  return mesh.parallel_paths < 1 ? 1.0 : static_cast<double>(mesh.parallel_paths);
}

// True for an element the assembly skips: no material, or degenerate.
bool skipped_element(const SectorMesh& mesh, const ElementGradient* grads, int32_t e) {
  const int32_t reg = mesh.region[e];
  return reg <= corvane::kRegionNone || reg >= corvane::kRegionCount || !(grads[e].area >= DEGENERATE_AREA);
}

// Where to look in the B-H table of each region's material, made once for
// the records of a solve: every assembly and every trial of the line
// search reads the tables once or more for every nonlinear element. Bin k
// of kBins over (0, the last point's B] starts at the first point i >= 1
// with bt[i] bin_scale >= k, and a short scan from there finds the point
// the bisection of corvane::readBhTable finds.
struct TableBins {
  static constexpr int kBins = 64;
  bool table[corvane::kRegionCount] = {};  // regions whose material reads its B-H table
  double bin_scale[corvane::kRegionCount] = {};
  int32_t bin_start[corvane::kRegionCount][kBins + 1] = {};

  explicit TableBins(const MaterialRecord* materials) {
    for (int code = 0; code < corvane::kRegionCount; ++code) {
      const MaterialRecord& m = materials[code];
      table[code] = material_reads_table(m);
      if (!table[code]) continue;
      // A table that does not rise to a finite last B (which no record's
      // checks let through) gets one bin: the scan from point 1.
      const double last = m.b_table[m.n_points - 1];
      bin_scale[code] = last > 0.0 && std::isfinite(last) ? kBins / last : 0.0;
      int32_t i = 1;
      for (int k = 0; k <= kBins; ++k) {
        while (i < m.n_points && m.b_table[i] * bin_scale[code] < k) ++i;
        bin_start[code][k] = i;
      }
    }
  }

  // material_table_reluctivity of m, region reg's material, which reads its
  // table. Rounding keeps the order of products with the same positive
  // factor, so every point before the bin's start lies below b and the
  // scan ends at the first point at or above it.
  double table_reluctivity(const MaterialRecord& m, int32_t reg, double b2, double* dnu_db2) const {
    double b = b2 > 0.0 ? std::sqrt(b2) : 0.0;
    if (!(b >= corvane::kMinTableFluxDensityT)) b = corvane::kMinTableFluxDensityT;
    const double at = b * bin_scale[reg];
    int32_t first = bin_start[reg][at < kBins ? static_cast<int>(at) : kBins];
    while (first < m.n_points && m.b_table[first] < b) ++first;
    return material_reading_reluctivity(
        corvane::bhTableReadingAt(m.b_table, m.h_table, static_cast<std::size_t>(m.n_points), b,
                                  static_cast<std::size_t>(first)),
        dnu_db2);
  }

  // material_reluctivity of region reg's material m.
  void reluctivity(const MaterialRecord& m, int32_t reg, double b2, double* nu, double* dnu_db2) const {
    if (reg > corvane::kRegionNone && reg < corvane::kRegionCount && table[reg]) {
      *nu = table_reluctivity(m, reg, b2, dnu_db2);
      return;
    }
    material_reluctivity(m, b2, nu, dnu_db2);
  }
};

// Adds element e's Picard (newton 0) or Newton system at `pot` into
// `values` and `rhs` through the slots of w.
void add_element(const FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                 const ElementGradient* grads, const TableBins& bins, const double* pot, const double currents[3],
                 int newton, double paths, int32_t e, double* values, double* rhs) {
  const int32_t reg = mesh.region[e];
  const ElementGradient& g = grads[e];
  const double d = g.area;
  const int32_t* rows = w.elem_dof + 3 * e;
  const double* sg = w.elem_sign + 3 * e;
  double av[3];
  for (int m = 0; m < 3; ++m) av[m] = pot[mesh.tris[3 * e + m]];
  const double bx = (av[0] * g.c[0] + av[1] * g.c[1] + av[2] * g.c[2]) / (2.0 * d);
  const double by = -(av[0] * g.b[0] + av[1] * g.b[1] + av[2] * g.b[2]) / (2.0 * d);
  const double b2 = bx * bx + by * by;
  double nu = 0.0;
  double dnu = 0.0;
  bins.reluctivity(materials[reg], reg, b2, &nu, &dnu);
  double f[3];
  element_source(mesh, materials, g, e, reg, b2, currents, paths, f);
  double k_loc[9];
  double r_loc[3];
  local_system(w.elem_k + 9 * e, g, av, f, nu, dnu, bx, by, newton, k_loc, r_loc);
  const int32_t* slots = w.elem_slot + 9 * e;
  for (int m = 0; m < 3; ++m) {
    rhs[rows[m]] += sg[m] * r_loc[m];
    for (int n = 0; n < 3; ++n) {
      const int32_t s = slots[3 * m + n];
      if (s != CSR_NONE) values[s] += sg[m] * sg[n] * k_loc[3 * m + n];
    }
  }
}

// The fixed part of one solve (see FieldWorkspace): the matrix nu K and the
// sources f of the elements of materials without a table, and the list of
// the others.
void assemble_fixed_part(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                         const ElementGradient* grads, const double currents[3]) {
  const double paths = parallel_paths_of(mesh);
  for (int32_t k = 0; k < w.matrix.nnz; ++k) w.fixed_values[k] = 0.0;
  for (int32_t i = 0; i < w.n_dof; ++i) w.fixed_rhs[i] = 0.0;
  w.n_varying = 0;
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    if (skipped_element(mesh, grads, e)) continue;
    const int32_t reg = mesh.region[e];
    if (material_reads_table(materials[reg])) {
      w.varying[w.n_varying++] = e;
      continue;
    }
    const ElementGradient& g = grads[e];
    double nu = 0.0;
    material_reluctivity(materials[reg], 0.0, &nu, nullptr);
    double f[3];
    element_source(mesh, materials, g, e, reg, 0.0, currents, paths, f);
    const int32_t* rows = w.elem_dof + 3 * e;
    const double* sg = w.elem_sign + 3 * e;
    const double* kk = w.elem_k + 9 * e;
    const int32_t* slots = w.elem_slot + 9 * e;
    for (int m = 0; m < 3; ++m) {
      w.fixed_rhs[rows[m]] += sg[m] * f[m];
      for (int n = 0; n < 3; ++n) {
        const int32_t s = slots[3 * m + n];
        if (s != CSR_NONE) w.fixed_values[s] += sg[m] * sg[n] * (nu * kk[3 * m + n]);
      }
    }
  }
}

// The system of one Newton step (newton 1) or of the Picard start (0) from
// the fixed part: its matrix, its sources less (Newton) its matrix times x,
// the DOF vector of `pot`, and the table elements assembled at `pot`.
void assemble_on_fixed_part(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                            const ElementGradient* grads, const TableBins& bins, const double* pot, const double* x,
                            const double currents[3], int newton) {
  CsrMatrix& a = w.matrix;
  std::memcpy(a.values, w.fixed_values, static_cast<std::size_t>(a.nnz) * sizeof(double));
  double* rhs = w.rhs;
  if (newton == 0) {
    std::memcpy(rhs, w.fixed_rhs, static_cast<std::size_t>(w.n_dof) * sizeof(double));
  } else {
    for (int32_t r = 0; r < a.n; ++r) {
      double s = 0.0;
      for (int32_t k = a.row_ptr[r]; k < a.row_ptr[r + 1]; ++k) s += w.fixed_values[k] * x[a.col_idx[k]];
      rhs[r] = w.fixed_rhs[r] - s;
    }
  }
  const double paths = parallel_paths_of(mesh);
  for (int32_t i = 0; i < w.n_varying; ++i)
    add_element(w, mesh, materials, grads, bins, pot, currents, newton, paths, w.varying[i], a.values, rhs);
}

}  // namespace

void assemble_system_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                        const ElementGradient* grads, const double* pot, const double currents[3], int newton) {
  CsrMatrix& a = w.matrix;
  csr_zero(a);
  for (int32_t i = 0; i < a.n; ++i) w.rhs[i] = 0.0;
  const double paths = parallel_paths_of(mesh);
  const TableBins bins(materials);
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    if (skipped_element(mesh, grads, e)) continue;
    add_element(w, mesh, materials, grads, bins, pot, currents, newton, paths, e, a.values, w.rhs);
  }
}

void apply_dirichlet_ws(FieldWorkspace& w) {
  double* v = w.matrix.values;
  for (int32_t k = 0; k < w.n_clear; ++k) v[w.clear_slots[k]] = 0.0;
  for (int32_t i = 0; i < w.n_bc; ++i) {
    if (w.bc_diag[i] != CSR_NONE) v[w.bc_diag[i]] = 1.0;
    w.rhs[w.bc_dofs[i]] = 0.0;
  }
}

namespace {

void scatter(const SectorMesh& mesh, const double* x, double* pot) {
  for (int32_t i = 0; i < mesh.n_nodes; ++i) pot[i] = x[mesh.dof[i]] * mesh.dof_sign[i];
}

double dot(const double* a, const double* b, int32_t n) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// std::fmax's answer (a NaN entry is passed over; m is never NaN), without
// a call into the maths library for every entry.
double max_abs(const double* v, int32_t n) {
  double m = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double a = std::fabs(v[i]);
    if (a > m) m = a;
  }
  return m;
}

// Solves the assembled system of w for `sol`, which holds the start vector
// of the CG on entry. `refactorise` false solves with the factor already
// held (the matrix is the one it was made from). SOLVE_OK, or why the
// result must not be used (a non-finite value, a factorisation without
// positive pivots, no memory).
SolveStatus solve_linear(FieldWorkspace& w, const SolverSettings& s, double* sol, SolveTally& t,
                         bool refactorise = true) {
  ++t.linear_solves;
  if (s.linear_solver == LINEAR_CG) {
    CgStatus st = CG_CONVERGED;
    double res = 0.0;
    const int it = cg_solve(w.matrix, w.rhs, sol, s.max_cg_iterations, s.cg_tolerance, &res, &w.cg, &st);
    t.cg_iterations += it;
    if (it > t.cg_max_iterations) t.cg_max_iterations = it;
    if (st != CG_CONVERGED) ++t.cg_unconverged;
    if (st == CG_NOT_FINITE) return SOLVE_NOT_FINITE;
    return st == CG_NO_MEMORY ? SOLVE_NO_MEMORY : SOLVE_OK;
  }
  if (w.factorisation == FACTOR_SUPERNODAL) {
    if (refactorise) {
      ++t.factorisations;
      const FactorStatus st = chol_factorise_threads(w.chol, w.matrix, w.chol_factor, w.factor_threads);
      if (st != FACTOR_OK) return solve_status_of(st);
    }
    return solve_status_of(chol_solve(w.chol, w.chol_factor, w.rhs, sol));
  }
  if (refactorise) {
    ++t.factorisations;
    const FactorStatus st = ldl_factorise(w.ldl, w.matrix, w.factor);
    if (st != FACTOR_OK) return solve_status_of(st);
  }
  ldl_solve(w.ldl, w.factor, w.rhs, sol);
  return SOLVE_OK;
}

bool all_linear(const MaterialRecord* materials) {
  for (int code = 0; code < corvane::kRegionCount; ++code)
    if (materials[code].nonlinear != 0) return false;
  return true;
}

// The energy's slope along a Newton step, for the line search of the guarded
// rule. The field solve minimises a convex energy W(x) whose gradient is
// minus the Newton residual r, so the slope of W at x + lambda dx is
// -s(lambda), s(lambda) = r(x + lambda dx) . dx, and s falls as lambda
// rises. Element by element, with a and da the element's potentials and
// step, B and dB their flux densities, D its area and f its source,
//   s(lambda) = sum_e f_e(lambda) . da_e - nu_e(lambda) D_e (B_e + lambda dB_e) . dB_e.
// An element of a linear material adds a term linear in lambda, whose
// slope -nu D |dB|^2 is its share of da^T k_e da, k_e its Newton matrix.
// Since the Newton step solves J dx = r(x), these shares over all elements
// add up to s(0) = dx . r(x): the linear elements' part of s is known from
// the nonlinear elements alone, and only those are read again at each trial
// lambda. Allocates nothing; the sums run in element order, so the same
// solve gives the same bits on any thread.
struct LineSearch {
  const FieldWorkspace& w;
  const SectorMesh& mesh;
  const MaterialRecord* materials;
  const ElementGradient* grads;
  const double* x;
  const double* dx;
  const TableBins bins;     // a copy: read at every trial
  const bool* const table;  // regions whose material reads its B-H table
  double slope0 = 0.0;      // s(0)
  double linear = 0.0;      // -ds/dlambda of the linear elements' part
  double phi0 = 0.0;        // the nonlinear elements' part of s(0)
  static constexpr int kLineValues = FIELD_LINE_VALUES;
  // How many table elements read_step read into w.line_values.
  int32_t n_read = 0;

  LineSearch(const FieldWorkspace& w_, const SectorMesh& mesh_, const MaterialRecord* materials_,
             const ElementGradient* grads_, const TableBins& bins_, const double* x_, const double* dx_)
      : w(w_), mesh(mesh_), materials(materials_), grads(grads_), x(x_), dx(dx_), bins(bins_), table(bins.table) {}

  double reluctivity(int32_t reg, double b2, double* dnu_db2) const {
    return bins.table_reluctivity(materials[reg], reg, b2, dnu_db2);
  }

  bool any_nonlinear() const {
    for (int code = 0; code < corvane::kRegionCount; ++code)
      if (table[code]) return true;
    return false;
  }

  // Reads each table element's flux density, the step's, its area, its
  // magnet source along dx and its region once, into the workspace's line
  // values, in element order: the trials read them from there.
  void read_step() {
    const MaterialRecord& magnet = materials[corvane::kRegionMagnet];
    double* out = w.line_values;
    int32_t count = 0;
    for (int32_t e = 0; e < mesh.n_elems; ++e) {
      const int32_t reg = mesh.region[e];
      if (reg <= corvane::kRegionNone || reg >= corvane::kRegionCount || !table[reg]) continue;
      const ElementGradient& g = grads[e];
      const double d = g.area;
      if (!(d >= DEGENERATE_AREA)) continue;
      const int32_t* rows = w.elem_dof + 3 * e;
      const double* sg = w.elem_sign + 3 * e;
      double a[3], da[3];
      for (int m = 0; m < 3; ++m) {
        a[m] = sg[m] * x[rows[m]];
        da[m] = sg[m] * dx[rows[m]];
      }
      const double scale = 0.5 / d;
      double* v = out + kLineValues * count;
      v[0] = (a[0] * g.c[0] + a[1] * g.c[1] + a[2] * g.c[2]) * scale;
      v[1] = -(a[0] * g.b[0] + a[1] * g.b[1] + a[2] * g.b[2]) * scale;
      v[2] = (da[0] * g.c[0] + da[1] * g.c[1] + da[2] * g.c[2]) * scale;
      v[3] = -(da[0] * g.b[0] + da[1] * g.b[1] + da[2] * g.b[2]) * scale;
      v[4] = d;
      // A magnet's source scales with its reluctivity; a coil's is constant
      // along the step and cancels out of every difference taken of s.
      double source = 0.0;
      if (reg == corvane::kRegionMagnet) {
        double u[3];
        magnet_source_per_reluctivity(mesh, magnet, e, g, u);
        for (int m = 0; m < 3; ++m) source += u[m] * da[m];
      }
      v[5] = source;
      v[6] = static_cast<double>(reg);
      ++count;
    }
    n_read = count;
  }

  // The nonlinear elements' part of s at the `count` (1 or 2) values
  // lambda[k], into part[k]; with `newton_part`, also their share of
  // dx^T J dx, for lambda[0] = 0, where the Newton matrix was assembled.
  // From the values read_step left.
  void nonlinear_parts(const double* lambda, int count, double* part, double* newton_part) const {
    double sum[2] = {0.0, 0.0};
    double quad = 0.0;
    for (int32_t i = 0; i < n_read; ++i) {
      const double* v = w.line_values + kLineValues * i;
      const double bx = v[0], by = v[1], dbx = v[2], dby = v[3], d = v[4], source = v[5];
      const auto reg = static_cast<int32_t>(v[6]);
      const double along0 = bx * dbx + by * dby, dd = dbx * dbx + dby * dby;
      for (int k = 0; k < count; ++k) {
        const double l = lambda[k];
        const double ex = bx + l * dbx, ey = by + l * dby;
        double dnu = 0.0;
        const bool newton = k == 0 && newton_part != nullptr;
        const double nu = reluctivity(reg, ex * ex + ey * ey, newton ? &dnu : nullptr);
        sum[k] += nu * (source - d * (along0 + l * dd));
        if (newton) quad += d * (nu * dd + 2.0 * dnu * along0 * along0);
      }
    }
    for (int k = 0; k < count; ++k) part[k] = sum[k];
    if (newton_part != nullptr) *newton_part = quad;
  }

  // Reads the step once: s(0) = slope0 (r(x) . dx), the linear elements'
  // slope, the nonlinear elements' part at lambda 0, and returns s(1).
  double start(double slope_at_zero) {
    slope0 = slope_at_zero;
    read_step();
    const double at[2] = {0.0, 1.0};
    double part[2], quad = 0.0;
    nonlinear_parts(at, 2, part, &quad);
    phi0 = part[0];
    linear = slope0 - quad;
    return slope0 - linear + (part[1] - phi0);
  }

  double slope(double lambda) const {
    double part = 0.0;
    nonlinear_parts(&lambda, 1, &part, nullptr);
    return slope0 - lambda * linear + (part - phi0);
  }
};

// Within this part of slope0 of zero the energy's slope at a trial lambda
// counts as the minimum along the step.
constexpr double kLineTolerance = 0.05;
// The longest step the line search takes, in full Newton steps.
constexpr double kLongestStep = 4.0;

// The part lambda of the Newton step dx that brings the energy's slope along
// it within kLineTolerance of zero: the full step where it does, else
// regula falsi between the ends of a bracket of the minimum, or, while the
// energy still falls, the secant's zero beyond the last trial (at most
// twice as far, and kLongestStep), up to `trials` further trials. Where
// none met the tolerance, the last trial at which the energy still fell, or
// the shortest trial past the minimum when it fell at none (either one
// lowers the energy). A trial whose slope is not finite counts as past the
// minimum.
double line_search(const LineSearch& ls, double slope_at_one, int32_t trials) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double tol = kLineTolerance * ls.slope0;
  double before = 0.0, s_before = ls.slope0;  // the trial before lo
  double lo = 0.0, s_lo = ls.slope0;          // the furthest trial at which the energy still falls
  double hi = kInf, s_hi = -kInf;             // the nearest trial past the minimum
  double lambda = 1.0;
  for (int32_t trial = 0;; ++trial) {
    const double sl = trial == 0 ? slope_at_one : ls.slope(lambda);
    if (std::fabs(sl) <= tol) return lambda;
    if (sl > 0.0) {
      before = lo;
      s_before = s_lo;
      lo = lambda;
      s_lo = sl;
    } else {
      hi = lambda;
      s_hi = std::isfinite(sl) ? sl : -kInf;
    }
    if (trial == trials) break;
    if (hi < kInf) {
      lambda = s_hi > -kInf ? lo + (hi - lo) * s_lo / (s_lo - s_hi) : 0.5 * (lo + hi);
      lambda = std::fmin(std::fmax(lambda, lo + 0.1 * (hi - lo)), lo + 0.9 * (hi - lo));
    } else {
      // s falls as lambda rises, so the secant's zero lies beyond lo.
      const double secant = s_before > s_lo ? lo + (lo - before) * s_lo / (s_before - s_lo) : 2.0 * lo;
      lambda = std::fmin(std::fmin(secant, 2.0 * lo), kLongestStep);
      if (!(lambda > lo)) break;  // at the longest step already
    }
  }
  return lo > 0.0 ? lo : hi;
}

}  // namespace

double newton_line_slope(const FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                         const ElementGradient* grads, const double* x, const double* dx, double slope0,
                         double lambda) {
  const TableBins bins(materials);
  LineSearch line(w, mesh, materials, grads, bins, x, dx);
  const double at_one = line.start(slope0);
  return lambda == 1.0 ? at_one : line.slope(lambda);
}

int solve_field_ws(FieldWorkspace& w, const SectorMesh& mesh, const MaterialRecord* materials,
                   const ElementGradient* grads, const SolverSettings& s, const double currents[3], double* pot,
                   SolveTally* tally) {
  SolveTally t;
  t.solves = 1;
  const int32_t n = w.n_dof;
  double* x = w.x;
  double* dx = w.dx;
  auto finish = [&](int steps, bool converged, SolveStatus failure) {
    const bool failed = failure != SOLVE_OK;
    t.newton_steps = steps;
    t.newton_max = steps;
    t.unconverged = converged && !failed ? 0 : 1;
    t.failed = failed ? 1 : 0;
    t.failure = failure;
    if (tally != nullptr) *tally = t;
    return steps;
  };
  if (s.linear_solver != w.linear_solver) return finish(0, false, SOLVE_WRONG_SOLVER);
  const bool guarded = s.step_rule == NEWTON_GUARDED;
  // With dnu = 0 everywhere the Newton matrix equals the Picard matrix bit
  // for bit (nu K + 0), so the Picard factor serves every Newton step.
  const bool keep_factor = all_linear(materials);

  for (int32_t i = 0; i < n; ++i) x[i] = 0.0;
  for (int32_t i = 0; i < mesh.n_nodes; ++i) x[mesh.dof[i]] = mesh.dof_sign[i] * pot[i];

  assemble_fixed_part(w, mesh, materials, grads, currents);
  const TableBins bins(materials);
  assemble_on_fixed_part(w, mesh, materials, grads, bins, pot, x, currents, 0);
  apply_dirichlet_ws(w);
  SolveStatus why = solve_linear(w, s, x, t);
  if (why == SOLVE_OK && !std::isfinite(norm2(x, n))) why = SOLVE_NOT_FINITE;
  if (why != SOLVE_OK) return finish(0, false, why);  // pot keeps the warm start
  scatter(mesh, x, pot);

  int steps = 0;
  // The guarded step: each Newton step is taken as far as the energy falls
  // along it (line_search). Near the answer the full step lands at the
  // minimum and is kept, so Newton converges quadratically there. Away from
  // it the full step falls short while the elements in saturation change
  // segment of a B-H table of straight segments (the energy still falls
  // where it ends, by a fifth to a third of its first slope), and it
  // overshoots where a step crosses the knee of a curve.
  LineSearch line(w, mesh, materials, grads, bins, x, dx);
  const bool search = guarded && s.max_line_trials > 0 && line.any_nonlinear();
  double last_dn = 0.0, last_dmax = 0.0;  // ||dx|| and max |dx_i| of the step before
  // Near the answer the full step meets the minimum: after a step whose
  // full length did, a step under kQuadraticShrink of it is taken whole
  // without the search, and the step after that is searched again.
  constexpr double kQuadraticShrink = 0.25;
  bool full_was_minimum = false;
  for (int32_t step = 1; step <= s.max_newton_iterations; ++step) {
    steps = step;
    assemble_on_fixed_part(w, mesh, materials, grads, bins, pot, x, currents, 1);
    apply_dirichlet_ws(w);
    double norm = norm2(x, n);
    if (norm < 1e-30) norm = 1.0;
    const double xmax = max_abs(x, n);
    for (int32_t i = 0; i < n; ++i) dx[i] = 0.0;
    why = solve_linear(w, s, dx, t, !keep_factor);
    const double dn = norm2(dx, n);
    if (why == SOLVE_OK && !std::isfinite(dn)) why = SOLVE_NOT_FINITE;
    // The step is not applied when it failed: pot keeps the last finite iterate.
    if (why != SOLVE_OK) return finish(steps, false, why);
    const double dmax = max_abs(dx, n);
    double applied = guarded ? 1.0 : s.relaxation;  // part of dx taken
    const bool whole = full_was_minimum && dn < kQuadraticShrink * last_dn;
    full_was_minimum = false;
    const double slope0 = search && !whole ? dot(w.rhs, dx, n) : 0.0;
    if (slope0 > 0.0 && std::isfinite(slope0)) {
      const double at_one = line.start(slope0);
      full_was_minimum = std::fabs(at_one) <= kLineTolerance * slope0;
      applied = line_search(line, at_one, s.max_line_trials);
      if (applied > 1.0) ++t.step_extensions;
      if (applied < 1.0) ++t.step_shortenings;
    }
    for (int32_t i = 0; i < n; ++i) x[i] += applied * dx[i];
    scatter(mesh, x, pot);
    t.last_ratio = dn / norm;
    const bool local = s.newton_local_tolerance > 0.0;
    const bool local_ok = !local || dmax <= s.newton_local_tolerance * xmax;
    if (t.last_ratio < s.newton_tolerance && local_ok) return finish(steps, true, SOLVE_OK);
    // The error left after this step, from the rate at which the steps
    // shrink: when each is at most q of the one before, what remains beyond
    // this one is below q / (1 - q) of it. Once the steps fall by half or
    // more, that bound, not the step itself, is held to the tolerances, both
    // of them, so that the solve ends a step earlier with the same
    // guarantee. The guarded rule alone, after a step of full length: the
    // damped reference step leaves a part of every correction undone, and a
    // lengthened or shortened one moved another way than dx.
    if (guarded && applied == 1.0 && last_dn > 0.0 && (!local || last_dmax > 0.0)) {
      const double q = dn / last_dn, q_local = local ? dmax / last_dmax : 0.0;
      if (q < 0.5 && q_local < 0.5 && dn * q / (1.0 - q) < s.newton_tolerance * norm &&
          (!local || dmax * q_local / (1.0 - q_local) <= s.newton_local_tolerance * xmax)) {
        return finish(steps, true, SOLVE_OK);
      }
    }
    last_dn = dn;
    last_dmax = dmax;
  }
  return finish(steps, false, SOLVE_OK);
}

int solve_field(const SectorMesh& mesh, const MaterialRecord* materials, const ElementGradient* grads,
                const SolverSettings& s, const double currents[3], double* pot, SolveTally* tally) {
  FieldWorkspace w;
  if (field_workspace_init(w, mesh, s.linear_solver) != SOLVE_OK) return -1;
  const int steps = solve_field_ws(w, mesh, materials, grads, s, currents, pot, tally);
  field_workspace_free(&w);
  return steps;
}
