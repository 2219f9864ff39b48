#include "widgets/painters/field_image.h"

#include <algorithm>

#include "services/state_error.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/painters/image_render.h"

namespace corvane {

double fieldImageScale(const FieldFrame& frame) {
  double scale = 0.0;
  for (const float b : frame.bmagT)
    if (b > scale) scale = b;  // NaN never counts
  return scale > 0 ? scale : 0.000001;
}

QByteArray renderFeaPng(const ResultPtr& result, int frameIndex) {
  if (!result || result->fieldFrames.empty()) throw StateError("No field frames");
  const auto count = static_cast<long long>(result->fieldFrames.size());
  const auto index = static_cast<std::size_t>(std::clamp<long long>(frameIndex, 0, count - 1));
  const std::shared_ptr<const FieldFrame> frame(result, &result->fieldFrames[index]);
  const std::shared_ptr<const MeshData> mesh(result, &result->mesh);
  // No contour set: the picture has no region outlines, only the field and
  // its flux lines.
  const BFieldPainter painter(frame, mesh, /*showContours=*/true, /*showLines=*/true, /*showMesh=*/false,
                              fieldImageScale(*frame));
  const QImage image =
      renderPainterImage(painter, QSize(kFieldImageSide, kFieldImageSide), QColor::fromRgba(kFieldImageBackground));
  QByteArray bytes = encodePng(image);
  if (bytes.isEmpty()) throw StateError("PNG encode failed");
  return bytes;
}

}  // namespace corvane
