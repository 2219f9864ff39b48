/*
 * Builds the cosine and sine tables that the phasor sums multiply samples by. The constructor
 * computes the n roots of unity once and both tables copy from them: one holds every order over
 * the full period, the other the odd orders over half of it.
 */
#include "logic/field_loss_dft.h"

#include <cmath>

#include "models/numeric.h"

namespace corvane::field_loss_parts {

template <class Order>
void Dft::fill(Table& t, std::size_t samples, std::size_t count, Order order, const std::vector<double>& c,
               const std::vector<double>& s) {
  const std::size_t n = c.size();
  t.samples = samples;
  // Rounded up to whole groups of 4, so 5 orders take 8 columns.
  t.width = (count + kGroup - 1) / kGroup * kGroup;
  t.c.assign(samples * t.width, 0.0);
  t.s.assign(samples * t.width, 0.0);
  for (std::size_t k = 0; k < samples; ++k)
    for (std::size_t j = 0; j < count; ++j) {
      // The remainder makes equal angles share one root exactly: order 3 at sample 5 of 8 reads
      // root 7.
      const std::size_t m = (order(j) * k) % n;
      t.c[k * t.width + j] = c[m];
      t.s[k * t.width + j] = s[m];
    }
}

Dft::Dft(int n) : n_(n), orders_(n / 2) {
  std::vector<double> c(static_cast<std::size_t>(n)), s(static_cast<std::size_t>(n));
  for (int m = 0; m < n; ++m) {
    const double t = 2.0 * kPi * static_cast<double>(m) / static_cast<double>(n);
    c[static_cast<std::size_t>(m)] = std::cos(t);
    s[static_cast<std::size_t>(m)] = std::sin(t);
  }
  const auto N = static_cast<std::size_t>(n);
  const auto H = static_cast<std::size_t>(orders_);
  // Every order over every sample, and the odd orders over the first half.
  fill(
      all_, N, H, [](std::size_t j) { return j + 1; }, c, s);
  fill(
      odd_, N / 2, (H + 1) / 2, [](std::size_t j) { return 2 * j + 1; }, c, s);
}

}  // namespace corvane::field_loss_parts
