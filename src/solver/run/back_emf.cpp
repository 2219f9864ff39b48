#include "run/back_emf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "field/electrical_period.h"
#include "run/fea_driver.h"

void periodic_derivative(const double* x, int32_t n, double period_s, double* out) {
  if (n < 1) return;
  const auto count = static_cast<std::size_t>(n);
  std::fill(out, out + count, 0.0);
  // The harmonics a sample period resolves: 1 .. (n - 1) / 2. The Nyquist
  // harmonic of an even count is a cosine sampled at its extremes, whose
  // derivative is zero at every sample, so it adds nothing.
  const int32_t top = (n - 1) / 2;
  if (top < 1 || !(period_s > 0.0)) return;
  // cos and sin of 2 pi m / n for m = 0 .. n - 1: every product of a harmonic
  // and a sample index reduces to one of them exactly.
  std::vector<double> c(count);
  std::vector<double> s(count);
  for (int32_t m = 0; m < n; ++m) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n);
    c[static_cast<std::size_t>(m)] = std::cos(a);
    s[static_cast<std::size_t>(m)] = std::sin(a);
  }
  const double omega = 2.0 * std::numbers::pi / period_s;
  for (int32_t h = 1; h <= top; ++h) {
    // x = a cos(h w t) + b sin(h w t) + ...; dx/dt = h w (b cos - a sin).
    double a = 0.0;
    double b = 0.0;
    int64_t m = 0;
    for (int32_t k = 0; k < n; ++k, m = (m + h) % n) {
      a += x[k] * c[static_cast<std::size_t>(m)];
      b += x[k] * s[static_cast<std::size_t>(m)];
    }
    const double scale = 2.0 / static_cast<double>(n) * static_cast<double>(h) * omega;
    a *= scale;
    b *= scale;
    m = 0;
    for (int32_t k = 0; k < n; ++k, m = (m + h) % n)
      out[k] += b * c[static_cast<std::size_t>(m)] - a * s[static_cast<std::size_t>(m)];
  }
}

void derive_back_emf(FeaResultRecord& record, double speed_rpm) {
  FeaResult& r = record.result;
  const int32_t n_steps = r.n_steps;
  // At standstill a period of 1 s stands in, so that the EMF stays finite.
  const double dt = corvane::periodStepS(corvane::electricalFrequencyHz(record.pole_pairs, speed_rpm),
                                         static_cast<double>(n_steps), 1.0);
  const double period = dt * static_cast<double>(n_steps);
  const double* flux[3] = {r.flux_a, r.flux_b, r.flux_c};
  double* emf[3] = {r.emf_a, r.emf_b, r.emf_c};
  for (int j = 0; j < 3; ++j) {
    periodic_derivative(flux[j], n_steps, period, emf[j]);
    for (int32_t k = 0; k < n_steps; ++k) emf[j][k] = -emf[j][k];
  }
}
