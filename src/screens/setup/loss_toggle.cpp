/*
 * Draws a switch beside a label and reports clicks without keeping the new state itself. A click
 * goes to onChanged_, and the switch moves when the owner answers with setValue().
 */
#include "screens/setup/loss_toggle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include "theme/app_colors.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// A switch: a rounded track with a thumb, the accent thumb when on.
class Switch : public QAbstractButton {
 public:
  Switch() {
    setCheckable(true);
    setFixedSize(40, 24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF track(2, 4, 36, 16);
    QColor fill = isChecked() ? AppColors::accent() : AppColors::surfaceAlt();
    // Just the track is faded; the thumb below takes the full accent colour.
    if (isChecked()) fill.setAlphaF(0.45f);
    p.setPen(QPen(isChecked() ? AppColors::accent() : AppColors::stroke(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? AppColors::accent() : AppColors::textDim());
    // The thumb's radius of 7 spans x from 3 to 17 when off and 23 to 37 when on, inside the 40 px
    // width.
    p.drawEllipse(QPointF(isChecked() ? 30 : 10, 12), 7, 7);
    if (hasFocus()) {
      p.setPen(QPen(AppColors::accent(), 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(0.5, 2.5, 39, 19), 9.5, 9.5);
    }
  }
};

}  // namespace

LossToggle::LossToggle(const QString& label, std::function<void(bool)> onChanged) : onChanged_(std::move(onChanged)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(textLabel(label, 13, 400, AppColors::text()), 1);
  switch_ = new Switch;
  row->addWidget(switch_);
  // clicked is not emitted by setChecked(), so setValue() cannot loop back into onChanged_.
  QObject::connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
    const bool wanted = on;
    // The button has already flipped itself by now. Undoing that must come before the callback, or
    // it would overwrite a setValue() made during it.
    switch_->setChecked(!wanted);  // shown again from the record
    if (onChanged_) onChanged_(wanted);
  });
}

void LossToggle::setValue(bool on) { switch_->setChecked(on); }

QAbstractButton* LossToggle::button() const { return switch_; }

}  // namespace corvane
