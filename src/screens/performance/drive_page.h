/*
 * Declares a page that stores no settings itself: it refers to two state objects, reads them in
 * refresh() and writes edits back to the performance config. The widget pointers are set during
 * construction and stay the same for the page's life, so the accessors can be used at any time
 * after it.
 */
#pragma once
// The Performance screen's Drive page: the inverter and PWM limits, the
// quadrant, the control strategy, the current and speed ranges of the sweep,
// its progress and the Solve and Cancel buttons.
#include <functional>

#include <QWidget>

#include "models/performance_config.h"

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

// Forward declarations are enough because the header uses only pointers and references to these
// types; code that calls their methods has to include their own headers.
class ActionButton;
class DesignState;
class PerformanceState;
class LinearProgress;
class NumberField;
class RangeFields;
class ReadoutField;
template <typename T>
class DropdownField;
template <typename T>
class SegmentedToggle;

class DrivePage : public QWidget {
  Q_OBJECT
 public:
  // Both state objects are held by reference and must outlive the page. The two functions run on a
  // click of Solve or Cancel.
  DrivePage(DesignState& design, PerformanceState& performance, std::function<void()> onSolve,
            std::function<void()> onCancel, QWidget* parent = nullptr);
  // Shows the cells as they are now.
  void refresh();

  // The accessors lend out the page's own widgets, which Qt deletes with the page; callers must
  // not delete them.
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
  // The one way from an editor to the stored config; the widgets catch up through refresh().
  void edit(const PerformanceConfigChanges& change);

  // The page's cards and rows, built once by the constructor in this order.
  QWidget* buildInverterCard(const PerformanceConfig& c);
  QWidget* buildQuadrantCard(const PerformanceConfig& c);
  QWidget* buildStrategyCard(const PerformanceConfig& c);
  QWidget* buildCurrentSweepCard(const PerformanceConfig& c);
  QWidget* buildSpeedSweepCard();
  // Adds its rows straight to the given column, as they sit between the cards and the buttons
  // without a card of their own.
  void addRunRows(QVBoxLayout* list);
  // The returned layout has no parent yet, so the caller must add it to another layout, which then
  // owns it.
  QBoxLayout* buildButtonRow(std::function<void()> onSolve, std::function<void()> onCancel);

  DesignState& design_;
  PerformanceState& performance_;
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
  // Holds progress_ and counts_, so hiding it hides both.
  QWidget* runningBox_;
  LinearProgress* progress_;
  QLabel* counts_;
  QLabel* outcome_;
  ActionButton* cancel_;
  QWidget* cancelGap_;
  ActionButton* solve_;
};

}  // namespace corvane
