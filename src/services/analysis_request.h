#pragma once
// A local analysis' request read once into typed records, on the worker side:
// the solver input, the grades of the stator and rotor iron, the study type,
// the torque correction for the stack ends, the analytical values of the
// design (leakage inductances and phase resistance) and the loss settings.
// The native call, the assembly of the result and the sweep's shared fields
// all take this record; none of them reads the payload again.
#include "logic/inductance_logic.h"
#include "models/json.h"
#include "models/material_db.h"
#include "services/fea_input_data.h"
#include "services/loss_assembly.h"

namespace corvane {

// The steel grades a local analysis solves the iron with: the stator's from
// the request's steel key, the rotor's from the payload's local design
// section (the stator's when the payload has none). Unknown keys give the
// library's fallback grade.
struct IronGrades {
  const SteelGrade* stator = nullptr;  // not owned: rows of the material library
  const SteelGrade* rotor = nullptr;
  friend bool operator==(const IronGrades&, const IronGrades&) = default;
};
IronGrades ironGradesOf(const Json& payload);

struct AnalysisRequest {
  FeaInputData input;
  IronGrades irons;
  bool openCircuit = false;
  // Scales every torque the results report (the 2-D solve gives the torque
  // of an infinitely long stack); 1 when the request has no EM settings.
  double endEffectsTorqueMultiplier = 1.0;
  AnalyticalInductances leakages;
  double phaseResistanceOhm = 0.0;  // 0 when it has no finite value
  RequestLossSettings losses;

  // Throws JsonTypeError when a section or a value is missing or of the
  // wrong kind, with the text the run ends with.
  static AnalysisRequest fromPayload(const Json& payload);
};

}  // namespace corvane
