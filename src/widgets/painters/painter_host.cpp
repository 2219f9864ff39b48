/*
 * Shows a replaceable painter in a widget: setPainter swaps it and schedules a repaint, and
 * paintEvent later draws whichever painter is held by then.
 */
#include "widgets/painters/painter_host.h"

#include <QPainter>

namespace corvane {

PainterHost::PainterHost(PainterPtr painter, QSize preferredSize, QWidget* parent)
    : QWidget(parent), painter_(std::move(painter)), preferredSize_(preferredSize) {}

void PainterHost::setPainter(PainterPtr painter) {
  // Asked before the old painter is replaced; a null on either side counts as a change, so
  // clearing the host also repaints it.
  const bool repaint = !painter_ || !painter || painter->shouldRepaint(*painter_);
  painter_ = std::move(painter);
  if (repaint) {
    update();
    Q_EMIT painterChanged();
  }
}

void PainterHost::setPreferredSize(QSize size) {
  preferredSize_ = size;
  updateGeometry();
}

QSize PainterHost::sizeHint() const { return preferredSize_.isValid() ? preferredSize_ : QWidget::sizeHint(); }

void PainterHost::paintEvent(QPaintEvent*) {
  if (!painter_) return;
  QPainter p(this);
  p.save();
  painter_->paint(p, QSizeF(size()));
  p.restore();
}

}  // namespace corvane
