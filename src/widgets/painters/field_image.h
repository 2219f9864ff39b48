#pragma once
// The flux-density field image of a result: one rotor step's frame drawn by
// BFieldPainter into a 1024 x 1024 PNG on the fixed dark background
// 0xFF0D1117 (in both appearances), coloured field and flux lines, no region
// outlines.
#include <QByteArray>
#include <QRgb>

#include "models/result_ptr.h"

namespace corvane {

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

}  // namespace corvane
