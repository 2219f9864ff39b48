#include "providers/performance_providers.h"

#include <limits>

#include "providers/app_state.h"

namespace corvane {

namespace {

// The map reads only the summary: keeping the whole result (mesh and one field
// per element and rotor step) of every point until the sweep ends would cost
// megabytes per point for nothing.
ResultPtr summaryOnly(const ResultPtr& full) {
  if (!full) return nullptr;
  SimulationResult slim;
  slim.summary = full->summary;
  slim.parkGammaRad = full->parkGammaRad;
  return std::make_shared<const SimulationResult>(std::move(slim));
}

int countAsInt(std::size_t n) {
  return n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : static_cast<int>(n);
}

}  // namespace

QString perfRunPhaseText(PerfRunPhase phase) {
  switch (phase) {
    case PerfRunPhase::idle: return QStringLiteral("PerfRunPhase.idle");
    case PerfRunPhase::running: return QStringLiteral("PerfRunPhase.running");
    case PerfRunPhase::done: return QStringLiteral("PerfRunPhase.done");
    case PerfRunPhase::error: return QStringLiteral("PerfRunPhase.error");
    case PerfRunPhase::cancelled: return QStringLiteral("PerfRunPhase.cancelled");
  }
  return {};
}

QString performanceProgressText(const PerformanceRunState& state) {
  return QStringLiteral("FEA %1/%2 \u00B7 skipped %3").arg(state.done).arg(state.total).arg(state.skipped);
}

QString performanceMapCaption(const PerformanceRunState& state) {
  return QStringLiteral("%1 envelope points \u00B7 %2 pre-filtered")
      .arg(static_cast<qulonglong>(state.map.size()))
      .arg(state.skipped);
}

// --- PerformanceRunController ---------------------------------------------------------

PerformanceRunController::PerformanceRunController(Wiring wiring, QObject* parent)
    : StateCell<PerformanceRunState>(PerformanceRunState::idle(), parent), wiring_(std::move(wiring)) {}

PerformanceRunController::~PerformanceRunController() { stop(); }

void PerformanceRunController::detachStream() {
  if (!stream_) return;
  stream_->disconnect(this);
  // The stream may be emitting right now: let it finish before it goes.
  stream_->unsubscribe();
  stream_.release()->deleteLater();
}

void PerformanceRunController::stop() {
  ++generation_;
  if (cancelToken_) *cancelToken_ = true;
  detachStream();
  cancelToken_.reset();
  pendingResult_.reset();
  runner_.reset();
  points_.clear();
  results_.clear();
  index_ = 0;
}

void PerformanceRunController::solve() {
  stop();
  config_ = wiring_.config();
  dcBusVoltageV_ = wiring_.dcBusVoltageV();
  payload_ = wiring_.payload();
  const double resistance = phaseResistanceFromPayload(payload_);

  std::size_t generated = 0;
  forEachSweepPoint(config_, [&](const SweepPoint& p) {
    ++generated;
    if (preFilterSweepPoint(config_, p, resistance, dcBusVoltageV_)) points_.push_back(p);
  });
  const int kept = countAsInt(points_.size());
  const int skipped = countAsInt(generated - points_.size());
  if (points_.empty()) {
    // Nothing to solve; the cancel flag is left as it is.
    set({PerfRunPhase::error, 0.0, 0, countAsInt(generated), skipped, {}, kNoSweepPointsText});
    return;
  }

  runner_ = wiring_.runner();
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  cancelToken_ = std::make_shared<bool>(false);
  set({PerfRunPhase::running, 0.0, 0, kept, skipped, {}, std::nullopt});
  advance();
}

void PerformanceRunController::advance() {
  if (advancing_) {
    advanceAgain_ = true;
    return;
  }
  advancing_ = true;
  const unsigned generation = generation_;
  do {
    advanceAgain_ = false;
    startPoint();
  } while (advanceAgain_ && generation == generation_);
  advancing_ = false;
}

void PerformanceRunController::startPoint() {
  if (!cancelToken_ || index_ >= points_.size()) return;
  if (*cancelToken_) {
    finishCancelled(countAsInt(index_));
    return;
  }
  const Json pointPayload = payloadForPoint(payload_, points_[index_]);
  pendingResult_.reset();
  auto token = cancelToken_;
  stream_ = runner_->runWithProgress(
      pointPayload, [this](ResultPtr r) { pendingResult_ = summaryOnly(r); }, [token] { return *token; });
  // The point's own progress is not shown: only points count.
  connect(stream_.get(), &RunStream::finished, this, &PerformanceRunController::onPointFinished);
  connect(stream_.get(), &RunStream::failed, this, &PerformanceRunController::onPointFailed);
  stream_->start();
}

void PerformanceRunController::onPointFinished() {
  ResultPtr result = std::move(pendingResult_);
  detachStream();
  // A point without a result still counts as solved but adds nothing to the map.
  if (result) results_.push_back({points_[index_], std::move(result)});
  ++index_;
  const unsigned generation = generation_;
  PerformanceRunState s = value();
  s.progress = static_cast<double>(index_) / static_cast<double>(points_.size());
  s.done = countAsInt(index_);
  set(std::move(s));
  if (generation != generation_) return;  // a watcher cancelled, reset or restarted the sweep

  if (index_ < points_.size()) {
    advance();
    return;
  }
  const int kept = countAsInt(points_.size());
  finish({PerfRunPhase::done, 1.0, kept, kept, value().skipped, buildPerformanceMap(config_, results_, dcBusVoltageV_),
          std::nullopt});
}

void PerformanceRunController::onPointFailed(const RunFailure& failure) {
  pendingResult_.reset();
  detachStream();
  if (failure.kind == RunFailure::Kind::cancelled) {
    finishCancelled(value().done);
    return;
  }
  // One failing point ends the sweep, which keeps the map of what it solved.
  const PerformanceRunState& current = value();
  finish({PerfRunPhase::error, 0.0, current.done, countAsInt(points_.size()), current.skipped, mapSoFar(),
          failure.message});
}

void PerformanceRunController::cancel() {
  if (wiring_.cancelFlag) wiring_.cancelFlag->request();
  if (!cancelToken_ || value().phase != PerfRunPhase::running) return;
  *cancelToken_ = true;
  const unsigned generation = generation_;
  // Ask the running point now, so that its worker stops at once.
  if (stream_) stream_->checkCancelled();
  // A runner that only looks at its next message, or no point in flight:
  // the sweep ends here all the same.
  if (generation == generation_) finishCancelled(value().done);
}

void PerformanceRunController::finishCancelled(int done) {
  const PerformanceRunState& current = value();
  finish({PerfRunPhase::cancelled, 0.0, done, countAsInt(points_.size()), current.skipped, mapSoFar(), std::nullopt});
}

void PerformanceRunController::finish(PerformanceRunState last) {
  // The sweep is gone before its last state is published: a watcher that
  // starts the next sweep from there is not undone afterwards.
  stop();
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  set(std::move(last));
}

std::vector<PerformanceMapPoint> PerformanceRunController::mapSoFar() const {
  if (results_.empty()) return value().map;
  return buildPerformanceMap(config_, results_, dcBusVoltageV_);
}

void PerformanceRunController::reset() {
  stop();
  set(PerformanceRunState::idle());
}

// --- PerformanceState ------------------------------------------------------------------------

PerformanceState::PerformanceState(AppState& app)
    : performanceRunProvider({&app.simulationCancelProvider, [&app] { return app.simulationRunnerProvider; },
                              [&app] { return app.requestPayloadProvider.value(); },
                              [this] { return performanceConfigProvider.value(); },
                              [&app] { return app.operatingProvider.value().dcBusVoltageV; }}),
      performancePointCountProvider(
          [this] {
            const long long n = countSweepPoints(performanceConfigProvider.value());
            return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
          },
          {&performanceConfigProvider}) {}

}  // namespace corvane
