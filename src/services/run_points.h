#pragma once
// The worker side of a job of several operating points: one field solution
// for every group of points that differ only in speed, each point's result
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
// builds its request from it (AnalysisRequest::of) and delivers the points
// in order. Each distinct field (sameField, run_input.h) is solved once, and
// the distinct fields of one machine that differ in their currents alone
// are solved together, as one series of the solver, when the first point
// that needs one of them is reached: the first of them as a run of its
// own, each later one starting from the one before, so that its figures
// equal a separate run's within the solver's Newton tolerance. A series
// the solver refuses is solved field by field, each with its own outcome.
// `onProgress` gets the fraction of the job's fields solved, rising (for a
// job of one field, the solver's own fraction). Every point's result is
// assembled from its field's solution with the
// solver's speed-dependent series re-derived at its own speed and its own
// request, so that it is what a separate run of its field gives. A point
// with the field of a solve that failed fails with the same text without
// solving again; an input that cannot be read fails with the reader's text.
// A field's solution is released after the last point that needs it.
// `onFieldSolved` is called after every field solve that gave a solution,
// `deliver` with each point's outcome in point order as soon as it is
// known. With summaryAndWaveforms the results keep only the summary, the
// waveforms and the Park angle.
void runNativePoints(const std::vector<Json>& inputs, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver);

}  // namespace corvane
