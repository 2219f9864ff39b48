/*
 * Gives chart series their colours: the first eight indices come straight from a fixed table, and
 * each later one is turned into a hue that fromHue converts to opaque ARGB.
 */
#include "models/series_colours.h"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

constexpr std::uint32_t kFixed[] = {0xFF4F8CFF, 0xFF36E0C0, 0xFFF5A524, 0xFFE0556B,
                                    0xFFB06CFF, 0xFF9BE870, 0xFFFF7ED4, 0xFF5AD2F4};

// HSV with s = 0.65, v = 0.95 to ARGB.
std::uint32_t fromHue(double hueDeg) {
  const double s = 0.65, v = 0.95;
  const double c = v * s;
  const double h = std::fmod(hueDeg, 360.0) / 60.0;
  // Second-largest channel. Index 9 has hue 157.5, so h is 2.625 and x is 0.625c; case 2 then
  // gives green 242, blue 183 and, from m alone, red 85.
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  const double m = v - c;
  auto byte = [m](double u) { return static_cast<std::uint32_t>(std::clamp(std::lround((u + m) * 255), 0L, 255L)); };
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

std::uint32_t seriesColour(std::size_t index) {
  constexpr std::size_t kCount = sizeof(kFixed) / sizeof(kFixed[0]);
  // Must come first: index is unsigned, so index - kCount below would wrap for the table's own
  // entries.
  if (index < kCount) return kFixed[index];
  // 137.5 degrees apart: the hues never repeat and stay spread out.
  return fromHue(20.0 + 137.50776405003785 * static_cast<double>(index - kCount));
}

}  // namespace corvane
