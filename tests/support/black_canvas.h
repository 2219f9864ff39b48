#pragma once
// Painters drawn onto an opaque black image and sampled pixel by pixel, for
// tests that check colours at positions they work out themselves.
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

#include "widgets/painters/image_render.h"
#include "widgets/painters/painter.h"

namespace corvane::testing::black_canvas {

// The canvas colour: any other pixel was drawn.
constexpr QRgb kBg = 0xFF000000;

inline QImage render(const Painter& p, QSize size) { return renderPainterImage(p, size, QColor::fromRgba(kBg)); }

// The pixel that holds `p` (coordinates truncated).
inline QRgb at(const QImage& image, QPointF p) { return image.pixel(static_cast<int>(p.x()), static_cast<int>(p.y())); }

// True when nothing was drawn outside `allowed` (an empty rectangle: nowhere).
inline bool blankOutside(const QImage& image, const QRect& allowed) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!allowed.contains(x, y) && image.pixel(x, y) != kBg) return false;
  return true;
}

inline bool anyPixel(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) return true;
  return false;
}

}  // namespace corvane::testing::black_canvas
