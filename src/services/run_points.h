#pragma once
// The worker side of a job of several operating points: one field solution
// for every run of points that differ only in speed, each point's result
// assembled from it at the point's own speed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/json.h"
#include "models/simulation_result.h"
#include "services/analysis_request.h"
#include "services/worker_protocol.h"

namespace corvane {

// One point's outcome: its result, or the text of why it has none.
struct PointOutcome {
  std::optional<SimulationResult> result;
  std::string error;
};

// Reads each point's run input from its wire form once (RunInput::fromJson),
// builds its request from it (AnalysisRequest::of) and solves the points in
// order. A point whose input gives the same field as the point before it
// (sameField, run_input.h) reuses that point's solution: the solver's
// speed-dependent series are re-derived at its speed and the result is
// assembled with its own request, so that it is identical to a separate run
// of the point. A point with the field of a solve that failed fails with the
// same text without solving again; an input that cannot be read fails with
// the reader's text. `onFieldSolved` is called after every field solve that
// gave a solution, `deliver` with each point's outcome in point order as
// soon as it is known. With summaryAndWaveforms the results keep only the
// summary, the waveforms and the Park angle.
void runNativePoints(const std::vector<Json>& inputs, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver);

}  // namespace corvane
