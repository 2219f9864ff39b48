/*
 * Holds the map's inputs and the last click, and builds a new painter from them at each paint. The
 * painters share one cache, so the grid and the plot pixels outlive them. The click is kept as a
 * position, not as a point: the painter looks up the nearest point at the size it paints, so a
 * resize can select another one.
 */
#include "widgets/charts/contour_map.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "theme/app_colors.h"

namespace corvane {

namespace {

QFont textFont(double px) {
  QFont f;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  return f;
}

}  // namespace

ContourMap::ContourMap(QWidget* parent) : QWidget(parent), cache_(std::make_shared<ContourGridCache>()) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ContourMap::setData(MapPointList points, PerformanceMapField field, QString unit, PastLimitList pastLimit) {
  // Both tests must run before the members are overwritten. A new unit or past-limit list alone
  // keeps the click.
  if (points != points_ || field != field_) tap_.reset();
  const bool changed = points != points_ || field != field_ || unit != unit_ || pastLimit != pastLimit_;
  points_ = std::move(points);
  field_ = field;
  unit_ = std::move(unit);
  pastLimit_ = std::move(pastLimit);
  if (changed) update();
}

void ContourMap::setNote(QString note) {
  if (note == note_) return;
  note_ = std::move(note);
  update();
}

std::shared_ptr<const ContourMapPainter> ContourMap::painter() const {
  return std::make_shared<ContourMapPainter>(points_, field_, unit_, tap_, cache_, note_, pastLimit_);
}

void ContourMap::setClipRadius(double radius) {
  clipRadius_ = radius;
  update();
}

void ContourMap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (clipRadius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), clipRadius_, clipRadius_);
    p.setClipPath(clip);
  }
  if (!points_ || points_->empty()) {
    p.setFont(textFont(12));
    p.setPen(AppColors::textDim());
    p.drawText(rect(), Qt::AlignCenter, kNoMapDataText);
    return;
  }
  painter()->paint(p, QSizeF(size()));
}

void ContourMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && points_ && !points_->empty()) {
    tap_ = event->position();
    update();
  }
  // The base handler ignores the press, so it still travels on to the parent widget.
  QWidget::mousePressEvent(event);
}

}  // namespace corvane
