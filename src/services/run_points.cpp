#include "services/run_points.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "models/number_text.h"
#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/run_native.h"

namespace corvane {
namespace {

// One distinct field of a job: its solution once solved, with its
// speed-free part read once, or why it has none.
struct JobField {
  std::size_t request = 0;  // the first point that has it
  std::size_t last = 0;     // the last point that has it
  std::size_t series = 0;   // the series it is solved in
  bool tried = false;
  NativeSolution solution;
  std::optional<FieldAssembly> field;
  std::optional<std::string> error;
};

// Whether two inputs differ in their currents alone (and in what the
// field does not depend on): one series of the solver solves both.
bool sameMachine(const RunInput& a, const RunInput& b) {
  FieldPart fa = a.fieldPart();
  FieldPart fb = b.fieldPart();
  for (FieldPart* f : {&fa, &fb}) f->solverInput.idA = f->solverInput.iqA = f->solverInput.currentA = 0.0;
  return fa == fb;
}

// Reads the speed-free part of a solved field; a failure is kept for the
// points that share it.
void readField(JobField& f, const AnalysisRequest& request, FieldDisplay display,
               const std::function<void()>& onFieldSolved) {
  onFieldSolved();
  try {
    f.field = assembleField(halvikApi(), f.solution.handle(), request, display);
  } catch (const std::exception& e) {
    f.error = e.what();
    f.solution = NativeSolution();
  }
}

// The points of a job, read once, with their distinct fields and the
// series those fall into (the fields of one machine, in the order the
// points first need them).
class JobPlan {
 public:
  explicit JobPlan(const std::vector<Json>& inputs)
      : requests_(inputs.size()), fieldOf_(inputs.size()), errors_(inputs.size()) {
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      try {
        requests_[k].emplace(AnalysisRequest::of(RunInput::fromJson(inputs[k])));
      } catch (const std::exception& e) {
        errors_[k] = e.what();
        continue;
      }
      fieldOf_[k] = fieldFor(k);
    }
  }

  // Solves the field of point k unless it was tried; the whole series it
  // belongs to is solved at once, and each field alone when the series is
  // refused, so that every point gets what a run of its own would say.
  void solve(std::size_t k, FieldDisplay display, const std::function<void(double)>& onProgress,
             const std::function<void()>& onFieldSolved) {
    JobField& f = fields_[*fieldOf_[k]];
    if (f.tried) return;
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].series == f.series && !fields_[i].tried) members.push_back(i);
    // The job's fraction: the fields tried before, and this solve's share.
    const double before = static_cast<double>(tried_);
    const double total = static_cast<double>(fields_.size());
    const auto share = [&onProgress, before, total](double width) {
      return std::function<void(double)>([&onProgress, before, total, width](double fraction) {
        if (onProgress) onProgress(total == width ? fraction : (before + fraction * width) / total);
      });
    };
    if (members.size() > 1 &&
        solveSeries(members, display, share(static_cast<double>(members.size())), onFieldSolved)) {
      tried_ += members.size();
      return;
    }
    solveAlone(f, display, share(1.0), onFieldSolved);
    ++tried_;
  }

  const std::optional<AnalysisRequest>& request(std::size_t k) const { return requests_[k]; }
  const std::string& readError(std::size_t k) const { return errors_[k]; }
  JobField& field(std::size_t k) { return fields_[*fieldOf_[k]]; }

 private:
  std::size_t fieldFor(std::size_t k) {
    const RunInput& run = requests_[k]->run;
    for (std::size_t i = fields_.size(); i-- > 0;) {
      if (sameField(requests_[fields_[i].request]->run, run)) {
        fields_[i].last = k;
        return i;
      }
    }
    JobField f;
    f.request = f.last = k;
    f.series = fields_.empty() ? 0 : fields_.back().series + 1;
    for (const JobField& other : fields_) {
      if (sameMachine(requests_[other.request]->run, run)) {
        f.series = other.series;
        break;
      }
    }
    fields_.push_back(std::move(f));
    return fields_.size() - 1;
  }

  bool solveSeries(const std::vector<std::size_t>& members, FieldDisplay display,
                   const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved) {
    std::vector<const AnalysisRequest*> requests;
    for (std::size_t i : members) requests.push_back(&*requests_[fields_[i].request]);
    std::vector<NativeSolution> solutions;
    try {
      solutions = solveNativeSeries(requests, onProgress);
    } catch (const std::exception&) {
      return false;  // each field is solved alone, and says its own refusal
    }
    for (std::size_t m = 0; m < members.size(); ++m) {
      JobField& f = fields_[members[m]];
      f.tried = true;
      f.solution = std::move(solutions[m]);
      readField(f, *requests[m], display, onFieldSolved);
    }
    return true;
  }

  void solveAlone(JobField& f, FieldDisplay display, const std::function<void(double)>& onProgress,
                  const std::function<void()>& onFieldSolved) {
    f.tried = true;
    const AnalysisRequest& request = *requests_[f.request];
    try {
      f.solution = solveNative(request, onProgress);
    } catch (const std::exception& e) {
      f.error = e.what();
      return;
    }
    readField(f, request, display, onFieldSolved);
  }

  std::vector<std::optional<AnalysisRequest>> requests_;
  std::vector<std::optional<std::size_t>> fieldOf_;
  std::vector<std::string> errors_;
  std::vector<JobField> fields_;
  std::size_t tried_ = 0;  // fields solved, or tried, so far
};

}  // namespace

void runNativePoints(const std::vector<Json>& inputs, worker_protocol::ResultDetail detail,
                     const std::function<void(double)>& onProgress, const std::function<void()>& onFieldSolved,
                     const std::function<void(std::size_t, PointOutcome)>& deliver) {
  // Results that are slimmed to their summary and waveforms never read out
  // the mesh and the frames.
  const FieldDisplay display = detail == worker_protocol::ResultDetail::full ? FieldDisplay::keep : FieldDisplay::drop;
  JobPlan plan(inputs);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    PointOutcome outcome;
    try {
      if (!plan.request(k)) throw FeaException(plan.readError(k));
      const AnalysisRequest& request = *plan.request(k);
      plan.solve(k, display, onProgress, onFieldSolved);
      JobField& shared = plan.field(k);
      if (!shared.field) throw FeaException(shared.error.value_or("unknown error in the solver worker"));
      const HalvikApi& api = halvikApi();
      // The back-EMF at this point's own speed, as a run at that speed would
      // have derived it.
      if (api.setSpeed(shared.solution.handle(), request.run.fea.speedRpm) != 0) {
        throw FeaException(solverRejectedText("speed_rpm must be from -1000000 to 1000000 rpm (it is " +
                                              formatEcmaNumber(request.run.fea.speedRpm) + ")"));
      }
      SimulationResult r = assembleAtSpeed(api, shared.solution.handle(), *shared.field, request);
      const bool last = shared.last == k;
      if (display == FieldDisplay::keep) {
        // The field's last point moves the display out; no later point can share it.
        if (last) {
          attachFieldDisplay(r, std::move(shared.field->display));
        } else {
          attachFieldDisplay(r, shared.field->display);
        }
      }
      // A field no later point has is released before the next is solved.
      if (last) {
        shared.field.reset();
        shared.solution = NativeSolution();
        shared.error = "released";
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
