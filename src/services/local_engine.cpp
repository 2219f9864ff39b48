#include "services/local_engine.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <exception>
#include <new>
#include <variant>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QThread>

#include "services/background.h"
#include "services/program_files.h"
#include "services/result_wire.h"
#include "services/worker_channel.h"
#include "services/worker_protocol.h"

namespace corvane {

namespace wp = worker_protocol;

namespace {

// Ends a worker without waiting for it: the process is killed and its object
// lives on, detached from its owner, until the process is gone, so that the
// thread that ends it never blocks on the operating system.
void endProcess(QProcess* process) {
  if (!process) return;
  process->disconnect();
  if (process->state() == QProcess::NotRunning) {
    process->deleteLater();
    return;
  }
  process->setParent(QCoreApplication::instance());
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->kill();
}

QString endedText(int exitCode, QProcess::ExitStatus status) {
  if (status == QProcess::CrashExit)
    return QStringLiteral("The solver stopped unexpectedly (it crashed on this input).");
  return QStringLiteral("The solver stopped without a result (exit code %1).").arg(exitCode);
}

// The same, once the worker's output has been read to its end: the way the
// process ended says most, and a message it left unfinished is added.
QString endedText(int exitCode, QProcess::ExitStatus status, WorkerChannel& channel) {
  QString text = endedText(exitCode, status);
  channel.close();
  if (const auto event = channel.next()) {
    if (const auto* fault = std::get_if<worker_events::Fault>(&*event))
      text += QStringLiteral(" It left %1.").arg(fault->why);
  }
  return text;
}

QString startFailedText(const QString& program, const QProcess& process) {
  return QStringLiteral("Cannot start the solver worker %1: %2").arg(program, process.errorString());
}

const QString kNoInputText = QStringLiteral("The run has no input to solve");

// An error text cut for display is kept whole on standard error.
void logWhole(const worker_events::Error& error) {
  if (error.cut()) qWarning("The solver worker's whole message: %s", qUtf8Printable(error.whole));
}

// Where the first value that is not a finite number lies in a result, or
// empty when every one is finite. Field frames included: a few hundred
// megabytes at most, read off the UI thread.
std::string firstNonFinite(const SimulationResult& r) {
  const auto finite = [](const auto& values) {
    return std::all_of(values.begin(), values.end(), [](auto v) { return std::isfinite(v); });
  };
  // The summary's 40 figures lead it (result_wire.cpp holds it to that).
  double summary[40];
  std::memcpy(summary, &r.summary, sizeof summary);
  for (std::size_t i = 0; i < 40; ++i)
    if (!std::isfinite(summary[i])) return "summary figure " + std::to_string(i + 1) + " of 40";
  const Waveforms& w = r.waveforms;
  const std::pair<const std::vector<double>*, const char*> waves[] = {
      {&w.angleElecRad, "the rotor angles"}, {&w.timeS, "the times"},         {&w.torqueNm, "the torque"},
      {&w.mechTorqueNm, "the shaft torque"}, {&w.fluxAWb, "the flux of A"},   {&w.fluxBWb, "the flux of B"},
      {&w.fluxCWb, "the flux of C"},         {&w.emfAV, "the back EMF of A"}, {&w.emfBV, "the back EMF of B"},
      {&w.emfCV, "the back EMF of C"}};
  for (const auto& [values, name] : waves)
    if (!finite(*values)) return name;
  if (!finite(r.mesh.nodesXyMm)) return "the mesh's nodes";
  const auto framesFinite = [&](const std::vector<FieldFrame>& frames) {
    return std::all_of(frames.begin(), frames.end(), [&](const FieldFrame& f) {
      return std::isfinite(f.angleElecRad) && finite(f.bmagT) && finite(f.az) && (!f.jeddyAM2 || finite(*f.jeddyAM2));
    });
  };
  if (!framesFinite(r.fieldFrames)) return "a field frame";
  if (r.sectorFieldFrames && !std::all_of(r.sectorFieldFrames->begin(), r.sectorFieldFrames->end(), framesFinite))
    return "a skew sector's field frame";
  for (const auto* v : {&r.airgapAngleDeg, &r.airgapBrT, &r.airgapBtT})
    if (*v && !finite(**v)) return "the airgap samples";
  if (!std::isfinite(r.parkGammaRad)) return "the Park angle";
  return {};
}

// The result the worker sent, keeping the input it was solved with. A
// result that holds a value that is not a number is no result: the run fails
// naming it.
ResultPtr decodedResult(std::string_view body, const ResultCounts& counts, RunInputPtr input) {
  auto result = std::make_shared<SimulationResult>(decodeResult(body));
  if (resultCounts(*result) != counts) throw WireFormatError("solver result: counts do not match");
  if (const std::string where = firstNonFinite(*result); !where.empty())
    throw WireFormatError("The solver's result is not a number: " + where);
  result->runInput = std::move(input);
  return result;
}

// --- The workers of one sweep ---------------------------------------------------------

class LocalSweep final : public SweepSession {
 public:
  LocalSweep(QString program, std::size_t workers, std::shared_ptr<std::uint64_t> fieldSolves,
             std::shared_ptr<std::uint64_t> framesWritten, Events events)
      : program_(std::move(program)),
        workers_(std::max<std::size_t>(workers, 1)),
        fieldSolves_(std::move(fieldSolves)),
        framesWritten_(std::move(framesWritten)),
        events_(std::move(events)) {
    const auto cores = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
    threadsEach_ = std::max<std::size_t>(1, cores / workers_);
  }
  ~LocalSweep() override { close(); }

  void submit(std::size_t job, std::vector<RunInputPtr> inputs) override;
  void abort(std::size_t job) override;
  void close() override;

 private:
  struct Worker {
    QProcess* process = nullptr;  // owned until it is ended
    WorkerChannel channel;
    std::optional<std::size_t> job;   // the job under way
    std::vector<RunInputPtr> inputs;  // its points' inputs
    std::size_t points = 0;           // points of that job
    std::size_t reported = 0;         // points of it reported so far
  };
  using WorkerPtr = std::shared_ptr<Worker>;

  WorkerPtr idleWorker();
  WorkerPtr startWorker();
  void readOutput(const WorkerPtr& w);
  void readFrames(const WorkerPtr& w);
  void processEnded(const WorkerPtr& w, int exitCode, QProcess::ExitStatus status);
  // Reports the next point of the worker's job; false when the session was
  // closed or the worker ended from within the report.
  bool report(const WorkerPtr& w, ResultPtr result, std::optional<RunFailure> failure);
  // Ends the worker's process and fails the rest of its job with `text`.
  void failWorker(const WorkerPtr& w, const QString& text);
  void dropEnded();

  QString program_;
  std::size_t workers_;
  std::size_t threadsEach_ = 1;
  std::shared_ptr<std::uint64_t> fieldSolves_;
  std::shared_ptr<std::uint64_t> framesWritten_;
  Events events_;
  std::vector<WorkerPtr> pool_;
  bool closed_ = false;
  // Jobs given to a worker whose frame is not written yet: one is encoded
  // and written a turn of the event loop, since a job of series holds
  // hundreds of points and a sweep starts a job on every worker at once.
  std::deque<std::pair<std::weak_ptr<Worker>, std::size_t>> unwritten_;
  bool writeQueued_ = false;
  void queueWrite();
  void writeNextJob();
};

void LocalSweep::dropEnded() {
  std::erase_if(pool_, [](const WorkerPtr& w) { return w->process == nullptr; });
}

LocalSweep::WorkerPtr LocalSweep::idleWorker() {
  dropEnded();
  for (const WorkerPtr& w : pool_) {
    if (!w->job) return w;
  }
  return pool_.size() < workers_ ? startWorker() : nullptr;
}

LocalSweep::WorkerPtr LocalSweep::startWorker() {
  auto w = std::make_shared<Worker>();
  std::weak_ptr<Worker> weak = w;
  w->process = new QProcess(this);
  QProcess* p = w->process;
  p->setProcessChannelMode(QProcess::SeparateChannels);
  p->setStandardErrorFile(QProcess::nullDevice());
  connect(p, &QProcess::readyReadStandardOutput, this, [this, weak] {
    if (auto live = weak.lock()) readOutput(live);
  });
  connect(p, &QProcess::finished, this, [this, weak](int code, QProcess::ExitStatus status) {
    if (auto live = weak.lock()) processEnded(live, code, status);
  });
  // Queued: a worker that cannot be started is reported after submit().
  connect(
      p, &QProcess::errorOccurred, this,
      [this, weak](QProcess::ProcessError error) {
        auto live = weak.lock();
        if (!live || !live->process || error != QProcess::FailedToStart) return;
        failWorker(live, startFailedText(program_, *live->process));
      },
      Qt::QueuedConnection);
  p->start(program_, {QStringLiteral("--threads"), QString::number(threadsEach_), QStringLiteral("--low-priority")});
  pool_.push_back(w);
  return w;
}

void LocalSweep::submit(std::size_t job, std::vector<RunInputPtr> inputs) {
  if (closed_) return;
  // A point without an input fails here, before it reaches a worker.
  const bool missing = std::find(inputs.begin(), inputs.end(), nullptr) != inputs.end();
  if (missing || inputs.empty()) {
    const std::size_t n = inputs.size();
    const QString text = missing ? kNoInputText : QString();
    QMetaObject::invokeMethod(
        this,
        [this, job, n, text] {
          for (std::size_t k = 0; k < n && !closed_; ++k) events_.failed(job, k, RunFailure::error(text));
        },
        Qt::QueuedConnection);
    return;
  }
  const WorkerPtr w = idleWorker();
  if (!w) return;  // more jobs than workers: the caller's mistake
  w->job = job;
  w->points = inputs.size();
  w->inputs = inputs;
  w->reported = 0;
  w->channel.expect(inputs.size(), wp::resultLimitOf(wp::ResultDetail::summaryAndWaveforms, inputs));
  if (w->process->state() == QProcess::NotRunning) return;  // its start failed: reported when queued
  unwritten_.emplace_back(w, job);
  queueWrite();
}

void LocalSweep::queueWrite() {
  if (writeQueued_ || unwritten_.empty() || closed_) return;
  writeQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        writeQueued_ = false;
        writeNextJob();
      },
      Qt::QueuedConnection);
}

void LocalSweep::writeNextJob() {
  while (!unwritten_.empty() && !closed_) {
    const auto [weak, job] = unwritten_.front();
    unwritten_.pop_front();
    const WorkerPtr w = weak.lock();
    // A job aborted, or a worker ended, before its turn: nothing to write.
    if (!w || !w->process || w->job != job || w->process->state() == QProcess::NotRunning) continue;
    const std::string frame = wp::encodeJob(wp::ResultDetail::summaryAndWaveforms, w->inputs);
    w->process->write(frame.data(), static_cast<qint64>(frame.size()));
    ++*framesWritten_;
    break;
  }
  queueWrite();
}

void LocalSweep::abort(std::size_t job) {
  for (const WorkerPtr& w : pool_) {
    if (w->process && w->job == job) {
      endProcess(std::exchange(w->process, nullptr));
      w->job.reset();
    }
  }
}

void LocalSweep::close() {
  closed_ = true;
  // Every worker at once: none is waited for.
  for (const WorkerPtr& w : pool_) {
    endProcess(std::exchange(w->process, nullptr));
    w->job.reset();
  }
}

bool LocalSweep::report(const WorkerPtr& w, ResultPtr result, std::optional<RunFailure> failure) {
  const std::size_t job = *w->job;
  const std::size_t k = w->reported++;
  if (w->reported >= w->points) w->job.reset();  // the worker takes the next job
  if (failure) {
    events_.failed(job, k, *failure);
  } else {
    events_.solved(job, k, std::move(result));
  }
  return !closed_ && w->process;
}

void LocalSweep::failWorker(const WorkerPtr& w, const QString& text) {
  endProcess(std::exchange(w->process, nullptr));
  while (w->job && !closed_) {
    const std::size_t job = *w->job;
    const std::size_t k = w->reported++;
    if (w->reported >= w->points) w->job.reset();
    events_.failed(job, k, RunFailure::error(text));
  }
  w->job.reset();
}

void LocalSweep::readOutput(const WorkerPtr& w) {
  // As for a single run: nothing thrown while a worker's bytes are taken may
  // leave Qt's event handler; that worker's job fails with it instead.
  try {
    readFrames(w);
  } catch (const std::bad_alloc&) {
    w->channel.abandon();
    if (w->process && !closed_) failWorker(w, QStringLiteral("Not enough memory for the solver's result"));
  } catch (const std::exception& e) {
    w->channel.abandon();
    if (w->process && !closed_) failWorker(w, QString::fromUtf8(e.what()));
  }
}

void LocalSweep::readFrames(const WorkerPtr& w) {
  if (!w->process || closed_) return;
  w->channel.readFrom(*w->process);
  while (w->process && !closed_) {
    const auto event = w->channel.next();
    if (!event) return;
    if (const auto* fault = std::get_if<worker_events::Fault>(&*event)) {
      // An idle worker that speaks unasked is ended with nothing to fail.
      return failWorker(w, fault->message());
    }
    if (std::holds_alternative<worker_events::FieldSolved>(*event)) {
      ++*fieldSolves_;
    } else if (const auto* result = std::get_if<worker_events::Result>(&*event)) {
      ResultPtr decoded;
      try {
        // No mesh and no fields: a few kilobytes, read here at once.
        decoded = decodedResult(*result->body, result->counts,
                                w->reported < w->inputs.size() ? w->inputs[w->reported] : nullptr);
      } catch (const std::exception& e) {
        return failWorker(w, QString::fromUtf8(e.what()));
      }
      if (!report(w, std::move(decoded), std::nullopt)) return;
    } else if (const auto* error = std::get_if<worker_events::Error>(&*event)) {
      logWhole(*error);
      if (!report(w, nullptr, RunFailure::error(error->text))) return;
    } else if (const auto* p = std::get_if<worker_events::Progress>(&*event)) {
      if (w->job && events_.progress) events_.progress(*w->job, p->fraction);
    }
  }
}

void LocalSweep::processEnded(const WorkerPtr& w, int exitCode, QProcess::ExitStatus status) {
  if (!w->process || closed_) return;
  readOutput(w);  // frames still in the pipe
  if (!w->process || closed_) return;
  if (w->job) return failWorker(w, endedText(exitCode, status, w->channel));
  endProcess(std::exchange(w->process, nullptr));
}

}  // namespace

QString LocalEngine::defaultWorkerProgram() {
#ifdef _WIN32
  const QString name = QStringLiteral("corvane_solver_worker.exe");
#else
  const QString name = QStringLiteral("corvane_solver_worker");
#endif
  return programFilePath(ProgramFile::solverWorker, name);
}

QString LocalEngine::program() const { return workerProgram_.isEmpty() ? defaultWorkerProgram() : workerProgram_; }

std::unique_ptr<RunStream> LocalEngine::runWithProgress(RunInputPtr input, std::function<void(ResultPtr)> onResult,
                                                        std::function<bool()> isCancelled) {
  return std::make_unique<LocalRun>(singleRuns_, std::move(input), std::move(onResult), std::move(isCancelled));
}

std::unique_ptr<SweepSession> LocalEngine::openSweep(std::size_t workers, SweepSession::Events events) {
  return std::make_unique<LocalSweep>(program(), workers, fieldSolves_, framesWritten_, std::move(events));
}

// --- The single runs' worker ------------------------------------------------------------

namespace {

// The most result buffer kept between runs: a result of a fine mesh takes
// its memory back to the system.
constexpr std::size_t kKeptResultBufferBytes = 128u << 20;

}  // namespace

SingleRunWorkers::~SingleRunWorkers() {
  // An idle worker computes nothing: killed, it is gone at once, and it is
  // reaped here rather than left to an event loop that may be ending.
  if (QProcess* p = std::exchange(idle_, nullptr)) {
    p->disconnect();
    p->kill();
    p->waitForFinished(10000);
    delete p;
  }
}

QString SingleRunWorkers::program() const {
  return workerProgram_.isEmpty() ? LocalEngine::defaultWorkerProgram() : workerProgram_;
}

QProcess* SingleRunWorkers::newProcess(QObject* parent) {
  auto* p = new QProcess(parent);
  p->setProcessChannelMode(QProcess::SeparateChannels);
  p->setStandardErrorFile(QProcess::nullDevice());
  ++started_;
  return p;
}

void SingleRunWorkers::listenWhileIdle(QProcess* process) {
  // An idle worker that ends, fails to start or speaks unasked is no
  // longer kept.
  auto drop = [this, process] {
    if (idle_ == process) endProcess(std::exchange(idle_, nullptr));
  };
  connect(process, &QProcess::finished, this, drop);
  connect(process, &QProcess::readyReadStandardOutput, this, drop);
  connect(process, &QProcess::errorOccurred, this, drop);
}

void SingleRunWorkers::warmUp() {
  if (idle_) return;
  idle_ = newProcess(this);
  listenWhileIdle(idle_);
  idle_->start(program(), {});
}

QProcess* SingleRunWorkers::take() {
  QProcess* p = std::exchange(idle_, nullptr);
  if (!p) return nullptr;
  QObject::disconnect(p, nullptr, this, nullptr);
  if (p->state() == QProcess::NotRunning || p->bytesAvailable() > 0) {
    endProcess(p);
    return nullptr;
  }
  return p;
}

void SingleRunWorkers::giveBack(QProcess* process) {
  if (!process) return;
  process->disconnect();
  if (idle_ || process->state() == QProcess::NotRunning || process->bytesAvailable() > 0) return endProcess(process);
  process->setParent(this);
  idle_ = process;
  listenWhileIdle(idle_);
}

std::shared_ptr<std::string> SingleRunWorkers::resultBuffer(std::size_t bytes) {
  std::shared_ptr<std::string> b = std::exchange(buffer_, nullptr);
  if (!b) b = std::make_shared<std::string>();
  // Filled as the body arrives (WorkerChannel): nothing is touched here.
  b->clear();
  b->reserve(bytes);
  return b;
}

void SingleRunWorkers::keepResultBuffer(std::shared_ptr<std::string> buffer) {
  if (buffer && buffer->capacity() <= kKeptResultBufferBytes) buffer_ = std::move(buffer);
}

// --- One single run ---------------------------------------------------------------------

LocalRun::LocalRun(std::weak_ptr<SingleRunWorkers> workers, RunInputPtr input, std::function<void(ResultPtr)> onResult,
                   std::function<bool()> isCancelled)
    : workers_(std::move(workers)),
      input_(std::move(input)),
      onResult_(std::move(onResult)),
      isCancelled_(std::move(isCancelled)),
      // The last result's buffer if it is still there, filled as the body
      // arrives.
      channel_([workers = workers_](std::size_t bytes) {
        const auto w = workers.lock();
        return w ? w->resultBuffer(bytes) : std::make_shared<std::string>();
      }) {
  if (const auto w = workers_.lock()) program_ = w->program();
}

LocalRun::~LocalRun() { endProcess(std::exchange(process_, nullptr)); }

void LocalRun::listen() {
  connect(process_, &QProcess::readyReadStandardOutput, this, &LocalRun::readOutput);
  connect(process_, &QProcess::finished, this, &LocalRun::processEnded);
  connect(process_, &QProcess::errorOccurred, this, &LocalRun::processError);
}

void LocalRun::start() {
  if (process_ || ended_) return;
  if (!input_) {
    end(RunFailure::error(kNoInputText), Worker::kept);
    return;
  }
  const auto workers = workers_.lock();
  if (!workers) {
    end(RunFailure::error(QStringLiteral("The solver worker is no longer available")), Worker::kept);
    return;
  }
  process_ = workers->take();
  if (process_) {
    process_->setParent(this);
    listen();
  } else {
    process_ = workers->newProcess(this);
    listen();
    process_->start(program_, {});
    if (ended_) return;  // the worker could not be started
  }
  // Written now, delivered by the event loop once the pipe is open. The
  // input stays open: the worker ends itself when it closes.
  const std::string job = wp::encodeJob(wp::ResultDetail::full, std::vector<RunInputPtr>{input_});
  channel_.expect(1, wp::resultLimitOf(wp::ResultDetail::full, {input_}));
  process_->write(job.data(), static_cast<qint64>(job.size()));
}

void LocalRun::checkCancelled() {
  if (!ended_ && process_ && isCancelled_()) end(RunFailure::cancelled(), Worker::replaced);
}

void LocalRun::unsubscribe() {
  if (!ended_) end(std::nullopt, Worker::replaced);
}

void LocalRun::readOutput() {
  // Nothing thrown while the worker's bytes are taken (memory for a result
  // that is legitimately large included) may leave Qt's event handler: the
  // run ends with it instead.
  try {
    readFrames();
  } catch (const std::bad_alloc&) {
    channel_.abandon();
    end(RunFailure::error(QStringLiteral("Not enough memory for the solver's result")), Worker::replaced);
  } catch (const std::exception& e) {
    channel_.abandon();
    end(RunFailure::error(QString::fromUtf8(e.what())), Worker::replaced);
  }
}

void LocalRun::readFrames() {
  if (ended_ || decoding_) return;
  channel_.readFrom(*process_);
  while (!ended_ && !decoding_ && channel_.hasUnread()) {
    // A cancellation drops whatever just arrived, a result's header (before
    // its room is made) and the result itself included.
    if (isCancelled_()) return end(RunFailure::cancelled(), Worker::replaced);
    auto event = channel_.next();
    if (!event) return;
    if (const auto* fault = std::get_if<worker_events::Fault>(&*event)) {
      end(RunFailure::error(fault->message()), Worker::replaced);
    } else if (const auto* p = std::get_if<worker_events::Progress>(&*event)) {
      // A thousand steps of the bar at most, however often the worker tells.
      if (!lastProgress_ || std::fabs(p->fraction - *lastProgress_) >= 1e-3 ||
          (p->fraction == 1.0 && *lastProgress_ != 1.0)) {
        lastProgress_ = p->fraction;
        ++progressShown_;
        Q_EMIT progress(p->fraction);
      }
    } else if (auto* result = std::get_if<worker_events::Result>(&*event)) {
      takeResult(std::move(*result));
    } else if (const auto* error = std::get_if<worker_events::Error>(&*event)) {
      // The job is answered: the worker waits for the next one.
      logWhole(*error);
      end(RunFailure::error(error->text), Worker::kept);
    }
    // A field solution computed is nothing to a single run.
  }
}

void LocalRun::takeResult(worker_events::Result result) {
  // A result of a fine mesh is hundreds of megabytes: it is checked and
  // decoded off the UI thread, where it lies, and handed over when that is done.
  decoding_ = true;
  result_ = result.body;
  std::shared_ptr<const std::string> body = std::move(result.body);
  runInBackground<ResultPtr>(
      this,
      [body, counts = result.counts, input = input_]() -> ResultPtr { return decodedResult(*body, counts, input); },
      [this](Outcome<ResultPtr> r) {
        decoding_ = false;
        if (const auto workers = workers_.lock()) workers->keepResultBuffer(std::move(result_));
        result_.reset();
        if (ended_) return;  // cancelled or left while it was decoded
        if (!r.ok()) return end(RunFailure::error(r.errorText()), Worker::replaced);
        onResult_(r.value());
        end(std::nullopt, Worker::kept);
      });
}

void LocalRun::processEnded(int exitCode, QProcess::ExitStatus status) {
  // A worker that exits after sending its result has done its part.
  if (ended_ || decoding_) return;
  readOutput();  // frames still in the pipe
  if (ended_ || decoding_) return;
  end(RunFailure::error(endedText(exitCode, status, channel_)), Worker::replaced);
}

void LocalRun::processError(QProcess::ProcessError error) {
  if (ended_ || error != QProcess::FailedToStart) return;
  end(RunFailure::error(startFailedText(program_, *process_)), Worker::replaced);
}

void LocalRun::end(std::optional<RunFailure> failure, Worker worker) {
  if (ended_) return;
  ended_ = true;
  QProcess* process = std::exchange(process_, nullptr);
  const auto workers = workers_.lock();
  // A worker that said more than its job's answer is not one to keep.
  if (channel_.hasUnread()) worker = Worker::replaced;
  if (workers && process && worker == Worker::kept) {
    workers->giveBack(process);
  } else {
    endProcess(process);
    // The next run finds a fresh worker ready. Started before the end is
    // told: whoever hears it may destroy this run.
    if (workers && process) workers->warmUp();
  }
  if (failure) {
    Q_EMIT failed(*failure);
  } else {
    Q_EMIT finished();
  }
}

}  // namespace corvane
