#include "services/local_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QCoreApplication>
#include <QDir>

#include "services/background.h"
#include "services/fea_input_data.h"
#include "services/result_wire.h"
#include "services/worker_protocol.h"

namespace corvane {

namespace wp = worker_protocol;

QString LocalEngine::defaultWorkerProgram() {
#ifdef _WIN32
  const QString name = QStringLiteral("corvane_solver_worker.exe");
#else
  const QString name = QStringLiteral("corvane_solver_worker");
#endif
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

std::unique_ptr<RunStream> LocalEngine::runWithProgress(const Json& payload, std::function<void(ResultPtr)> onResult,
                                                        std::function<bool()> isCancelled) {
  return std::make_unique<LocalRun>(workerProgram_.isEmpty() ? defaultWorkerProgram() : workerProgram_, payload,
                                    std::move(onResult), std::move(isCancelled));
}

LocalRun::LocalRun(QString program, Json payload, std::function<void(ResultPtr)> onResult,
                   std::function<bool()> isCancelled)
    : program_(std::move(program)),
      payload_(std::move(payload)),
      onResult_(std::move(onResult)),
      isCancelled_(std::move(isCancelled)) {}

LocalRun::~LocalRun() {
  if (process_) {
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(2000);
  }
}

void LocalRun::start() {
  if (process_ || ended_) return;
  // Convert on this thread: a malformed payload fails before a worker exists.
  FeaInputData input;
  try {
    input = FeaInputData::fromPayload(payload_);
  } catch (const std::exception& e) {
    end(RunFailure::error(QString::fromUtf8(e.what())));
    return;
  }
  process_ = new QProcess(this);
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->setStandardErrorFile(QProcess::nullDevice());
  connect(process_, &QProcess::readyReadStandardOutput, this, &LocalRun::readOutput);
  connect(process_, &QProcess::finished, this, &LocalRun::processEnded);
  connect(process_, &QProcess::errorOccurred, this, &LocalRun::processError);
  process_->start(program_, {});
  if (ended_) return;  // the worker could not be started
  // Written now, delivered by the event loop once the pipe is open.
  const std::string start = wp::encodeStart(input, writeJson(payload_, JsonLayout::compact));
  process_->write(start.data(), static_cast<qint64>(start.size()));
  process_->closeWriteChannel();
}

void LocalRun::checkCancelled() {
  if (!ended_ && process_ && isCancelled_()) end(RunFailure::cancelled());
}

void LocalRun::unsubscribe() {
  if (!ended_) end(std::nullopt);
}

QString LocalRun::refusedFrame(char tag, std::uint64_t length) const {
  switch (tag) {
    case wp::kProgress:
      return length == sizeof(double) ? QString() : QStringLiteral("a progress message of %1 bytes").arg(length);
    case wp::kCounts:
      return length == wp::kCountsBytes ? QString() : QStringLiteral("result counts of %1 bytes").arg(length);
    case wp::kResult: {
      if (!counts_) return QStringLiteral("a result without its counts");
      const double allowed = std::min(maxEncodedResultBytes(*counts_), kMaxWorkerResultBytes);
      if (maxEncodedResultBytes(*counts_) > kMaxWorkerResultBytes)
        return QStringLiteral("result counts beyond any mesh");
      return static_cast<double>(length) <= allowed
                 ? QString()
                 : QStringLiteral("a result of %1 bytes where its mesh allows %2").arg(length).arg(allowed, 0, 'f', 0);
    }
    default:
      // Error texts and messages of kinds unknown here are a few lines.
      return length <= wp::kMaxTextFrameBytes ? QString() : QStringLiteral("a message of %1 bytes").arg(length);
  }
}

void LocalRun::readOutput() {
  // Nothing thrown while the worker's bytes are taken (memory for a result
  // that is legitimately large included) may leave Qt's event handler: the
  // run ends with it instead.
  try {
    readFrames();
  } catch (const std::bad_alloc&) {
    buffer_ = std::string();
    end(RunFailure::error(QStringLiteral("Not enough memory for the solver's result")));
  } catch (const std::exception& e) {
    buffer_ = std::string();
    end(RunFailure::error(QString::fromUtf8(e.what())));
  }
}

void LocalRun::readFrames() {
  if (ended_ || decoding_) return;
  const QByteArray chunk = process_->readAllStandardOutput();
  buffer_.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
  while (!ended_) {
    // The length of each frame is checked as soon as its header is in, so
    // the buffer never holds more than one frame the run can legitimately get.
    if (const auto header = wp::peekHeader(buffer_)) {
      const QString refused = refusedFrame(header->first, header->second);
      if (!refused.isEmpty()) {
        buffer_.clear();
        buffer_.shrink_to_fit();
        end(RunFailure::error(QStringLiteral("The solver worker sent a malformed message (") + refused + ')'));
        return;
      }
      if (header->first == wp::kResult) {
        // Room for the whole result at once: no copy of it as it grows.
        const auto whole = static_cast<std::size_t>(wp::kHeaderBytes + header->second);
        if (buffer_.capacity() < whole) buffer_.reserve(whole);
        if (buffer_.size() >= whole) return takeResult(whole);
        return;
      }
    }
    auto frame = wp::takeFrame(buffer_);
    if (!frame) return;
    // A cancellation drops whatever just arrived, the result included.
    if (isCancelled_()) {
      end(RunFailure::cancelled());
      return;
    }
    switch (frame->tag) {
      case wp::kProgress: {
        double fraction = 0;
        std::memcpy(&fraction, frame->body.data(), sizeof fraction);
        if (std::isfinite(fraction)) Q_EMIT progress(std::clamp(fraction, 0.0, 1.0));
        break;
      }
      case wp::kCounts:
        counts_ = wp::decodeCounts(frame->body);
        break;
      case wp::kError:
        end(RunFailure::error(QString::fromUtf8(frame->body.data(), static_cast<qsizetype>(frame->body.size()))));
        return;
      default:
        break;  // unknown messages are ignored
    }
  }
}

void LocalRun::takeResult(std::size_t frameBytes) {
  // A cancellation drops whatever just arrived, the result included.
  if (isCancelled_()) return end(RunFailure::cancelled());
  // A result of a fine mesh is hundreds of megabytes: it is checked and
  // decoded off the UI thread, where it lies, and handed over when that is done.
  decoding_ = true;
  buffer_.resize(frameBytes);  // a result is final: nothing after it counts
  auto frame = std::make_shared<const std::string>(std::move(buffer_));
  buffer_ = std::string();
  const ResultCounts counts = *counts_;
  runInBackground<ResultPtr>(
      this,
      [frame, counts]() -> ResultPtr {
        const std::string_view body(frame->data() + wp::kHeaderBytes, frame->size() - wp::kHeaderBytes);
        auto result = std::make_shared<const SimulationResult>(decodeResult(body));
        if (resultCounts(*result) != counts) throw WireFormatError("solver result: counts do not match");
        return result;
      },
      [this](Outcome<ResultPtr> r) {
        decoding_ = false;
        if (ended_) return;  // cancelled or left while it was decoded
        if (!r.ok()) return end(RunFailure::error(r.errorText()));
        onResult_(r.value());
        end(std::nullopt);
      });
}

void LocalRun::processEnded(int exitCode, QProcess::ExitStatus status) {
  // A worker that exits after sending its result has done its part.
  if (ended_ || decoding_) return;
  readOutput();  // frames still in the pipe
  if (ended_) return;
  if (status == QProcess::CrashExit) {
    end(RunFailure::error(QStringLiteral("The solver stopped unexpectedly (it crashed on this input).")));
  } else {
    end(RunFailure::error(QStringLiteral("The solver stopped without a result (exit code %1).").arg(exitCode)));
  }
}

void LocalRun::processError(QProcess::ProcessError error) {
  if (ended_ || error != QProcess::FailedToStart) return;
  end(RunFailure::error(
      QStringLiteral("Cannot start the solver worker %1: %2").arg(program_, process_->errorString())));
}

void LocalRun::end(std::optional<RunFailure> failure) {
  if (ended_) return;
  ended_ = true;
  if (process_) {
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(2000);
    }
  }
  if (failure) {
    Q_EMIT failed(*failure);
  } else {
    Q_EMIT finished();
  }
}

}  // namespace corvane
