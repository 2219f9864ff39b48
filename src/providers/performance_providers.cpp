#include "providers/performance_providers.h"

#include <algorithm>
#include <limits>

#include <QThread>

#include "logic/request_payload.h"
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
    case PerfRunPhase::idle:
      return QStringLiteral("PerfRunPhase.idle");
    case PerfRunPhase::running:
      return QStringLiteral("PerfRunPhase.running");
    case PerfRunPhase::done:
      return QStringLiteral("PerfRunPhase.done");
    case PerfRunPhase::error:
      return QStringLiteral("PerfRunPhase.error");
    case PerfRunPhase::cancelled:
      return QStringLiteral("PerfRunPhase.cancelled");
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

void PerformanceRunController::stop() {
  ++generation_;
  // Every point in flight at once: each stream ends its worker as it goes.
  for (Slot& slot : slots_) slot.run.raiseCancel();
  for (Slot& slot : slots_) slot.run.detach();
  underWay_ = false;
  cancelled_ = false;
  runner_.reset();
  points_.clear();
  slots_.clear();
  results_.clear();
  nextStart_ = 0;
  prefix_ = 0;
  inFlight_ = 0;
  failedAt_.reset();
  failureText_.clear();
}

void PerformanceRunController::solve() {
  stop();
  config_ = wiring_.config();
  dcBusVoltageV_ = wiring_.dcBusVoltageV();
  payload_ = wiring_.payload();
  const int workers = wiring_.workerCount ? wiring_.workerCount() : 1;
  workers_ = workers > 1 ? static_cast<std::size_t>(workers) : 1;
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

  slots_.resize(points_.size());
  runner_ = wiring_.runner();
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  underWay_ = true;
  set({PerfRunPhase::running, 0.0, 0, kept, skipped, {}, std::nullopt});
  fill();
}

void PerformanceRunController::fill() {
  // A point that ends within start() comes back here through its handler:
  // the loop below starts the next one instead.
  if (filling_ && fillingGeneration_ == generation_) return;
  const bool outerFilling = filling_;
  const unsigned outerGeneration = fillingGeneration_;
  filling_ = true;
  fillingGeneration_ = generation_;
  const unsigned generation = generation_;
  while (generation == generation_ && underWay_ && !cancelled_ && !failedAt_ && nextStart_ < points_.size() &&
         inFlight_ < workers_) {
    startPoint(nextStart_++);
  }
  filling_ = outerFilling;
  fillingGeneration_ = outerGeneration;
}

void PerformanceRunController::startPoint(std::size_t index) {
  const Json pointPayload = payloadForPoint(payload_, points_[index]);
  const unsigned generation = generation_;
  ++inFlight_;
  RunHandle& run = slots_[index].run;
  run.open(
      *runner_, pointPayload,
      [this, index, generation](ResultPtr r) {
        if (generation == generation_ && index < slots_.size()) slots_[index].result = summaryOnly(r);
      },
      this);
  // The point's own progress is not shown: only points count.
  connect(run.stream(), &RunStream::finished, this, [this, index] { onPointFinished(index); });
  connect(run.stream(), &RunStream::failed, this, [this, index](const RunFailure& f) { onPointFailed(index, f); });
  run.start();
}

void PerformanceRunController::onPointFinished(std::size_t index) {
  Slot& slot = slots_[index];
  slot.run.detach();
  --inFlight_;
  // A point without a result still counts as solved but adds nothing to the map.
  slot.finished = true;
  const unsigned generation = generation_;
  advancePrefix();
  if (generation == generation_) fill();
}

void PerformanceRunController::onPointFailed(std::size_t index, const RunFailure& failure) {
  slots_[index].run.detach();
  --inFlight_;
  if (failure.kind == RunFailure::Kind::cancelled) {
    finishCancelled(value().done);
    return;
  }
  // The sweep ends with the first failing point in point order, as if the
  // points had been solved one after another: the points before it still
  // finish, those after it are of no use.
  if (!failedAt_ || index < *failedAt_) {
    failedAt_ = index;
    failureText_ = failure.message;
  }
  for (std::size_t j = *failedAt_ + 1; j < nextStart_; ++j) {
    if (slots_[j].run) {
      slots_[j].run.detach();
      --inFlight_;
    }
  }
  advancePrefix();
}

void PerformanceRunController::advancePrefix() {
  const unsigned generation = generation_;
  const std::size_t end = failedAt_ ? *failedAt_ : points_.size();
  while (prefix_ < end && slots_[prefix_].finished) {
    Slot& slot = slots_[prefix_];
    if (slot.result) results_.push_back({points_[prefix_], std::move(slot.result)});
    slot.result.reset();
    ++prefix_;
    PerformanceRunState s = value();
    s.progress = static_cast<double>(prefix_) / static_cast<double>(points_.size());
    s.done = countAsInt(prefix_);
    set(std::move(s));
    if (generation != generation_) return;  // a watcher cancelled, reset or restarted the sweep
  }
  if (prefix_ < end) return;
  const int kept = countAsInt(points_.size());
  if (failedAt_) {
    // One failing point ends the sweep, which keeps the map of what it solved.
    const PerformanceRunState& current = value();
    finish({PerfRunPhase::error, 0.0, current.done, kept, current.skipped, mapSoFar(), failureText_});
    return;
  }
  finish({PerfRunPhase::done, 1.0, kept, kept, value().skipped, buildPerformanceMap(config_, results_, dcBusVoltageV_),
          std::nullopt});
}

void PerformanceRunController::cancel() {
  if (wiring_.cancelFlag) wiring_.cancelFlag->request();
  if (!underWay_ || value().phase != PerfRunPhase::running) return;
  cancelled_ = true;
  for (Slot& slot : slots_) slot.run.raiseCancel();
  const unsigned generation = generation_;
  // Ask a point in flight now, so that the workers stop at once; the first
  // that ends as cancelled ends the sweep, which stops all the others.
  for (std::size_t j = prefix_; j < nextStart_ && generation == generation_; ++j) {
    slots_[j].run.checkCancelled();
  }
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

int sweepWorkerCount(const Preferences& prefs) {
  if (const auto stored = prefs.getString(kSweepWorkersKey)) {
    bool ok = false;
    const int n = stored->trimmed().toInt(&ok);
    if (ok && n >= 1) return std::min(n, 256);
  }
  return std::max(1, QThread::idealThreadCount());
}

// --- PerformanceState ------------------------------------------------------------------------

PerformanceState::PerformanceState(AppState& app)
    : performanceRunProvider(
          {&app.simulationCancelProvider, [&app] { return app.simulationRunnerProvider; },
           [&app] { return withLocalDesign(app.requestPayloadProvider.value(), app.machineMaterialsProvider.value()); },
           [this] { return performanceConfigProvider.value(); },
           [&app] { return app.operatingProvider.value().dcBusVoltageV; },
           [&app] { return sweepWorkerCount(app.preferences); }}),
      performancePointCountProvider(
          [this] {
            const long long n = countSweepPoints(performanceConfigProvider.value());
            return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
          },
          {&performanceConfigProvider}) {}

}  // namespace corvane
