#include "run/fea_driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mesh/airgap_band.h"
#include "run/chain_pool.h"
#include "mesh/fea_records.h"
#include "field/field_post.h"
#include "run/geometry_cache.h"
#include "linalg/large_block.h"
#include "field/material.h"
#include "field/rotor.h"
#include "run/run_status.h"
#include "mesh/sector_geometry.h"
#include "mesh/sector_mesh.h"
#include "field/winding.h"

#include "run/field_analysis.h"

using namespace field_run;

namespace field_run {

// Every figure the result reports and every series the caller reads (the
// field arrays are checked as each solve ends).
bool FieldAnalysis::figures_finite() const {
  const FeaResult& r = record_->result;
  for (double v : {r.avg_torque, r.torque_ripple, r.avg_torque_vw, r.torque_vw_ripple, r.park_gamma, r.ld_incremental,
                   r.lq_incremental})
    if (!std::isfinite(v)) return false;
  for (const double* s : {r.angle, r.torque, r.torque_vw, r.flux_a, r.flux_b, r.flux_c, r.emf_a, r.emf_b, r.emf_c}) {
    if (s == nullptr) continue;
    for (int32_t k = 0; k < r.n_steps; ++k)
      if (!std::isfinite(s[k])) return false;
  }
  for (int32_t j = 0; j < r.n_skew_sectors && j < 16; ++j)
    if (!std::isfinite(r.sector_avg_torque[j])) return false;
  return true;
}

std::string FieldAnalysis::mesh_settings_text() const {
  return "radial_layers " + std::to_string(settings_run_.radial_layers) + ", airgap_layers " +
         std::to_string(settings_run_.airgap_layers) + ", angular_divisions " +
         std::to_string(settings_run_.angular_divisions) + ", rotor_steps " + std::to_string(n_steps_) +
         ", skew_sectors " + std::to_string(n_sec_) +
         (result_copies_ > 1 ? ", points " + std::to_string(result_copies_) : std::string());
}

std::string FieldAnalysis::too_large_reason(double bytes) const {
  // A count beyond any memory is named as more than the budget, not as a
  // figure of exabytes.
  const std::string need = bytes < 1.0e15 ? "about " + mib_text(bytes) : "far more than";
  return "the mesh would need " + need + (bytes < 1.0e15 ? " of the " : " the ") + mib_text(kRunMemoryBudget) +
         " a run may take (" + mesh_settings_text() + ")";
}

bool FieldAnalysis::decode() {
  if (const RecordRefusal r = check_record_values(in_); r.refused)
    return fail(r.degenerate ? FEA_RUN_DEGENERATE_GEOMETRY : FEA_RUN_INVALID_INPUT, r.reason);
  if (!input_is_finite(in_)) return fail(FEA_RUN_INVALID_INPUT);
  if (options_.slot_shape != nullptr)
    if (const RecordRefusal r = check_slot_shape(*options_.slot_shape); r.refused)
      return fail(FEA_RUN_INVALID_INPUT, r.reason);
  geom_ = machine_geometry_from_input(in_, options_.slot_shape);
  drive_ = drive_settings_from_input(in_);
  settings_run_ = run_settings_from_input(in_);
  n_steps_ = settings_run_.rotor_steps;
  n_sec_ = settings_run_.skew_sectors;
  skew_offsets(in_, n_sec_, offsets_);
  len_s_ = n_sec_ >= 2 ? geom_.stack_length / static_cast<double>(n_sec_) : geom_.stack_length;
  reference_ = options_.linear_solver == LINEAR_CG;
  const bool half_wave = !reference_ && options_.step_symmetry == STEPS_HALF_WAVE && n_steps_ % 2 == 0;
  solved_steps_ = half_wave ? n_steps_ / 2 : n_steps_;
  return true;
}

bool FieldAnalysis::mesh_and_wind() {
  // The sector holds a whole period of the winding (a single-layer winding
  // may need twice the machine's smallest sector).
  const int32_t symmetry = winding_sector_symmetry(geom_, drive_);
  GeometryKey key;
  key.geom = geom_;
  key.run = settings_run_;
  key.run.skew_sectors = 0;
  key.drive = drive_;
  key.drive.speed_rpm = key.drive.id_a = key.drive.iq_a = 0.0;
  key.symmetry = symmetry;
  key.linear_solver = options_.linear_solver;
  key.factorisation = options_.factorisation;
  if (cache_ != nullptr && cache_->prepared && same_geometry(cache_->prepared->key, key)) {
    geo_ = cache_->prepared.get();
    geo_->restore_labels();
    reused_geometry_ = true;
  } else if (!build_geometry(key)) {
    return false;
  }
  const double per_step = static_cast<double>(geo_->mesh.n_nodes) + 3.0 * static_cast<double>(geo_->mesh.n_elems);
  const double fields = per_step * static_cast<double>(n_steps_) * (n_sec_ > 1 ? 1.0 + n_sec_ : 1.0);
  // The mesh's own count, now known, before any solver or result array.
  if (const double bytes =
          run_memory_estimate(static_cast<double>(geo_->mesh.n_nodes), n_steps_, n_sec_, result_copies_);
      !(bytes <= kRunMemoryBudget))
    return fail(FEA_RUN_MESH_TOO_LARGE, too_large_reason(bytes));
  if (!(fields <= kMaxResultDoubles)) {
    return fail(FEA_RUN_MESH_TOO_LARGE, "the results of " + std::to_string(n_steps_) + " rotor steps on " +
                                            std::to_string(geo_->mesh.n_nodes) + " nodes would exceed 2 GiB");
  }
  g_ = geo_->mesh.symmetry < 1 ? 1 : geo_->mesh.symmetry;
  return true;
}

// Meshes and winds the geometry of `key` into the cache (whose old
// geometry goes first, so that the two are never held at once) or into the
// run's own parts.
bool FieldAnalysis::build_geometry(const GeometryKey& key) {
  if (cache_ != nullptr) cache_->prepared.reset();
  // Parts that do not fit are named before anything is planned (radii
  // that do not nest are left to the mesher's own refusal).
  MachineRadii radii;
  if (geom_.slots >= 1 && geom_.pole_pairs >= 1 && compute_radii(geom_, radii) && radii_resolvable(geom_, radii)) {
    if (const GeometryFit fit = geometry_fit(geom_, radii); fit != FIT_OK)
      return fail(FEA_RUN_GEOMETRY_DOES_NOT_FIT, geometry_fit_reason(fit, in_));
    if (const RecordRefusal r = check_record_section(in_); r.refused)
      return fail(r.does_not_fit ? FEA_RUN_GEOMETRY_DOES_NOT_FIT : FEA_RUN_INVALID_INPUT, r.reason);
  }
  // The whole run's memory, from the mesh estimate, before anything is built.
  MeshEstimate estimate;
  const MeshStatus planned = estimate_sector_mesh(geom_, settings_run_.radial_layers, settings_run_.airgap_layers,
                                                  estimate, key.symmetry, n_steps_, settings_run_.angular_divisions);
  if (planned == MESH_OK || planned == MESH_TOO_LARGE) {
    const double bytes =
        run_memory_estimate(kNodesPerEstimatedPoint * estimate.points, n_steps_, n_sec_, result_copies_);
    if (!(bytes <= kRunMemoryBudget)) return fail(FEA_RUN_MESH_TOO_LARGE, too_large_reason(bytes));
    if (planned == MESH_TOO_LARGE) {
      // Within memory but not within the mesher's point, shape or work limits.
      return fail(FEA_RUN_MESH_TOO_LARGE, "the mesh would be too fine to build: about " +
                                              std::to_string(static_cast<long long>(estimate.points)) +
                                              " points, elements up to " +
                                              std::to_string(static_cast<long long>(estimate.aspect)) +
                                              " times as long as wide (" + mesh_settings_text() + ")");
    }
  }
  auto made = std::make_unique<PreparedGeometry>();
  made->key = key;
  const MeshPoll poll{options_.cancel, options_.cancel_user};
  const MeshStatus built =
      build_sector_mesh(geom_, settings_run_.radial_layers, settings_run_.angular_divisions,
                        settings_run_.airgap_layers, made->mesh, nullptr, key.symmetry, n_steps_, &poll);
  if (built == MESH_CANCELLED) cancelled_ = true;
  if (built != MESH_OK) return fail(run_status_of(built));
  if (const WindingResult wound = assign_winding(made->mesh, geom_, drive_); wound != WINDING_OK)
    return fail(run_status_of(wound));
  made->keep_labels();
  if (cache_ != nullptr) {
    cache_->prepared = std::move(made);
    geo_ = cache_->prepared.get();
  } else {
    own_geo_ = std::move(made);
    geo_ = own_geo_.get();
  }
  return true;
}

// Materials indexed by region code: air, coils and the unused codes are
// vacuum; each iron follows its own table laminated by the stacking factor
// when the caller gave tables, else both the built-in curve (a copy each) or
// a linear permeability; the magnet is linear with its remanence.
bool FieldAnalysis::set_up_materials() {
  for (MaterialRecord& m : materials_) m = material_linear(1.0);
  const bool tables = options_.stator_iron != nullptr && options_.rotor_iron != nullptr;
  for (int code : {corvane::kRegionRotorIron, corvane::kRegionStatorIron}) {
    if (tables) {
      const BhTable& t = code == corvane::kRegionRotorIron ? *options_.rotor_iron : *options_.stator_iron;
      const MaterialResult st = material_laminated_steel(t, in_.stacking_factor, materials_[code]);
      if (st != MATERIAL_OK) return fail(run_status_of(st));
    } else if (in_.steel_nonlinear != 0) {
      if (const MaterialResult st = material_builtin_steel(materials_[code]); st != MATERIAL_OK)
        return fail(run_status_of(st));
    } else {
      materials_[code] = material_linear(in_.steel_mu_r);
    }
  }
  materials_[corvane::kRegionMagnet] = material_magnet(in_.remanence_t, in_.recoil_mu_r);
  return true;
}

// Gradients, settings and the solver structure, built once and shared by
// every solve of the run.
bool FieldAnalysis::set_up_solver() {
  if (geo_->grads == nullptr) geo_->grads = element_gradients(geo_->mesh);
  if (geo_->grads == nullptr) return fail(FEA_RUN_OUT_OF_MEMORY);
  if (reference_) {
    solver_settings_cg(settings_);
  } else {
    solver_settings_default(settings_);
  }
  if (options_.max_newton_iterations >= 0) settings_.max_newton_iterations = options_.max_newton_iterations;
  if (options_.newton_local_tolerance >= 0.0) settings_.newton_local_tolerance = options_.newton_local_tolerance;
  if (geo_->solver_ready) return true;
  SolveStatus built =
      field_workspace_init_structure(geo_->solver, geo_->mesh, settings_.linear_solver, options_.factorisation);
  if (built != SOLVE_OK) return fail(run_status_of(built));
  const FieldWorkspace& w = geo_->solver;
  if (reference_ || w.linear_solver != LINEAR_DIRECT || w.factorisation != FACTOR_SUPERNODAL ||
      !chol_orders_by_dissection(w.n_dof))
    return finish_analysis();  // here and now, with no stand-in
  // The stand-in copies the structure from this view, taken before the
  // analysis starts to write into the workspace. On every number of
  // threads the open circuit is solved on the stand-in, so its figures do
  // not depend on the number; on one the analysis follows it.
  const FieldWorkspace view = geo_->solver;
  built = analysis_.begin(geo_->solver, view, requested_threads() > 1);
  if (built != SOLVE_OK) return fail(run_status_of(built));
  return true;
}

int32_t FieldAnalysis::requested_threads() const {
  const auto cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  return options_.threads > 0 ? std::min(options_.threads, cores) : cores;
}

// The stand-in (if any) released, the analysis made (on this thread when
// none took it) and the workspace ready for the pool; on a failure the
// workspace is left empty.
bool FieldAnalysis::finish_analysis() {
  SolveStatus status = analysis_.finish(geo_->solver);
  // Its own parts here, where the pool's memory is taken from.
  if (status == SOLVE_OK) status = field_workspace_own_parts(geo_->solver);
  if (status != SOLVE_OK) {
    field_workspace_free(&geo_->solver);
    return fail(run_status_of(status));
  }
  geo_->solver_ready = true;
  return true;
}

bool FieldAnalysis::allocate_result() {
  record_ = static_cast<FeaResultRecord*>(std::calloc(1, sizeof(FeaResultRecord)));
  if (record_ == nullptr) return false;
  FeaResult& r = record_->result;
  record_->stats.n_dof = geo_->mesh.n_dof;
  record_->stats.geometry_reused = reused_geometry_ ? 1 : 0;
  record_->stats.factorisation = geo_->solver.factorisation;
  const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
  const auto ne = static_cast<std::size_t>(geo_->mesh.n_elems);
  const auto ns = static_cast<std::size_t>(n_steps_);
  const auto nk = static_cast<std::size_t>(n_sec_);
  r.n_steps = n_steps_;
  r.n_nodes = geo_->mesh.n_nodes;
  r.n_elems = geo_->mesh.n_elems;
  r.n_skew_sectors = n_sec_;
  r.nodes = alloc_doubles(2 * nn);
  r.tris = static_cast<int32_t*>(std::calloc(3 * ne, sizeof(int32_t)));
  r.regions = static_cast<int32_t*>(std::calloc(ne ? ne : 1, sizeof(int32_t)));
  r.az = alloc_doubles(ns * nn);
  r.bx = alloc_doubles(ns * ne);
  r.by = alloc_doubles(ns * ne);
  r.bmag = alloc_doubles(ns * ne);
  bool ok = r.nodes && r.tris && r.regions && r.az && r.bx && r.by && r.bmag;
  for (double** s :
       {&r.angle, &r.torque, &r.torque_vw, &r.flux_a, &r.flux_b, &r.flux_c, &r.emf_a, &r.emf_b, &r.emf_c}) {
    *s = alloc_doubles(ns);
    ok = ok && *s != nullptr;
  }
  if (n_sec_ > 1) {
    r.sector_torque = alloc_doubles(ns * nk);
    r.sector_az = alloc_doubles(ns * nk * nn);
    r.sector_bx = alloc_doubles(ns * nk * ne);
    r.sector_by = alloc_doubles(ns * nk * ne);
    r.sector_bmag = alloc_doubles(ns * nk * ne);
    ok = ok && r.sector_torque && r.sector_az && r.sector_bx && r.sector_by && r.sector_bmag;
  }
  pot_ = alloc_doubles(nn);
  if (!ok || pot_ == nullptr) return false;
  for (std::size_t i = 0; i < nn; ++i) {
    r.nodes[2 * i] = geo_->mesh.x[i];
    r.nodes[2 * i + 1] = geo_->mesh.y[i];
  }
  std::memcpy(r.tris, geo_->mesh.tris, 3 * ne * sizeof(int32_t));
  std::memcpy(r.regions, geo_->mesh.region,
              ne * sizeof(int32_t));  // rotor angle 0
  r.symmetry = g_;
  r.anti_periodic = geo_->mesh.anti_periodic != 0 ? 1 : 0;
  for (int i = 0; i < 16; ++i) r.sector_offsets[i] = offsets_[i];
  r.magnet_piece = static_cast<int32_t*>(std::calloc(ne ? ne : 1, sizeof(int32_t)));
  if (r.magnet_piece == nullptr) return false;
  MachineRadii radii;
  const bool radii_ok = compute_radii(geom_, radii);
  for (std::size_t e = 0; e < ne; ++e)
    r.magnet_piece[e] = radii_ok && geo_->mesh.region[e] == corvane::kRegionMagnet
                            ? pole_index(geom_, radii, geo_->mesh.centroid_angle[e], nullptr)
                            : -1;
  for (int32_t k = 0; k < n_steps_; ++k) r.angle[k] = static_cast<double>(geom_.pole_pairs) * rotor_step_angle(k);
  return true;
}

// The torque annulus is the airgap. The stress integral gives the torque on
// the body inside it: the rotor of an inner-rotor machine, the stator of an
// outer-rotor one, whose rotor feels the opposite torque.
void FieldAnalysis::find_torque_annulus() {
  const bool outer = geom_.outer_rotor == 1;
  const corvane::AirgapBand gap = corvane::airgapBand(geom_.stator_inner_d, geom_.stator_outer_d, geom_.airgap, outer);
  r1_ = gap.inner;
  r2_ = gap.outer;
  torque_sign_ = outer ? -1.0 : 1.0;
}

// The d axis from the open-circuit flux linkages with the rotor at the
// centre of the skew span (offset 0 without skew). Its solution is the start
// of every later solve.
bool FieldAnalysis::find_park_angle() {
  const double centre = skew_span_centre(offsets_, n_sec_);
  set_rotor_angle(geo_->mesh, geom_, centre);
  const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
  if (const OpenCircuit* kept = geo_->open_circuit.get();
      kept != nullptr && kept->matches(materials_, centre, settings_, geo_->mesh.n_nodes)) {
    // The same solve of the same system: its solution, angle and effort.
    std::memcpy(pot_, kept->pot.data(), nn * sizeof(double));
    record_->result.park_gamma = kept->park_gamma;
    tally_add(record_->stats.extra, kept->tally);
    record_->stats.open_circuit_reused = 1;
  } else {
    geo_->open_circuit.reset();
    const double zero[3] = {0.0, 0.0, 0.0};
    SolveTally t;
    // The pool waits for this solve: on a large mesh its factorisations
    // take the pool's threads (the same factor on any number), or all but
    // the one that makes the analysis while it runs on the stand-in.
    FieldWorkspace& w = analysis_.pending() ? analysis_.stand_in() : geo_->solver;
    if (geo_->mesh.n_dof >= PARALLEL_FACTOR_MIN_DOF)
      w.factor_threads = analysis_.pending() ? std::max(1, requested_threads() - 1) : pool_threads_;
    solve_field_ws(w, geo_->mesh, materials_, geo_->grads, settings_, zero, pot_, &t);
    w.factor_threads = 1;
    tally_add(record_->stats.extra, t);
    if (t.failed != 0) return fail(run_status_of(t.failure));
    const double gm = static_cast<double>(g_);
    double psi[3];
    for (int j = 0; j < 3; ++j) psi[j] = phase_flux_linkage(geo_->mesh, pot_, geom_.stack_length, j) * gm;
    // The amplitude-invariant Clarke transform (the 2/3 scaling of
    // park_transform): for balanced flux linkages psi_j = Psi cos(g - j 2 pi /
    // 3) it gives alpha = Psi cos g and beta = Psi sin g, so the angle of
    // (alpha, beta) is the electrical angle g of the magnet flux, and a
    // zero-sequence part common to the three phases (triplen harmonics)
    // cancels out of both. With the same scaling as the Park transform,
    // park_transform at g puts the whole open-circuit flux on the d axis.
    const double alpha =
        2.0 / 3.0 * (psi[0] + std::cos(-2.0 * kPi / 3.0) * psi[1] + std::cos(2.0 * kPi / 3.0) * psi[2]);
    const double beta = -2.0 / 3.0 * (std::sin(-2.0 * kPi / 3.0) * psi[1] + std::sin(2.0 * kPi / 3.0) * psi[2]);
    record_->result.park_gamma = std::atan2(beta, alpha);
    if (cache_ != nullptr) keep_open_circuit(centre, t);
  }
  set_inductance_pairs();
  return true;
}

void FieldAnalysis::set_inductance_pairs() {
  // Current step of the central differences Ld, Lq = dpsi / di. Their error
  // has two parts: the curvature of the saturating psi(i), relative
  // (delta / I)^2 / 6 for a curve that bends on the scale of the current I,
  // and the flux linkages' own error from the Newton tolerance, divided by
  // 2 delta. 2 % of the larger current component keeps the first below
  // 1e-4; the 0.5 A floor keeps the second bounded at open circuit and at
  // small currents, where a step in proportion would vanish.
  delta_ = std::fmax(0.5, 0.02 * std::fmax(std::fabs(drive_.id_a), std::fabs(drive_.iq_a)));
  const double pairs[4][2] = {{drive_.id_a + delta_, drive_.iq_a},
                              {drive_.id_a - delta_, drive_.iq_a},
                              {drive_.id_a, drive_.iq_a + delta_},
                              {drive_.id_a, drive_.iq_a - delta_}};
  std::memcpy(pairs_, pairs, sizeof pairs_);
}

// Keeps this run's open-circuit solve for the next run of the geometry. A
// copy that cannot be made is not kept.
void FieldAnalysis::keep_open_circuit(double centre, const SolveTally& tally) {
  try {
    auto oc = std::make_unique<OpenCircuit>();
    for (int code = 0; code < corvane::kRegionCount; ++code) oc->materials[code] = copy_material(materials_[code]);
    oc->rotor_angle = centre;
    oc->settings = settings_;
    oc->pot.assign(pot_, pot_ + geo_->mesh.n_nodes);
    oc->park_gamma = record_->result.park_gamma;
    oc->tally = tally;
    geo_->open_circuit = std::move(oc);
  } catch (const std::bad_alloc&) {
    geo_->open_circuit.reset();
  }
}

// The list of solves after the open-circuit one. The reference method
// solves the rotor steps first and the inductance solves after them, one
// warm start carried through all; the chains take the inductance solves
// first (they start next to the open-circuit solution they need least
// change from) and then the rotor steps.
SolveItem FieldAnalysis::item_at(int64_t j) const {
  const int64_t n = n_sec_;
  const int64_t dq = 4 * n;
  const int64_t steps = static_cast<int64_t>(solved_steps_) * n;
  if (reference_) {
    if (j < steps) return {true, static_cast<int32_t>(j / n), static_cast<int32_t>(j % n)};
    j -= steps;
    return {false, static_cast<int32_t>(j / n), static_cast<int32_t>(j % n)};
  }
  if (j < dq) return {false, static_cast<int32_t>(j / n), static_cast<int32_t>(j % n)};
  j -= dq;
  return {true, static_cast<int32_t>(j / n), static_cast<int32_t>(j % n)};
}

// Worker `index` solves with the first workspace (index 0) or with clone
// index - 1 of it, made here unless an earlier run of the geometry left it.
bool FieldAnalysis::prepare_worker(ChainWorker& wk, int32_t index) {
  const auto ne = static_cast<std::size_t>(geo_->mesh.n_elems);
  const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
  if (index == 0) {
    wk.ws = &geo_->solver;
  } else {
    const auto at = static_cast<std::size_t>(index - 1);
    std::vector<std::unique_ptr<OwnedWorkspace>>& clones = geo_->clones;
    // The slots exist already (start_pool); an earlier run may have filled this one.
    if (at >= clones.size()) return false;
    if (!clones[at]) {
      std::unique_ptr<OwnedWorkspace> made(new (std::nothrow) OwnedWorkspace());
      if (!made || field_workspace_clone(made->w, solver_view_) != SOLVE_OK) return false;
      clones[at] = std::move(made);
    }
    wk.ws = &clones[at]->w;
  }
  wk.region = static_cast<int32_t*>(std::malloc((ne ? ne : 1) * sizeof(int32_t)));
  wk.mag_x = alloc_doubles(ne);
  wk.mag_y = alloc_doubles(ne);
  wk.pot = alloc_doubles(nn);
  if (wk.region == nullptr || wk.mag_x == nullptr || wk.mag_y == nullptr || wk.pot == nullptr) return false;
  wk.mesh = geo_->mesh;
  wk.mesh.region = wk.region;
  wk.mesh.mag_x = wk.mag_x;
  wk.mesh.mag_y = wk.mag_y;
  return true;
}

// Every chain starts from the open-circuit state: its solution and the
// rotor labels it was solved with.
void FieldAnalysis::start_chain(ChainWorker& wk, int32_t /*chain*/) {
  const auto ne = static_cast<std::size_t>(geo_->mesh.n_elems);
  std::memcpy(wk.pot, pot_, static_cast<std::size_t>(geo_->mesh.n_nodes) * sizeof(double));
  std::memcpy(wk.region, geo_->mesh.region, ne * sizeof(int32_t));
  std::memcpy(wk.mag_x, geo_->mesh.mag_x, ne * sizeof(double));
  std::memcpy(wk.mag_y, geo_->mesh.mag_y, ne * sizeof(double));
}

void FieldAnalysis::run_item(ChainWorker& wk, int64_t j) {
  const SolveItem it = item_at(j);
  FeaResult& r = record_->result;
  const int32_t n = n_sec_;
  const double gm = static_cast<double>(g_);
  const double gamma = r.park_gamma;
  double cur[3];
  if (it.step) {
    const double theta_m = rotor_step_angle(it.index);
    phase_currents(static_cast<double>(geom_.pole_pairs) * theta_m + gamma, drive_.id_a, drive_.iq_a, cur);
    set_rotor_angle_band(wk.mesh, geom_, theta_m + offsets_[it.sector], band_.data(), n_band_);
  } else {
    phase_currents(gamma, pairs_[it.index][0], pairs_[it.index][1], cur);
    set_rotor_angle_band(wk.mesh, geom_, 0.0 + offsets_[it.sector], band_.data(), n_band_);
  }
  SolveTally& t = item_tally_[static_cast<std::size_t>(j)];
  solve_field_ws(*wk.ws, wk.mesh, materials_, geo_->grads, settings_, cur, wk.pot, &t);
  if (t.failed != 0) {
    active_pool_->fail();
    return;
  }
  double flux[3];
  for (int p = 0; p < 3; ++p) flux[p] = phase_flux_linkage(wk.mesh, wk.pot, len_s_, p) * gm;
  if (!it.step) {
    const std::size_t row = static_cast<std::size_t>(n_steps_ + it.index) * static_cast<std::size_t>(n) +
                            static_cast<std::size_t>(it.sector);
    std::memcpy(&item_flux_[3 * row], flux, sizeof flux);
    if (keep_dq_pots_) {
      const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
      const std::size_t at =
          static_cast<std::size_t>(it.index) * static_cast<std::size_t>(n) + static_cast<std::size_t>(it.sector);
      std::memcpy(&dq_pots_[at * nn], wk.pot, nn * sizeof(double));
    }
    return;
  }
  const double torque = torque_sign_ * airgap_torque(wk.mesh, geo_->grads, wk.pot, r1_, r2_, len_s_) * gm;
  store_step(wk, it.index, it.sector, torque, flux);
  if (solved_steps_ < n_steps_) mirror_step(it.index, it.sector);
}

void FieldAnalysis::store_step(const ChainWorker& wk, int32_t k, int32_t sector, double torque, const double flux[3]) {
  FeaResult& r = record_->result;
  const int32_t n = n_sec_;
  const std::size_t row = static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(sector);
  item_torque_[row] = torque;
  std::memcpy(&item_flux_[3 * row], flux, 3 * sizeof(double));
  const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
  const auto ne = static_cast<std::size_t>(geo_->mesh.n_elems);
  const std::size_t out_row = frame_row(k, sector, n);
  double* az = n > 1 ? r.sector_az : r.az;
  double* bx = n > 1 ? r.sector_bx : r.bx;
  double* by = n > 1 ? r.sector_by : r.by;
  double* bm = n > 1 ? r.sector_bmag : r.bmag;
  std::memcpy(az + out_row * nn, wk.pot, nn * sizeof(double));
  element_flux_density(wk.mesh, geo_->grads, wk.pot, bx + out_row * ne, by + out_row * ne, bm + out_row * ne);
  if (step_done_[static_cast<std::size_t>(k)].fetch_add(1) + 1 == n) active_pool_->step_finished();
}

// Step k + N / 2 of one sector from step k: A, B and the flux linkages
// with the opposite sign, |B| and the torque as they are.
void FieldAnalysis::mirror_step(int32_t k, int32_t sector) {
  FeaResult& r = record_->result;
  const int32_t n = n_sec_;
  const int32_t km = k + solved_steps_;
  const std::size_t row = static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(sector);
  const std::size_t mrow =
      static_cast<std::size_t>(km) * static_cast<std::size_t>(n) + static_cast<std::size_t>(sector);
  item_torque_[mrow] = item_torque_[row];
  for (int p = 0; p < 3; ++p) item_flux_[3 * mrow + p] = -item_flux_[3 * row + p];
  const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
  const auto ne = static_cast<std::size_t>(geo_->mesh.n_elems);
  const std::size_t from = frame_row(k, sector, n);
  const std::size_t to = frame_row(km, sector, n);
  double* az = n > 1 ? r.sector_az : r.az;
  double* bx = n > 1 ? r.sector_bx : r.bx;
  double* by = n > 1 ? r.sector_by : r.by;
  double* bm = n > 1 ? r.sector_bmag : r.bmag;
  for (std::size_t i = 0; i < nn; ++i) az[to * nn + i] = -az[from * nn + i];
  for (std::size_t e = 0; e < ne; ++e) {
    bx[to * ne + e] = -bx[from * ne + e];
    by[to * ne + e] = -by[from * ne + e];
  }
  std::memcpy(bm + to * ne, bm + from * ne, ne * sizeof(double));
  if (step_done_[static_cast<std::size_t>(km)].fetch_add(1) + 1 == n) active_pool_->step_finished();
}

// Every solve after the open-circuit one, on a pool of threads. The pool
// starts before the open-circuit solve: each thread makes its workspace
// and the rotor labels of its worker meanwhile, then waits for the
// solution every chain starts from. Progress is reported on the caller's
// thread, step by step in order, as soon as all sectors of a step and of
// the steps before it are stored.
bool FieldAnalysis::start_pool() {
  const int64_t total = item_count();
  // Every chain starts from the labels of the open-circuit solve, which
  // relabelled the whole mesh: a turn of the rotor relabels the band alone.
  band_.resize(static_cast<std::size_t>(std::max<int32_t>(geo_->mesh.n_elems, 1)));
  n_band_ = rotor_band_elements(geo_->mesh, geom_, band_.data());
  allocate_items();
  // The chains split the list by expected work, not by count: an inductance
  // solve starts from a field close to its own and takes about half the
  // linear solves of a rotor step (4 against 7 to 14 on the default design),
  // so it weighs 1 and a step 2. On the default design the longest chain
  // falls from 29 linear solves to 24.
  const int32_t planned = options_.chains > 0 ? options_.chains : FEA_CHAINS;
  const int32_t chains = reference_ ? 1 : static_cast<int32_t>(std::min<int64_t>(planned, total));
  pool_.split(total, chains, [this](int64_t j) { return item_at(j).step ? 2 : 1; });
  const int32_t threads = plan_threads(chains);
  pool_threads_ = threads;
  // The clones copy the structure from this view, taken before the
  // open-circuit solve starts to work in the first workspace.
  solver_view_ = geo_->solver;
  return pool_.start(*this, threads);
}

// What every solve of the list stores into, cleared.
void FieldAnalysis::allocate_items() {
  item_torque_.assign(static_cast<std::size_t>(n_steps_) * static_cast<std::size_t>(n_sec_), 0.0);
  item_flux_.assign(3 * static_cast<std::size_t>(n_steps_ + 4) * static_cast<std::size_t>(n_sec_), 0.0);
  item_tally_.assign(static_cast<std::size_t>(item_count()), SolveTally{});
  step_done_.reset(new std::atomic<int32_t>[static_cast<std::size_t>(n_steps_)]);
  for (int32_t k = 0; k < n_steps_; ++k) step_done_[static_cast<std::size_t>(k)].store(0);
  if (keep_dq_pots_)
    dq_pots_.assign(static_cast<std::size_t>(4 * n_sec_) * static_cast<std::size_t>(geo_->mesh.n_nodes), 0.0);
}

// Threads for `chains` chains: as many as asked (the hardware's without a
// count), no more than the chains, and within the memory the run leaves
// for the workspaces; the slots of the workspaces they need are made.
int32_t FieldAnalysis::plan_threads(int32_t chains) const {
  int32_t threads = options_.threads;
  if (threads <= 0) threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const double per_worker = field_workspace_clone_bytes(geo_->solver) + static_cast<double>(geo_->mesh.n_elems) * 20.0 +
                            static_cast<double>(geo_->mesh.n_nodes) * 8.0;
  // The pool's further workspaces share what the run's budget leaves.
  const double left = std::max(0.0, kRunMemoryBudget - run_memory_estimate(static_cast<double>(geo_->mesh.n_nodes),
                                                                           n_steps_, n_sec_, result_copies_));
  const double fit = std::floor(std::min(pool_budget_bytes(), left) / std::max(per_worker, 1.0));
  threads = std::min(threads, chains);
  if (fit < static_cast<double>(threads)) threads = std::max(1, static_cast<int32_t>(fit));
  if (geo_->clones.size() < static_cast<std::size_t>(threads - 1))
    geo_->clones.resize(static_cast<std::size_t>(threads - 1));
  return threads;
}

bool FieldAnalysis::solve_positions(FeaProgressCallback progress, void* user) {
  int32_t reported = 0;
  auto report = [&]() {
    // A cancel stops every chain after the solve it is in.
    if (cancel_requested()) pool_.fail();
    while (reported < n_steps_ && step_done_[static_cast<std::size_t>(reported)].load() == n_sec_) {
      ++reported;
      if (progress != nullptr) progress(static_cast<double>(reported) / static_cast<double>(n_steps_), user);
    }
  };

  record_->stats.threads = pool_.run_all(report);
  if (cancelled_) return fail(FEA_RUN_CANCELLED);
  if (pool_.failed()) {
    // The first failed solve in list order names the cause, whichever
    // thread met it first; a chain that ended without a failed solve ran
    // out of memory or met another exception.
    for (const SolveTally& t : item_tally_)
      if (t.failed != 0) return fail(run_status_of(t.failure));
    return fail(pool_.out_of_memory() ? FEA_RUN_OUT_OF_MEMORY : FEA_RUN_INTERNAL_ERROR);
  }
  tally_items();
  return true;
}

// The effort of the list's solves, added up in list order.
void FieldAnalysis::tally_items() {
  const int64_t total = item_count();
  for (int64_t j = 0; j < total; ++j) {
    const SolveTally& t = item_tally_[static_cast<std::size_t>(j)];
    const bool step = item_at(j).step;
    tally_add(step ? record_->stats.steps : record_->stats.extra, t);
    // A derived step is as far from converged as the step it comes from.
    if (step && solved_steps_ < n_steps_) record_->stats.steps.unconverged += t.unconverged;
  }
  record_->stats.derived_steps = n_steps_ - solved_steps_;
}

// Step torque and flux linkages: the sums over the skew sectors, in sector
// order.
void FieldAnalysis::sum_sectors_of_each_step() {
  FeaResult& r = record_->result;
  const auto nk = static_cast<std::size_t>(n_sec_);
  double* flux[3] = {r.flux_a, r.flux_b, r.flux_c};
  for (int32_t k = 0; k < n_steps_; ++k) {
    double torque = 0.0;
    double psi[3] = {0.0, 0.0, 0.0};
    for (std::size_t s = 0; s < nk; ++s) {
      const std::size_t row = static_cast<std::size_t>(k) * nk + s;
      torque += item_torque_[row];
      for (int p = 0; p < 3; ++p) psi[p] += item_flux_[3 * row + p];
      if (n_sec_ > 1) r.sector_torque[row] = item_torque_[row];
    }
    for (int p = 0; p < 3; ++p) flux[p][k] = psi[p];
    r.torque_vw[k] = torque;
  }
}

// With skew sectors, each step's field is the mean of the sector fields
// (the magnitude averaged as stored).
void FieldAnalysis::average_skew_sectors() {
  if (n_sec_ <= 1) return;
  FeaResult& r = record_->result;
  const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
  const auto ne = static_cast<std::size_t>(geo_->mesh.n_elems);
  const auto nk = static_cast<std::size_t>(n_sec_);
  const double inv = static_cast<double>(n_sec_);
  for (int32_t k = 0; k < n_steps_; ++k) {
    const std::size_t base = static_cast<std::size_t>(k) * nk;
    for (std::size_t i = 0; i < nn; ++i) {
      double sum = 0.0;
      for (std::size_t s = 0; s < nk; ++s) sum += r.sector_az[(base + s) * nn + i];
      r.az[static_cast<std::size_t>(k) * nn + i] = sum / inv;
    }
    for (std::size_t e = 0; e < ne; ++e) {
      double sx = 0.0, sy = 0.0, sm = 0.0;
      for (std::size_t s = 0; s < nk; ++s) {
        sx += r.sector_bx[(base + s) * ne + e];
        sy += r.sector_by[(base + s) * ne + e];
        sm += r.sector_bmag[(base + s) * ne + e];
      }
      const std::size_t at = static_cast<std::size_t>(k) * ne + e;
      r.bx[at] = sx / inv;
      r.by[at] = sy / inv;
      r.bmag[at] = sm / inv;
    }
  }
}

void FieldAnalysis::back_emf() {
  record_->pole_pairs = geom_.pole_pairs;
  derive_back_emf(*record_, drive_.speed_rpm);
}

void FieldAnalysis::torque_statistics() {
  FeaResult& r = record_->result;
  const auto ns = static_cast<std::size_t>(n_steps_);
  const auto nk = static_cast<std::size_t>(n_sec_);
  std::memcpy(r.torque, r.torque_vw, ns * sizeof(double));
  if (n_sec_ > 1) {
    for (int32_t s = 0; s < n_sec_; ++s) {
      double sum = 0.0;
      for (int32_t k = 0; k < n_steps_; ++k)
        sum += r.sector_torque[static_cast<std::size_t>(k) * nk + static_cast<std::size_t>(s)];
      r.sector_avg_torque[s] = sum / static_cast<double>(n_steps_);
    }
  }
  double sum = 0.0, tmin = 1e300, tmax = -1e300;
  for (int32_t k = 0; k < n_steps_; ++k) {
    sum += r.torque[k];
    if (r.torque[k] < tmin) tmin = r.torque[k];
    if (r.torque[k] > tmax) tmax = r.torque[k];
  }
  const double mean = sum / static_cast<double>(n_steps_);
  const double ripple = std::fabs(mean) > 1e-9 ? (tmax - tmin) / std::fabs(mean) : 0.0;
  r.avg_torque = mean;
  r.avg_torque_vw = mean;
  r.torque_ripple = ripple;
  r.torque_vw_ripple = ripple;
}

// Ld and Lq from the d and q flux linkages of the four inductance solves
// at the Park angle, (id +- delta, iq) and (id, iq +- delta).
void FieldAnalysis::incremental_inductances() {
  FeaResult& r = record_->result;
  const auto nk = static_cast<std::size_t>(n_sec_);
  const std::size_t base = static_cast<std::size_t>(n_steps_) * nk;
  double psid[4], psiq[4];
  for (std::size_t i = 0; i < 4; ++i) {
    double psi[3] = {0.0, 0.0, 0.0};
    for (std::size_t s = 0; s < nk; ++s)
      for (int p = 0; p < 3; ++p) psi[p] += item_flux_[3 * (base + i * nk + s) + p];
    park_transform(r.park_gamma, psi, &psid[i], &psiq[i]);
  }
  r.ld_incremental = std::fabs(psid[0] - psid[1]) / (2.0 * delta_);
  r.lq_incremental = std::fabs(psiq[2] - psiq[3]) / (2.0 * delta_);
}

}  // namespace field_run

void skew_offsets(const FeaInput& in, int32_t n, double out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = 0.0;
  if (n <= 1) return;
  if (in.skew_step_deg == 0.0) {
    bool any = false;
    for (int32_t i = 0; i < n; ++i)
      if (!(in.sector_angles_deg[i] == 0.0)) any = true;  // NaN counts as not zero
    if (any) {
      for (int32_t i = 0; i < n; ++i) out[i] = in.sector_angles_deg[i] * kPi / 180.0;
      return;
    }
  }
  double s = in.skew_step_deg;
  if (in.pole_pairs > 0) s /= static_cast<double>(in.pole_pairs);
  for (int32_t i = 0; i < n; ++i)
    out[i] = (static_cast<double>(i) - static_cast<double>(n - 1) / 2.0) * s * kPi / 180.0;
}

double skew_span_centre(const double offsets[16], int32_t n) {
  if (n <= 1) return n == 1 ? offsets[0] : 0.0;
  if (n > 16) n = 16;
  double sum = 0.0;
  for (int32_t i = 0, j = n - 1; i < j; ++i, --j) sum += offsets[i] + offsets[j];
  if (n % 2 == 1) sum += offsets[n / 2];
  return sum / static_cast<double>(n);
}

namespace {
std::atomic<int32_t> g_thread_limit{0};
}  // namespace

void set_process_thread_limit(int32_t threads) { g_thread_limit.store(threads > 0 ? threads : 0); }

namespace field_run {

FeaRunOptions bounded_by_thread_limit(const FeaRunOptions& options) {
  FeaRunOptions bounded = options;
  if (const int32_t limit = g_thread_limit.load(); limit > 0 && bounded.threads <= 0) {
    bounded.threads = std::min(limit, static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())));
  }
  return bounded;
}

}  // namespace field_run

const FeaRunStats* fea_run_stats(const void* handle) {
  const FeaResult* result = handle == nullptr ? nullptr : result_behind(handle);
  if (result == nullptr) return nullptr;
  return &reinterpret_cast<const FeaResultRecord*>(result)->stats;
}

int32_t fea_run_unconverged(const void* handle) {
  const FeaRunStats* s = fea_run_stats(handle);
  return s == nullptr ? 0 : s->steps.unconverged + s->extra.unconverged;
}

FeaResult* run_field_analysis(const FeaInput& in, FeaProgressCallback progress, void* user,
                              const FeaRunOptions& options) {
  FieldAnalysis analysis(in, bounded_by_thread_limit(options));
  FeaResult* result = recording_escapes([&] { return analysis.run(progress, user); });
  if (result != nullptr) {
    try {
      handle_register(result);
    } catch (...) {
      result_free(result);
      fea_run_set_last_status(FEA_RUN_OUT_OF_MEMORY);
      return nullptr;
    }
    fea_run_set_last_status(FEA_RUN_OK);
  } else {
    fea_run_set_last_refusal(analysis.status(), analysis.reason());
  }
  return result;
}
