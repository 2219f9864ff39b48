#pragma once
// The runner in use: solves on this machine, in worker processes, so that a
// cancel really stops the computation (the process ends, its CPU time and
// memory go back at once) and a solver crash ends the run with an error
// instead of ending the application. A single run has a worker of its own; a
// sweep keeps its workers for the whole sweep, each taking one group of
// points after another, at a lower scheduling priority than the window and
// with the cores shared among them. A worker ends itself when the
// application goes.
#include <cstdint>
#include <memory>

#include <QProcess>

#include "services/result_wire.h"
#include "services/simulation_runner.h"
#include "services/sweep_runner.h"

namespace corvane {

class LocalEngine : public SimulationRunner, public SweepRunner {
 public:
  // `workerProgram` empty: the worker beside the application.
  explicit LocalEngine(QString workerProgram = {}) : workerProgram_(std::move(workerProgram)) {}

  std::unique_ptr<RunStream> runWithProgress(const Json& payload, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override;
  // Points that differ only in speed go to one worker as one job, which
  // solves their field once. Each worker solves on cores / workers threads
  // (at least one).
  std::unique_ptr<SweepSession> openSweep(std::size_t workers, SweepSession::Events events) override;

  // Field solutions the sweep workers of this engine have computed so far.
  std::uint64_t sweepFieldSolves() const { return *fieldSolves_; }

  // The worker program beside the application.
  static QString defaultWorkerProgram();

 private:
  QString program() const;

  QString workerProgram_;
  std::shared_ptr<std::uint64_t> fieldSolves_ = std::make_shared<std::uint64_t>(0);
};

class LocalRun : public RunStream {
  Q_OBJECT
 public:
  LocalRun(QString program, Json payload, std::function<void(ResultPtr)> onResult, std::function<bool()> isCancelled);
  ~LocalRun() override;

  void start() override;
  void checkCancelled() override;
  void unsubscribe() override;

 private:
  void readOutput();
  void readFrames();
  // The result frame, the first `frameBytes` of the buffer, is complete.
  void takeResult(std::size_t frameBytes);
  void processEnded(int exitCode, QProcess::ExitStatus status);
  void processError(QProcess::ProcessError error);
  // Stops the worker and emits the single end of the stream.
  void end(std::optional<RunFailure> failure);

  QString program_;
  Json payload_;
  std::function<void(ResultPtr)> onResult_;
  std::function<bool()> isCancelled_;
  QProcess* process_ = nullptr;
  std::string buffer_;
  std::optional<ResultCounts> counts_;  // reported just before the result
  bool ended_ = false;
  bool decoding_ = false;  // the result arrived and is being decoded
};

}  // namespace corvane
