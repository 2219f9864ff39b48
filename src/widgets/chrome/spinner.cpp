/*
 * A repeating timer advances one angle, and each repaint draws the arc from it.
 */
#include "widgets/chrome/spinner.h"

#include <QPainter>

namespace corvane {

Spinner::Spinner(int side, double strokeWidth, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), side_(side), stroke_(strokeWidth), color_(std::move(color)) {
  setFixedSize(side_, side_);
  timer_.setInterval(33);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Steps of 12 degrees every 33 ms make 30 steps, about 990 ms, a turn.
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(color_ ? color_() : QColor(Qt::white), stroke_);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Half the stroke lies outside the arc's path, so the box shrinks by that plus half a pixel for
  // the smoothed edge: a stroke of 2 gives 1.5 on each side.
  const double inset = stroke_ / 2 + 0.5;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Qt angles are in 1/16 degree, counter-clockwise: turn clockwise.
  p.drawArc(box, -angle_ * 16, 270 * 16);
}

}  // namespace corvane
