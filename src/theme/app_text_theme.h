#pragma once
// Text styles in the Material-3 type scale, all in IBM Plex Sans.
#include <QColor>
#include <QFont>
#include <QRgb>

#include "theme/app_palette.h"

namespace corvane {

struct TextStyle {
  double size = 14;          // pixels
  int weight = 400;          // 100..900
  double letterSpacing = 0;  // pixels
  double height = 0;         // line height as a multiple of the size; 0: the font's own
  QRgb color = 0xFF000000;

  QFont font() const;
  QColor qcolor() const { return QColor::fromRgba(color); }
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct AppTextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;

  // The default scale with body and display roles in `text`, then the
  // application's four roles: headline small, title medium, body medium and
  // label large.
  static AppTextTheme forPalette(const AppPalette& p);
};

}  // namespace corvane
