/*
 * Turns doubles into short display text, with an SI prefix picked per value, with none, or against
 * a scale shared by an axis. The per-value path takes the magnitude, finds its rung, divides by
 * that scale, lets the scaled size decide the digits and then puts sign and suffix around the
 * text. For an axis, siAxisScale derives one scale from the largest magnitude, and the tick
 * functions divide by whatever scale they are passed. No state is kept between calls.
 */
#include "logic/format_si.h"

#include <algorithm>
#include <cmath>

#include "models/number_text.h"

namespace corvane {
namespace {

constexpr const char* kMinus = "\u2212";
constexpr const char* kNotFinite = "\u2014";

struct Rung {
  double threshold;
  const char* prefix;
  double scale;
};

// Tried from the top; the first threshold the magnitude reaches wins.
constexpr Rung kLadder[] = {
    {1e6, "M", 1e6}, {1e3, "k", 1e3}, {1.0, "", 1.0}, {1e-3, "m", 1e-3}, {1e-6, "\u00B5", 1e-6},
};
// Catches every magnitude below 1e-6, so the lookup cannot fail; 2e-12 with 3 decimals becomes
// "0.002 n".
constexpr Rung kBottom = {0.0, "n", 1e-9};

const Rung& rungFor(double magnitude) {
  for (const Rung& r : kLadder) {
    if (magnitude >= r.threshold) return r;
  }
  return kBottom;
}

// Judges the printed digits, not the number: -0.0004 at 3 decimals gives "0.000", so the minus is
// dropped.
bool roundsAboveZero(const std::string& digits) { return digits.find_first_not_of("0.") != std::string::npos; }

}  // namespace

std::string formatSi(double value, int decimals, std::string_view unit) {
  if (!std::isfinite(value)) return kNotFinite;
  if (value == 0.0) return unit.empty() ? "0" : "0 " + std::string(unit);
  decimals = std::clamp(decimals, 0, 20);
  const double v = std::fabs(value);
  const Rung& rung = rungFor(v);
  const double s = v / rung.scale;
  // Digits and rung are fixed before rounding and not chosen again: 999.96 prints as "1000", not
  // in k, and 9.9996 with 3 decimals as "10.000".
  const int digits = s >= 100 ? 0 : s >= 10 ? std::min(decimals, 1) : decimals;
  const std::string number = formatFixed(s, digits);
  // A value that rounds to zero reads as zero, without a sign.
  const std::string sign = value < 0 && roundsAboveZero(number) ? kMinus : "";
  const std::string suffix = std::string(rung.prefix) + std::string(unit);
  return suffix.empty() ? sign + number : sign + number + " " + suffix;
}

std::string formatUnprefixed(double value, int decimals, std::string_view unit) {
  if (!std::isfinite(value)) return kNotFinite;
  if (value == 0.0) return unit.empty() ? "0" : "0 " + std::string(unit);
  decimals = std::clamp(decimals, 0, 20);
  const double v = std::fabs(value);
  const int digits = v >= 100 ? 0 : v >= 10 ? std::min(decimals, 1) : decimals;
  const std::string number = formatFixed(v, digits);
  const std::string sign = value < 0 && roundsAboveZero(number) ? kMinus : "";
  return unit.empty() ? sign + number : sign + number + " " + std::string(unit);
}

std::string formatSiAxisValue(double value, double scale) {
  if (!std::isfinite(value)) return kNotFinite;
  if (value == 0.0) return "0";
  const double s = std::fabs(value) / scale;
  // A scale of 0 or NaN has no finite tick text.
  if (!std::isfinite(s)) return kNotFinite;
  const int digits = s >= 100 ? 0 : s >= 10 ? 1 : 3;
  const std::string number = formatFixed(s, digits);
  return (value < 0 && roundsAboveZero(number) ? kMinus : "") + number;
}

std::string formatSiAxisTick(double value, double scale, int decimals) {
  if (!std::isfinite(value)) return kNotFinite;
  const double s = std::fabs(value) / scale;
  if (!std::isfinite(s)) return kNotFinite;
  const std::string number = formatFixed(s, std::clamp(decimals, 0, 20));
  // Collapses "0.00" to a bare "0", where formatSiAxisValue keeps the decimals.
  if (!roundsAboveZero(number)) return "0";
  return (value < 0 ? kMinus : "") + number;
}

SiScale siAxisScale(double maxMagnitude) {
  const double x = std::fabs(maxMagnitude);
  if (!std::isfinite(x) || x == 0.0) return {};
  // A maximum of 2500 gives "k" and 1000, so a tick at 500 reads 0.500 through formatSiAxisValue.
  const Rung& rung = rungFor(x);
  return {rung.prefix, rung.scale};
}

}  // namespace corvane
