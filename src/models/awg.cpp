#include "models/awg.h"

#include <cmath>

namespace corvane {

double awgToMm(int gauge) {
  // In double throughout: 36 - gauge must not overflow for extreme gauges.
  return 0.127 * std::pow(92.0, (36.0 - static_cast<double>(gauge)) / 39.0);
}

}  // namespace corvane
