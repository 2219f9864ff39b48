#include "providers/performance_providers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>

#include <QThread>

#include "logic/design_calculations.h"
#include "logic/coil_logic.h"
#include "logic/run_input.h"
#include "logic/run_refusal.h"
#include "models/field_limits.h"
#include "providers/design_state.h"
#include "providers/run_state.h"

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

// "The sweep plans 7600000 points, more than the 100000 one sweep may solve".
QString sweepTooLargeText(long long planned) {
  return QStringLiteral("The sweep plans %1 points, more than the %2 one sweep may solve")
      .arg(planned)
      .arg(field_limits::kMaxSweepPoints);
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
  QString how;
  switch (state.strategy) {
    case ControlStrategy::mtpa:
      how = QStringLiteral("least current per torque, all advances");
      break;
    case ControlStrategy::maxEfficiency:
      how = QStringLiteral("least loss per torque, all advances");
      break;
    case ControlStrategy::constantPhaseAdvance:
      how = QStringLiteral("at the constant advance");
      break;
  }
  int pastVoltage = 0;
  int pastCurrent = 0;
  for (const PastLimitPoint& p : state.pastLimit) (p.limit == SweepLimit::voltage ? pastVoltage : pastCurrent) += 1;
  QString text = QStringLiteral("%1 envelope points (%2) \u00B7 %3 pre-filtered")
                     .arg(static_cast<qulonglong>(state.map.size()))
                     .arg(how)
                     .arg(state.skipped);
  if (pastVoltage > 0) text += QStringLiteral(" \u00B7 %1 past the voltage limit").arg(pastVoltage);
  if (pastCurrent > 0) text += QStringLiteral(" \u00B7 %1 past the DC current limit").arg(pastCurrent);
  return text;
}

namespace {

// A count with its thousands grouped by commas, whatever the locale: 1,575.
QString groupedCount(int n) {
  QString digits = QString::number(n < 0 ? -static_cast<qlonglong>(n) : n);
  for (qsizetype k = digits.size() - 3; k > 0; k -= 3) digits.insert(k, QLatin1Char(','));
  return n < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

QString performanceMapNote(const PerformanceRunState& state) {
  QString ended;
  if (state.phase == PerfRunPhase::cancelled) {
    ended = QStringLiteral("Cancelled");
  } else if (state.phase == PerfRunPhase::error && !state.map.empty()) {
    ended = QStringLiteral("Stopped by an error");
  } else {
    return {};
  }
  return ended + QStringLiteral(" after %1 of %2 points").arg(groupedCount(state.done), groupedCount(state.total));
}

// --- PerformanceRunController ---------------------------------------------------------

PerformanceRunController::PerformanceRunController(Wiring wiring, QObject* parent)
    : StateCell<PerformanceRunState>(PerformanceRunState::idle(), parent), wiring_(std::move(wiring)) {}

PerformanceRunController::~PerformanceRunController() { stop(); }

void PerformanceRunController::stop() {
  ++generation_;
  if (session_) {
    // Every worker at once; the session may be reporting right now, so it
    // goes once that is over.
    session_->close();
    session_.release()->deleteLater();
  }
  running_ = false;
  cancelled_ = false;
  runner_.reset();
  points_.clear();
  slots_.clear();
  jobs_.clear();
  results_.clear();
  nextJob_ = 0;
  prefix_ = 0;
  underWay_ = 0;
  failedAt_.reset();
  failureText_.clear();
}

void PerformanceRunController::solve() {
  stop();
  config_ = wiring_.config();
  dcBusVoltageV_ = wiring_.dcBusVoltageV();
  input_ = wiring_.input();
  if (!input_) input_ = std::make_shared<const RunInput>(RunInput::of({}));
  const int workers = wiring_.workerCount ? wiring_.workerCount() : 1;
  workers_ = workers > 1 ? static_cast<std::size_t>(workers) : 1;
  // A design that cannot be built is not swept: the reason is the outcome.
  if (const std::optional<std::string> refusal = runRefusal(*input_)) {
    set({PerfRunPhase::error, 0.0, 0, 0, 0, {}, QString::fromStdString(*refusal)});
    return;
  }
  const double resistance = phaseResistanceOf(*input_);

  // Counted before anything is made for the points: a plan over the limit
  // ends here, its count said.
  const long long planned = countSweepPoints(config_);
  if (planned > field_limits::kMaxSweepPoints) {
    set({PerfRunPhase::error,
         0.0,
         0,
         countAsInt(static_cast<std::size_t>(planned)),
         0,
         {},
         sweepTooLargeText(planned)});
    return;
  }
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
  const unsigned generation = generation_;
  SweepSession::Events events{[this, generation](std::size_t job, std::size_t k, ResultPtr r) {
                                if (generation != generation_ || job >= jobs_.size()) return;
                                const std::size_t index = jobs_[job].points[k];
                                slots_[index].result = summaryOnly(r);
                                jobPointEnded(job);
                                onPointFinished(index);
                              },
                              [this, generation](std::size_t job, std::size_t k, const RunFailure& f) {
                                if (generation != generation_ || job >= jobs_.size()) return;
                                const std::size_t index = jobs_[job].points[k];
                                jobPointEnded(job);
                                onPointFailed(index, f);
                              },
                              [this, generation](std::size_t job, double fraction) {
                                if (generation != generation_ || job >= jobs_.size()) return;
                                onJobProgress(job, fraction);
                              }};
  auto* sweepRunner = dynamic_cast<SweepRunner*>(runner_.get());
  planJobs(sweepRunner);
  if (sweepRunner) {
    // No more workers than jobs: the cores go to those there are.
    session_ = sweepRunner->openSweep(std::min(workers_, jobs_.size()), std::move(events));
  } else {
    session_ = std::make_unique<SingleRunSweep>(runner_, std::move(events));
  }
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  running_ = true;
  set({PerfRunPhase::running, 0.0, 0, kept, skipped, {}, std::nullopt});
  fill();
}

// The most points one job of sweep workers holds: a job frame of a few
// tens of megabytes.
constexpr std::size_t kPointsPerJob = 4096;
// The currents a job of series is given while there are more.
constexpr std::size_t kCurrentsPerSeriesJob = 8;

void PerformanceRunController::planJobs(const SweepRunner* sweepRunner) {
  if (sweepRunner == nullptr) {
    for (std::size_t i = 0; i < points_.size(); ++i) jobs_.push_back({{i}});
    return;
  }
  // Points are told apart by the bits of their currents: only identical
  // solver inputs share a field.
  using Currents = std::array<std::uint64_t, 3>;
  std::map<Currents, std::size_t> groupOfCurrents;
  std::vector<std::size_t> groupOf(points_.size());
  std::vector<std::size_t> groupSize;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const SweepPoint& p = points_[i];
    const Currents key{std::bit_cast<std::uint64_t>(p.idA), std::bit_cast<std::uint64_t>(p.iqA),
                       std::bit_cast<std::uint64_t>(p.peakCurrentA)};
    groupOf[i] = groupOfCurrents.try_emplace(key, groupSize.size()).first->second;
    if (groupOf[i] == groupSize.size()) groupSize.push_back(0);
    ++groupSize[groupOf[i]];
  }
  // Consecutive currents (in the order of their first points) share a job,
  // as many as the runner's jobs take, in jobs of about the same size of
  // kCurrentsPerSeriesJob currents: each job's first current starts cold
  // and each job's points are assembled on its worker alone, so a few jobs
  // share the cores better than one, and many lose the warm starts. The
  // split depends on the sweep alone, never on the worker count: a job's
  // later currents start from its earlier ones, so another split would give
  // other figures (within the solver's tolerance), and the map must be the
  // same whatever the count.
  const std::size_t groups = groupSize.size();
  const std::size_t largest = *std::max_element(groupSize.begin(), groupSize.end());
  const std::size_t most = std::clamp<std::size_t>(kPointsPerJob / largest, 1, sweepRunner->currentsPerJob());
  const std::size_t fewest = std::min(most, kCurrentsPerSeriesJob);
  const std::size_t count = (groups + fewest - 1) / fewest;
  jobs_.resize(count);
  for (std::size_t i = 0; i < points_.size(); ++i) jobs_[groupOf[i] * count / groups].points.push_back(i);
}

void PerformanceRunController::fill() {
  // A point that ends within submit() comes back here through its handler:
  // the loop below starts the next job instead.
  if (filling_ && fillingGeneration_ == generation_) return;
  const bool outerFilling = filling_;
  const unsigned outerGeneration = fillingGeneration_;
  filling_ = true;
  fillingGeneration_ = generation_;
  const unsigned generation = generation_;
  // Jobs start in the order of their first points; after a failure only
  // those holding a point before it are still of use.
  while (generation == generation_ && running_ && !cancelled_ && nextJob_ < jobs_.size() &&
         jobs_[nextJob_].points.front() < neededEnd() && underWay_ < workers_) {
    startJob(nextJob_++);
  }
  filling_ = outerFilling;
  fillingGeneration_ = outerGeneration;
}

void PerformanceRunController::startJob(std::size_t job) {
  std::vector<RunInputPtr> inputs;
  inputs.reserve(jobs_[job].points.size());
  for (std::size_t i : jobs_[job].points) {
    // A copy of the design's input with the point's speed and currents.
    inputs.push_back(std::make_shared<const RunInput>(
        input_->withOperatingPoint(sweepOperatingPoint(input_->operatingPoint, points_[i]))));
  }
  jobs_[job].underWay = true;
  ++underWay_;
  session_->submit(job, std::move(inputs));
}

void PerformanceRunController::jobPointEnded(std::size_t job) {
  Job& j = jobs_[job];
  if (j.underWay && ++j.reported == j.points.size()) {
    j.underWay = false;
    --underWay_;
  }
}

void PerformanceRunController::onJobProgress(std::size_t job, double fraction) {
  Job& j = jobs_[job];
  if (!running_ || !j.underWay || !(fraction > j.fraction)) return;
  j.fraction = std::min(fraction, 1.0);
  PerformanceRunState s = value();
  const double progress = progressNow();
  // A thousand steps of the bar at most, however often the workers tell.
  if (progress < s.progress + 1e-3) return;
  s.progress = progress;
  set(std::move(s));
}

double PerformanceRunController::progressNow() const {
  // The points counted as done, and the share solved of those the jobs
  // under way have not reported yet.
  double solved = static_cast<double>(prefix_);
  for (const Job& j : jobs_)
    if (j.underWay) solved += j.fraction * static_cast<double>(j.points.size() - j.reported);
  return std::min(1.0, solved / static_cast<double>(points_.size()));
}

void PerformanceRunController::onPointFinished(std::size_t index) {
  // A point without a result still counts as solved but adds nothing to the map.
  slots_[index].finished = true;
  const unsigned generation = generation_;
  advancePrefix();
  if (generation == generation_) fill();
}

void PerformanceRunController::onPointFailed(std::size_t index, const RunFailure& failure) {
  if (failure.kind == RunFailure::Kind::cancelled) {
    finishCancelled(value().done);
    return;
  }
  // The sweep ends with the first failing point in point order, as if the
  // points had been solved one after another: the points before it still
  // finish, the jobs holding only later points are of no use.
  if (!failedAt_ || index < *failedAt_) {
    failedAt_ = index;
    failureText_ = failure.message;
  }
  for (std::size_t j = 0; j < nextJob_; ++j) {
    Job& job = jobs_[j];
    if (job.underWay && job.points.front() > *failedAt_) {
      session_->abort(j);
      job.underWay = false;
      --underWay_;
    }
  }
  const unsigned generation = generation_;
  advancePrefix();
  if (generation == generation_) fill();
}

void PerformanceRunController::advancePrefix() {
  const unsigned generation = generation_;
  const std::size_t end = neededEnd();
  while (prefix_ < end && slots_[prefix_].finished) {
    Slot& slot = slots_[prefix_];
    if (slot.result) results_.push_back({points_[prefix_], std::move(slot.result)});
    slot.result.reset();
    ++prefix_;
    PerformanceRunState s = value();
    // Never below what the jobs' own progress showed already.
    s.progress = std::max(s.progress, static_cast<double>(prefix_) / static_cast<double>(points_.size()));
    s.done = countAsInt(prefix_);
    set(std::move(s));
    if (generation != generation_) return;  // a watcher cancelled, reset or restarted the sweep
  }
  if (prefix_ < end) return;
  const int kept = countAsInt(points_.size());
  if (failedAt_) {
    // One failing point ends the sweep, which keeps the map of what it solved.
    const PerformanceRunState& current = value();
    finish(withMapSoFar({PerfRunPhase::error, 0.0, current.done, kept, current.skipped, {}, failureText_}));
    return;
  }
  finish(withMapSoFar({PerfRunPhase::done, 1.0, kept, kept, value().skipped, {}, std::nullopt}));
}

void PerformanceRunController::cancel() {
  if (wiring_.cancelFlag) wiring_.cancelFlag->request();
  if (!running_ || value().phase != PerfRunPhase::running) return;
  cancelled_ = true;
  // Ending the sweep ends every worker at once.
  finishCancelled(value().done);
}

void PerformanceRunController::finishCancelled(int done) {
  const PerformanceRunState& current = value();
  finish(withMapSoFar(
      {PerfRunPhase::cancelled, 0.0, done, countAsInt(points_.size()), current.skipped, {}, std::nullopt}));
}

void PerformanceRunController::finish(PerformanceRunState last) {
  // The sweep is gone before its last state is published: a watcher that
  // starts the next sweep from there is not undone afterwards.
  stop();
  if (wiring_.cancelFlag) wiring_.cancelFlag->clear();
  set(std::move(last));
}

PerformanceRunState PerformanceRunController::withMapSoFar(PerformanceRunState s) const {
  if (results_.empty()) {
    s.map = value().map;
    s.pastLimit = value().pastLimit;
    s.strategy = value().strategy;
    return s;
  }
  PerformanceEnvelope envelope = buildPerformanceEnvelope(config_, results_, dcBusVoltageV_);
  s.map = std::move(envelope.points);
  s.pastLimit = std::move(envelope.pastLimit);
  s.strategy = config_.strategy;
  return s;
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

PerformanceState::PerformanceState(const DesignState& design, RunState& run, Preferences& prefs)
    : performanceRunController({&run.simulationCancelProvider, [&run] { return run.simulationRunner; },
                                [&run] { return run.runInputProvider.value(); },
                                [this] { return performanceConfigProvider.value(); },
                                [&design] { return design.operatingProvider.value().dcBusVoltageV; },
                                [&prefs] { return sweepWorkerCount(prefs); }}),
      performancePointCountProvider(
          [this] {
            const long long n = countSweepPoints(performanceConfigProvider.value());
            return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
          },
          {&performanceConfigProvider}) {}

}  // namespace corvane
