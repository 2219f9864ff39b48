#pragma once
// How a solved operating point is handed from layer to layer: shared and
// never changed, so the runner, the state cells, the painters and the
// exports can hold the same result without copying it.
#include <memory>

#include "models/simulation_result.h"

namespace corvane {

using ResultPtr = std::shared_ptr<const SimulationResult>;

}  // namespace corvane
