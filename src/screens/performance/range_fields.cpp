/*
 * Edits a sweep range through three number fields and shows the step size that follows from them.
 * An edit does not change the stored range: it passes a changed copy to onChanged, and the owner
 * answers by calling setRange, which stores the range and updates the fields and the hint.
 */
#include "screens/performance/range_fields.h"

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

#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/text_label.h"
#include "screens/performance/performance_form.h"

namespace corvane {

using namespace performance_form;

int sweepStepsFromInput(double value) {
  // NaN has to be caught first, as std::clamp would let it through and converting it to int is
  // undefined. Infinity needs no such case: it clamps to one of the two ends.
  if (std::isnan(value)) return 1;
  const double clamped = std::clamp(std::round(value), 1.0, static_cast<double>(kMaxSweepRangeSteps));
  return static_cast<int>(clamped);
}

QString stepSizeHint(const SweepRange& range, int decimals, const QString& unit) {
  if (range.steps <= 1) return QStringLiteral("Step size: single point");
  // Both ends are points of the sweep, so there is one gap fewer than steps: 0 to 100 in 5 steps
  // gives 100 / 4 = 25. The return above keeps the divisor from being 0.
  const double step = (range.max - range.min) / (range.steps - 1);
  const QString text = QStringLiteral("Step size: ") + qs(formatFixedShown(step, decimals));
  return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

// `onChanged` must hold a function, since the fields call it unchecked.
RangeFields::RangeFields(const QString& label, const QString& unit, int decimals,
                         std::function<void(SweepRange)> onChanged, QWidget* parent)
    : QWidget(parent), unit_(unit), decimals_(decimals), onChanged_(std::move(onChanged)) {
  auto* l = column(this);
  l->addWidget(textLabel(label, 11, 600, AppColors::textDim()));
  l->addSpacing(4);
  // The lambdas read range_ when an edit happens, not when they are made, so the two values not
  // being edited are those of the last setRange.
  min_ = new NumberField(
      QStringLiteral("Min"), unit, range_.min, [this](double v) { onChanged_(range_.copyWith({.min = v})); }, decimals,
      this);
  max_ = new NumberField(
      QStringLiteral("Max"), unit, range_.max, [this](double v) { onChanged_(range_.copyWith({.max = v})); }, decimals,
      this);
  steps_ = new NumberField(
      QStringLiteral("Steps"), QString(), range_.steps,
      [this](double v) { onChanged_(range_.copyWith({.steps = sweepStepsFromInput(v)})); }, 0, this);
  steps_->setKind(NumberKind::whole);
  // Out of range is refused in the editor with the range, never clamped.
  steps_->setLimit(field_limits::kSweepSteps);
  hint_ = textLabel(QString(), 10, 400, AppColors::textDim());
  l->addWidget(min_);
  l->addWidget(max_);
  l->addWidget(steps_);
  l->addWidget(hint_);
  l->addSpacing(6);
  // Fills in the hint for the default range, which the label was created without.
  setRange(range_);
}

// The steps field is left out because its limit is fixed in the constructor.
void RangeFields::setValueLimit(const FieldLimit& limit) {
  min_->setLimit(limit);
  max_->setLimit(limit);
}

// To be called after each accepted edit too; otherwise the next edit would start from the old
// range and lose the one before.
void RangeFields::setRange(const SweepRange& range) {
  range_ = range;
  min_->setValue(range.min);
  max_->setValue(range.max);
  steps_->setValue(range.steps);
  hint_->setText(stepSizeHint(range, decimals_, unit_));
}

}  // namespace corvane
