// A series of operating points of one machine, each later point's solves
// starting from the point before's (run_field_series).
#include <cstring>
#include <new>
#include <vector>

#include "run/field_analysis.h"

using namespace field_run;

namespace field_run {

// A later point of a series: the lead's geometry, workspaces and
// open-circuit solve, this point's own currents, result and list of solves.
bool FieldAnalysis::follow(const FieldAnalysis& lead, const FeaResult& lead_result) {
  if (!decode()) return false;
  geo_ = lead.geo_;
  g_ = lead.g_;
  reused_geometry_ = true;
  if (!set_up_materials() || !set_up_solver() || !allocate_result()) return false;
  find_torque_annulus();
  std::memcpy(pot_, lead.pot_, static_cast<std::size_t>(geo_->mesh.n_nodes) * sizeof(double));
  record_->result.park_gamma = lead_result.park_gamma;
  record_->stats.open_circuit_reused = 1;
  set_inductance_pairs();
  band_ = lead.band_;
  n_band_ = lead.n_band_;
  allocate_items();
  return true;
}

// The state of the lead's solve j once converged: its potential (a stored
// rotor step, or a kept inductance solve) and the open-circuit labels,
// which the solve's own angle relabels.
void FieldAnalysis::start_from(ChainWorker& wk, int64_t j, const FeaResult& lead_result) const {
  const auto ne = static_cast<std::size_t>(geo_->mesh.n_elems);
  const auto nn = static_cast<std::size_t>(geo_->mesh.n_nodes);
  const SolveItem it = item_at(j);
  const double* from = nullptr;
  if (it.step) {
    const double* az = n_sec_ > 1 ? lead_result.sector_az : lead_result.az;
    from = az + frame_row(it.index, it.sector, n_sec_) * nn;
  } else {
    from = &dq_pots_[static_cast<std::size_t>(j) * nn];  // the inductance solves lead the list
  }
  std::memcpy(wk.pot, from, nn * sizeof(double));
  std::memcpy(wk.region, geo_->mesh.region, ne * sizeof(int32_t));
  std::memcpy(wk.mag_x, geo_->mesh.mag_x, ne * sizeof(double));
  std::memcpy(wk.mag_y, geo_->mesh.mag_y, ne * sizeof(double));
}

// A series of operating points of one machine that differ in their d and q
// currents. Point 0 is an ordinary run (its own chains, its figures those
// of a run on its own). Every later point solves the same list, and its
// solve j starts from the previous point's converged solve j: solve j of
// points 1 .. n - 1 is one chain, so no solve depends on the thread count.
class SeriesRun final : private ChainJob {
 public:
  SeriesRun(const FeaInput& in, int32_t n, const double* id_a, const double* iq_a, const FeaRunOptions& options)
      : in_(in), n_(n), id_(id_a), iq_(iq_a), options_(options) {}
  ~SeriesRun() {
    pool_.stop();
    for (FeaResult* r : results_)
      if (r != nullptr) result_free(r);
  }
  SeriesRun(const SeriesRun&) = delete;
  SeriesRun& operator=(const SeriesRun&) = delete;

  // The n results in point order, or false with status() and reason().
  bool run(FeaProgressCallback progress, void* user);
  std::vector<FeaResult*> take() { return std::exchange(results_, {}); }
  FeaRunStatus status() const { return status_; }
  const std::string& reason() const { return reason_; }

 private:
  bool check_points();
  bool fail(FeaRunStatus why, std::string reason = {}) {
    status_ = why;
    reason_ = std::move(reason);
    return false;
  }
  bool fail_from(const FieldAnalysis& a) { return fail(a.status(), a.reason()); }
  bool run_lead(FeaProgressCallback progress, void* user);
  bool prepare_followers();
  bool solve_followers(FeaProgressCallback progress, void* user);
  FeaInput point_input(int32_t i) const {
    FeaInput p = in_;
    p.id_a = id_[i];
    p.iq_a = iq_[i];
    return p;
  }
  int64_t per_chain() const { return n_ - 1; }

  bool prepare_worker(ChainWorker& wk, int32_t index) override { return lead_->prepare_worker(wk, index); }
  void start_chain(ChainWorker& wk, int32_t chain) override { points_[1]->start_from(wk, chain, *results_[0]); }
  void run_item(ChainWorker& wk, int64_t j) override {
    points_[static_cast<std::size_t>(1 + j % per_chain())]->run_item(wk, j / per_chain());
    solved_.fetch_add(1);
  }

  const FeaInput& in_;
  const int32_t n_;
  const double* id_;
  const double* iq_;
  const FeaRunOptions options_;
  std::vector<FeaInput> inputs_;  // one record per point, read by its analysis
  std::unique_ptr<FieldAnalysis> lead_;
  std::vector<std::unique_ptr<FieldAnalysis>> points_;  // [n_], the first empty (the lead)
  std::vector<FeaResult*> results_;                     // [n_], owned until taken
  ChainPool pool_;
  std::atomic<int64_t> solved_{0};
  FeaRunStatus status_ = FEA_RUN_OUT_OF_MEMORY;
  std::string reason_;
};

// Every point's record is checked as a run of its own checks it, before
// anything is allocated for the series.
bool SeriesRun::check_points() {
  if (n_ < 1 || n_ > FEA_SERIES_MAX_POINTS)
    return fail(FEA_RUN_INVALID_INPUT, "n_points must be from 1 to " + std::to_string(FEA_SERIES_MAX_POINTS) +
                                           " (it is " + std::to_string(n_) + ")");
  if (id_ == nullptr || iq_ == nullptr) return fail(FEA_RUN_INVALID_INPUT, "no id_a or iq_a array");
  // The later points' chains follow the direct path's list of solves.
  if (options_.linear_solver == LINEAR_CG)
    return fail(FEA_RUN_INVALID_INPUT, "a series solves on the direct path alone");
  for (int32_t i = 0; i < n_; ++i) {
    const FeaInput p = point_input(i);
    for (const auto& [name, v] : {std::pair{"id_a", p.id_a}, {"iq_a", p.iq_a}})
      if (!std::isfinite(v))
        return fail(FEA_RUN_INVALID_INPUT,
                    "point " + std::to_string(i) + ": " + name + " must be finite (it is " + number_text(v) + ")");
    if (const RecordRefusal r = check_record_values(p); r.refused)
      return fail(r.degenerate ? FEA_RUN_DEGENERATE_GEOMETRY : FEA_RUN_INVALID_INPUT,
                  "point " + std::to_string(i) + ": " + r.reason);
  }
  return true;
}

bool SeriesRun::run(FeaProgressCallback progress, void* user) {
  if (!check_points()) return false;
  inputs_.reserve(static_cast<std::size_t>(n_));
  for (int32_t i = 0; i < n_; ++i) inputs_.push_back(point_input(i));
  results_.assign(static_cast<std::size_t>(n_), nullptr);
  if (!run_lead(progress, user)) return false;
  if (n_ == 1) return true;
  return prepare_followers() && solve_followers(progress, user);
}

struct ScaledProgress {
  FeaProgressCallback progress;
  void* user;
  double scale;
};

extern "C" void scaled_progress(double fraction, void* user) {
  const auto* p = static_cast<const ScaledProgress*>(user);
  if (p->progress != nullptr) p->progress(fraction * p->scale, p->user);
}

// Point 0 as a run of its own, keeping what the next point starts from;
// its memory checks count every point's result.
bool SeriesRun::run_lead(FeaProgressCallback progress, void* user) {
  lead_ = std::make_unique<FieldAnalysis>(inputs_[0], options_);
  lead_->result_copies_ = n_;
  lead_->keep_dq_pots_ = n_ > 1;
  ScaledProgress scaled{progress, user, 1.0 / static_cast<double>(n_)};
  if (!lead_->solve(&scaled_progress, &scaled)) return fail_from(*lead_);
  results_[0] = lead_->take_result();
  return results_[0] != nullptr || fail_from(*lead_);
}

bool SeriesRun::prepare_followers() {
  points_.resize(static_cast<std::size_t>(n_));
  for (int32_t i = 1; i < n_; ++i) {
    auto a = std::make_unique<FieldAnalysis>(inputs_[static_cast<std::size_t>(i)], options_);
    a->active_pool_ = &pool_;
    if (!a->follow(*lead_, *results_[0])) return fail_from(*a);
    points_[static_cast<std::size_t>(i)] = std::move(a);
  }
  // The chains start from the lead's solves through the first follower,
  // which holds the lead's kept inductance solves.
  points_[1]->dq_pots_ = std::move(lead_->dq_pots_);
  return true;
}

// Solve j of every later point on chain j, on the pool's threads;
// progress goes on from where point 0 left it, by solves done.
bool SeriesRun::solve_followers(FeaProgressCallback progress, void* user) {
  const int64_t items = lead_->item_count();
  const auto chains = static_cast<int32_t>(items);
  pool_.split_even(chains, per_chain());
  const int32_t threads = lead_->plan_threads(chains);
  // The lead's solves are done: nothing works in the first workspace while
  // the clones copy it.
  lead_->solver_view_ = lead_->geo_->solver;
  if (!pool_.start(*this, threads)) return fail(FEA_RUN_OUT_OF_MEMORY);
  pool_.open_circuit_done(true);
  const double total = static_cast<double>(items * per_chain());
  const double first = 1.0 / static_cast<double>(n_);
  int64_t told = 0;
  auto report = [&]() {
    if (lead_->cancel_requested()) pool_.fail();
    const int64_t done = solved_.load();
    // The last solve reports 1 exactly, whatever the rounding of the sum.
    const double fraction =
        static_cast<double>(done) == total ? 1.0 : first + (1.0 - first) * static_cast<double>(done) / total;
    if (done > told && progress != nullptr) progress(fraction, user);
    told = done;
  };
  const int32_t used = pool_.run_all(report);
  if (lead_->cancelled_) return fail(FEA_RUN_CANCELLED);
  if (pool_.failed()) {
    // The first failed solve in point order, then list order, names the cause.
    for (int32_t i = 1; i < n_; ++i)
      for (const SolveTally& t : points_[static_cast<std::size_t>(i)]->item_tally_)
        if (t.failed != 0) return fail(run_status_of(t.failure));
    return fail(pool_.out_of_memory() ? FEA_RUN_OUT_OF_MEMORY : FEA_RUN_INTERNAL_ERROR);
  }
  for (int32_t i = 1; i < n_; ++i) {
    FieldAnalysis& a = *points_[static_cast<std::size_t>(i)];
    a.record_->stats.threads = used;
    a.tally_items();
    results_[static_cast<std::size_t>(i)] = a.take_result();
    if (results_[static_cast<std::size_t>(i)] == nullptr) return fail_from(a);
  }
  return true;
}

}  // namespace field_run

std::vector<FeaResult*> run_field_series(const FeaInput& in, int32_t n_points, const double* id_a, const double* iq_a,
                                         FeaProgressCallback progress, void* user, const FeaRunOptions& options) {
  SeriesRun series(in, n_points, id_a, iq_a, bounded_by_thread_limit(options));
  const bool solved = recording_escapes([&] { return series.run(progress, user); });
  if (!solved) {
    fea_run_set_last_refusal(series.status(), series.reason());
    return {};
  }
  std::vector<FeaResult*> results = series.take();
  std::size_t registered = 0;
  try {
    for (; registered < results.size(); ++registered) handle_register(results[registered]);
  } catch (...) {
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (i < registered) handle_unregister(results[i]);
      result_free(results[i]);
    }
    fea_run_set_last_status(FEA_RUN_OUT_OF_MEMORY);
    return {};
  }
  fea_run_set_last_status(FEA_RUN_OK);
  return results;
}
