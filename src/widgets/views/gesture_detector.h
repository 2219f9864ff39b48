#pragma once
// A small gesture layer over one widget. It turns the widget's mouse, wheel,
// hover and touchpad events into tap-down/up, double tap, scale start/update/
// end (a mouse drag is a one-pointer scale at scale 1, a touchpad pinch a
// two-pointer one), hover, exit and scroll, and calls whichever handlers are
// set. Positions are in the widget's own coordinates.
//
//   auto* g = new GestureDetector(chart);         // owned by `chart`
//   g->onTapUp = [](const TapDetails& t) { ... };
//   g->onScaleUpdate = [](const ScaleUpdateDetails& s) { ... };
//
// An event goes on to the widget itself unless a handler for it is set: a set
// scroll handler takes the wheel (so a scrolling parent does not also scroll),
// set tap or scale handlers take the mouse buttons, a set scale handler takes
// the touchpad's pinch.
#include <functional>

#include <QObject>
#include <QPointF>

class QWidget;

namespace corvane {

struct TapDetails {
  QPointF position;
  Qt::MouseButton button = Qt::LeftButton;
};

struct ScaleStartDetails {
  QPointF focalPoint;
  int pointerCount = 1;
};

struct ScaleUpdateDetails {
  QPointF focalPoint;       // where the gesture is now
  QPointF focalPointDelta;  // its movement since the last update
  double scale = 1;         // since the start of the gesture (1 for a drag)
  int pointerCount = 1;     // 1 for a mouse drag, 2 for a touchpad pinch
};

struct ScrollDetails {
  QPointF position;
  QPoint angleDelta;   // wheel eighths of a degree (120 per notch)
  QPointF pixelDelta;  // touchpads that report pixels; else zero
  Qt::KeyboardModifiers modifiers;
  bool fromTouchpad = false;  // a scroll with phases (two-finger scrolling)
};

class GestureDetector : public QObject {
  Q_OBJECT
 public:
  // Watches `target` and is owned by it; switches its mouse tracking on so
  // that hover arrives without a pressed button.
  explicit GestureDetector(QWidget* target);

  // Movement (px) after which a press becomes a drag instead of a tap.
  static constexpr double kTapSlop = 6;

  std::function<void(const TapDetails&)> onTapDown;
  std::function<void(const TapDetails&)> onTapUp;
  std::function<void()> onTapCancel;  // a press that turned into a drag
  std::function<void(const TapDetails&)> onDoubleTap;
  std::function<void(const ScaleStartDetails&)> onScaleStart;
  std::function<void(const ScaleUpdateDetails&)> onScaleUpdate;
  std::function<void()> onScaleEnd;
  std::function<void(QPointF)> onHover;
  std::function<void()> onExit;
  std::function<void(const ScrollDetails&)> onScroll;

  bool isScaling() const { return scaling_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Source { none, mouse, pinch };
  void startScale(Source source, QPointF focal, int pointers);
  void endScale();

  QWidget* target_;
  bool pressed_ = false;
  QPointF pressPos_;
  Qt::MouseButton pressButton_ = Qt::NoButton;
  bool scaling_ = false;
  Source source_ = Source::none;
  QPointF lastFocal_;
  double pinchScale_ = 1;
};

}  // namespace corvane
