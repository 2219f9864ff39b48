#include "services/run_points.h"

#include <cstring>
#include <exception>

#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/run_native.h"

namespace corvane {

bool sameField(const AnalysisRequest& a, const AnalysisRequest& b) {
  if (a.irons != b.irons) return false;
  // Byte for byte (the record has no padding): a zero of the other sign is
  // another input, and a field is shared only where the inputs are identical.
  FeaInputData atSpeedOfA = b.input;
  atSpeedOfA.speedRpm = a.input.speedRpm;
  return std::memcmp(&atSpeedOfA, &a.input, sizeof a.input) == 0;
}

void runNativePoints(const std::vector<Json>& payloads, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver) {
  NativeSolution solution;
  // The request of the last field solve tried, and its failure text if it failed.
  std::optional<AnalysisRequest> solved;
  bool solveFailed = false;
  std::string solveError;
  for (std::size_t k = 0; k < payloads.size(); ++k) {
    PointOutcome outcome;
    try {
      const AnalysisRequest request = AnalysisRequest::fromPayload(payloads[k]);
      if (!solved || !sameField(*solved, request)) {
        solution = NativeSolution();  // the last field is released before the next is solved
        solved = request;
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
      if (api.setSpeed(solution.handle(), request.input.speedRpm) != 0) throw FeaException(kSolverRejectedMessage);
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
