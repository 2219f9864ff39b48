#pragma once
// The Performance destination: set up a sweep (inverter and PWM limits,
// quadrant, control strategy, current and speed ranges) on Drive, solve it
// with progress and a confirmed Cancel, look at its maps on Map, and export
// them as one CSV and as PNG images on Export. The sweep itself is
// PerformanceRunController's; this screen edits the PerformanceConfig cell,
// starts and cancels the sweep and shows its state.
#include <QPointer>
#include <QWidget>

#include "providers/performance_providers.h"
#include "screens/performance/cancel_sweep_dialog.h"
#include "widgets/charts/contour_grid_cache.h"

class QStackedWidget;

namespace corvane {

class DesignState;
class PerformanceState;
class ProjectService;
class DrivePage;
class ExportPage;
class ResultPage;
template <typename T>
class SegmentedToggle;

enum class PerformancePage { drive, result, export_ };

class PerformanceScreen : public QWidget {
  Q_OBJECT
 public:
  // Not owned: all three outlive it; `projects` shares the exported files.
  PerformanceScreen(DesignState& design, PerformanceState& performance, ProjectService& projects,
                    QWidget* parent = nullptr);

  PerformancePage page() const { return page_; }
  void setPage(PerformancePage page);

  SegmentedToggle<PerformancePage>* pageToggle() const { return toggle_; }
  DrivePage* drivePage() const { return drive_; }
  ResultPage* resultPage() const { return result_; }
  ExportPage* exportPage() const { return export_; }
  // The map of the run state as one shared list: a new list whenever the
  // run state's map changes.
  const MapPointList& currentMap() const { return map_; }
  // The cancel question while it is open.
  CancelSweepDialog* cancelDialog() const { return dialog_ && !dialog_->isAnswered() ? dialog_.data() : nullptr; }

 private:
  void runStateChanged();
  void confirmCancel();

  PerformanceState& performance_;
  PerformancePage page_ = PerformancePage::drive;
  PerfRunPhase lastPhase_ = PerfRunPhase::idle;
  MapPointList map_;
  SegmentedToggle<PerformancePage>* toggle_;
  QStackedWidget* pages_;
  DrivePage* drive_;
  ResultPage* result_;
  ExportPage* export_;
  QPointer<CancelSweepDialog> dialog_;
};

}  // namespace corvane
