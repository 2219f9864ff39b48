#pragma once
// The request payload of the REST API: one ordered JSON object that describes
// a whole field analysis in the units of the design records, for a server. It
// is a pure function of a run's input, built whole every time. A local run
// never reads it: its worker gets the run's input itself (run_input.h).
//
// Sections, in order: geometry, materials, winding, operating_point, mesh,
// em_solve, losses. Integers are JSON integers, reals JSON floats (written with
// a fraction by writeJson).
#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"
#include "logic/run_input.h"

namespace corvane {

// The request of the run `input` as a server gets it. Its materials section
// names the grades the input resolved (the library's fallback grade, with its
// own key, for a key the library does not hold).
Json requestPayloadOf(const RunInput& input);

// The request of a design given by its records: of RunInput::of(records).
Json buildRequestPayload(const Geometry& geometry, const WindingConfig& winding, const CoilConfig& coil,
                         const MachineMaterials& materials, const OperatingPoint& operatingPoint,
                         const MeshOptions& mesh, const EmSolveSettings& emSolve, const LossesSettings& losses);

}  // namespace corvane
