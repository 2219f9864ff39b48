/*
 * Shows the settings of a performance sweep as a scrolling column of cards and keeps them in step
 * with shared state cells. The data runs in a circle: an editor's callback calls edit(), which
 * writes a new config into its cell, and the cell's change signal leads to refresh(), which writes
 * the values back into the widgets. The constructor builds every widget once; refresh() then only
 * sets values and shows or hides them. Solve and Cancel just call the functions given to the
 * constructor, and the run's progress comes back through the run controller cell.
 */
#include "screens/performance/drive_page.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "services/export_service.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/section_card.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/text_label.h"

#include "providers/design_state.h"
#include "providers/performance_providers.h"
#include "screens/performance/action_button.h"
#include "screens/performance/linear_progress.h"
#include "screens/performance/range_fields.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/text_label.h"
#include "screens/performance/performance_form.h"

namespace corvane {

using namespace performance_form;

DrivePage::DrivePage(DesignState& design, PerformanceState& performance, std::function<void()> onSolve,
                     std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), design_(design), performance_(performance) {
  auto* content = new QWidget;
  auto* list = column(content, {14, 10, 14, 24});
  list->setAlignment(Qt::AlignTop);
  // Gives the editors their starting values; refresh() at the end of the constructor sets them
  // again from the same cell.
  const PerformanceConfig& c = performance_.performanceConfigProvider.value();
  list->addWidget(buildInverterCard(c));
  list->addSpacing(10);
  list->addWidget(buildQuadrantCard(c));
  list->addSpacing(10);
  list->addWidget(buildStrategyCard(c));
  list->addSpacing(10);
  list->addWidget(buildCurrentSweepCard(c));
  list->addSpacing(10);
  list->addWidget(buildSpeedSweepCard());
  list->addSpacing(12);
  points_ = new ReadoutField(QStringLiteral("Sweep points (before pre-filter)"), QString());
  list->addWidget(points_);
  addRunRows(list);
  list->addSpacing(16);
  list->addLayout(buildButtonRow(std::move(onSolve), std::move(onCancel)));
  list->addSpacing(24);
  list->addStretch(1);

  scroll_ = scrollingList(content, this);
  // The scroll area is the page's only direct content; the cards and the buttons sit inside it and
  // scroll together.
  column(this)->addWidget(scroll_);

  PerformanceState& perf = performance_;
  // A change in any of these cells redraws the page. When refresh() starts to read another cell,
  // add it here, or the page will show an old value until something else changes.
  for (Cell* cell : std::initializer_list<Cell*>{&perf.performanceConfigProvider, &design_.operatingProvider,
                                                 &perf.performancePointCountProvider, &perf.performanceRunController,
                                                 &design_.geometryProvider, &design_.windingLayoutProvider})
    connect(cell, &Cell::changed, this, &DrivePage::refresh);
  // The readouts were built with empty text and the range fields without values, so the page needs
  // this first fill. It must come after all widgets exist, because refresh() touches nearly all of
  // them without checking.
  refresh();
}

QWidget* DrivePage::buildInverterCard(const PerformanceConfig& c) {
  auto* body = new QWidget;
  auto* l = column(body);
  // The editors in these cards report a new value through their callback and leave storing it to
  // edit(). The readouts have no callback, as their values are worked out in refresh().
  pwm_ = new DropdownField<PwmType>(QStringLiteral("PWM type"), c.pwmType,
                                    {{QStringLiteral("Space Vector (SVPWM)"), PwmType::spaceVector},
                                     {QStringLiteral("Sine Triangle (SPWM)"), PwmType::sineTriangle}},
                                    [this](PwmType t) { edit({.pwmType = t}); });
  maxVoltage_ = new ReadoutField(QStringLiteral("Max peak line voltage"), QString());
  note_ = textLabel(QString(), 10, 400, AppColors::textDim());
  // The note's text changes with the PWM type, so it may need more than one line.
  note_->setWordWrap(true);
  dcBus_ = new ReadoutField(QStringLiteral("DC bus voltage"), QString());
  margin_ = new NumberField(
      QStringLiteral("DC bus voltage margin"), QStringLiteral("%"), c.dcBusMarginPct,
      [this](double v) { edit({.dcBusMarginPct = v}); }, 0);
  margin_->setLimit(field_limits::kSharePct);
  maxDc_ = new NumberField(
      QStringLiteral("Max DC current"), QStringLiteral("A"), c.maxDcCurrentA,
      [this](double v) { edit({.maxDcCurrentA = v}); }, 0);
  maxDc_->setLimit(field_limits::kDcCurrentA);
  l->addWidget(pwm_);
  l->addSpacing(6);
  l->addWidget(maxVoltage_);
  l->addWidget(note_);
  l->addSpacing(6);
  l->addWidget(dcBus_);
  l->addWidget(margin_);
  l->addWidget(maxDc_);
  return new SectionCard(QStringLiteral("Inverter / PWM"), QStringLiteral("Limits maximum available line voltage"),
                         IconGlyph::electricalServices, body);
}

QWidget* DrivePage::buildQuadrantCard(const PerformanceConfig& c) {
  auto* body = new QWidget;
  auto* l = column(body);
  quadrant_ = new SegmentedToggle<QuadrantMode>({{std::nullopt, QStringLiteral("Motor"), QuadrantMode::motor},
                                                 {std::nullopt, QStringLiteral("Generator"), QuadrantMode::generator},
                                                 {std::nullopt, QStringLiteral("Both"), QuadrantMode::both}},
                                                c.quadrant, [this](QuadrantMode q) { edit({.quadrant = q}); });
  l->addWidget(quadrant_);
  return new SectionCard(QStringLiteral("Operating quadrant"), std::nullopt, IconGlyph::swapVert, body);
}

QWidget* DrivePage::buildStrategyCard(const PerformanceConfig& c) {
  auto* body = new QWidget;
  auto* l = column(body);
  strategy_ = new DropdownField<ControlStrategy>(
      QStringLiteral("Strategy"), c.strategy,
      {{QStringLiteral("MTPA"), ControlStrategy::mtpa},
       {QStringLiteral("Constant phase advance"), ControlStrategy::constantPhaseAdvance},
       {QStringLiteral("Maximum efficiency"), ControlStrategy::maxEfficiency}},
      [this](ControlStrategy s) { edit({.strategy = s}); });
  // A widget instead of layout spacing, so that refresh() can hide the gap together with the field
  // below it.
  advanceGap_ = gap(6);
  advance_ = new NumberField(
      QStringLiteral("Phase advance"), QStringLiteral("elec\u00b0"), c.constantPhaseAdvanceDeg,
      [this](double v) { edit({.constantPhaseAdvanceDeg = v}); }, 1);
  advance_->setLimit(field_limits::kCurrentAngleDeg);
  l->addWidget(strategy_);
  l->addWidget(advanceGap_);
  l->addWidget(advance_);
  return new SectionCard(QStringLiteral("Control strategy"), std::nullopt, IconGlyph::tune, body);
}

// The mode toggle and both pairs of current ranges; refresh() shows the pair
// the mode uses.
QWidget* DrivePage::buildCurrentSweepCard(const PerformanceConfig& c) {
  auto* body = new QWidget;
  auto* l = column(body);
  sweepMode_ = new SegmentedToggle<SweepCurrentMode>(
      {{std::nullopt, QStringLiteral("Peak / \u03b2"), SweepCurrentMode::peakPhaseAdvance},
       {std::nullopt, QStringLiteral("Id / Iq"), SweepCurrentMode::idIq}},
      c.sweepMode, [this](SweepCurrentMode m) { edit({.sweepMode = m}); });
  const QString deg = QStringLiteral("elec\u00b0");
  // The four range editors get no values here; each one writes its own range of the config, and
  // refresh() fills them in.
  peak_ = new RangeFields(QStringLiteral("Peak current"), QStringLiteral("A"), 1,
                          [this](SweepRange r) { edit({.peakCurrentRange = r}); });
  beta_ = new RangeFields(QStringLiteral("Phase advance"), deg, 1,
                          [this](SweepRange r) { edit({.phaseAdvanceRange = r}); });
  id_ = new RangeFields(QStringLiteral("Id (positive weakens the magnet field)"), QStringLiteral("A"), 1,
                        [this](SweepRange r) { edit({.idRange = r}); });
  iq_ = new RangeFields(QStringLiteral("Iq"), QStringLiteral("A"), 1, [this](SweepRange r) { edit({.iqRange = r}); });
  peak_->setValueLimit(field_limits::kCurrentA);
  beta_->setValueLimit(field_limits::kCurrentAngleDeg);
  id_->setValueLimit(field_limits::kCurrentA);
  iq_->setValueLimit(field_limits::kCurrentA);
  l->addWidget(sweepMode_);
  l->addSpacing(8);
  // All four go into one column. Qt's box layouts give hidden widgets no room, so the pair in use
  // closes up without a hole.
  for (QWidget* w : {static_cast<QWidget*>(peak_), static_cast<QWidget*>(beta_), static_cast<QWidget*>(id_),
                     static_cast<QWidget*>(iq_)})
    l->addWidget(w);
  return new SectionCard(QStringLiteral("Current sweep"), std::nullopt, IconGlyph::linearScale, body);
}

QWidget* DrivePage::buildSpeedSweepCard() {
  auto* body = new QWidget;
  auto* l = column(body);
  speed_ = new RangeFields(QStringLiteral("Rotor speed"), QStringLiteral("rpm"), 0,
                           [this](SweepRange r) { edit({.speedRange = r}); });
  speed_->setValueLimit(field_limits::kSpeedRpm);
  l->addWidget(speed_);
  return new SectionCard(QStringLiteral("Speed sweep"), std::nullopt, IconGlyph::speed, body);
}

// The progress bar with its counts (shown while a sweep runs) and the line
// telling how the last run ended.
void DrivePage::addRunRows(QVBoxLayout* list) {
  // Bar, counts and their spacing share one box, so a single setVisible() shows or hides them all.
  runningBox_ = new QWidget;
  auto* l = column(runningBox_);
  l->addSpacing(8);
  progress_ = new LinearProgress;
  progress_->setValue(0.0);
  l->addWidget(progress_);
  l->addSpacing(4);
  counts_ = textLabel(QString(), 11, 400, AppColors::textDim());
  l->addWidget(counts_);
  list->addWidget(runningBox_);
  outcome_ = textLabel(QString(), 11, 400, AppColors::textDim());
  // An error message from a run can be long, so this line wraps.
  outcome_->setWordWrap(true);
  outcome_->setContentsMargins(0, 8, 0, 0);
  list->addWidget(outcome_);
}

// Cancel and Solve side by side, Solve twice as wide.
QBoxLayout* DrivePage::buildButtonRow(std::function<void()> onSolve, std::function<void()> onCancel) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  cancel_ = new ActionButton(ActionButton::Kind::outlined, QStringLiteral("Cancel"), IconGlyph::stopRounded);
  // The gap is a widget so that it can disappear with Cancel and leave the full width to Solve.
  cancelGap_ = new QWidget;
  cancelGap_->setFixedWidth(8);
  solve_ = new ActionButton(ActionButton::Kind::filled, QStringLiteral("Solve"), IconGlyph::playRounded);
  // With the width hints ignored, only the stretch factors 1 and 2 share out the row: of 308
  // pixels, 8 go to the gap, 100 to Cancel and 200 to Solve. The change of label and the spinner
  // therefore do not shift the buttons.
  cancel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  solve_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->addWidget(cancel_, 1);
  row->addWidget(cancelGap_);
  row->addWidget(solve_, 2);
  // The connections keep the two functions for as long as the buttons live. They are called
  // without a check, so the page must be created with functions that are set.
  connect(solve_, &QAbstractButton::clicked, this, [onSolve = std::move(onSolve)] { onSolve(); });
  connect(cancel_, &QAbstractButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
  return row;
}

// Each editor names just the one field it changes. The rest comes from the cell's value at the
// moment of the edit, not from the config the page was built with, so earlier edits by other
// editors are kept.
void DrivePage::edit(const PerformanceConfigChanges& change) {
  PerformanceConfigNotifier& cell = performance_.performanceConfigProvider;
  cell.set(cell.value().copyWith(change));
}

// Writes the whole page anew, whichever cell changed, so no widget depends on knowing the cause.
// The setters used here must not report back as if the user had edited, since that would lead
// through edit() to this method again.
void DrivePage::refresh() {
  const PerformanceConfig& c = performance_.performanceConfigProvider.value();
  // The bus voltage belongs to the design's operating point, not to the performance config, so it
  // is shown read-only here.
  const double vdc = design_.operatingProvider.value().dcBusVoltageV;
  pwm_->setValue(c.pwmType);
  maxVoltage_->setValue(qs(formatFixedShown(c.maxPeakLineVoltageV(vdc), 0)) + QStringLiteral(" V"));
  note_->setText(qs(PwmTypeApi::voltageNote(c.pwmType)));
  dcBus_->setValue(qs(formatFixedShown(vdc, 0)) + QStringLiteral(" V"));
  margin_->setValue(c.dcBusMarginPct);
  maxDc_->setValue(c.maxDcCurrentA);
  quadrant_->setValue(c.quadrant);
  strategy_->setValue(c.strategy);
  // A constant advance fixes the current's angle, so the field for that angle appears, and the
  // mode toggle and the angle range go.
  const bool constantAdvance = c.strategy == ControlStrategy::constantPhaseAdvance;
  advanceGap_->setVisible(constantAdvance);
  advance_->setVisible(constantAdvance);
  advance_->setValue(c.constantPhaseAdvanceDeg);
  sweepMode_->setVisible(!constantAdvance);
  sweepMode_->setValue(c.sweepMode);
  // Three cases: constant advance shows the peak range alone; otherwise the peak mode shows peak
  // and phase advance, and the other mode shows Id and Iq. A stored Id / Iq mode is only overruled
  // while the constant advance is chosen, and it applies again after a switch to another strategy.
  const bool peakMode = constantAdvance || c.sweepMode == SweepCurrentMode::peakPhaseAdvance;
  peak_->setVisible(peakMode);
  beta_->setVisible(peakMode && !constantAdvance);
  id_->setVisible(!peakMode);
  iq_->setVisible(!peakMode);
  // Hidden ranges are set too, so they are up to date when a change of mode brings them into view.
  peak_->setRange(c.peakCurrentRange);
  beta_->setRange(c.phaseAdvanceRange);
  id_->setRange(c.idRange);
  iq_->setRange(c.iqRange);
  speed_->setRange(c.speedRange);
  points_->setValue(QString::number(performance_.performancePointCountProvider.value()));

  const PerformanceRunState& run = performance_.performanceRunController.value();
  const bool running = run.phase == PerfRunPhase::running;
  runningBox_->setVisible(running);
  progress_->setValue(run.progress);
  counts_->setText(performanceProgressText(run));
  // Only a cancelled run, or a failed one with a message, leaves a line. Every other phase hides
  // it, so the old outcome goes away as soon as a new run starts.
  if (run.phase == PerfRunPhase::cancelled) {
    outcome_->setText(kSolveCancelledText);
    setLabelColor(outcome_, AppColors::textDim());
    outcome_->setVisible(true);
  } else if (run.phase == PerfRunPhase::error && run.error) {
    outcome_->setText(*run.error);
    setLabelColor(outcome_, AppColors::danger());
    outcome_->setVisible(true);
  } else {
    outcome_->setVisible(false);
  }
  // Cancel and its gap take up room only during a run; otherwise Solve fills the row.
  cancel_->setVisible(running);
  cancelGap_->setVisible(running);
  // During a run Solve stays in view as a busy sign, while the setEnabled() below stops it from
  // being clicked a second time.
  solve_->setSpinning(running);
  solve_->setText(running ? QStringLiteral("Solving\u2026") : QStringLiteral("Solve"));
  // A geometry that cannot be built keeps Solve: the sweep refuses it with
  // the reason, shown above.
  const bool feasible = design_.windingLayoutProvider.value().feasible;
  // A winding layout that is not feasible disables Solve before any run is started.
  solve_->setEnabled(feasible && !running);
}

}  // namespace corvane
