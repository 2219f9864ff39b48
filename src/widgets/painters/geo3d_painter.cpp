/*
 * Draws the shaded machine by rendering it once into a 32-bit image and showing that image until
 * the canvas changes. Geo3DPainter::paint fills the gradient through a QPainter, gets the model
 * from the cache or builds it, has composeFrame turn it into faces for the camera, and hands these
 * to paintMachineFaces, which has them written straight into the image's pixels. The finished
 * image stays in frame_, so a later paint with the same pixel size and device pixel ratio only
 * copies it.
 */
#include "widgets/painters/geo3d_painter.h"

#include <QPainter>
#include <QRadialGradient>
#include <QImage>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <thread>

#include "logic/coverage_raster.h"
#include "widgets/painters/machine_model_cache.h"

namespace corvane {

Geo3DPainter::Geo3DPainter(Geometry ofGeometry, double atYaw, double atPitch, double atZoom, geo3d::Visible showing,
                           geo3d::ProjectionMode withProjection, std::shared_ptr<MachineModelCache> cache)
    : geometry(std::move(ofGeometry)),
      yaw(atYaw),
      pitch(atPitch),
      zoom(atZoom),
      visible(showing),
      projection(withProjection),
      cache_(std::move(cache)) {}

void paintMachineBackground(QPainter& painter, const QSizeF& size) {
  const double w = size.width();
  const double h = size.height();
  QRadialGradient gradient(QPointF(0.45 * w, 0.38 * h), 0.75 * std::max(w, h));
  gradient.setColorAt(0.0, QColor::fromRgba(geo3d::kBackgroundInner));
  gradient.setColorAt(1.0, QColor::fromRgba(geo3d::kBackgroundOuter));
  painter.fillRect(QRectF(0, 0, w, h), gradient);
}

void paintMachineFaces(QImage& image, const geo3d::Frame& frame, double dpr) {
  // Other formats are left untouched, because the pixels are handed on below as bare 32-bit words.
  if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return;
  std::vector<RasterFace> faces(frame.faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    faces[i] = {frame.faces[i].first, frame.faces[i].count, frame.faces[i].color};
  }
  // A few bands at once for the large machines; a small one is done before
  // a thread would have started.
  const int threads =
      faces.size() < 4000 ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  // The stride is given in pixels, hence bytesPerLine() / 4, and the widening follows the ratio:
  // at dpr 2 it is 0.6 image pixels. hardware_concurrency() may return 0 when the count is
  // unknown; the clamp makes that one thread.
  fillFaces(reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
            static_cast<int>(image.bytesPerLine() / 4), frame.points, faces, dpr, 0.3 * dpr, threads);
}

void Geo3DPainter::paint(QPainter& painter, const QSizeF& size) const {
  if (size.isEmpty()) return;
  const double dpr = painter.device() ? std::max(painter.device()->devicePixelRatioF(), 1.0) : 1.0;
  // Rounded up so that a fractional size is still covered: 500.5 logical px at dpr 1.5 make
  // 750.75, hence 751 image pixels.
  const QSize pixels(static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr)));
  // Larger than any screen: draw nothing rather than exhaust memory.
  if (pixels.width() > 16384 || pixels.height() > 16384) return;
  if (!frame_.isNull() && frame_.size() == pixels && frame_.devicePixelRatio() == dpr) {
    painter.drawImage(QPointF(0, 0), frame_);
    return;
  }
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  image.setDevicePixelRatio(dpr);
  {
    // The inner scope ends this painter before the faces are written through the raw bits. As the
    // image already carries its ratio, the gradient is laid out in logical coordinates.
    QPainter background(&image);
    paintMachineBackground(background, size);
  }
  const std::shared_ptr<const geo3d::MachineModel> model =
      cache_ ? cache_->modelFor(geometry)
             : std::make_shared<const geo3d::MachineModel>(geo3d::MachineModel::build(geometry));
  const geo3d::Frame frame =
      geo3d::composeFrame(*model, {yaw, pitch, zoom, projection, visible}, size.width(), size.height());
  paintMachineFaces(image, frame, dpr);
  painter.drawImage(QPointF(0, 0), image);
  frame_ = std::move(image);
}

bool Geo3DPainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const Geo3DPainter*>(&old);
  if (!o) return true;
  return !(geometry == o->geometry) || !(yaw == o->yaw) || !(pitch == o->pitch) || !(zoom == o->zoom) ||
         projection != o->projection || !(visible == o->visible);
}

}  // namespace corvane
