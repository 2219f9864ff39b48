#include "services/analysis_request.h"

#include "logic/coil_logic.h"
#include "logic/request_payload.h"

namespace corvane {

IronGrades ironGradesOf(const Json& payload) {
  std::string statorKey;
  if (payload.is_object()) {
    auto materials = payload.find("materials");
    if (materials != payload.end() && materials->is_object()) {
      auto steel = materials->find("steel");
      if (steel != materials->end() && steel->is_object()) {
        auto name = steel->find("name");
        if (name != steel->end() && name->is_string()) statorKey = name->get<std::string>();
      }
    }
  }
  const std::string rotorKey = localRotorSteelKey(payload);
  IronGrades g;
  g.stator = &steelByKey(statorKey);
  g.rotor = rotorKey.empty() ? g.stator : &steelByKey(rotorKey);
  return g;
}

AnalysisRequest AnalysisRequest::fromPayload(const Json& payload) {
  AnalysisRequest r;
  // The solver input first: it checks the sections every reader below needs.
  r.input = FeaInputData::fromPayload(payload);
  r.irons = ironGradesOf(payload);
  r.openCircuit = openCircuitStudy(payload.at("operating_point"));
  if (const Json* em = payload_read::optionalSection(payload, "em_solve")) {
    r.endEffectsTorqueMultiplier = json_read::optionalDouble(*em, "end_effects_torque_multiplier", 1.0);
  }
  r.leakages = computeAnalyticalLeakagesFromRequest(payload);
  r.phaseResistanceOhm = computePhaseResistanceFromRequest(payload);
  r.losses = RequestLossSettings::fromPayload(payload, r.input);
  return r;
}

}  // namespace corvane
