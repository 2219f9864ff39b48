/*
 * Draws a ring that fills clockwise with progress, or a turning 100-degree arc while progress is
 * 0. setProgress() picks the mode by starting or stopping the timer, whose ticks advance phase_
 * and ask for a repaint.
 */
#include "screens/results/progress_ring.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTimer>

#include "theme/app_colors.h"

namespace corvane {

ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent), spin_(new QTimer(this)) {
  setObjectName(QStringLiteral("progressRing"));
  setFixedSize(64, 64);
  spin_->setInterval(16);
  connect(spin_, &QTimer::timeout, this, [this] {
    // 6 degrees per 16 ms tick makes a full turn in 60 ticks, a little under a second.
    phase_ = std::fmod(phase_ + 6, 360);
    update();
  });
  setProgress(0);
}

void ProgressRing::setProgress(double progress) {
  // NaN and infinities count as 0 and so show the spinning arc; clamp alone would let NaN through.
  progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  if (progress_ > 0) {
    spin_->stop();
  } else if (!spin_->isActive()) {
    spin_->start();
  }
  update();
}

bool ProgressRing::isSpinning() const { return spin_->isActive(); }

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
  QPen track(AppColors::stroke(), 5);
  p.setPen(track);
  p.drawEllipse(box);
  QPen arc(AppColors::accent(), 5);
  arc.setCapStyle(Qt::FlatCap);
  p.setPen(arc);
  // Angles in 1/16 degree, counter-clockwise from 3 o'clock: start at the
  // top and grow clockwise.
  if (progress_ > 0) {
    p.drawArc(box, 90 * 16, -static_cast<int>(std::lround(progress_ * 360 * 16)));
  } else {
    p.drawArc(box, static_cast<int>(std::lround((90 - phase_) * 16)), -100 * 16);
  }
}

}  // namespace corvane
