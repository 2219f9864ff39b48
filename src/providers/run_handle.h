#pragma once
// One run as a controller holds it: the stream, a cancel token of the run's
// own and the way to let go of it. Every run has its own token, so a cancel
// reaches only the run it was meant for, even when a single run and the points
// of a sweep are under way together.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>

#include "services/simulation_runner.h"
#include "services/sweep_runner.h"

namespace corvane {

class RunHandle {
 public:
  // Asks `runner` for a run of `input` under a fresh token, which is what the
  // run's cancellation query reads. Nothing starts until start(); the holder
  // connects to stream() in between. Whatever the handle held before is let go.
  void open(SimulationRunner& runner, RunInputPtr input, std::function<void(ResultPtr)> onResult,
            const QObject* listener);
  void start() { stream_->start(); }

  // The run under way; null when there is none.
  RunStream* stream() const { return stream_.get(); }
  explicit operator bool() const { return stream_ != nullptr; }

  // Raises the token: the run ends as cancelled at its next message.
  void raiseCancel();
  // Asks the run's cancellation query now, so that a raised token ends it at once.
  void checkCancelled();
  // Both: the run ends as cancelled at once.
  void cancel() {
    raiseCancel();
    checkCancelled();
  }

  // Raises the token, disconnects the listener, lets the run stop and deletes
  // the stream once it is safe to. Nothing the run says afterwards arrives.
  void detach();

 private:
  std::unique_ptr<RunStream> stream_;
  std::shared_ptr<bool> cancelToken_;
  const QObject* listener_ = nullptr;  // not owned
};

// The sweep session of a runner that knows only single runs: every job is one
// point, solved as a run of its own under its own token, and ending a job
// lets go of its run (RunHandle::detach).
class SingleRunSweep final : public SweepSession {
 public:
  SingleRunSweep(std::shared_ptr<SimulationRunner> runner, Events events)
      : runner_(std::move(runner)), events_(std::move(events)) {}
  ~SingleRunSweep() override { close(); }

  // Only the first input is solved: a job of this session holds one point.
  void submit(std::size_t job, std::vector<RunInputPtr> inputs) override;
  void abort(std::size_t job) override;
  void close() override;

 private:
  struct Run {
    RunHandle handle;
    ResultPtr result;
  };
  void ended(std::size_t job, std::optional<RunFailure> failure);

  std::shared_ptr<SimulationRunner> runner_;
  Events events_;
  std::map<std::size_t, Run> runs_;  // the jobs under way
  bool closed_ = false;
};

}  // namespace corvane
