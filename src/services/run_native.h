#pragma once
// The worker side of one local analysis: the native call that turns one solver
// run into a SimulationResult (run inside the solver worker process).
#include <functional>

#include "models/json.h"
#include "models/simulation_result.h"
#include "services/fea_input_data.h"

namespace corvane {

inline constexpr const char* kSolverRejectedMessage =
    "El solver rechaz\u00F3 la geometr\u00EDa (par\u00E1metros inv\u00E1lidos).";

// Runs the solver on `input` and assembles the result with the analytical
// values computed from `payload`. Every native resource is released on every
// path. `onProgress` receives the solver's fraction after each rotor step.
// Throws FeaException (halvik_binding.h) with the text the user sees.
SimulationResult runNative(const FeaInputData& input, const Json& payload,
                           const std::function<void(double)>& onProgress);

}  // namespace corvane
