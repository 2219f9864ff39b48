#pragma once
// ZoomableView shows one child, normally a PainterHost, through a
// ViewportTransform: wheel zoom about the pointer (touchpad two-finger
// scrolling pans, Ctrl + scrolling zooms), drag to pan, touchpad pinch, a
// double click resets, the keyboard zooms (+, -), pans (arrows) and resets (0), and the picture is
// clipped to a rectangle with rounded corners. Clicks reach the child as a
// press and a release in the child's own coordinates (the content point under
// the pointer), each exactly once: what the child ignores goes no further.
// The transformation survives a new painter in the child.
//
//   auto* host = new PainterHost(painter);
//   auto* view = new ZoomableView(host);       // takes `host`
//   host->setPainter(next);                    // zoom and pan stay
#include <QPointF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include "widgets/views/viewport_transform.h"

namespace corvane {

class GestureDetector;

class ZoomableView : public QWidget {
  Q_OBJECT
 public:
  // Takes `child` (reparented; it is drawn by this view and never shown
  // itself). A child that is not a PainterHost must call update() on this
  // view when it changes.
  explicit ZoomableView(QWidget* child, double minScale = 1, double maxScale = 6, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  const ViewportTransform& viewport() const { return viewport_; }
  ViewportTransform& viewport() { return viewport_; }
  GestureDetector* gestures() const { return gestures_; }
  // Back to the identity transformation.
  void resetView();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void handToChild(QPointF viewPoint, Qt::MouseButton button);

  QWidget* child_;
  ViewportTransform viewport_;
  GestureDetector* gestures_;
  double pinchStartScale_ = 1;
  bool handingOver_ = false;  // a click is on its way to the child
};

}  // namespace corvane
