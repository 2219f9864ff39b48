#pragma once
// The loss analysis' harmonic phasors: a direct sum over one period's
// equally spaced samples, every order in one pass, exact to the sum's
// rounding for every order the samples resolve.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvane::field_loss_parts {

// Harmonic phasors of n equally spaced samples over one period by a direct
// sum, every order in one pass over the samples. The tables hold, for each
// sample k and order h, the root of unity e^{-i 2 pi h k / n} taken from the
// n roots, so each order's sum is the same sequence of products and
// additions as a sum over k for that order alone. The orders are summed a
// few at a time in local accumulators, which the compiler keeps in vector
// registers; the tables are padded with zeros to whole groups.
class Dft {
 public:
  explicit Dft(int n);
  int size() const { return n_; }
  // Highest order with a full ellipse; the order n/2 of an even count is a
  // line whose phase is lost, and is taken with its own factor.
  int orders() const { return orders_; }
  // Length of the arrays phasors() fills.
  std::size_t width() const { return all_.width; }

  // Peak phasors (re[h-1], im[h-1]) of orders h = 1 .. orders() of x[0 .. n);
  // re and im hold width() entries, those past orders() are 0.
  void phasors(const double* x, double* re, double* im) const {
    sums(all_, x, re, im);
    scale(re, im, 1.0, 1);
  }

  // True when x[k + n/2] = -x[k] for every k (the solver derives the second
  // half period this way when the field repeats with the opposite sign).
  bool halfWave(const double* x) const {
    if (n_ % 2 != 0) return false;
    const std::size_t half = static_cast<std::size_t>(n_ / 2);
    for (std::size_t k = 0; k < half; ++k)
      if (x[k + half] != -x[k]) return false;
    return true;
  }

  // phasors() of a half-wave series: the even orders vanish, and each odd
  // order's second-half terms repeat its first-half ones, so the first half
  // is summed and doubled (equal to the full sum up to rounding).
  void halfWavePhasors(const double* x, double* re, double* im) const {
    // Order 2j + 1 lands in re[j], im[j]; then each moves to index 2j, from
    // the top down so that none is overwritten before it moves, and the
    // even orders' places are cleared.
    sums(odd_, x, re, im);
    const std::size_t odd = static_cast<std::size_t>((orders_ + 1) / 2);
    std::fill(re + odd, re + all_.width, 0.0);
    std::fill(im + odd, im + all_.width, 0.0);
    for (std::size_t j = odd; j-- > 1;) {
      re[2 * j] = re[j];
      im[2 * j] = im[j];
      re[j] = im[j] = 0.0;
    }
    scale(re, im, 2.0, 2);
  }

 private:
  static constexpr std::size_t kGroup = 4;  // orders summed together

  // cos and sin of the orders' angles, samples x width, zero-padded.
  struct Table {
    std::size_t samples = 0, width = 0;
    std::vector<double> c, s;
  };

  // The table of `count` orders, order(j) the j-th, over `samples` samples.
  template <class Order>
  static void fill(Table& t, std::size_t samples, std::size_t count, Order order, const std::vector<double>& c,
                   const std::vector<double>& s);

  // re[j] = sum over k of x[k] c[k][j], im[j] = -sum of x[k] s[k][j], in
  // the order of k.
  static void sums(const Table& t, const double* x, double* re, double* im) {
    for (std::size_t j0 = 0; j0 < t.width; j0 += kGroup) {
      double r[kGroup] = {}, i[kGroup] = {};
      for (std::size_t k = 0; k < t.samples; ++k) {
        const double xk = x[k];
        const double* c = &t.c[k * t.width + j0];
        const double* s = &t.s[k * t.width + j0];
        for (std::size_t j = 0; j < kGroup; ++j) {
          r[j] += xk * c[j];
          i[j] -= xk * s[j];
        }
      }
      std::copy(r, r + kGroup, re + j0);
      std::copy(i, i + kGroup, im + j0);
    }
  }

  // The peak amplitude factors, the sums first multiplied by `twice`; every
  // `step`-th order from the first.
  void scale(double* re, double* im, double twice, int step) const {
    for (int h = 1; h <= orders_; h += step) {
      const double f = (2 * h == n_) ? 1.0 / n_ : 2.0 / n_;
      re[h - 1] = re[h - 1] * twice * f;
      im[h - 1] = im[h - 1] * twice * f;
    }
  }

  int n_, orders_;
  Table all_, odd_;
};

}  // namespace corvane::field_loss_parts
