#pragma once
// Rules of a turning machine that several layers need, each written once: the
// pole count of a pole-pair count, the angular speed of a speed and the
// spacing of samples; the electrical frequency and the time between the
// rotor steps of one electrical period, which the field solver needs too,
// live beside it (solver/field/electrical_period.h) and come with this header.
// Header-only and built on the language alone.
#include <cstdint>
#include <limits>
#include <numbers>

#include "solver/field/electrical_period.h"

namespace corvane {

// The pole count 2p of `polePairs` pole pairs, exact for every int.
constexpr std::int64_t poleCount64(int polePairs) { return 2 * static_cast<std::int64_t>(polePairs); }

// The pole count 2p of `polePairs` pole pairs, saturated to the int range:
// a pole-pair count beyond half the range gives the largest (or smallest)
// int instead of an overflow.
constexpr int poleCount(int polePairs) {
  const std::int64_t poles = poleCount64(polePairs);
  if (poles > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (poles < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(poles);
}

// Mechanical angular speed, rad/s, of `speedRpm` revolutions per minute:
// omega = 2 pi n / 60. Negative for a reverse speed.
constexpr double angularSpeedRadS(double speedRpm) { return 2.0 * std::numbers::pi * speedRpm / 60.0; }

// Spacing of `count` evenly spaced samples from `first` to `last`:
// (last - first) / (count - 1); 0 with fewer than two samples.
constexpr double sampleSpacing(double first, double last, double count) {
  return count >= 2 ? (last - first) / (count - 1) : 0.0;
}

}  // namespace corvane
