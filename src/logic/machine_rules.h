#pragma once
// Rules of a turning machine that several layers need, each written once: the
// pole count of a pole-pair count, the angular speed and the electrical
// frequency of a speed and the time between the rotor steps of one
// electrical period. Header-only and
// built on the language alone, so that the field solver, a plain library
// that links nothing of the application, computes its back-EMF with the same
// rule the application computes its time axis with.
#include <cstdint>
#include <limits>
#include <numbers>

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

// Electrical frequency, Hz, of a machine of `polePairs` pole pairs turning at
// `speedRpm` revolutions per minute: fe = p n / 60. Negative for a reverse
// speed.
constexpr double electricalFrequencyHz(double polePairs, double speedRpm) { return polePairs * speedRpm / 60.0; }

// Below this electrical frequency (Hz) a machine counts as standing still:
// it has no electrical period.
inline constexpr double kStandstillFrequencyHz = 1e-9;

// Time, s, between two of `steps` evenly spaced rotor steps over one
// electrical period at `frequencyHz`: (1 / fe) / steps. At standstill (fe at
// most kStandstillFrequencyHz, a reverse speed or not a number) the period
// is `standstillPeriodS` instead, which says what the caller's figure means
// without a period: 0 for a time axis (every sample at time 0), 1 s for a
// back-EMF that stays finite (the flux difference over 1/steps seconds).
// Without steps the step is 0.
constexpr double periodStepS(double frequencyHz, double steps, double standstillPeriodS) {
  if (!(steps > 0)) return 0.0;
  const double period = frequencyHz > kStandstillFrequencyHz ? 1.0 / frequencyHz : standstillPeriodS;
  return period / steps;
}

// Spacing of `count` evenly spaced samples from `first` to `last`:
// (last - first) / (count - 1); 0 with fewer than two samples.
constexpr double sampleSpacing(double first, double last, double count) {
  return count >= 2 ? (last - first) / (count - 1) : 0.0;
}

}  // namespace corvane
