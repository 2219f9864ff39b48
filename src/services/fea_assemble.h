#pragma once
#include "models/json.h"
#include "models/simulation_result.h"
#include "services/fea_input_data.h"

namespace corvane {

struct HalvikApi;

// Turns a solver result handle into the application's SimulationResult: every
// array copied out through the getters (each getter's status checked), the
// mesh in millimetres, the fields as 32-bit floats, one frame per rotor step
// and skew sector, the airgap samples of the first step, the analytical
// values the field solution does not contain, and the losses, powers,
// efficiency and regional flux densities computed from every step's field
// (field_loss.h, loss_assembly.h). Never frees the handle.
SimulationResult assembleResult(const HalvikApi& api, void* handle, const Json& payload, const FeaInputData& input);

}  // namespace corvane
