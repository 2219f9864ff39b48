#pragma once
// The runner in use: solves on this machine, in a worker process per run so
// that a cancel really stops the computation (the process ends, its CPU time
// and memory go back at once) and a solver crash ends the run with an error
// instead of ending the application.
#include <QProcess>

#include "services/result_wire.h"
#include "services/simulation_runner.h"

namespace corvane {

class LocalEngine : public SimulationRunner {
 public:
  // `workerProgram` empty: the worker beside the application.
  explicit LocalEngine(QString workerProgram = {}) : workerProgram_(std::move(workerProgram)) {}

  std::unique_ptr<RunStream> runWithProgress(const Json& payload, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override;

  // The worker program beside the application.
  static QString defaultWorkerProgram();

 private:
  QString workerProgram_;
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
  // Why a frame of this kind and length is refused before its body is read;
  // empty when it is taken.
  QString refusedFrame(char tag, std::uint64_t length) const;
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
