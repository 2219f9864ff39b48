/*
 * Paints one solved field frame over its triangle mesh in two passes, a shaded fill and then
 * vector line overlays. The fill averages element values at the nodes, turns the averages into
 * Turbo colours and rasterises the triangles into a temporary image, which the painter then
 * places. Both passes derive the same fit from the mesh bounds and the requested size, which keeps
 * the lines on their triangles.
 */
#include "widgets/painters/b_field_painter.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "logic/field_quantities.h"
#include "theme/app_colors.h"
#include "widgets/painters/field_raster.h"

namespace corvane {

namespace {

int channel(double v) {
  if (!(v > 0)) return 0;  // NaN as well
  if (v >= 255) return 255;
  return static_cast<int>(v);  // truncated toward zero
}

QPen overlayPen(QColor colour, double opacity, double width) {
  colour.setAlphaF(static_cast<float>(opacity));
  QPen pen(colour, width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// The rectangle of the target device in device pixels, when the device is an
// image or a widget-like surface with a pixel grid we can address.
std::optional<QRect> devicePixels(const QPainter& p) {
  QPaintDevice* d = p.device();
  if (!d) return std::nullopt;
  switch (d->devType()) {
    case QInternal::Image:
      return QRect(QPoint(), static_cast<QImage*>(d)->size());
    case QInternal::Pixmap:
      return QRect(QPoint(), static_cast<QPixmap*>(d)->size());
    case QInternal::Widget:
    case QInternal::Pbuffer:
    case QInternal::FramebufferObject: {
      // Width and height are taken as logical units here, unlike the image and pixmap sizes above,
      // which are already in pixels. Rounding up keeps a partly covered last pixel: 101 units at
      // ratio 1.5 give 151.5, so 152.
      const double dpr = d->devicePixelRatioF();
      return QRect(0, 0, static_cast<int>(std::ceil(d->width() * dpr)), static_cast<int>(std::ceil(d->height() * dpr)));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

QRgb turbo(double t) {
  if (!(t > 0)) t = 0;  // NaN maps to the bottom of the map
  if (t > 1) t = 1;
  // At t = 0 just the constants remain, and truncation makes them (34, 23, 27): zero field is a
  // very dark colour, not black.
  const double r = 34.61 + t * (1172.33 - t * (10793.56 - t * (33300.12 - t * (38394.49 - t * 14825.05))));
  const double g = 23.31 + t * (557.33 + t * (1225.33 - t * (3574.96 - t * (1073.77 + t * 707.56))));
  const double b = 27.2 + t * (3211.1 - t * (15327.97 - t * (27814 - t * (22569.18 - t * 6838.66))));
  return 0xFF000000u | static_cast<QRgb>(channel(r)) << 16 | static_cast<QRgb>(channel(g)) << 8 |
         static_cast<QRgb>(channel(b));
}

BFieldPainter::BFieldPainter(std::shared_ptr<const FieldFrame> frame_, std::shared_ptr<const MeshData> mesh_,
                             bool showContours_, bool showLines_, bool showMesh_, double scaleMax_, Options options_)
    : frame(std::move(frame_)),
      mesh(std::move(mesh_)),
      showContours(showContours_),
      showLines(showLines_),
      showMesh(showMesh_),
      scaleMax(scaleMax_),
      options(std::move(options_)) {}

// Shared data is compared by pointer, not by content, so values altered behind the same pointer do
// not count as a change.
bool BFieldPainter::shouldRepaint(const Painter& oldPainter) const {
  const auto* old = dynamic_cast<const BFieldPainter*>(&oldPainter);
  if (!old) return true;
  // A scale that is not a number never equals the old one.
  return frame != old->frame || showLines != old->showLines || showMesh != old->showMesh ||
         showContours != old->showContours || options.contours != old->options.contours ||
         options.elemValues != old->options.elemValues || !(scaleMax == old->scaleMax) ||
         options.greyNonMagnet != old->options.greyNonMagnet;
}

void BFieldPainter::paint(QPainter& p, const QSizeF& size) const {
  // Both passes dereference frame and mesh without a check of their own and rely on this guard.
  // The fill must come first, or it would cover the lines.
  if (!frame || !mesh || size.isEmpty()) return;
  paintFill(p, size);
  paintOverlays(p, size);
}

void BFieldPainter::paintFill(QPainter& p, const QSizeF& size) const {
  const MeshData& m = *mesh;
  const MeshBounds bounds = meshBounds(m);
  const MeshFit fit = MeshFit::of(bounds, size.width(), size.height());
  if (!(fit.g > 0) || !std::isfinite(fit.g)) return;  // a view too small to hold the mesh
  const std::vector<float>& values = options.elemValues ? *options.elemValues : frame->bmagT;
  // Factor that brings a value to the 0..1 range of the colour map: with scaleMax 1.6 it is 0.625,
  // so a node average of 0.8 lands at 0.5. A scale that is tiny, negative or NaN falls back to 1,
  // which avoids a division by zero.
  const double u = scaleMax > 1e-9 ? 1 / scaleMax : 1.0;
  // A node takes the mean of the absolute values of its elements. With the grey option, non-magnet
  // elements are left out of that mean: magnet values 0.8 and 1.2 beside an iron value of 2.0 give
  // 1.0 instead of about 1.33.
  const std::vector<QRgb> colours = nodalColours(nodalAverages(m, values, options.greyNonMagnet), u);

  const QTransform t = p.deviceTransform();
  const std::optional<QRect> device = devicePixels(p);
  // This path handles only translation and positive scaling, because the mapping below has one
  // factor and one offset per axis. Rotation, shear and mirroring take the path at the end.
  if (device && t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0) {
    // Straight into device pixels: only the part of the mesh that is visible.
    const QRectF meshRect(QPointF(fit.sx(bounds.minX), fit.sy(bounds.maxY)),
                          QPointF(fit.sx(bounds.maxX), fit.sy(bounds.minY)));
    // Rounded outwards with a pixel to spare, then cut to the device, so the image's size is
    // bounded by the device and not by the zoom.
    QRect area = t.mapRect(meshRect).toAlignedRect().adjusted(-1, -1, 1, 1) & *device;
    if (p.hasClipping()) area &= t.mapRect(p.clipBoundingRect()).toAlignedRect();
    if (area.isEmpty()) return;
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    MeshToPixels map;
    // Joins the mesh fit and the painter's transform into one step from millimetres to image
    // pixels. With m11 = 2, g = 3, width 100, cx = 10, dx = 5 and area.x() = 20, ax is 6 and bx is
    // 25, so x = 10 mm lands on column 85. The y factor is negative because mesh y grows upwards
    // and rows grow downwards.
    map.ax = t.m11() * fit.g;
    map.bx = t.m11() * (fit.width / 2 - fit.cx * fit.g) + t.dx() - area.x();
    map.ay = -t.m22() * fit.g;
    map.by = t.m22() * (fit.height / 2 + fit.cy * fit.g) + t.dy() - area.y();
    rasteriseField(image, m, colours, options.greyNonMagnet, map);
    const double dpr = p.device()->devicePixelRatioF();
    // The pixels are final, so the image must land one to one on the device. Giving it the
    // device's ratio and dividing its position by that ratio achieves this: pixel 30 at ratio 1.5
    // is drawn at 20.
    image.setDevicePixelRatio(dpr);
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(area.x() / dpr, area.y() / dpr), image);
    p.restore();
    return;
  }
  // Any other transformation (or a recording device): rasterise at the
  // painter's own scale and let the painter place the image.
  const QSize pixels(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
  // Caps the temporary image's memory. Beyond the cap the fill is skipped, while paint() still
  // draws the overlays.
  if (pixels.width() <= 0 || pixels.height() <= 0 || pixels.width() > 16384 || pixels.height() > 16384) return;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  MeshToPixels map;
  map.ax = fit.g;
  map.bx = fit.width / 2 - fit.cx * fit.g;
  map.ay = -fit.g;
  map.by = fit.height / 2 + fit.cy * fit.g;
  rasteriseField(image, m, colours, options.greyNonMagnet, map);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(QPointF(0, 0), image);
  p.restore();
}

void BFieldPainter::paintOverlays(QPainter& p, const QSizeF& size) const {
  const MeshData& m = *mesh;
  const MeshFit fit = MeshFit::of(meshBounds(m), size.width(), size.height());
  if (!(fit.g > 0) || !std::isfinite(fit.g)) return;
  const int nodes = meshNodeCount(m);
  const float* xy = m.nodesXyMm.data();
  auto pointOf = [&](int node) { return QPointF(fit.sx(xy[2 * node]), fit.sy(xy[2 * node + 1])); };

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(Qt::NoBrush);

  const MeshContours* contours = options.contours.get();
  if (showContours && contours && contours->count > 0) {
    QPainterPath path;
    // The shortest of the three lengths bounds the loop, so a count larger than the arrays cannot
    // read past them.
    const std::size_t n =
        std::min({static_cast<std::size_t>(contours->count), contours->nodeA.size(), contours->nodeB.size()});
    for (std::size_t k = 0; k < n; ++k) {
      const int a = contours->nodeA[k], b = contours->nodeB[k];
      if (a < 0 || b < 0 || a >= nodes || b >= nodes) continue;
      path.moveTo(pointOf(a));
      path.lineTo(pointOf(b));
    }
    p.setPen(overlayPen(AppColors::accent2(), 0.82, 1.1));
    p.drawPath(path);
  }

  if (showMesh) {
    QPainterPath path;
    const int elems = meshElementCount(m);
    for (int e = 0; e < elems; ++e) {
      int nd[3];
      if (!elementNodes(m, e, nd)) continue;
      path.moveTo(pointOf(nd[0]));
      path.lineTo(pointOf(nd[1]));
      path.lineTo(pointOf(nd[2]));
      path.closeSubpath();
    }
    p.setPen(overlayPen(AppColors::textDim(), 0.38, 0.55));
    p.drawPath(path);
  }

  if (showLines) {
    std::vector<QLineF> computed;
    // A null pointer means the segments are computed here, whereas an empty list from the caller
    // counts as an answer and draws nothing. The local vector sits outside the branch because
    // segments may point to it until the loop ends.
    const std::vector<QLineF>* segments = options.fluxLines.get();
    if (!segments) {
      computed = fluxLineSegments(m, frame->az);
      segments = &computed;
    }
    if (!segments->empty()) {
      QPainterPath path;
      for (const QLineF& s : *segments) {
        path.moveTo(fit.sx(s.x1()), fit.sy(s.y1()));
        path.lineTo(fit.sx(s.x2()), fit.sy(s.y2()));
      }
      p.setPen(overlayPen(Qt::white, 0.72, 1.1));
      p.drawPath(path);
    }
  }
  p.restore();
}

}  // namespace corvane
