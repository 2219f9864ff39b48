#include "services/run_points.h"

#include <exception>

#include "models/number_text.h"
#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/run_native.h"

namespace corvane {
namespace {

// The field solution that a run of points shares, with its speed-free part
// read once.
struct SharedField {
  std::optional<RunInput> input;  // of the last field solve tried
  NativeSolution solution;
  std::optional<FieldAssembly> field;
  std::optional<std::string> error;  // why that solve, or reading its field, failed

  bool holds(const RunInput& run) const { return input && sameField(*input, run); }
};

// Solves the field of `request` in place of the last one and reads its
// speed-free part; a failure is kept for the points that share the field,
// and thrown.
void solveField(SharedField& f, const AnalysisRequest& request, FieldDisplay display,
                const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved) {
  f.field.reset();
  f.solution = NativeSolution();  // the last field is released before the next is solved
  f.input.emplace(request.run);
  f.error.reset();
  try {
    f.solution = solveNative(request, onProgress);
  } catch (const std::exception& e) {
    f.error = e.what();
    throw;
  }
  onFieldSolved();
  try {
    f.field = assembleField(halvikApi(), f.solution.handle(), request, display);
  } catch (const std::exception& e) {
    f.error = e.what();
    throw;
  }
}

}  // namespace

void runNativePoints(const std::vector<Json>& inputs, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver) {
  // Results that are slimmed to their summary and waveforms never read out
  // the mesh and the frames.
  const FieldDisplay display = detail == worker_protocol::ResultDetail::full ? FieldDisplay::keep : FieldDisplay::drop;
  SharedField shared;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    PointOutcome outcome;
    try {
      const AnalysisRequest request = AnalysisRequest::of(RunInput::fromJson(inputs[k]));
      if (!shared.holds(request.run)) {
        solveField(shared, request, display, onProgress, onFieldSolved);
      } else if (!shared.field) {
        throw FeaException(shared.error.value_or("unknown error in the solver worker"));
      }
      const HalvikApi& api = halvikApi();
      // The back-EMF at this point's own speed, as a run at that speed would
      // have derived it.
      if (api.setSpeed(shared.solution.handle(), request.run.fea.speedRpm) != 0) {
        throw FeaException(solverRejectedText("speed_rpm must be from -1000000 to 1000000 rpm (it is " +
                                              formatEcmaNumber(request.run.fea.speedRpm) + ")"));
      }
      SimulationResult r = assembleAtSpeed(api, shared.solution.handle(), *shared.field, request);
      if (display == FieldDisplay::keep) {
        // The last point moves the display out; no later point can share it.
        if (k + 1 == inputs.size()) {
          attachFieldDisplay(r, std::move(shared.field->display));
        } else {
          attachFieldDisplay(r, shared.field->display);
        }
      }
      outcome.result = std::move(r);
    } catch (const std::exception& e) {
      outcome.error = e.what();
    } catch (...) {
      outcome.error = "unknown error in the solver worker";
    }
    deliver(k, std::move(outcome));
  }
}

}  // namespace corvane
