#pragma once
// ViewportTransform is the arithmetic of a pan-and-zoom viewport whose
// content fills the view at scale 1: a scale within the limits and a
// translation that never drags the content further past the view's edges
// than the boundary margin. ViewportSettings holds the choices every
// pan-and-zoom view of the application shares (the machine drawings and the
// field viewer): margin, wheel and key steps; no fling.
#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace corvane {

struct ViewportSettings {
  double minScale = 1;
  double maxScale = 6;
  double boundaryMargin = 0;       // px the content may be dragged past the view's edges
  double wheelZoomPerNotch = 1.2;  // zoom factor per 120 units of wheel angle
  double keyZoomStep = 1.25;       // zoom factor per + or - key
  double keyPanStep = 40;          // px per arrow key
  double clipRadius = 10;          // corner radius of the clip, px
};

class ViewportTransform {
 public:
  explicit ViewportTransform(ViewportSettings settings = {});

  const ViewportSettings& settings() const { return settings_; }
  void setSettings(const ViewportSettings& settings);
  // The content has the size of the view. A new size keeps scale and
  // translation within bounds.
  void setViewSize(QSizeF size);
  QSizeF viewSize() const { return size_; }

  double scale() const { return scale_; }
  QPointF translation() const { return translation_; }
  // Content to view: view = content * scale + translation.
  QTransform matrix() const;
  bool isIdentity() const { return scale_ == 1 && translation_.isNull(); }

  QPointF toContent(QPointF viewPoint) const;
  QPointF toView(QPointF contentPoint) const;

  // Multiplies the scale by `factor` (clamped to the limits) keeping the
  // content point under `viewPoint` where it is, as far as the bounds allow.
  // Non-finite or non-positive factors change nothing.
  void zoomAbout(QPointF viewPoint, double factor);
  // Sets the scale to `target` (clamped) about `viewPoint`.
  void setScaleAbout(QPointF viewPoint, double target);
  void panBy(QPointF delta);
  void reset();

 private:
  void clampTranslation();

  ViewportSettings settings_;
  QSizeF size_;
  double scale_ = 1;
  QPointF translation_;
};

}  // namespace corvane
