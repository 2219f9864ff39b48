// The analysis of one operating point as the run layer's two runs share it:
// a run of its own (fea_driver.cpp) and a series of points that starts each
// later point from the one before (fea_series.cpp). Internal to the run
// layer: nothing here is exported.
#pragma once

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
#include "run/fea_driver.h"

namespace field_run {

constexpr double kPi = std::numbers::pi;

// Largest number of doubles the field arrays of one result may take
// (2^28 doubles = 2 GiB); beyond it the run is rejected like an unmeshable
// geometry instead of failing half-way.
constexpr double kMaxResultDoubles = 268435456.0;

// Unknowns from which the open-circuit solve factorises on the pool's
// threads. Below it a factorisation takes about a millisecond, and
// starting threads for each would cost more than it saves.
constexpr int32_t PARALLEL_FACTOR_MIN_DOF = 20000;

// The memory one run may take, whatever the machine has: a design the
// application's forms allow solves within it, or is refused before meshing.
constexpr double kRunMemoryBudget = 2.0 * 1024.0 * 1024.0 * 1024.0;

// Bytes a run takes per node besides its result arrays: the mesh, its
// gradients, the matrix, the factorisation with its fill and the
// workspaces (measured on the finest mesh the forms allow, solved on two
// threads: a 1.20 GB peak for 140855 nodes, 0.95 GB of it the result),
// and the workspace's fixed part of each solve and line-search values
// (about 200 bytes a node); the pool's further workspaces are kept within
// what the budget leaves.
constexpr double kRunBytesPerPoint = 2000.0;

// Nodes a mesh has per point of its estimate, which is an upper bound: 0.63
// on the default design at the finest settings the forms allow (444009
// nodes for 705830 points at 120 radial and 48 airgap layers and 480
// angular divisions; 0.47 at 168), 0.55 on an outer-rotor hub at 96, 24 and
// 480. A run is refused before meshing on this share, so that the check
// before meshing bounds what the mesh's own count gives; that count is
// checked again as soon as the mesh is built, before any solver or result
// array.
constexpr double kNodesPerEstimatedPoint = 0.7;

// The run's memory from the mesh estimate: the bytes per point, and the
// result's fields (potential per node, three flux densities per element at
// about two elements a node) for every step and skew sector.
// A series holds the results of all its points at once: `copies` of them.
inline double run_memory_estimate(double points, int32_t steps, int32_t sectors, int32_t copies = 1) {
  const double fields_per_step = points * (1.0 + 3.0 * 2.0) * (sectors > 1 ? 1.0 + sectors : 1.0);
  return points * kRunBytesPerPoint + 8.0 * fields_per_step * static_cast<double>(steps) * static_cast<double>(copies);
}

inline std::string mib_text(double bytes) {
  return std::to_string(static_cast<long long>(bytes / (1024.0 * 1024.0))) + " MiB";
}

inline double* alloc_doubles(std::size_t n) { return static_cast<double*>(large_calloc(n ? n : 1, sizeof(double))); }

// One solve of the list after the open-circuit solve: a rotor step of one
// skew sector, or one skew sector of one of the four inductance solves.
struct SolveItem {
  bool step;      // rotor step (else inductance solve)
  int32_t index;  // step k, or the current pair 0..3
  int32_t sector;
};

class SeriesRun;

// One analysis: the decoded input, everything the run owns for the length
// of the call (released by the destructor on every path) and the stages.
class FieldAnalysis final : private ChainJob {
 public:
  FieldAnalysis(const FeaInput& in, const FeaRunOptions& options) : in_(in), options_(options) {}
  ~FieldAnalysis() {
    // A run that ended before the open-circuit solve was through: the
    // workspace is left empty, for the next run to build again.
    if (analysis_.pending()) analysis_.abandon(geo_->solver);
    pool_.stop();  // joins the pool on every way out
    std::free(pot_);
    for (MaterialRecord& m : materials_)
      if (m.nonlinear != 0) material_free_tables(&m);
    if (record_ != nullptr) result_free(&record_->result);
  }
  FieldAnalysis(const FieldAnalysis&) = delete;
  FieldAnalysis& operator=(const FieldAnalysis&) = delete;

  // The result, or null with status() naming the cause.
  FeaResult* run(FeaProgressCallback progress, void* user) {
    if (!solve(progress, user)) return nullptr;
    return take_result();
  }

  FeaRunStatus status() const { return status_; }
  const std::string& reason() const { return reason_; }

 private:
  friend class SeriesRun;

  // Every stage up to the last field solve.
  bool solve(FeaProgressCallback progress, void* user) {
    // A cache another run holds is left to it: this run builds its own parts.
    if (options_.geometry_cache != nullptr) {
      std::unique_lock<std::mutex> lock(options_.geometry_cache->busy, std::try_to_lock);
      if (lock.owns_lock()) {
        cache_lock_ = std::move(lock);
        cache_ = options_.geometry_cache;
      }
    }
    if (!decode() || !mesh_and_wind() || !set_up_materials() || !set_up_solver() || !allocate_result()) return false;
    find_torque_annulus();
    if (analysis_.pending()) {
      // The pool's workspaces copy the analysis: the pool starts once it is made.
      if (!find_park_angle() || !finish_analysis() || !start_pool()) return false;
      pool_.open_circuit_done(true);
    } else {
      if (!start_pool()) return false;
      const bool open_circuit = find_park_angle();
      pool_.open_circuit_done(open_circuit);
      if (!open_circuit) return false;
    }
    return solve_positions(progress, user);
  }

  // The figures from the stored solves; the result then belongs to the caller.
  FeaResult* take_result() {
    sum_sectors_of_each_step();
    average_skew_sectors();
    back_emf();
    torque_statistics();
    incremental_inductances();
    if (!figures_finite()) {
      fail(FEA_RUN_SOLVE_NOT_FINITE,
           "the run's figures are not all finite (the torque, the flux linkages or the "
           "back-EMF overflow)");
      return nullptr;
    }
    FeaResultRecord* out = record_;
    record_ = nullptr;
    status_ = FEA_RUN_OK;
    return &out->result;
  }

  // True once the caller's cancel poll has asked to stop (polled here until
  // then; never again after).
  bool cancel_requested() {
    if (!cancelled_ && options_.cancel != nullptr && options_.cancel(options_.cancel_user) != 0) cancelled_ = true;
    return cancelled_;
  }
  // Records why the run stops and returns false, for the stages' returns;
  // `reason` names the cause and the value (empty: the status's own text).
  bool fail(FeaRunStatus why, std::string reason = {}) {
    // The mesher's refusal of a cross-section says which band is missing.
    if (why == FEA_RUN_DEGENERATE_GEOMETRY && reason.empty()) reason = degenerate_reason(in_);
    status_ = why;
    reason_ = std::move(reason);
    return false;
  }
  bool decode();
  bool figures_finite() const;
  std::string too_large_reason(double bytes) const;
  std::string mesh_settings_text() const;
  bool mesh_and_wind();
  bool build_geometry(const GeometryKey& key);
  bool set_up_materials();
  bool set_up_solver();
  int32_t requested_threads() const;
  bool finish_analysis();
  bool allocate_result();
  void find_torque_annulus();
  bool find_park_angle();
  void set_inductance_pairs();
  bool follow(const FieldAnalysis& lead, const FeaResult& lead_result);
  void start_from(ChainWorker& wk, int64_t j, const FeaResult& lead_result) const;
  void allocate_items();
  int32_t plan_threads(int32_t chains) const;
  void tally_items();
  void keep_open_circuit(double centre, const SolveTally& tally);
  bool start_pool();
  bool solve_positions(FeaProgressCallback progress, void* user);
  void sum_sectors_of_each_step();
  void average_skew_sectors();
  void back_emf();
  void torque_statistics();
  void incremental_inductances();

  // Mechanical rotor angle of step k: (k / N) x (2 pi / p).
  double rotor_step_angle(int32_t k) const {
    return (static_cast<double>(k) / static_cast<double>(n_steps_)) *
           (2.0 * kPi / static_cast<double>(geom_.pole_pairs));
  }
  // Parts of solve_positions.
  int64_t item_count() const { return static_cast<int64_t>(solved_steps_ + 4) * n_sec_; }
  SolveItem item_at(int64_t j) const;
  // The pool's work (ChainJob).
  bool prepare_worker(ChainWorker& wk, int32_t index) override;
  void start_chain(ChainWorker& wk, int32_t chain) override;
  void run_item(ChainWorker& wk, int64_t j) override;
  void store_step(const ChainWorker& wk, int32_t k, int32_t sector, double torque, const double flux[3]);
  void mirror_step(int32_t k, int32_t sector);

  const FeaInput& in_;
  const FeaRunOptions options_;
  // Why the run has no result; out of memory until a stage says otherwise,
  // since every allocation that fails returns without naming itself.
  FeaRunStatus status_ = FEA_RUN_OUT_OF_MEMORY;
  std::string reason_;
  bool reference_ = false;  // the reference method: CG, one warm-started sequence

  MachineGeometry geom_{};
  DriveSettings drive_{};
  RunSettings settings_run_{};
  int32_t n_steps_ = 0;
  int32_t solved_steps_ = 0;  // steps 0 .. solved_steps_ - 1 are solved, the rest derived
  int32_t n_sec_ = 1;
  double offsets_[16] = {};
  double len_s_ = 0.0;
  int32_t g_ = 1;
  double r1_ = 0.0, r2_ = 0.0, torque_sign_ = 1.0;
  double delta_ = 0.0;       // current step of the inductance solves (A)
  double pairs_[4][2] = {};  // their (id, iq)

  // The geometry's parts: the cache's while it is held, else the run's own.
  std::unique_ptr<PreparedGeometry> own_geo_;
  PreparedGeometry* geo_ = nullptr;
  std::unique_lock<std::mutex> cache_lock_;  // held for the whole run when a cache is used
  FeaGeometryCache* cache_ = nullptr;
  bool reused_geometry_ = false;
  MaterialRecord materials_[corvane::kRegionCount];
  SolverSettings settings_{};
  double* pot_ = nullptr;  // the open-circuit solution, start of every chain
  FeaResultRecord* record_ = nullptr;

  // Per solve of the list: torque, the three flux linkages (one sector,
  // scaled to the machine) and the tally, combined in list order after
  // all chains are done.
  std::vector<double> item_torque_;
  std::vector<double> item_flux_;
  std::vector<SolveTally> item_tally_;
  std::unique_ptr<std::atomic<int32_t>[]> step_done_;  // sectors solved per step
  ChainPool pool_;
  int32_t pool_threads_ = 1;  // threads the pool was planned with
  // The elements a rotor turn relabels (rotor_band_elements), ascending.
  std::vector<int32_t> band_;
  int32_t n_band_ = 0;
  // A copy of the first workspace's record (never released through it):
  // its structure is what the clones share.
  FieldWorkspace solver_view_;
  BackgroundAnalysis analysis_;
  bool cancelled_ = false;  // the caller's poll asked to stop (caller's thread only)
  // The pool whose chains run this analysis's solves: its own, or a series'.
  ChainPool* active_pool_ = &pool_;
  // Results held at once by the run of this geometry (the points of a
  // series), for the memory checks.
  int32_t result_copies_ = 1;
  // The converged inductance solves [4 x n_sec_][n_nodes], kept when a
  // series starts its next point's chains from them.
  bool keep_dq_pots_ = false;
  std::vector<double> dq_pots_;
};

// Frame row of step k, sector s: in the sector arrays with skew, else in
// the step arrays.
inline std::size_t frame_row(int32_t k, int32_t sector, int32_t n_sec) {
  return n_sec > 1 ? static_cast<std::size_t>(k) * static_cast<std::size_t>(n_sec) + static_cast<std::size_t>(sector)
                   : static_cast<std::size_t>(k);
}

// Runs `solve`, recording the cause of an exception that escapes it (out
// of memory, or any other) for fea_run_last_status before it goes on.
template <class Solve>
auto recording_escapes(Solve&& solve) {
  try {
    return solve();
  } catch (const std::bad_alloc&) {
    fea_run_set_last_status(FEA_RUN_OUT_OF_MEMORY);
    throw;
  } catch (...) {
    fea_run_set_last_status(FEA_RUN_INTERNAL_ERROR);
    throw;
  }
}

// The options of a run with the process's thread limit applied
// (set_process_thread_limit), for both kinds of run.
FeaRunOptions bounded_by_thread_limit(const FeaRunOptions& options);

}  // namespace field_run
