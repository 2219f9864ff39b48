#pragma once
// The flux-density field image of a result: one rotor step's frame drawn by
// BFieldPainter (coloured field and flux lines, no region outlines) into a
// PNG kFieldImageSide pixels wide on the fixed dark background 0xFF0D1117 (in
// both appearances), under a title that names the quantity, its unit and the
// frame, beside a colour scale in tesla with round ticks. The field takes
// the image's width and as much height as the solved section's own
// proportions ask, so the section fills its area instead of a square.
#include <QByteArray>
#include <QRect>
#include <QRgb>

#include "models/result_ptr.h"

namespace corvane {

struct MeshData;

inline constexpr int kFieldImageSide = 1024;
inline constexpr QRgb kFieldImageBackground = 0xFF0D1117;

// The frame is one of the per-rotor-step frames (never a skew sector's), the
// index clamped to them; the colour scale runs to the frame's largest |B|, or
// 0.000001 when that is not above 0. Throws StateError "No field frames" for a
// result without frames (or none at all) and "PNG encode failed" when the
// encoder yields nothing.
QByteArray renderFeaPng(const ResultPtr& result, int frameIndex);

// The colour scale of a frame: its largest |B| above 0, else 0.000001.
double fieldImageScale(const FieldFrame& frame);

// Where the field is drawn in the image of `mesh`: 16 px from the left, below
// the 48 px title, 132 px left for the colour scale; its height follows the
// mesh's bounding box (a square for a mesh without extent), between a third
// of the width and the width and a half.
QRect fieldImageFieldRect(const MeshData& mesh);
// The whole image's size for `mesh`: the field's rectangle and 16 px below it.
QSize fieldImageSize(const MeshData& mesh);

}  // namespace corvane
