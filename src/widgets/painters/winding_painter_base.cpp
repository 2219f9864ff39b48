/*
 * Supplies what the winding drawings share: phase colours and letters, the pairing of slots into
 * coils, and the test of whether a new painter looks different. hasSlot guards the per-slot lists
 * before windingCoils indexes them, so short lists yield fewer coils instead of reads past their
 * end.
 */
#include "widgets/painters/winding_painter_base.h"

#include <algorithm>
#include <cmath>

#include "models/numeric.h"

namespace corvane {

QColor phaseColor(int phase) {
  static const QRgb colours[3] = {0xFFE0556B, 0xFF35C75A, 0xFF4F8CFF};
  return QColor::fromRgba(colours[floorMod(phase, 3)]);
}

QString phaseLetter(int phase) {
  static const char* letters[3] = {"A", "B", "C"};
  return QString::fromLatin1(letters[floorMod(phase, 3)]);
}

QColor phaseShade(int phase, int path, int paths) {
  const QColor base = phaseColor(phase);
  if (paths <= 1) return base;
  const double t = std::clamp(static_cast<double>(path) / (paths - 1) * 0.55, 0.0, 1.0);
  // Moves each channel towards 255 by the fraction t. For path 1 of 2, t is 0.55, so a red of 224
  // becomes 224 + 31 x 0.55, rounded to 241.
  auto mix = [t](int c) { return static_cast<int>(std::lround(c + (255 - c) * t)); };
  return QColor(mix(base.red()), mix(base.green()), mix(base.blue()), base.alpha());
}

std::vector<WindingCoil> windingCoils(const WindingLayout& l) {
  std::vector<WindingCoil> coils;
  const int q = l.slots;
  if (q <= 0) return coils;
  if (l.layers == WindingLayers::single) {
    for (int i = 0; i < q; i += 2) {
      const int r = floorMod(i + l.coilPitch, q);
      if (!WindingPainterBase::hasSlot(l, i) || !WindingPainterBase::hasSlot(l, r)) continue;
      // The return side takes the go side's phase and the opposite sign, but the path listed for
      // its own slot, which is why both slots must be described.
      coils.push_back({{i, 0, l.phase[i], l.sign[i], l.path[i]}, {r, 0, l.phase[i], -l.sign[i], l.path[r]}});
    }
  } else {
    for (int i = 0; i < q; ++i) {
      const int r = floorMod(i + l.coilPitch, q);
      if (!WindingPainterBase::hasSlot(l, i)) continue;
      coils.push_back({{i, +1, l.phase[i], l.sign[i], l.path[i]}, {r, -1, l.phase[i], -l.sign[i], l.path[i]}});
    }
  }
  return coils;
}

bool WindingPainterBase::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const WindingPainterBase*>(&old);
  // The exact type is compared too, since two kinds of winding painter with equal data still draw
  // differently.
  return !o || typeid(*o) != typeid(*this) || o->layout_ != layout_ || o->phases_ != phases_ || o->paths_ != paths_;
}

QColor WindingPainterBase::withAlpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

bool WindingPainterBase::hasSlot(const WindingLayout& l, int s) {
  return s >= 0 && s < l.slots && s < static_cast<int>(l.phase.size()) && s < static_cast<int>(l.sign.size()) &&
         s < static_cast<int>(l.path.size());
}

}  // namespace corvane
