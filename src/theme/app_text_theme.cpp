/*
 * Fills the type scale from a palette's text colour, adjusts four roles for the application, and
 * turns a style into a sans font.
 */
#include "theme/app_text_theme.h"

#include "theme/app_fonts.h"

namespace corvane {

// Line height and colour are not carried in the QFont; the code that draws the text applies them.
QFont TextStyle::font() const { return AppFonts::sans(size, weight, letterSpacing); }

AppTextTheme AppTextTheme::forPalette(const AppPalette& p) {
  const QRgb c = p.text;
  // Rows follow the member order of AppTextTheme.
  AppTextTheme t{
      {57, 400, -0.25, 1.12, c}, {45, 400, 0, 1.16, c},   {36, 400, 0, 1.22, c},    {32, 400, 0, 1.25, c},
      {28, 400, 0, 1.29, c},     {24, 400, 0, 1.33, c},   {22, 400, 0, 1.27, c},    {16, 500, 0.15, 1.5, c},
      {14, 500, 0.1, 1.43, c},   {16, 400, 0.5, 1.5, c},  {14, 400, 0.25, 1.43, c}, {12, 400, 0.4, 1.33, c},
      {14, 500, 0.1, 1.43, c},   {12, 500, 0.5, 1.33, c}, {11, 500, 0.5, 1.45, c},
  };
  t.headlineSmall.weight = 600;
  t.headlineSmall.letterSpacing = -0.4;
  t.titleMedium.size = 14;
  t.titleMedium.weight = 600;
  t.bodyMedium.size = 12;
  t.bodyMedium.height = 1.4;
  t.bodyMedium.color = p.textDim;
  t.labelLarge.weight = 600;
  return t;
}

}  // namespace corvane
