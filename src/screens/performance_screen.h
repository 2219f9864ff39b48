#pragma once
// The Performance destination: set up a sweep (inverter and PWM limits,
// quadrant, control strategy, current and speed ranges) on Drive, solve it
// with progress and a confirmed Cancel, look at its maps on Map, and export
// them as one CSV and as PNG images on Export. The sweep itself is
// PerformanceRunController's; this screen edits the PerformanceConfig cell,
// starts and cancels the sweep and shows its state.
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "models/performance_config.h"
#include "providers/app_state.h"
#include "services/project_service.h"
#include "widgets/charts/contour_map.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/segmented_toggle.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace corvane {

class SectionCard;

enum class PerformancePage { drive, result, export_ };

// Steps typed into a range: rounded to the nearest integer (halves away from
// zero) and clamped to 1..200 before the conversion, so any double (NaN reads
// as 1) gives a count without undefined behaviour.
int sweepStepsFromInput(double value);
// "Step size: single point" for one step or fewer; else "Step size: " and
// (max - min)/(steps - 1) with `decimals` digits, then " " and the unit when
// there is one.
QString stepSizeHint(const SweepRange& range, int decimals, const QString& unit);

// --- Small controls of this screen --------------------------------------------------

// A push button painted in the theme: filled (accent, white text), outlined
// (stroke border) or text only; an optional icon before the label, or a white
// spinner while `spinning`.
class ActionButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { filled, outlined, text };
  ActionButton(Kind kind, const QString& text, std::optional<IconGlyph> icon, QWidget* parent = nullptr);
  void setSpinning(bool spinning);
  bool isSpinning() const { return spinning_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  std::optional<IconGlyph> icon_;
  bool spinning_ = false;
  QTimer* spin_;
  int spinPhase_ = 0;
};

// A 4-px linear progress bar: track in stroke, bar in accent; without a
// value it runs back and forth (indeterminate).
class LinearProgress : public QWidget {
  Q_OBJECT
 public:
  explicit LinearProgress(QWidget* parent = nullptr);
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }
  QSize sizeHint() const override { return {100, 4}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::optional<double> value_;
  QTimer* timer_;
  int phase_ = 0;
};

// The modal question "Cancel performance map?" over the window: a barrier
// that a click dismisses, and a dialog with "Cancel" (no) and "Confirm"
// (yes); Esc also answers no. It deletes itself after answering once.
class CancelSweepDialog : public QWidget {
  Q_OBJECT
 public:
  CancelSweepDialog(QWidget* window, std::function<void(bool)> onAnswer);
  ActionButton* cancelButton() const { return no_; }
  ActionButton* confirmButton() const { return yes_; }
  QWidget* box() const { return box_; }
  void answer(bool yes);
  bool isAnswered() const { return answered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  std::function<void(bool)> answer_;
  QWidget* box_;
  ActionButton* no_;
  ActionButton* yes_;
  bool answered_ = false;
};

// A filter chip of the export choice: label at 11 px, a check mark when
// selected, the fill accent at opacity 0.25 then.
class ExportFieldChip : public QAbstractButton {
  Q_OBJECT
 public:
  ExportFieldChip(const QString& label, bool selected, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
};

// --- Pages --------------------------------------------------------------------------

// Edits one sweep range: Min, Max, Steps and the step-size hint.
class RangeFields : public QWidget {
  Q_OBJECT
 public:
  RangeFields(const QString& label, const QString& unit, int decimals, std::function<void(SweepRange)> onChanged,
              QWidget* parent = nullptr);
  void setRange(const SweepRange& range);
  NumberField* minField() const { return min_; }
  NumberField* maxField() const { return max_; }
  NumberField* stepsField() const { return steps_; }
  QLabel* hintLabel() const { return hint_; }

 private:
  QString unit_;
  int decimals_;
  SweepRange range_;
  std::function<void(SweepRange)> onChanged_;
  NumberField* min_;
  NumberField* max_;
  NumberField* steps_;
  QLabel* hint_;
};

class DrivePage : public QWidget {
  Q_OBJECT
 public:
  DrivePage(AppState& state, std::function<void()> onSolve, std::function<void()> onCancel, QWidget* parent = nullptr);
  // Shows the cells as they are now.
  void refresh();

  DropdownField<PwmType>* pwmType() const { return pwm_; }
  ReadoutField* maxLineVoltage() const { return maxVoltage_; }
  QLabel* voltageNote() const { return note_; }
  ReadoutField* dcBusVoltage() const { return dcBus_; }
  NumberField* marginField() const { return margin_; }
  NumberField* maxDcCurrentField() const { return maxDc_; }
  SegmentedToggle<QuadrantMode>* quadrant() const { return quadrant_; }
  DropdownField<ControlStrategy>* strategy() const { return strategy_; }
  NumberField* constantAdvanceField() const { return advance_; }
  SegmentedToggle<SweepCurrentMode>* sweepMode() const { return sweepMode_; }
  RangeFields* peakCurrentRange() const { return peak_; }
  RangeFields* phaseAdvanceRange() const { return beta_; }
  RangeFields* idRange() const { return id_; }
  RangeFields* iqRange() const { return iq_; }
  RangeFields* speedRange() const { return speed_; }
  ReadoutField* pointCount() const { return points_; }
  LinearProgress* progress() const { return progress_; }
  QLabel* countsLabel() const { return counts_; }
  QLabel* outcomeLabel() const { return outcome_; }
  ActionButton* cancelButton() const { return cancel_; }
  ActionButton* solveButton() const { return solve_; }
  QScrollArea* scrollArea() const { return scroll_; }

 private:
  void edit(const PerformanceConfigChanges& change);

  AppState& state_;
  QScrollArea* scroll_;
  DropdownField<PwmType>* pwm_;
  ReadoutField* maxVoltage_;
  QLabel* note_;
  ReadoutField* dcBus_;
  NumberField* margin_;
  NumberField* maxDc_;
  SegmentedToggle<QuadrantMode>* quadrant_;
  DropdownField<ControlStrategy>* strategy_;
  QWidget* advanceGap_;
  NumberField* advance_;
  SegmentedToggle<SweepCurrentMode>* sweepMode_;
  RangeFields* peak_;
  RangeFields* beta_;
  RangeFields* id_;
  RangeFields* iq_;
  RangeFields* speed_;
  ReadoutField* points_;
  QWidget* runningBox_;
  LinearProgress* progress_;
  QLabel* counts_;
  QLabel* outcome_;
  ActionButton* cancel_;
  QWidget* cancelGap_;
  ActionButton* solve_;
};

class ResultPage : public QWidget {
  Q_OBJECT
 public:
  ResultPage(AppState& state, QWidget* parent = nullptr);
  void refresh(const MapPointList& map);
  DropdownField<PerformanceMapField>* output() const { return output_; }
  QLabel* caption() const { return caption_; }
  ContourMap* map() const { return map_; }

 private:
  AppState& state_;
  MapPointList points_;
  DropdownField<PerformanceMapField>* output_;
  QLabel* caption_;
  ContourMap* map_;
};

// Renders the map image of one field; renderContourMapPng unless a test
// puts another in.
using MapImageRenderer = std::function<QByteArray(PerformanceMapField, const MapPointList&)>;

class ExportPage : public QWidget {
  Q_OBJECT
 public:
  ExportPage(AppState& state, QWidget* parent = nullptr);
  void refresh(const MapPointList& map);
  void setRenderer(MapImageRenderer renderer) { render_ = std::move(renderer); }
  bool isBusy() const { return busy_; }

  ActionButton* allButton() const { return all_; }
  ActionButton* noneButton() const { return none_; }
  const std::vector<ExportFieldChip*>& chips() const { return chips_; }
  ActionButton* csvButton() const { return csv_; }
  ActionButton* imagesButton() const { return images_; }
  LinearProgress* busyBar() const { return busyBar_; }
  QString subtitle() const { return subtitle_; }

 private:
  void rebuild();
  void exportCsv(MapPointList points, PerformanceMapFieldList fields);
  void exportMaps(MapPointList points, PerformanceMapFieldList fields);
  void renderNext(MapPointList points, PerformanceMapFieldList fields, std::size_t index,
                  std::vector<ExportItem> items);
  void setBusy(bool busy);

  AppState& state_;
  MapImageRenderer render_;
  MapPointList map_;
  bool busy_ = false;
  QString subtitle_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  ActionButton* all_ = nullptr;
  ActionButton* none_ = nullptr;
  std::vector<ExportFieldChip*> chips_;
  ActionButton* csv_ = nullptr;
  ActionButton* images_ = nullptr;
  QWidget* busyGap_ = nullptr;
  LinearProgress* busyBar_ = nullptr;
};

class PerformanceScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PerformanceScreen(AppState& state, QWidget* parent = nullptr);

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

  AppState& state_;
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
