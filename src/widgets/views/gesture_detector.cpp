/*
 * Turns one widget's raw Qt events into handler calls by keeping a little state between them:
 * whether a button is held, and whether a scale gesture runs and from which source. A press stays
 * a possible tap until the pointer has moved far enough; from then on it is reported as a
 * one-pointer scale. Pinches go through the same start, update and end steps with two pointers.
 * The result of eventFilter decides whether the widget still receives the event.
 */
#include "widgets/views/gesture_detector.h"

#include <cmath>

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

namespace corvane {

GestureDetector::GestureDetector(QWidget* target) : QObject(target), target_(target) {
  target_->setMouseTracking(true);
  target_->installEventFilter(this);
}

void GestureDetector::startScale(Source source, QPointF focal, int pointers) {
  scaling_ = true;
  source_ = source;
  lastFocal_ = focal;
  pinchScale_ = 1;
  if (onScaleStart) onScaleStart({focal, pointers});
}

void GestureDetector::endScale() {
  // The state is cleared before the handler runs, so a handler that asks isScaling() already gets
  // false.
  if (!scaling_) return;
  scaling_ = false;
  source_ = Source::none;
  if (onScaleEnd) onScaleEnd();
}

bool GestureDetector::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  const bool wantsButtons = onTapDown || onTapUp || onDoubleTap || onScaleStart || onScaleUpdate || onScaleEnd;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (pressed_) return wantsButtons;  // a second button during a press
      pressed_ = true;
      pressPos_ = e->position();
      pressButton_ = e->button();
      if (onTapDown) onTapDown({pressPos_, pressButton_});
      return wantsButtons;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!pressed_) {
        if (onHover) onHover(e->position());
        return false;
      }
      if (!scaling_) {
        const QPointF d = e->position() - pressPos_;
        // The distance is straight-line from the press: a move of (3, 4) is 5 px and still a tap,
        // while 6 px exactly already starts the drag.
        if (std::hypot(d.x(), d.y()) < kTapSlop) return wantsButtons;
        if (onTapCancel) onTapCancel();
        // Starting from the press position puts the slop into the first update: pressed at x = 10
        // and first past the limit at x = 18, the delta is 8, so the content does not lag behind
        // the pointer.
        startScale(Source::mouse, pressPos_, 1);
      }
      if (source_ == Source::mouse) {
        const QPointF delta = e->position() - lastFocal_;
        lastFocal_ = e->position();
        if (onScaleUpdate) onScaleUpdate({e->position(), delta, 1.0, 1});
      }
      return wantsButtons;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Releasing another button leaves the press, and a drag under way, running.
      if (!pressed_ || e->button() != pressButton_) return wantsButtons;
      pressed_ = false;
      if (scaling_ && source_ == Source::mouse) {
        endScale();
      } else if (onTapUp) {
        onTapUp({e->position(), e->button()});
      }
      return wantsButtons;
    }
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Qt reports the second press as a double click; it is also a press.
      pressed_ = true;
      pressPos_ = e->position();
      pressButton_ = e->button();
      // onTapDown is not called for this press, but its release still arrives as onTapUp after the
      // double tap.
      if (onDoubleTap) onDoubleTap({e->position(), e->button()});
      return wantsButtons;
    }
    case QEvent::NativeGesture: {
      auto* e = static_cast<QNativeGestureEvent*>(event);
      const bool wantsScale = onScaleStart || onScaleUpdate || onScaleEnd;
      switch (e->gestureType()) {
        case Qt::BeginNativeGesture:
          return wantsScale;
        case Qt::ZoomNativeGesture: {
          if (!scaling_ || source_ != Source::pinch) {
            // A running mouse drag is closed first, so that its start gets its end before the
            // pinch begins.
            if (scaling_) endScale();
            startScale(Source::pinch, e->position(), 2);
          }
          // Each event carries the change since the previous one.
          const double step = 1.0 + e->value();
          // Steps multiply: two events of 0.1 give 1.1 * 1.1 = 1.21. A value of -1 or less, or one
          // that is not finite, keeps the scale reached so far.
          if (std::isfinite(step) && step > 0) pinchScale_ *= step;
          const QPointF delta = e->position() - lastFocal_;
          lastFocal_ = e->position();
          if (onScaleUpdate) onScaleUpdate({e->position(), delta, pinchScale_, 2});
          return wantsScale;
        }
        case Qt::EndNativeGesture:
          if (source_ == Source::pinch) endScale();
          return wantsScale;
        default:
          return false;
      }
    }
    case QEvent::Wheel: {
      if (!onScroll) return false;
      auto* e = static_cast<QWheelEvent*>(event);
      ScrollDetails s;
      s.position = e->position();
      s.angleDelta = e->angleDelta();
      s.pixelDelta = e->pixelDelta();
      s.modifiers = e->modifiers();
      s.fromTouchpad = e->phase() != Qt::NoScrollPhase;
      onScroll(s);
      return true;
    }
    case QEvent::Leave:
      if (onExit) onExit();
      return false;
    default:
      return false;
  }
}

}  // namespace corvane
