#pragma once
// The machine as a shaded solid: the background gradient and the faces of
// the visible parts, filled far to near. The faces come from a model built
// once per geometry (logic/machine_faces.h); this painter only turns, culls,
// sorts and fills them for its camera.
#include <memory>

#include <QImage>

#include "logic/machine_faces.h"
#include "models/geometry.h"
#include "widgets/painters/painter.h"

class QPainter;

namespace corvane {

class MachineModelCache;

class Geo3DPainter : public Painter {
 public:
  // Without a cache the painter builds the faces itself on every paint.
  Geo3DPainter(Geometry geometry, double yaw, double pitch, double zoom, geo3d::Visible visible,
               geo3d::ProjectionMode projection, std::shared_ptr<MachineModelCache> cache = nullptr);

  void paint(QPainter& painter, const QSizeF& size) const override;
  // True when the geometries differ by value, when yaw, pitch or zoom differ
  // (a NaN counts as different), or the projection or a visibility flag does.
  bool shouldRepaint(const Painter& old) const override;

  const Geometry geometry;
  const double yaw;
  const double pitch;
  const double zoom;
  const geo3d::Visible visible;
  const geo3d::ProjectionMode projection;

 private:
  std::shared_ptr<MachineModelCache> cache_;
  // The last picture, for repaints of the same size (an overlay's hover, an
  // exposed window): the fields cannot change, so neither can the picture.
  mutable QImage frame_;
};

// The radial background: 0xFF1A2230 at (0.45 w, 0.38 h) to 0xFF0E1218 at
// 0.75 max(w, h) from it and beyond.
void paintMachineBackground(QPainter& painter, const QSizeF& size);
// Fills each face of the frame in order into the image (logical canvas
// coordinates times `dpr`), anti-aliased and widened by 0.3 px on every side:
// the look of a fill and a 0.6 px stroke in the same colour, so that
// neighbouring faces show no seams.
void paintMachineFaces(QImage& image, const geo3d::Frame& frame, double dpr);

}  // namespace corvane
