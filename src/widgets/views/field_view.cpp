/*
 * Shows a painter's picture with zoom and pan while rasterising it as rarely as it can. Gestures
 * change only the viewport transformation and ask for a repaint; paintEvent then chooses between
 * the exact kept image, kept images moved under the new transformation, and a fresh render.
 * beginGesture has to run before the first move so that an unzoomed backdrop exists, and
 * endGesture lets the next paint be sharp again. Colour bar and probe go on top in view
 * coordinates, so they keep their size at any zoom.
 */
#include "widgets/views/field_view.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "theme/app_colors.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/views/gesture_detector.h"

namespace corvane {

namespace {

QFont pixelFont(double px, int weight) {
  QFont f;
  f.setPixelSize(static_cast<int>(px));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

const QFont& barFont() {
  static const QFont f = pixelFont(9, 400);
  return f;
}

QFont probeFont() { return pixelFont(11, 700); }

constexpr double kBarInset = 6, kBarGap = 4, kBarHeight = 86, kBarWidth = 12, kBarMinWidth = 56;

}  // namespace

FieldView::FieldView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fieldView"));
  setFocusPolicy(Qt::ClickFocus);
  ViewportSettings s;
  s.minScale = kMinScale;
  s.maxScale = kMaxScale;
  s.clipRadius = kClipRadius;
  viewport_.setSettings(s);

  // Wheel steps have no release, so each one restarts this timer, and 160 ms without a step counts
  // as the end of the gesture.
  wheelSettle_.setSingleShot(true);
  wheelSettle_.setInterval(160);
  connect(&wheelSettle_, &QTimer::timeout, this, [this] { endGesture(); });

  gestures_ = new GestureDetector(this);
  gestures_->onScaleStart = [this](const ScaleStartDetails&) {
    pinchStartScale_ = viewport_.scale();
    beginGesture();
  };
  gestures_->onScaleUpdate = [this](const ScaleUpdateDetails& d) {
    viewport_.panBy(d.focalPointDelta);
    // d.scale counts from the start of the gesture, so it multiplies the scale stored then: 2.0
    // with a pinch of 1.5 gives 3.0. Multiplying the current scale would compound on every update.
    if (d.pointerCount >= 2) viewport_.setScaleAbout(d.focalPoint, pinchStartScale_ * d.scale);
    update();
  };
  gestures_->onScaleEnd = [this] { endGesture(); };
  gestures_->onScroll = [this](const ScrollDetails& scroll) {
    beginGesture();
    // A touchpad scroll pans; with Ctrl held, or without a pixel distance, it zooms as a wheel
    // does. The exponent counts notches of 120, so half a notch zooms by the square root of the
    // factor and a notch back by its inverse.
    if (scroll.fromTouchpad && !(scroll.modifiers & Qt::ControlModifier) && !scroll.pixelDelta.isNull()) {
      viewport_.panBy(scroll.pixelDelta);
    } else {
      viewport_.zoomAbout(scroll.position,
                          std::pow(viewport_.settings().wheelZoomPerNotch, scroll.angleDelta.y() / 120.0));
    }
    wheelSettle_.start();
    update();
  };
  gestures_->onTapUp = [this](const TapDetails& t) {
    // The release that ends a double click is not a tap of its own.
    if (std::exchange(swallowNextTap_, false)) return;
    if (t.button == Qt::LeftButton && onTap) onTap(viewport_.toContent(t.position));
  };
  gestures_->onDoubleTap = [this](const TapDetails&) {
    // Stays set until the next onTapUp, which clears it and reports nothing.
    swallowNextTap_ = true;
    resetView();
    if (onDoubleTap) onDoubleTap();
  };
}

// With equal inputs the old painter object stays, because the kept images are matched by its
// address and an equal painter at another address would force a render. A null painter never
// counts as equal and clears the picture.
void FieldView::setPainter(std::shared_ptr<const BFieldPainter> painter) {
  const bool same = painter_ && painter && !painter->shouldRepaint(*painter_);
  if (same) return;  // equal inputs: the kept picture stays valid
  painter_ = std::move(painter);
  update();
}

void FieldView::setColourBar(const QString& topLabel, const QString& bottomLabel) {
  if (barTop_ == topLabel && barBottom_ == bottomLabel) return;
  barTop_ = topLabel;
  barBottom_ = bottomLabel;
  update();
}

void FieldView::setProbe(std::optional<QPointF> contentPos, const QString& text) {
  probePos_ = contentPos;
  probeText_ = text;
  update();
}

std::optional<QString> FieldView::probeText() const {
  if (!probePos_) return std::nullopt;
  return probeText_;
}

void FieldView::resetView() {
  viewport_.reset();
  update();
}

void FieldView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  viewport_.setViewSize(QSizeF(size()));
}

void FieldView::beginGesture() {
  if (gesture_) return;
  gesture_ = true;
  // The backdrop for the parts a zoom-out or a pan brings into view.
  if (painter_ && !base_.matches(painter_.get(), size(), QTransform())) {
    base_ = {painter_, size(), QTransform(), render(QTransform())};
  }
}

// Reached from the settle timer as well as from the end of a drag or pinch. With gesture_ cleared,
// paintEvent no longer draws moved images and renders at the final transformation, unless sharp_
// already matches it.
void FieldView::endGesture() {
  wheelSettle_.stop();
  if (!gesture_) return;
  gesture_ = false;
  update();  // sharp again
}

QImage FieldView::render(const QTransform& t) {
  const double dpr = devicePixelRatioF();
  // Rounded up so that a fractional ratio leaves no uncovered edge: 333 px at 1.5 is 499.5, hence
  // 500.
  const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
  // Kept::matches refuses a null image, so the result for an empty view or a missing painter is
  // never reused as a picture.
  if (pixels.isEmpty() || !painter_) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setTransform(t);
  painter_->paint(p, QSizeF(size()));
  p.end();
  ++renders_;
  return image;
}

void FieldView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kClipRadius, kClipRadius);
  // Set while the painter is untransformed, so the rounded corners stay put when kept images are
  // drawn under a moving transformation.
  p.setClipPath(clip);
  p.fillRect(rect(), Qt::black);

  if (painter_) {
    const QTransform t = viewport_.matrix();
    const BFieldPainter* key = painter_.get();
    if (sharp_.matches(key, size(), t)) {
      p.drawImage(QPointF(0, 0), sharp_.image);
    } else if (gesture_ &&
               (sharp_.matches(key, size(), sharp_.transform) || base_.matches(key, size(), QTransform()))) {
      // Moving: the kept pictures follow the transformation; no rasterising.
      p.save();
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      // The backdrop goes first, since sharp_ covers only the part that was in view when it was
      // rendered.
      if (base_.matches(key, size(), QTransform())) {
        p.setTransform(t);
        p.drawImage(QPointF(0, 0), base_.image);
      }
      if (sharp_.matches(key, size(), sharp_.transform)) {
        // Undoes the transformation already in the image, then applies the current one: rendered
        // at scale 2 and now at 3, it is drawn at 1.5.
        p.setTransform(sharp_.transform.inverted() * t);
        p.drawImage(QPointF(0, 0), sharp_.image);
      }
      p.restore();
    } else {
      // Also reached during a gesture when neither kept image fits, for instance after a new
      // painter or a resize.
      sharp_ = {painter_, size(), t, render(t)};
      // QImage shares its pixels, so this copy is cheap and spares beginGesture a render.
      if (t.isIdentity()) base_ = sharp_;
      p.drawImage(QPointF(0, 0), sharp_.image);
    }
  }
  paintColourBar(p);
  paintProbe(p);
}

QRectF FieldView::colourBarRect() const {
  const QFontMetricsF fm(barFont());
  const double labels = std::max(fm.horizontalAdvance(barTop_), fm.horizontalAdvance(barBottom_));
  // Labels such as "1234567 A/m²" do not fit the usual 56 px: the box grows.
  const double w = std::max(kBarMinWidth, std::ceil(labels) + 2 * kBarInset);
  const double h = 2 * kBarInset + 2 * fm.height() + 2 * kBarGap + kBarHeight;
  return QRectF(width() - 8 - w, 8, w, h);
}

void FieldView::paintColourBar(QPainter& p) const {
  if (barTop_.isEmpty() && barBottom_.isEmpty()) return;
  const QRectF box = colourBarRect();
  const QFontMetricsF fm(barFont());
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(0.45 * 255))));
  p.drawRoundedRect(box, 8, 8);
  p.setFont(barFont());
  p.setPen(Qt::white);
  const QRectF top(box.left(), box.top() + kBarInset, box.width(), fm.height());
  p.drawText(top, Qt::AlignHCenter | Qt::AlignVCenter, barTop_);
  const QRectF bar(box.center().x() - kBarWidth / 2, top.bottom() + kBarGap, kBarWidth, kBarHeight);
  QLinearGradient g(bar.topLeft(), bar.bottomLeft());
  // The top end (i = 0) takes turbo(1) and the bottom end turbo(0); the gradient blends between
  // the seven stops.
  for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromRgba(turbo((6 - i) / 6.0)));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(bar, 3, 3);
  p.setPen(Qt::white);
  const QRectF bottom(box.left(), bar.bottom() + kBarGap, box.width(), fm.height());
  p.drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter, barBottom_);
  p.restore();
}

QRectF FieldView::probeRect() const {
  if (!probePos_) return {};
  const QFontMetricsF fm(probeFont());
  const QSizeF box(fm.horizontalAdvance(probeText_) + 16, fm.height() + 8);
  // The stored point as the view shows it now, so the read-out stays at the
  // point while zoomed; then the clamps (left at 0 when the view is narrower
  // than their range).
  const QPointF at = viewport_.toView(*probePos_);
  // In a 400 px wide view a 120 px box for a point at x = 390 starts at 280; a point at y = 20
  // would put the top at -10 and gets 0.
  const double left = std::max(0.0, std::min(at.x(), width() - box.width()));
  const double top = std::max(0.0, std::min(at.y() - 30, height() - box.height()));
  return QRectF(QPointF(left, top), box);
}

void FieldView::paintProbe(QPainter& p) const {
  if (!probePos_) return;
  const QRectF box = probeRect();
  p.save();
  p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(0.8 * 255))));
  p.setPen(QPen(AppColors::accent(), 1));
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
  p.setFont(probeFont());
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, probeText_);
  p.restore();
}

}  // namespace corvane
