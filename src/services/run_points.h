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

// Whether two requests give the same field: the same iron grades and solver
// inputs identical in everything but the speed, which sets only the EMF's
// time scale, the time axis and the speed-dependent losses.
bool sameField(const AnalysisRequest& a, const AnalysisRequest& b);

// Reads each point's payload once (AnalysisRequest) and solves the points in
// order. A point whose request gives the same field as the point before it
// (sameField) reuses that point's solution: the solver's speed-dependent
// series are re-derived at its speed and the result is assembled with its
// own request, so that it is identical to a separate run of the point. A
// point with the field of a solve that failed fails with the same text
// without solving again; a payload that cannot be read fails with the
// reader's text. `onFieldSolved` is called after every field solve that
// gave a solution, `deliver` with each point's outcome in point order as
// soon as it is known. With summaryAndWaveforms the results keep only the
// summary, the waveforms and the Park angle.
void runNativePoints(const std::vector<Json>& payloads, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver);

}  // namespace corvane
