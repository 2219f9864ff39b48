/*
 * Checks that saturatingMul gives the exact product when it fits in 64 bits and otherwise the end
 * of the range on the product's side.
 */
#include "models/numeric.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SaturatingMul, HoldsAtTheRangeWithTheProductsSign) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t a, b, product;
  };
  // Negating kMin gives 2^63, one more than kMax, so that row saturates; 2^40 * 2^40 = 2^80 does
  // too.
  const Case cases[] = {
      {.a = 24, .b = 2, .product = 48},
      {.a = -3, .b = 7, .product = -21},
      {.a = kMax, .b = 2, .product = kMax},
      {.a = kMax, .b = -2, .product = kMin},
      {.a = kMin, .b = -1, .product = kMax},
      {.a = kMin, .b = 1, .product = kMin},
      {.a = 1LL << 40, .b = 1LL << 40, .product = kMax},
      {.a = 0, .b = kMin, .product = 0},
  };
  for (const Case& c : cases) EXPECT_EQ(saturatingMul(c.a, c.b), c.product) << c.a << " * " << c.b;
}

}  // namespace
}  // namespace corvane
