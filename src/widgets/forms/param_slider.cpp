/*
 * Lays out a label and a value chip above a horizontal slider, and converts between a real range
 * and the slider's whole steps. setValue() brings a value in from outside and updates the chip and
 * the handle; moved() takes a movement of the handle the other way, to the callback. A movement
 * changes neither value_ nor the chip, so they follow only when the owner answers with setValue().
 */
#include "widgets/forms/param_slider.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/forms/text_label.h"

namespace corvane {

ParamSlider::ParamSlider(const QString& label, const QString& unit, double value, double min, double max,
                         std::function<void(double)> onChanged, int decimals, QWidget* parent)
    : QWidget(parent),
      unit_(unit),
      value_(value),
      min_(min),
      max_(max),
      onChanged_(std::move(onChanged)),
      decimals_(decimals) {
  setObjectName(QStringLiteral("paramSlider"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  QLabel* name = textLabel(label, 13.5, 500, AppColors::text());
  name->setWordWrap(true);
  top->addWidget(name, 1);
  auto* chipBox = new DecoratedBox([] { return AppDecor::segmentedTrack(); });
  auto* chipLayout = new QHBoxLayout(chipBox);
  chipLayout->setContentsMargins(10, 3, 10, 3);
  chip_ = textLabel(QString(), 12.5, 600, AppColors::accent2());
  chip_->setObjectName(QStringLiteral("paramSliderChip"));
  chipLayout->addWidget(chip_);
  top->addWidget(chipBox, 0, Qt::AlignVCenter);
  column->addLayout(top);
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName(QStringLiteral("paramSliderTrack"));
  slider_->setRange(0, kSteps);
  slider_->setSingleStep(kSteps / 100);
  slider_->setPageStep(kSteps / 10);
  connect(slider_, &QSlider::valueChanged, this, &ParamSlider::moved);
  column->addWidget(slider_);
  setFocusProxy(slider_);
  // Comes last because it writes to chip_ and slider_.
  setValue(value);
}

QString ParamSlider::chipText() const {
  return QString::fromStdString(formatFixedShown(value_, std::clamp(decimals_, 0, 100))) + QLatin1Char(' ') + unit_;
}

double ParamSlider::sliderValue() const {
  // An empty, reversed or non-finite range gives min_. Otherwise, with a range of 0 to 2 and the
  // handle at 2500, the result is 0 + 2 * 2500 / 10000 = 0.5.
  if (!(max_ > min_) || !std::isfinite(max_ - min_)) return min_;
  return min_ + (max_ - min_) * slider_->value() / kSteps;
}

void ParamSlider::setValue(double value) {
  value_ = value;
  chip_->setText(chipText());
  int position = 0;
  if (max_ > min_ && std::isfinite(max_ - min_)) {
    // For a range of 0 to 2, a value of 0.5 gives t = 0.25 and position 2500; a value of 3 gives t
    // = 1.5, held to position 10000.
    const double t = (value - min_) / (max_ - min_);
    // NaN sits at the start; everything else at the nearer end when outside.
    position = std::isnan(t) ? 0 : static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * kSteps));
  }
  // QSlider emits valueChanged from within its setValue(), so the flag keeps an outside update
  // from being reported as a movement.
  syncing_ = true;
  slider_->setValue(position);
  syncing_ = false;
}

void ParamSlider::moved(int) {
  if (syncing_) return;
  if (onChanged_) onChanged_(sliderValue());
}

}  // namespace corvane
