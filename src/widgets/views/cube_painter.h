#pragma once
// The orientation cube's drawing: the faces of a small cube and an axis
// cross turned by the view's yaw and pitch.
#include <QSizeF>

#include "widgets/painters/painter.h"

namespace corvane {

// The cube's faces that face the viewer, farthest first, inside the box it is
// given (clipped to it), with the x, y and z axes on top.
class CubePainter : public Painter {
 public:
  CubePainter(double atYaw, double atPitch) : yaw(atYaw), pitch(atPitch) {}
  void paint(QPainter& painter, const QSizeF& size) const override;
  bool shouldRepaint(const Painter& old) const override;
  const double yaw;
  const double pitch;
};

}  // namespace corvane
