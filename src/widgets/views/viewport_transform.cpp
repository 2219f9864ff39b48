/*
 * Keeps a scale and a translation that together map content to view. Each change of settings,
 * size, scale or translation ends in clampTranslation(), so the bounds hold after every call and
 * callers need not check them.
 */
#include "widgets/views/viewport_transform.h"

#include <algorithm>
#include <cmath>

namespace corvane {

ViewportTransform::ViewportTransform(ViewportSettings settings) { setSettings(settings); }

void ViewportTransform::setSettings(const ViewportSettings& settings) {
  settings_ = settings;
  // The comparisons are negated so that NaN fails them too. The minimum is settled first because
  // the maximum is checked against it, and std::clamp needs them in order.
  if (!(settings_.minScale > 0) || !std::isfinite(settings_.minScale)) settings_.minScale = 1;
  if (!(settings_.maxScale >= settings_.minScale) || !std::isfinite(settings_.maxScale))
    settings_.maxScale = settings_.minScale;
  if (!(settings_.boundaryMargin >= 0) || !std::isfinite(settings_.boundaryMargin)) settings_.boundaryMargin = 0;
  scale_ = std::clamp(scale_, settings_.minScale, settings_.maxScale);
  clampTranslation();
}

void ViewportTransform::setViewSize(QSizeF size) {
  size_ = size;
  clampTranslation();
}

QTransform ViewportTransform::matrix() const {
  return QTransform(scale_, 0, 0, scale_, translation_.x(), translation_.y());
}

// The division is sound because the smallest scale is kept above zero.
QPointF ViewportTransform::toContent(QPointF viewPoint) const { return (viewPoint - translation_) / scale_; }

QPointF ViewportTransform::toView(QPointF contentPoint) const { return contentPoint * scale_ + translation_; }

void ViewportTransform::zoomAbout(QPointF viewPoint, double factor) {
  if (!std::isfinite(factor) || factor <= 0) return;
  setScaleAbout(viewPoint, scale_ * factor);
}

void ViewportTransform::setScaleAbout(QPointF viewPoint, double target) {
  if (!std::isfinite(target) || !std::isfinite(viewPoint.x()) || !std::isfinite(viewPoint.y())) return;
  const double next = std::clamp(target, settings_.minScale, settings_.maxScale);
  // The content point must be taken before the scale changes. Going from scale 1 to 2 about (100,
  // 50) with no translation, it is (100, 50), and the new translation is (-100, -50).
  const QPointF content = toContent(viewPoint);
  scale_ = next;
  translation_ = viewPoint - content * scale_;
  clampTranslation();
}

void ViewportTransform::panBy(QPointF delta) {
  if (!std::isfinite(delta.x()) || !std::isfinite(delta.y())) return;
  translation_ += delta;
  clampTranslation();
}

void ViewportTransform::reset() {
  scale_ = 1;
  translation_ = {};
  // Scale 1 may lie outside the limits; the view then returns to the smallest scale instead.
  if (scale_ < settings_.minScale || scale_ > settings_.maxScale) scale_ = settings_.minScale;
  clampTranslation();
}

void ViewportTransform::clampTranslation() {
  // The content rectangle [t, t + s * size] may leave the view by at most the
  // margin on each side; content smaller than the view is centred.
  const auto clampAxis = [&](double t, double extent) {
    const double m = settings_.boundaryMargin;
    const double scaled = extent * scale_;
    const double lo = extent - m - scaled;  // right edge no further in than extent - m
    const double hi = m;                    // left edge no further in than m
    // With extent 400 and no margin, scale 2 allows translations from -400 to 0. Scale 0.5 gives
    // lo = 200 above hi = 0, so the content is centred at 100.
    if (lo > hi) return (extent - scaled) / 2;
    return std::clamp(t, lo, hi);
  };
  translation_.setX(clampAxis(translation_.x(), size_.width()));
  translation_.setY(clampAxis(translation_.y(), size_.height()));
}

}  // namespace corvane
