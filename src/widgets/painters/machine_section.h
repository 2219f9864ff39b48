#pragma once
// What the two flat sections of the machine share: its colours (ARGB, the
// same in both themes) and the limits that keep any geometry a project may
// hold from drawing for ever.
#include <cmath>
#include <initializer_list>

#include <QRgb>

namespace corvane {

namespace MachineColors {
constexpr QRgb statorIron = 0xFF3B4763;
constexpr QRgb rotorIron = 0xFF2E3950;
constexpr QRgb copper = 0xFFC8862E;
constexpr QRgb outline = 0xFF55648A;
constexpr QRgb air = 0xFF1A2230;
constexpr QRgb shaft = 0xFF0B0E13;
constexpr QRgb magnetEven = 0xFFE0556B;
constexpr QRgb magnetOdd = 0xFF4F8CFF;
constexpr QRgb skewOutline = 0xFF4F8CFF;  // at opacity 0.85
constexpr QRgb skewDivider = 0xFF55648A;  // at opacity 0.7
constexpr QRgb axisLine = 0xFF55648A;     // at opacity 0.4
constexpr QRgb skewLabel = 0xFF9EB0D4;
}  // namespace MachineColors

// Counts beyond this are not drawn element by element.
inline constexpr int kMaxDrawnCount = 4096;

// True when every value is finite: a section is drawn only from sound lengths.
inline bool allFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace corvane
