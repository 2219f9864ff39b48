#pragma once
#include "models/simulation_result.h"
#include "services/analysis_request.h"

namespace corvane {

struct HalvikApi;

// Turns a solver result handle into the application's SimulationResult: every
// array copied out through the getters (each getter's status checked), the
// mesh in millimetres, the fields as 32-bit floats, one frame per rotor step
// and skew sector, the airgap samples of the first step, the analytical
// values of the request the field solution does not contain, and the
// losses, powers, efficiency and regional flux densities computed from every
// step's field (field_loss.h, loss_assembly.h). Throws FeaException when a
// getter fails or the library reports a broken count or mesh. Never frees
// the handle.
SimulationResult assembleResult(const HalvikApi& api, void* handle, const AnalysisRequest& request);

}  // namespace corvane
