#pragma once
// What the worker builds from the run's input it received, once per point:
// besides the input itself (the solver input and the resolved grades), the
// analytical values of the design the field solution does not contain
// (leakage inductances and phase resistance) and the loss settings. The
// native call, the assembly of the result and the sweep's shared fields all
// take this record.
#include "logic/inductance_logic.h"
#include "logic/run_input.h"
#include "services/loss_assembly.h"

namespace corvane {

struct AnalysisRequest {
  RunInput run;
  AnalyticalInductances leakages;
  double phaseResistanceOhm = 0.0;  // 0 when it has no finite value
  RequestLossSettings losses;

  static AnalysisRequest of(RunInput run);
};

}  // namespace corvane
