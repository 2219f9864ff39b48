/*
 * Builds a request from a run's input, computing the leakages, phase resistance and loss settings
 * from that input.
 */
#include "services/analysis_request.h"

#include <utility>

#include "logic/coil_logic.h"

namespace corvane {

AnalysisRequest AnalysisRequest::of(RunInput run) {
  AnalysisRequest r{.run = std::move(run)};
  // The input was moved into `r`, so this and the steps below read `r.run`; `run` is now moved
  // from.
  r.leakages = analyticalLeakagesOf(r.run);
  r.phaseResistanceOhm = phaseResistanceOf(r.run);
  r.losses = RequestLossSettings::of(r.run);
  return r;
}

}  // namespace corvane
