#include "providers/run_handle.h"

namespace corvane {

void RunHandle::open(SimulationRunner& runner, RunInputPtr input, std::function<void(ResultPtr)> onResult,
                     const QObject* listener) {
  detach();
  cancelToken_ = std::make_shared<bool>(false);
  listener_ = listener;
  auto token = cancelToken_;
  stream_ = runner.runWithProgress(std::move(input), std::move(onResult), [token] { return *token; });
}

void RunHandle::raiseCancel() {
  if (cancelToken_) *cancelToken_ = true;
}

void RunHandle::checkCancelled() {
  if (stream_) stream_->checkCancelled();
}

void RunHandle::detach() {
  raiseCancel();
  cancelToken_.reset();
  if (!stream_) return;
  stream_->disconnect(listener_);
  // The stream may be emitting right now: let it finish before it goes.
  stream_->unsubscribe();
  stream_.release()->deleteLater();
}

void SingleRunSweep::submit(std::size_t job, std::vector<RunInputPtr> inputs) {
  if (closed_ || inputs.empty() || runs_.contains(job)) return;
  Run& run = runs_[job];
  run.handle.open(
      *runner_, inputs.front(),
      [this, job](ResultPtr r) {
        if (auto it = runs_.find(job); it != runs_.end()) it->second.result = std::move(r);
      },
      this);
  // The run's own progress is not reported: only points count.
  connect(run.handle.stream(), &RunStream::finished, this, [this, job] { ended(job, std::nullopt); });
  connect(run.handle.stream(), &RunStream::failed, this, [this, job](const RunFailure& f) { ended(job, f); });
  run.handle.start();  // may end the run at once; `run` may be gone after it
}

void SingleRunSweep::ended(std::size_t job, std::optional<RunFailure> failure) {
  auto it = runs_.find(job);
  if (it == runs_.end()) return;
  ResultPtr result = std::move(it->second.result);
  it->second.handle.detach();
  runs_.erase(it);
  if (failure) {
    events_.failed(job, 0, *failure);
  } else {
    events_.solved(job, 0, std::move(result));
  }
}

void SingleRunSweep::abort(std::size_t job) {
  if (auto it = runs_.find(job); it != runs_.end()) {
    it->second.handle.detach();
    runs_.erase(it);
  }
}

void SingleRunSweep::close() {
  closed_ = true;
  // Every run in flight at once: each stream ends its worker as it goes.
  for (auto& [job, run] : runs_) run.handle.raiseCancel();
  for (auto& [job, run] : runs_) run.handle.detach();
  runs_.clear();
}

}  // namespace corvane
