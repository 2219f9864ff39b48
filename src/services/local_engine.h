#pragma once
// The runner in use: solves on this machine, in worker processes, so that a
// cancel really stops the computation (the process ends, its CPU time and
// memory go back at once) and a solver crash ends the run with an error
// instead of ending the application. Single runs share one worker that is
// kept between them, warm (loaded, its memory already touched), and started
// ahead of the next run when warmUp() asks for it or when a run had to end
// its worker (a cancel, a crash); a run that finds it busy or missing starts
// one of its own, and at most one idle worker is kept. A sweep keeps its
// workers for the whole sweep, each taking one group of points after
// another, at a lower scheduling priority than the window and with the
// cores shared among them. A worker ends itself when the application goes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QProcess>

#include "services/result_wire.h"
#include "services/simulation_runner.h"
#include "services/sweep_runner.h"
#include "services/worker_channel.h"

namespace corvane {

// The worker kept for single runs while none is under way (one at most) and
// the buffer the last result arrived in, which the next result reuses.
class SingleRunWorkers : public QObject {
 public:
  explicit SingleRunWorkers(QString workerProgram) : workerProgram_(std::move(workerProgram)) {}
  ~SingleRunWorkers() override;

  // Starts the idle worker unless there is one.
  void warmUp();
  // The idle worker, handed over to the caller (who sets its parent and
  // its connections), or nothing when there is none still running.
  QProcess* take();
  // A worker whose run has ended and that waits for its next job: kept as
  // the idle one, or ended when there is one already. Takes ownership.
  void giveBack(QProcess* process);
  // A process for a single run, not yet started, counted as started.
  QProcess* newProcess(QObject* parent);
  QString program() const;

  // An empty buffer for the next result (`bytes` long, the header says),
  // the last one's when it is kept: its pages are reused, none touched here.
  std::shared_ptr<std::string> resultBuffer(std::size_t bytes);
  void keepResultBuffer(std::shared_ptr<std::string> buffer);

  // Worker processes started for single runs so far.
  std::uint64_t started() const { return started_; }
  // Whether a started worker waits for the next single run.
  bool hasIdle() const { return idle_ != nullptr; }

 private:
  void listenWhileIdle(QProcess* process);

  QString workerProgram_;
  QProcess* idle_ = nullptr;  // owned
  std::shared_ptr<std::string> buffer_;
  std::uint64_t started_ = 0;
};

class LocalEngine : public SimulationRunner, public SweepRunner {
 public:
  // `workerProgram` empty: the worker beside the application.
  explicit LocalEngine(QString workerProgram = {})
      : workerProgram_(workerProgram), singleRuns_(std::make_shared<SingleRunWorkers>(std::move(workerProgram))) {}

  // Starts the single runs' worker now, so that the next run finds it
  // ready. Called when the application starts; after that, each run leaves
  // one behind.
  void warmUp() { singleRuns_->warmUp(); }
  // Worker processes started for single runs so far, the warm ones included.
  std::uint64_t singleRunWorkersStarted() const { return singleRuns_->started(); }
  bool hasIdleSingleRunWorker() const { return singleRuns_->hasIdle(); }

  std::unique_ptr<RunStream> runWithProgress(RunInputPtr input, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override;
  // The points of a job go to one worker, which solves each distinct field
  // once and the fields that differ in their currents alone as one series.
  // Each worker solves on cores / workers threads (at least one).
  std::unique_ptr<SweepSession> openSweep(std::size_t workers, SweepSession::Events events) override;
  // A job's currents are one series of the solver: as many as its memory
  // for the series' results and a job frame of a few tens of megabytes
  // allow on the designs the forms allow at their default mesh.
  std::size_t currentsPerJob() const override { return 64; }

  // Field solutions the sweep workers of this engine have computed so far.
  std::uint64_t sweepFieldSolves() const { return *fieldSolves_; }
  // Job frames the sweep workers of this engine have been sent so far.
  std::uint64_t sweepJobFramesWritten() const { return *framesWritten_; }

  // The worker program beside the application.
  static QString defaultWorkerProgram();

 private:
  QString program() const;

  QString workerProgram_;
  std::shared_ptr<SingleRunWorkers> singleRuns_;
  std::shared_ptr<std::uint64_t> fieldSolves_ = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<std::uint64_t> framesWritten_ = std::make_shared<std::uint64_t>(0);
};

class LocalRun : public RunStream {
  Q_OBJECT
 public:
  LocalRun(std::weak_ptr<SingleRunWorkers> workers, RunInputPtr input, std::function<void(ResultPtr)> onResult,
           std::function<bool()> isCancelled);
  ~LocalRun() override;

  void start() override;
  void checkCancelled() override;
  void unsubscribe() override;

 private:
  // What becomes of the worker when the run ends.
  enum class Worker {
    kept,      // it answered the job in full and waits for the next one
    replaced,  // ended (cancelled, broken, or stopped mid-job); a fresh one is started
  };

  void listen();
  void readOutput();
  void readFrames();
  // The result has arrived whole: it is decoded off the UI thread.
  void takeResult(worker_events::Result result);
  void processEnded(int exitCode, QProcess::ExitStatus status);
  void processError(QProcess::ProcessError error);
  // Keeps or ends the worker and emits the single end of the stream.
  void end(std::optional<RunFailure> failure, Worker worker);

  std::weak_ptr<SingleRunWorkers> workers_;
  QString program_;
  RunInputPtr input_;
  std::function<void(ResultPtr)> onResult_;
  std::function<bool()> isCancelled_;
  WorkerChannel channel_;
  QProcess* process_ = nullptr;
  std::shared_ptr<std::string> result_;  // the result's body while it is decoded
  bool ended_ = false;
  bool decoding_ = false;               // the result arrived and is being decoded
  std::optional<double> lastProgress_;  // the fraction last told
  std::uint64_t progressShown_ = 0;

 public:
  // Progress messages the worker sent, and the fractions told (the progress
  // signals emitted): a flood of the first is a trickle of the second.
  std::uint64_t progressMessages() const { return channel_.progressMessages(); }
  std::uint64_t progressShown() const { return progressShown_; }
};

}  // namespace corvane
