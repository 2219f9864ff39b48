#include "services/run_points.h"

#include <cstring>
#include <exception>

#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/run_native.h"

namespace corvane {

bool sameField(const FeaInputData& a, const FeaInputData& b) {
  // Byte for byte (the record has no padding): a zero of the other sign is
  // another input, and a field is shared only where the inputs are identical.
  FeaInputData atSpeedOfA = b;
  atSpeedOfA.speedRpm = a.speedRpm;
  return std::memcmp(&atSpeedOfA, &a, sizeof a) == 0;
}

void runNativePoints(const std::vector<worker_protocol::JobPoint>& points, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver) {
  NativeSolution solution;
  // The input of the last field solve tried, and its failure text if it failed.
  std::optional<FeaInputData> solved;
  IronGrades solvedGrades;  // the irons' grades of that solve
  bool solveFailed = false;
  std::string solveError;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const worker_protocol::JobPoint& point = points[k];
    PointOutcome outcome;
    try {
      const IronGrades grades = ironGradesOf(point.payload);
      if (!solved || !sameField(*solved, point.input) || grades.stator != solvedGrades.stator ||
          grades.rotor != solvedGrades.rotor) {
        solution = NativeSolution();  // the last field is released before the next is solved
        solved = point.input;
        solvedGrades = grades;
        solveFailed = false;
        try {
          solution = solveNative(point.input, point.payload, onProgress);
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
      if (api.setSpeed(solution.handle(), point.input.speedRpm) != 0) throw FeaException(kSolverRejectedMessage);
      SimulationResult r = assembleResult(api, solution.handle(), point.payload, point.input);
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
