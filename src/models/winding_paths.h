#pragma once
// The parallel-path counts a three-phase winding can be connected in: the
// counts that split every phase's coils into equal groups lying alike under
// the poles. A record rule (a project file's winding is refused with any
// other count) as much as a calculation, so it lives with the records.
#include <vector>

#include "models/design_config.h"

namespace corvane {

// The divisors of gcd(coils per phase, Q, 2p), ascending; {1} when a phase
// has no coil. A double layer has Q coils, a single layer Q / 2.
std::vector<int> feasibleParallelPaths(int slots, int polePairs, WindingLayers layers);

}  // namespace corvane
