#include "providers/design_history.h"

#include <QTimer>

#include "providers/design_state.h"

namespace corvane {

DesignHistory::DesignHistory(DesignState& design, StateCell<PerformanceConfig>& performance, std::size_t depth,
                             QObject* parent)
    : QObject(parent), design_(design), performance_(performance), depth_(depth < 1 ? 1 : depth) {
  current_ = records();
  const Cell* cells[] = {&design_.geometryProvider,         &design_.windingConfigProvider, &design_.coilConfigProvider,
                         &design_.machineMaterialsProvider, &design_.operatingProvider,     &design_.meshProvider,
                         &design_.emSolveProvider,          &design_.lossesProvider,        &performance_};
  for (const Cell* cell : cells) connect(cell, &Cell::changed, this, &DesignHistory::changed);
}

DesignRecords DesignHistory::records() const {
  return {design_.geometryProvider.value(),
          design_.windingConfigProvider.value(),
          design_.coilConfigProvider.value(),
          design_.machineMaterialsProvider.value(),
          design_.operatingProvider.value(),
          design_.meshProvider.value(),
          design_.emSolveProvider.value(),
          design_.lossesProvider.value(),
          performance_.value()};
}

unsigned DesignHistory::differing(const DesignRecords& a, const DesignRecords& b) {
  unsigned bits = 0;
  if (!(a.geometry == b.geometry)) bits |= 1u << 0;
  if (!(a.winding == b.winding)) bits |= 1u << 1;
  if (!(a.coil == b.coil)) bits |= 1u << 2;
  if (!(a.materials == b.materials)) bits |= 1u << 3;
  if (!(a.operating == b.operating)) bits |= 1u << 4;
  if (!(a.mesh == b.mesh)) bits |= 1u << 5;
  if (!(a.emSolve == b.emSolve)) bits |= 1u << 6;
  if (!(a.losses == b.losses)) bits |= 1u << 7;
  if (!(a.performance == b.performance)) bits |= 1u << 8;
  return bits;
}

void DesignHistory::changed() {
  if (writing_ || pending_) return;
  pending_ = true;
  // Read while the edit is being made: by the time the step is taken the
  // button may be up.
  pendingGesture_ = gestureKey_ ? gestureKey_() : 0;
  QTimer::singleShot(0, this, &DesignHistory::commit);
}

void DesignHistory::commit() {
  if (!pending_) return;
  pending_ = false;
  DesignRecords now = records();
  const unsigned cells = differing(current_, now);
  if (cells == 0) return;  // assigned as it was: no step
  const std::uint64_t gesture = pendingGesture_;
  // The same records moved again by the gesture that made the last step:
  // that step now ends here.
  const bool sameGesture = gesture != 0 && gesture == lastGesture_ && !undo_.empty() && undo_.back().cells == cells;
  if (!sameGesture) {
    undo_.push_back({current_, cells});
    if (undo_.size() > depth_) undo_.pop_front();
  }
  redo_.clear();
  lastGesture_ = gesture;
  current_ = std::move(now);
  publish();
}

void DesignHistory::undo() {
  commit();
  if (undo_.empty()) return;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  lastGesture_ = 0;  // nothing merges into a step that came back
  redo_.push_back(current_);
  current_ = std::move(step.before);
  write(current_);
  publish();
}

void DesignHistory::redo() {
  commit();
  if (redo_.empty()) return;
  DesignRecords after = std::move(redo_.back());
  redo_.pop_back();
  lastGesture_ = 0;
  undo_.push_back({current_, differing(current_, after)});
  current_ = std::move(after);
  write(current_);
  publish();
}

void DesignHistory::restart() {
  pending_ = false;
  undo_.clear();
  redo_.clear();
  lastGesture_ = 0;
  current_ = records();
  publish();
}

void DesignHistory::write(const DesignRecords& r) {
  // Only the records that differ are assigned: every assignment re-derives
  // what reads it. The geometry goes in as it was, without re-deriving the
  // coil pitch, which the winding record brings back itself.
  writing_ = true;
  const DesignRecords now = records();
  if (!(now.geometry == r.geometry)) design_.geometryProvider.set(r.geometry);
  if (!(now.winding == r.winding)) design_.windingConfigProvider.set(r.winding);
  if (!(now.coil == r.coil)) design_.coilConfigProvider.set(r.coil);
  if (!(now.materials == r.materials)) design_.machineMaterialsProvider.set(r.materials);
  if (!(now.operating == r.operating)) design_.operatingProvider.set(r.operating);
  if (!(now.mesh == r.mesh)) design_.meshProvider.set(r.mesh);
  if (!(now.emSolve == r.emSolve)) design_.emSolveProvider.set(r.emSolve);
  if (!(now.losses == r.losses)) design_.lossesProvider.set(r.losses);
  if (!(now.performance == r.performance)) performance_.set(r.performance);
  writing_ = false;
}

void DesignHistory::publish() {
  const HistoryStatus status{!undo_.empty(), !redo_.empty()};
  if (!(status == statusProvider.value())) statusProvider.set(status);
}

}  // namespace corvane
