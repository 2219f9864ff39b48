#include "services/run_points.h"

#include <exception>

#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/run_native.h"

namespace corvane {

void runNativePoints(const std::vector<Json>& inputs, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver) {
  NativeSolution solution;
  // The input of the last field solve tried, and its failure text if it failed.
  std::optional<RunInput> solved;
  bool solveFailed = false;
  std::string solveError;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    PointOutcome outcome;
    try {
      const AnalysisRequest request = AnalysisRequest::of(RunInput::fromJson(inputs[k]));
      if (!solved || !sameField(*solved, request.run)) {
        solution = NativeSolution();  // the last field is released before the next is solved
        solved = request.run;
        solveFailed = false;
        try {
          solution = solveNative(request, onProgress);
        } catch (const std::exception& e) {
          solveFailed = true;
          solveError = e.what();
          throw;
        }
        onFieldSolved();
      } else if (solveFailed) {
        throw FeaException(solveError);
      }
      const HalvikApi& api = halvikApi();
      // Derived from the field at this point's own speed, as a run at that
      // speed would have computed them.
      if (api.setSpeed(solution.handle(), request.run.fea.speedRpm) != 0) throw FeaException(kSolverRejectedMessage);
      SimulationResult r = assembleResult(api, solution.handle(), request);
      if (detail == worker_protocol::ResultDetail::summaryAndWaveforms) {
        SimulationResult slim;
        slim.summary = r.summary;
        slim.waveforms = std::move(r.waveforms);
        slim.parkGammaRad = r.parkGammaRad;
        r = std::move(slim);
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
