#pragma once
// Three destinations for the rail and the bottom bar: two with the same icon
// either way and one whose selected icon differs.
#include <vector>

#include <QString>

#include "widgets/chrome/nav_destination.h"

namespace corvane::testing {

inline std::vector<NavDestination> threeDestinations() {
  return {{IconGlyph::architecture, IconGlyph::architecture, QStringLiteral("A")},
          {IconGlyph::cable, IconGlyph::cable, QStringLiteral("B")},
          {IconGlyph::mapOutlined, IconGlyph::mapFilled, QStringLiteral("C")}};
}

}  // namespace corvane::testing
