/*
 * Composes a PNG of one result frame: the field picture, a title above it and a colour scale
 * beside it. The layout follows from the mesh alone, as the field rectangle is computed first and
 * the image size is derived from it. One scale value, the frame's peak, drives both the field
 * colours and the ticks, so they must keep sharing it for the legend to match the picture. Missing
 * frames and a failed encoding end in a StateError.
 */
#include "widgets/painters/field_image.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "logic/contour_grid.h"
#include "logic/field_quantities.h"
#include "logic/format_si.h"
#include "services/state_error.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/painters/image_render.h"

namespace corvane {

namespace {

constexpr int kTitleHeight = 48;
constexpr int kMargin = 16;
constexpr int kScaleColumn = 132;
constexpr QRgb kText = 0xFFE6EDF3;
constexpr QRgb kTextDim = 0xFF9DA7B3;

QFont pixelFont(int px, int weight = 400) {
  QFont f;
  f.setPixelSize(px);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// The colour scale: the Turbo ramp from 0 (bottom) to `scale` (top) with
// round ticks in tesla and the quantity above it.
void drawScale(QPainter& p, const QRect& field, double scale) {
  // For the 876 px field the bar spans x = 919 to 941 and tick labels start at 949, which leaves
  // them 75 px before the image's edge.
  const QRectF bar(field.right() + 28, field.top() + 28, 22, std::max(40, field.height() - 56));
  const int steps = static_cast<int>(bar.height());
  for (int k = 0; k < steps; ++k) {
    // Samples the middle of each one-pixel row, from the top down: with 400 rows, t runs from
    // 0.99875 to 0.00125.
    const double t = 1.0 - (k + 0.5) / steps;
    p.fillRect(QRectF(bar.left(), bar.top() + k, bar.width(), 1.0), QColor::fromRgba(turbo(t)));
  }
  p.setPen(QPen(QColor::fromRgba(kTextDim), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(bar);
  const QFont font = pixelFont(13);
  const QFontMetricsF fm(font);
  p.setFont(font);
  const AxisTicks ticks = roundAxisTicks(0.0, scale, 7);
  for (const double v : ticks.values) {
    // Dividing by scale relies on fieldImageScale() returning a value above zero.
    const double y = bar.bottom() - v / scale * bar.height();
    p.setPen(QPen(QColor::fromRgba(kTextDim), 1));
    p.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 5, y));
    p.setPen(QColor::fromRgba(kText));
    p.drawText(QPointF(bar.right() + 8, y + fm.ascent() / 2 - 1),
               QString::fromStdString(formatSiAxisTick(v, 1.0, ticks.decimals)) + QStringLiteral(" T"));
  }
  p.setPen(QColor::fromRgba(kText));
  p.drawText(QPointF(bar.left() - 6, bar.top() - 10), QStringLiteral("|B| (T)"));
}

void drawTitle(QPainter& p, const FieldFrame& frame, std::size_t index, std::size_t count) {
  const QFont font = pixelFont(18, 600);
  p.setFont(font);
  p.setPen(QColor::fromRgba(kText));
  const QString title = QStringLiteral("Flux density |B| (T) \u00b7 rotor step %1 of %2 \u00b7 peak %3")
                            .arg(index + 1)
                            .arg(count)
                            .arg(QString::fromStdString(formatUnprefixed(fieldImageScale(frame), 2, "T")));
  p.drawText(QRectF(kMargin, 0, kFieldImageSide - 2 * kMargin, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
}

}  // namespace

double fieldImageScale(const FieldFrame& frame) {
  double scale = 0.0;
  for (const float b : frame.bmagT)
    if (b > scale) scale = b;  // NaN never counts
  return scale > 0 ? scale : 0.000001;
}

QRect fieldImageFieldRect(const MeshData& mesh) {
  const int width = kFieldImageSide - kMargin - kScaleColumn;
  const MeshBounds b = meshBounds(mesh);
  const double w = b.maxX - b.minX;
  const double h = b.maxY - b.minY;
  // A mesh 300 mm wide and 100 mm high gets 876 / 3 = 292 px of height. One twice as high as wide
  // is held at 1.5, so 1314 px, and one without extent becomes an 876 px square.
  double ratio = w > 0 && h > 0 && std::isfinite(w / h) ? h / w : 1.0;
  ratio = std::clamp(ratio, 1.0 / 3.0, 1.5);
  return {kMargin, kTitleHeight, width, static_cast<int>(std::lround(width * ratio))};
}

QSize fieldImageSize(const MeshData& mesh) {
  const QRect field = fieldImageFieldRect(mesh);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. A square field covers
  // rows 48 to 923, giving an image height of 940.
  return {kFieldImageSide, field.bottom() + 1 + kMargin};
}

QByteArray renderFeaPng(const ResultPtr& result, int frameIndex) {
  if (!result || result->fieldFrames.empty()) throw StateError("No field frames");
  const auto count = static_cast<long long>(result->fieldFrames.size());
  // Needs the check for empty frames above, since the upper bound would otherwise be -1. With 12
  // frames, index 20 becomes 11 and -1 becomes 0.
  const auto index = static_cast<std::size_t>(std::clamp<long long>(frameIndex, 0, count - 1));
  // These pointers share ownership of the whole result while pointing at a part of it, so nothing
  // is copied and the result lives as long as the painter.
  const std::shared_ptr<const FieldFrame> frame(result, &result->fieldFrames[index]);
  const std::shared_ptr<const MeshData> mesh(result, &result->mesh);
  // No contour set: the picture has no region outlines, only the field and
  // its flux lines.
  const double scale = fieldImageScale(*frame);
  const BFieldPainter painter(frame, mesh, /*showContours=*/true, /*showLines=*/true, /*showMesh=*/false, scale);
  const QRect field = fieldImageFieldRect(*mesh);
  const QImage picture = renderPainterImage(painter, field.size(), QColor::fromRgba(kFieldImageBackground));
  QImage image(fieldImageSize(*mesh), QImage::Format_ARGB32);
  image.fill(QColor::fromRgba(kFieldImageBackground));
  {
    // The enclosing block ends this painter before the image is encoded.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.drawImage(field.topLeft(), picture);
    drawTitle(p, *frame, index, result->fieldFrames.size());
    drawScale(p, field, scale);
  }
  QByteArray bytes = encodePng(image);
  if (bytes.isEmpty()) throw StateError("PNG encode failed");
  return bytes;
}

}  // namespace corvane
