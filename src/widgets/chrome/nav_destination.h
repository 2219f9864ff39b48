#pragma once
#include <QString>

#include "widgets/painters/icon_glyph.h"

namespace corvane {

// One entry of the navigation rail and the bottom bar.
struct NavDestination {
  IconGlyph icon;
  IconGlyph selectedIcon;
  QString label;
};

}  // namespace corvane
