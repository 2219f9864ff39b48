#include "logic/rotor_step_sampling.h"

#include <cstdlib>
#include <numeric>

namespace corvane {

int coggingPhases(int slots, int polePairs, int steps) {
  if (slots < 1 || polePairs < 1 || steps < 1) return 0;
  // Counts of a design record are bounded by its checks, but read from a
  // file they may be anything: work in 64 bits.
  const long long q = slots, p = polePairs, n = steps;
  const long long cycles = std::lcm(q, 2 * p) / p;
  return static_cast<int>(n / std::gcd(n, cycles));
}

bool stepsResolveCogging(int slots, int polePairs, int steps) {
  return coggingPhases(slots, polePairs, steps) >= kResolvingCoggingPhases;
}

int resolvingSteps(int slots, int polePairs, int steps, int minSteps, int maxSteps, int grid) {
  if (grid < 1 || minSteps < 1 || maxSteps < minSteps) return 0;
  int best = 0;
  long long bestDistance = 0;
  for (long long n = minSteps; n <= maxSteps; n += grid) {
    if (!stepsResolveCogging(slots, polePairs, static_cast<int>(n))) continue;
    const long long d = std::llabs(n - static_cast<long long>(steps));
    if (best == 0 || d <= bestDistance) {
      best = static_cast<int>(n);
      bestDistance = d;
    }
    if (n > steps) break;  // every later count is farther
  }
  return best;
}

}  // namespace corvane
