#pragma once
// The shared box decorations. Each reads the palette in force when called.
#include "theme/box_decoration.h"

namespace corvane {

class AppDecor {
 public:
  AppDecor() = delete;

  static BoxDecoration brandMark(double radius = 2);
  static BoxDecoration panel();
  static BoxDecoration navBarShell();
  static BoxDecoration titleBar();
  static BoxDecoration accentUnderline();
  static BoxDecoration badgeChip();
  static BoxDecoration segmentedTrack();
};

}  // namespace corvane
