#pragma once
// The zoomable canvas of the field viewer: the field picture on black inside
// rounded corners, panned and zoomed through the shared viewport arithmetic,
// with the colour bar and the probe read-out on top.
//
// The picture is kept: a repaint with the same painter, size and
// transformation draws the kept image. During a pan or zoom gesture (a drag,
// a pinch, or wheel steps until they pause) the kept images are drawn under
// the moving transformation, and the mesh is rasterised again, sharp, only
// when the gesture ends.
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include "widgets/views/viewport_transform.h"

namespace corvane {

class BFieldPainter;
class GestureDetector;

class FieldView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinScale = 0.8;
  static constexpr double kMaxScale = 8;
  static constexpr double kClipRadius = 12;

  explicit FieldView(QWidget* parent = nullptr);

  // The painter to show; the view's transformation stays.
  void setPainter(std::shared_ptr<const BFieldPainter> painter);
  const std::shared_ptr<const BFieldPainter>& painter() const { return painter_; }

  void setColourBar(const QString& topLabel, const QString& bottomLabel);
  QString colourBarTop() const { return barTop_; }
  QString colourBarBottom() const { return barBottom_; }
  // The colour bar's box: 8 px from the top and right, at least 56 px wide and
  // wider when its labels need it.
  QRectF colourBarRect() const;

  // The probe read-out at a point of the painter's own (unzoomed) coordinates;
  // nothing hides it.
  void setProbe(std::optional<QPointF> contentPos, const QString& text);
  std::optional<QString> probeText() const;
  // Where the read-out's box sits in the view: at the stored point as the
  // current transformation shows it, clamped to the view.
  QRectF probeRect() const;

  ViewportTransform& viewport() { return viewport_; }
  const ViewportTransform& viewport() const { return viewport_; }
  void resetView();
  bool gestureActive() const { return gesture_; }
  // Rasterisations of the mesh so far (a test and benchmark counter).
  int renders() const { return renders_; }
  GestureDetector* gestures() const { return gestures_; }

  // A tap at a point of the painter's own coordinates, and a double tap.
  std::function<void(QPointF)> onTap;
  std::function<void()> onDoubleTap;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Kept {
    // Held, so that a later painter can never take its address and pass for it.
    std::shared_ptr<const BFieldPainter> painter;
    QSize size;
    QTransform transform;
    QImage image;
    bool matches(const BFieldPainter* p, QSize s, const QTransform& t) const {
      return !image.isNull() && painter.get() == p && size == s && transform == t;
    }
  };
  QImage render(const QTransform& t);
  void beginGesture();
  void endGesture();
  void paintColourBar(QPainter& p) const;
  void paintProbe(QPainter& p) const;

  std::shared_ptr<const BFieldPainter> painter_;
  ViewportTransform viewport_;
  GestureDetector* gestures_;
  QTimer wheelSettle_;
  bool gesture_ = false;
  bool swallowNextTap_ = false;
  double pinchStartScale_ = 1;
  Kept sharp_;  // at the transformation last drawn sharp
  Kept base_;   // at the identity, the backdrop while zooming out or panning
  int renders_ = 0;
  QString barTop_, barBottom_;
  std::optional<QPointF> probePos_;
  QString probeText_;
};

}  // namespace corvane
