/*
 * Shows a child widget through a pan-and-zoom viewport. The child stays hidden and is painted by
 * this view under the viewport's matrix; gestures, wheel and keys change only the viewport and
 * then ask for a repaint. Because a hidden child gets no clicks from Qt, taps are mapped back to
 * content coordinates and sent to it as a press and a release.
 */
#include "widgets/views/zoomable_view.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "widgets/views/gesture_detector.h"
#include "widgets/painters/painter_host.h"

namespace corvane {

ZoomableView::ZoomableView(QWidget* child, double minScale, double maxScale, QWidget* parent)
    : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("zoomableView"));
  setFocusPolicy(Qt::StrongFocus);
  ViewportSettings s;
  s.minScale = minScale;
  s.maxScale = maxScale;
  viewport_.setSettings(s);
  if (child_) {
    child_->setParent(this);
    child_->hide();
    // A click the child ignores must end at the child: Qt would otherwise
    // pass it on to this view, whose gesture layer would take it for a new
    // tap and hand it to the child again, without end.
    child_->setAttribute(Qt::WA_NoMousePropagation);
    // The hidden host shows nothing on its own, so a new painter has to repaint this view.
    if (auto* host = qobject_cast<PainterHost*>(child_))
      connect(host, &PainterHost::painterChanged, this, qOverload<>(&QWidget::update));
  }

  gestures_ = new GestureDetector(this);
  // Pinch scales count from the start of the gesture, so they are applied to the scale held then:
  // starting at 2, a pinch of 1.5 gives 3, however many updates came between.
  gestures_->onScaleStart = [this](const ScaleStartDetails&) { pinchStartScale_ = viewport_.scale(); };
  gestures_->onScaleUpdate = [this](const ScaleUpdateDetails& d) {
    if (d.pointerCount >= 2) {
      // The pan comes first: it brings the content under the new focal point, which the zoom then
      // holds in place.
      viewport_.panBy(d.focalPointDelta);
      viewport_.setScaleAbout(d.focalPoint, pinchStartScale_ * d.scale);
    } else {
      viewport_.panBy(d.focalPointDelta);
    }
    update();
  };
  gestures_->onScroll = [this](const ScrollDetails& scroll) {
    // Two-finger scrolling pans; with Ctrl held, or without pixel distances, it zooms as a wheel
    // does.
    if (scroll.fromTouchpad && !(scroll.modifiers & Qt::ControlModifier) && !scroll.pixelDelta.isNull()) {
      viewport_.panBy(scroll.pixelDelta);
    } else {
      // One notch up is 120 units and with a step of 1.2 zooms by 1.2, two by 1.44, one down by 1
      // / 1.2. Finer wheels give fractions of a notch.
      const double notches = scroll.angleDelta.y() / 120.0;
      viewport_.zoomAbout(scroll.position, std::pow(viewport_.settings().wheelZoomPerNotch, notches));
    }
    update();
  };
  gestures_->onTapDown = [this](const TapDetails&) { setFocus(Qt::MouseFocusReason); };
  gestures_->onTapUp = [this](const TapDetails& t) { handToChild(t.position, t.button); };
  // The second release of a double click still arrives as a tap, so the child receives that click
  // at its position after the reset.
  gestures_->onDoubleTap = [this](const TapDetails&) { resetView(); };
}

void ZoomableView::resetView() {
  viewport_.reset();
  update();
}

QSize ZoomableView::sizeHint() const {
  return child_ ? child_->sizeHint().expandedTo(QSize(100, 100)) : QSize(200, 200);
}

QSize ZoomableView::minimumSizeHint() const { return QSize(0, 0); }

void ZoomableView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The child always has the size of the view, so content coordinates are also the child's own
  // coordinates.
  if (child_) child_->setGeometry(rect());
  viewport_.setViewSize(QSizeF(size()));
}

void ZoomableView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath clip;
  const double r = viewport_.settings().clipRadius;
  clip.addRoundedRect(QRectF(rect()), r, r);
  // The clip is set before the transform, so the rounded corners stay at the view's edges and do
  // not zoom with the content.
  p.setClipPath(clip);
  p.setTransform(viewport_.matrix());
  if (auto* host = qobject_cast<PainterHost*>(child_)) {
    if (host->painter()) {
      p.save();
      host->painter()->paint(p, QSizeF(size()));
      p.restore();
    }
  } else if (child_) {
    child_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  if (hasFocus()) {
    // Keyboard focus: a thin ring inside the clip.
    p.resetTransform();
    QColor ring = palette().color(QPalette::Highlight);
    ring.setAlphaF(0.6f);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
  }
}

void ZoomableView::keyPressEvent(QKeyEvent* event) {
  const ViewportSettings& s = viewport_.settings();
  const QPointF centre(width() / 2.0, height() / 2.0);
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      viewport_.zoomAbout(centre, s.keyZoomStep);
      break;
    case Qt::Key_Minus:
      viewport_.zoomAbout(centre, 1.0 / s.keyZoomStep);
      break;
    case Qt::Key_0:
    case Qt::Key_Home:
      viewport_.reset();
      break;
    case Qt::Key_Left:
      // The arrows move the view, not the content: Left shifts the content to the right. At scale
      // 1 without a margin the bounds leave no room, and nothing moves.
      viewport_.panBy({s.keyPanStep, 0});
      break;
    case Qt::Key_Right:
      viewport_.panBy({-s.keyPanStep, 0});
      break;
    case Qt::Key_Up:
      viewport_.panBy({0, s.keyPanStep});
      break;
    case Qt::Key_Down:
      viewport_.panBy({0, -s.keyPanStep});
      break;
    default:
      QWidget::keyPressEvent(event);
      // Returns without a repaint, since the viewport has not changed.
      return;
  }
  update();
}

void ZoomableView::handToChild(QPointF viewPoint, Qt::MouseButton button) {
  // A child that sends the click back to its parent itself gets it no second
  // time.
  if (!child_ || handingOver_) return;
  // At scale 2 with translation (-100, -50), a click at (300, 200) reaches the child at (200,
  // 125). The global position stays that of the real click.
  const QPointF local = viewport_.toContent(viewPoint);
  const QPointF global = mapToGlobal(viewPoint);
  // What the child does with the click may end this view.
  QPointer<ZoomableView> alive(this);
  // Set until both events are delivered, so a click that comes back to this view meanwhile stops
  // at the check above.
  handingOver_ = true;
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(child_, &press);
  // The press alone may have destroyed the view, so its members are touched again only after this
  // check.
  if (alive && child_) {
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(child_, &release);
  }
  if (alive) handingOver_ = false;
}

}  // namespace corvane
