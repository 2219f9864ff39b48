/*
 * Holds one constant colour table for each brightness and hands out copies, as generated or with
 * five roles taken from the palette. The tables are filled by position, so their values must
 * follow the field order of AppColorScheme. A swapped pair of colours still compiles.
 */
#include "theme/app_color_scheme.h"

namespace corvane {

namespace {

// Tonal spot, contrast 0, seed 0xFF2F6CA8.
constexpr AppColorScheme kLight{
    Brightness::light, 0xFF37618E, 0xFFFFFFFF, 0xFFD2E4FF, 0xFF1A4975, 0xFFA1CAFD, 0xFF535F70, 0xFFFFFFFF, 0xFFD7E3F8,
    0xFF3C4858,        0xFF6B5778, 0xFFFFFFFF, 0xFFF3DAFF, 0xFF533F5F, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A,
    0xFFF8F9FF,        0xFF191C20, 0xFFD8DAE0, 0xFFF8F9FF, 0xFFFFFFFF, 0xFFF2F3FA, 0xFFECEEF4, 0xFFE6E8EE, 0xFFE1E2E8,
    0xFF43474E,        0xFF73777F, 0xFFC3C6CF, 0xFF000000, 0xFF000000, 0xFF2E3135, 0xFFEFF0F7, 0xFF37618E,
};

// Tonal spot, contrast 0, seed 0xFF3D7AB8.
constexpr AppColorScheme kDark{
    Brightness::dark, 0xFFA1CAFD, 0xFF003259, 0xFF1A4975, 0xFFD1E4FF, 0xFF36618E, 0xFFBBC7DB, 0xFF253140, 0xFF3B4858,
    0xFFD7E3F8,       0xFFD7BEE4, 0xFF3B2948, 0xFF523F5F, 0xFFF3DAFF, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6,
    0xFF111418,       0xFFE1E2E8, 0xFF111418, 0xFF36393E, 0xFF0B0E13, 0xFF191C20, 0xFF1D2024, 0xFF272A2F, 0xFF32353A,
    0xFFC3C6CF,       0xFF8D9199, 0xFF43474E, 0xFF000000, 0xFF000000, 0xFFE1E2E8, 0xFF2E3135, 0xFFA1CAFD,
};

}  // namespace

AppColorScheme AppColorScheme::seeded(Brightness b) { return b == Brightness::light ? kLight : kDark; }

AppColorScheme AppColorScheme::forPalette(Brightness b, const AppPalette& p) {
  AppColorScheme s = seeded(b);
  s.surface = p.surface;
  // The roles that go with these keep their generated values: in the light scheme onPrimary stays
  // 0xFFFFFFFF and surfaceTint 0xFF37618E, whatever accent the palette has.
  s.primary = p.accent;
  s.secondary = p.accent2;
  s.error = p.danger;
  s.onSurface = p.text;
  return s;
}

}  // namespace corvane
