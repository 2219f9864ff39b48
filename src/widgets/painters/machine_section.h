#pragma once
// What the two flat sections of the machine share: its colours (ARGB, the
// same in both themes but for the shaft) and the limits that keep any geometry a project may
// hold from drawing for ever.
#include <cmath>
#include <initializer_list>

#include <QRgb>

#include "theme/app_colors.h"

namespace corvane {

namespace MachineColors {
constexpr QRgb statorIron = 0xFF3B4763;
constexpr QRgb rotorIron = 0xFF2E3950;
constexpr QRgb copper = 0xFFC8862E;
constexpr QRgb outline = 0xFF55648A;
constexpr QRgb air = 0xFF1A2230;
constexpr QRgb magnetEven = 0xFFE0556B;
constexpr QRgb magnetOdd = 0xFF4F8CFF;
constexpr QRgb skewOutline = 0xFF4F8CFF;  // at opacity 0.85
constexpr QRgb skewDivider = 0xFF55648A;  // at opacity 0.7
constexpr QRgb axisLine = 0xFF55648A;     // at opacity 0.4
constexpr QRgb skewLabel = 0xFF9EB0D4;
}  // namespace MachineColors

// The shaft in the theme's deepest background tone, in both sections alike:
// in the dark theme that is the sections' own near-black, in the light one a
// pale grey, where the near-black read as a solid black hole in the page.
inline QRgb shaftColour() { return AppColors::palette().bgDeep; }

// Counts beyond this are not drawn element by element.
inline constexpr int kMaxDrawnCount = 4096;

// True when every value is finite: a section is drawn only from sound lengths.
inline bool allFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace corvane
