/*
 * Correlates the samples with a cosine and a sine for one order at a time, so the cost grows as
 * samples times orders. The resolved variant computes this full map first and then trims it.
 */
#include "logic/spectrum.h"

#include <algorithm>
#include <cmath>

#include "models/numeric.h"

namespace corvane {

std::map<int, double> harmonicSpectrum(const std::vector<double>& samples) {
  std::map<int, double> out;
  const std::size_t n = samples.size();
  if (n < 2) return out;
  const double nd = static_cast<double>(n);
  const int highest = static_cast<int>(std::min<std::size_t>(n / 2, 24));
  for (int k = 1; k <= highest; ++k) {
    double c = 0.0;
    double s = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double angle = -2.0 * kPi * k * static_cast<double>(j) / nd;
      c += samples[j] * std::cos(angle);
      s += samples[j] * std::sin(angle);
    }
    out.emplace(k, 2.0 / nd * std::sqrt(c * c + s * s));
  }
  return out;
}

int resolvedHarmonicOrder(std::size_t samples) {
  return static_cast<int>(std::min<std::size_t>(samples / 3, 1u << 20));
}

std::map<int, double> resolvedHarmonicSpectrum(const std::vector<double>& samples) {
  std::map<int, double> out = harmonicSpectrum(samples);
  // upper_bound keeps the limit order itself: 40 samples give orders 1 to 20 and a limit of 13, so
  // 14 to 20 go.
  out.erase(out.upper_bound(resolvedHarmonicOrder(samples.size())), out.end());
  return out;
}

}  // namespace corvane
