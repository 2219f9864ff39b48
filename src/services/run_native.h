#pragma once
// The worker side of one local analysis: the native call that turns one solver
// run into a SimulationResult (run inside the solver worker process).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "models/material_db.h"
#include "models/simulation_result.h"
#include "services/analysis_request.h"

namespace corvane {

inline constexpr const char* kSolverRejectedMessage =
    "El solver rechaz\u00F3 la geometr\u00EDa (par\u00E1metros inv\u00E1lidos).";

struct HalvikApi;

// The kept sentence of a refused run and, on a line under it, the solver's
// own cause naming the value ("turns_per_coil must be from 1 to 400 (it is
// 0)"), as the worker's error frame carries it and the window shows it.
std::string solverRejectedText(const std::string& cause);
// The same with the cause of the calling thread's last run of `api`.
std::string solverRejectedText(const HalvikApi& api);

// One grade's B-H curve as the two arrays the solver reads.
struct BhArrays {
  std::vector<double> b;  // T
  std::vector<double> h;  // A/m
  static BhArrays of(const SteelGrade& grade);
};

// The handle of one solver run, freed on every way out.
class NativeSolution {
 public:
  NativeSolution() = default;
  // `release` frees `handle` (fea_free).
  NativeSolution(void* handle, void (*release)(void*)) : handle_(handle), release_(release) {}
  NativeSolution(NativeSolution&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), release_(other.release_) {}
  NativeSolution& operator=(NativeSolution&& other) noexcept;
  NativeSolution(const NativeSolution&) = delete;
  NativeSolution& operator=(const NativeSolution&) = delete;
  ~NativeSolution();

  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;  // owned
  void (*release_)(void*) = nullptr;
};

// Runs the solver on the request's input, the stator and rotor iron on the
// B-H curves of its iron grades, laminated by the input's stacking factor.
// The process keeps what the solver built for the last geometry (its mesh,
// matrix analysis and open-circuit solve) and a run of the same geometry
// reuses it, with the same result as a run that builds everything.
// `onProgress` receives the solver's fraction after each rotor step. Throws
// FeaException (halvik_binding.h) with the text the user sees when the
// solver gives no result.
NativeSolution solveNative(const AnalysisRequest& request, const std::function<void(double)>& onProgress);

// Solves the requests, which differ in their d and q currents alone (and
// in what the solver does not read), as one series of the solver: the
// first as solveNative solves it, each later one starting from the one
// before, so that its figures equal solveNative's within the solver's
// Newton tolerance. One solution per request, in order. `onProgress`
// receives the fraction of the series solved. Throws FeaException as
// solveNative does when the solver gives no results (every request then
// has none).
std::vector<NativeSolution> solveNativeSeries(const std::vector<const AnalysisRequest*>& requests,
                                              const std::function<void(double)>& onProgress);

// Runs the solver as solveNative does and assembles the result with the
// request's analytical values. Every native resource is released on every
// path. `onProgress` receives the solver's fraction after each rotor step.
// Throws FeaException (halvik_binding.h) with the text the user sees.
SimulationResult runNative(const AnalysisRequest& request, const std::function<void(double)>& onProgress);

}  // namespace corvane
