#pragma once
// The tonal colour scheme of each appearance: the roles a seeded Material-3
// generator (tonal spot, standard contrast) gives for the palette's accent,
// with five roles then taken from the palette itself. The generated values
// are constants: they were computed once from the fixed seeds, so the build
// needs no colour utility.
#include <QRgb>

#include "theme/app_palette.h"
#include "theme/brightness.h"

namespace corvane {

struct AppColorScheme {
  Brightness brightness;
  QRgb primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
  QRgb secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QRgb tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QRgb error, onError, errorContainer, onErrorContainer;
  QRgb surface, onSurface, surfaceDim, surfaceBright;
  QRgb surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  QRgb onSurfaceVariant, outline, outlineVariant, shadow, scrim;
  QRgb inverseSurface, inverseOnSurface, surfaceTint;

  // The generator's scheme for the brightness, untouched (seed: the accent of
  // that brightness's palette).
  static AppColorScheme seeded(Brightness b);
  // The generated scheme with surface, primary, secondary, error and
  // on-surface replaced from the palette.
  static AppColorScheme forPalette(Brightness b, const AppPalette& p);

  friend bool operator==(const AppColorScheme&, const AppColorScheme&) = default;
};

}  // namespace corvane
