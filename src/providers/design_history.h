#pragma once
// The design's edit history, for Undo and Redo. It watches the design's
// records (the eight design cells and the sweep settings) and takes every
// change to them as one step, so that the screens keep writing their cells
// and never learn of it. Changes made in one turn of the event loop are one
// step (a slot count and the coil pitch it re-derives; an opened file's nine
// records); consecutive changes of the same records inside one gesture
// (a slider dragged with the button held) are one step too. Undo and Redo
// write the records back as they were, which the screens follow like any
// other change. Used on the UI thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include <QObject>

#include "models/design_config.h"
#include "models/geometry.h"
#include "models/performance_config.h"
#include "providers/state.h"

namespace corvane {

class DesignState;

// Every record an edit can change, as one value.
struct DesignRecords {
  Geometry geometry;
  WindingConfig winding;
  CoilConfig coil;
  MachineMaterials materials;
  OperatingPoint operating;
  MeshOptions mesh;
  EmSolveSettings emSolve;
  LossesSettings losses;
  PerformanceConfig performance;
  friend bool operator==(const DesignRecords&, const DesignRecords&) = default;
};

// What the Edit menu shows.
struct HistoryStatus {
  bool canUndo = false;
  bool canRedo = false;
  friend bool operator==(const HistoryStatus&, const HistoryStatus&) = default;
};

class DesignHistory : public QObject {
  Q_OBJECT
 public:
  // The steps kept; older ones are forgotten first.
  static constexpr std::size_t kDefaultDepth = 200;

  // Not owned: `design` and `performance` outlive it.
  DesignHistory(DesignState& design, StateCell<PerformanceConfig>& performance, std::size_t depth = kDefaultDepth,
                QObject* parent = nullptr);

  // Updated after every step, undo, redo and restart.
  StateCell<HistoryStatus> statusProvider;

  // Back one step (or forward one undone step); nothing when there is none.
  void undo();
  void redo();
  // The records now in the cells are where the history begins (a new or an
  // opened design): both directions are emptied.
  void restart();

  // The gesture an edit belongs to: a changing non-zero key while one
  // gesture lasts (a mouse button held), 0 between gestures. Unset: every
  // change is a step of its own.
  void setGestureKey(std::function<std::uint64_t()> key) { gestureKey_ = std::move(key); }

  std::size_t undoCount() const { return undo_.size(); }
  std::size_t redoCount() const { return redo_.size(); }
  // The records as they are in the cells now.
  DesignRecords records() const;

 private:
  struct Step {
    DesignRecords before;
    unsigned cells = 0;  // which records it changed, one bit each
  };
  // A record changed: the step is taken once this turn of the event loop ends.
  void changed();
  // Takes the pending change as a step now (before an undo or a redo reads).
  void commit();
  void write(const DesignRecords& r);
  void publish();
  static unsigned differing(const DesignRecords& a, const DesignRecords& b);

  DesignState& design_;
  StateCell<PerformanceConfig>& performance_;
  std::size_t depth_;
  std::deque<Step> undo_;
  std::deque<DesignRecords> redo_;
  DesignRecords current_;  // the records after the last step
  std::function<std::uint64_t()> gestureKey_;
  bool pending_ = false;
  std::uint64_t pendingGesture_ = 0;
  std::uint64_t lastGesture_ = 0;  // of the last step taken, 0 after an undo or redo
  bool writing_ = false;
};

}  // namespace corvane
