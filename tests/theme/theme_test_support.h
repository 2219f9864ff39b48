// What the theme tests share: a colour as the style sheets write it, and the
// light palette in force for one scope (the tests start in the dark one).
#pragma once

#include <QColor>
#include <QString>

#include "theme/app_colors.h"

namespace corvane::testing {

inline QString cssOf(QRgb c) {
  const QColor q = QColor::fromRgba(c);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alpha());
}

struct LightPalette {
  LightPalette() { AppColors::setPalette(AppPalette::light()); }
  ~LightPalette() { AppColors::setPalette(AppPalette::dark()); }
};

}  // namespace corvane::testing
