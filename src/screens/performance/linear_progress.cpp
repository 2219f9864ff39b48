/*
 * Paints a thin bar that either shows a fraction or, with no value set, sweeps to and fro. The
 * sweep is driven by a timer that advances phase_ and asks for a repaint. The timer is meant to
 * run only while the widget is shown without a value, so setValue, showEvent and hideEvent each
 * start or stop it.
 */
#include "screens/performance/linear_progress.h"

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

namespace corvane {

LinearProgress::LinearProgress(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setFixedHeight(4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  timer_->setInterval(30);
  connect(timer_, &QTimer::timeout, this, [this] {
    // The phase takes 100 steps of 30 ms to come round, so one sweep across and back lasts about 3
    // s.
    phase_ = (phase_ + 2) % 200;
    update();
  });
}

void LinearProgress::setValue(std::optional<double> value) {
  value_ = value;
  if (value_) {
    // A hidden bar does not start its timer here; showEvent does it later.
    timer_->stop();
  } else if (isVisible()) {
    timer_->start();
  }
  update();
}

void LinearProgress::showEvent(QShowEvent*) {
  if (!value_) timer_->start();
}

void LinearProgress::hideEvent(QHideEvent*) { timer_->stop(); }

void LinearProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r = rect();
  p.fillRect(r, AppColors::stroke());
  if (value_) {
    // NaN and infinities are drawn as an empty bar; other values are held to 0..1.
    const double v = std::isfinite(*value_) ? std::clamp(*value_, 0.0, 1.0) : 0.0;
    p.fillRect(QRectF(r.left(), r.top(), r.width() * v, r.height()), AppColors::accent());
  } else {
    // A 40 % bar sweeping across and back.
    const double t = phase_ < 100 ? phase_ / 100.0 : (200 - phase_) / 100.0;
    // At a width of 100 the bar is 40 wide and has 60 to travel: phases 50 and 150 both give t =
    // 0.5 and a left edge of 30, once on the way out and once on the way back.
    const double w = r.width() * 0.4;
    p.fillRect(QRectF(r.left() + (r.width() - w) * t, r.top(), w, r.height()), AppColors::accent());
  }
}

}  // namespace corvane
