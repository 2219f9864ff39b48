/*
 * Scales a colour's own alpha by a clamped opacity; a NaN or infinite opacity gives full
 * transparency.
 */
#include "theme/app_palette.h"

#include <algorithm>
#include <cmath>

namespace corvane {

QColor withOpacity(QRgb argb, double opacity) {
  QColor c = QColor::fromRgba(argb);
  const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
  c.setAlphaF(static_cast<float>(c.alphaF() * o));
  return c;
}

}  // namespace corvane
