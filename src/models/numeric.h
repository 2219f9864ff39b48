#pragma once
// Small arithmetic helpers that keep the model free of integer traps.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace corvane {

inline constexpr double kPi = 3.14159265358979323846;
// Lengths are kept in millimetres and computed with in metres.
inline constexpr double kMetresPerMm = 0.001;

// a mod m, never negative for m > 0; 0 when m is 0.
inline int floorMod(int a, int m) {
  if (m == 0) return 0;
  // Widen so that INT_MIN % -1 and friends cannot overflow.
  long long r = static_cast<long long>(a) % static_cast<long long>(m);
  if (r != 0 && ((r < 0) != (m < 0))) r += m;
  return static_cast<int>(r);
}

// Rounding with halves away from zero (std::round does exactly that).
inline double roundHalfAway(double v) { return std::round(v); }

// `v` as an int when it is finite and within range, else nothing. A direct
// cast of such a value is undefined behaviour.
inline std::optional<int> toIntChecked(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  if (v < static_cast<double>(std::numeric_limits<int>::min()) ||
      v >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0) {
    return std::nullopt;
  }
  return static_cast<int>(v);
}

// a * b, held at the int64 range instead of overflowing.
inline std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) {
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return r;
}

}  // namespace corvane
