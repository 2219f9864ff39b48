#pragma once
// The shaded machine drawn to images for the three-dimensional view's tests,
// and the comparisons they make on its pixels.
#include <cmath>
#include <limits>

#include <QImage>
#include <QSize>
#include <QString>

#include "logic/machine_faces.h"
#include "models/geometry.h"
#include "widgets/painters/geo3d_painter.h"
#include "widgets/painters/image_render.h"

namespace corvane::testing {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Channels within one step: coverage of a face's own edges over itself.
inline bool closeTo(QRgb a, QRgb b, int tol = 1) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol && qAlpha(a) == qAlpha(b);
}

// A colour as hex text, so that a failed comparison reads as colours.
inline QString hex(QRgb c) { return QString::number(c, 16); }

inline QImage render(const Geometry& g, double yaw, double pitch, geo3d::Visible v, geo3d::ProjectionMode mode,
                     QSize size, double zoom = 1.0) {
  return renderPainterImage(Geo3DPainter(g, yaw, pitch, zoom, v, mode), size);
}

}  // namespace corvane::testing
