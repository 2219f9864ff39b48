#pragma once
// The ten colours of one appearance. Every colour the user interface draws
// with comes from the palette in force (see AppColors), except data colours
// that are the same in both appearances.
#include <QColor>
#include <QRgb>

namespace corvane {

struct AppPalette {
  QRgb bg;          // window, page and bar background
  QRgb surface;     // panels, rails, navigation bar, dialogs, menus
  QRgb surfaceAlt;  // text fields, chips, popup menus, snack bars, preview side
  QRgb stroke;      // borders, dividers, disabled button
  QRgb accent;      // selection, focus, main buttons, brand icons
  QRgb accent2;     // numeric values, secondary role, region outlines
  QRgb danger;      // errors and the cancel button
  QRgb text;        // main text
  QRgb textDim;     // secondary text, unselected icons, labels
  QRgb bgDeep;      // the shaft in the machine sections

  static constexpr AppPalette dark();
  static constexpr AppPalette light();

  friend constexpr bool operator==(const AppPalette&, const AppPalette&) = default;
};

constexpr AppPalette AppPalette::dark() {
  return {0xFF070809, 0xFF0C0E12, 0xFF11141A, 0xFF1F242D, 0xFF3D7AB8,
          0xFF2D8A7A, 0xFFA85C4A, 0xFFD8DDE6, 0xFF6D7686, 0xFF050608};
}

constexpr AppPalette AppPalette::light() {
  return {0xFFF1F3F6, 0xFFFFFFFF, 0xFFE9ECF1, 0xFFCED4DD, 0xFF2F6CA8,
          0xFF1F7A6B, 0xFF9A4233, 0xFF161A21, 0xFF5C6675, 0xFFDDE1E7};
}

// A colour at `opacity` (0..1) times its own alpha.
QColor withOpacity(QRgb argb, double opacity);

}  // namespace corvane
