#include "models/winding_paths.h"

#include <cstdint>
#include <numeric>

namespace corvane {

std::vector<int> feasibleParallelPaths(int slots, int polePairs, WindingLayers layers) {
  const int coilSides = layers == WindingLayers::double_ ? slots : slots / 2;
  const int c = coilSides / 3;
  if (c < 1) return {1};
  // Every divisor of u divides c too, so the list is the divisors of u;
  // found in O(sqrt(u)) steps however large the counts are.
  const std::int64_t u = std::gcd(std::int64_t{c}, std::gcd(std::int64_t{slots}, 2 * std::int64_t{polePairs}));
  std::vector<int> small;
  std::vector<int> large;
  for (std::int64_t i = 1; i * i <= u; ++i) {
    if (u % i != 0) continue;
    small.push_back(static_cast<int>(i));
    if (i != u / i) large.push_back(static_cast<int>(u / i));
  }
  small.insert(small.end(), large.rbegin(), large.rend());
  return small;
}

}  // namespace corvane
