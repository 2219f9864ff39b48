#pragma once
// Numbers with SI prefixes for tables, chart axes and tooltips. The minus sign
// is U+2212 and a value that is not finite prints as an em dash (U+2014).
#include <string>
#include <string_view>

namespace corvane {

// `value` scaled by the prefix of its magnitude (M, k, none, m, µ, n) with
// `decimals` digits after the point (0 at 100 and above, at most one from 10),
// halves rounded away from zero, then " " and the prefix and unit when either
// is not empty. Zero prints as "0" (with " unit" when a unit is given).
// `decimals` is clamped into 0..20.
std::string formatSi(double value, int decimals = 3, std::string_view unit = {});

// formatSi's digits without a prefix, for a unit that already carries one or
// a power (mm², A/mm²), where a prefix would make another unit ("mmm²"):
// 0 decimals from 100, at most one from 10, else `decimals`; "0 unit" for
// zero, U+2212 for a negative value, "—" when not finite.
std::string formatUnprefixed(double value, int decimals, std::string_view unit);

// One axis tick: |value| / scale with 0, 1 or 3 decimals (at 100 and above, at
// 10 and above, below), a U+2212 sign when negative; no prefix, no unit.
std::string formatSiAxisValue(double value, double scale);

// One tick of an axis whose ticks share `decimals` (clamped into 0..20):
// |value| / scale with that many digits, a U+2212 sign when negative, "0"
// for a value that rounds to zero, "—" when not finite.
std::string formatSiAxisTick(double value, double scale, int decimals);

struct SiScale {
  std::string prefix;  // empty for the row without prefix
  double scale = 1.0;
  friend bool operator==(const SiScale&, const SiScale&) = default;
};

// The prefix and scale for an axis whose largest magnitude is `maxMagnitude`;
// an empty prefix and scale 1 when it is 0 or not finite.
SiScale siAxisScale(double maxMagnitude);

}  // namespace corvane
