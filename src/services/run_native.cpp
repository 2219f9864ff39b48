#include "services/run_native.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "services/fea_assemble.h"
#include "services/halvik_binding.h"

namespace corvane {
namespace {

extern "C" void progressTrampoline(double fraction, void* user) {
  const auto* onProgress = static_cast<const std::function<void(double)>*>(user);
  if (onProgress && *onProgress) (*onProgress)(fraction);
}

// The solver's cache of the last geometry this process solved, so that the
// next run of the same design (a sweep's next current point, a single run
// after only the currents changed) reuses its mesh, matrix analysis and
// open-circuit solve. The library compares every run's input with what it
// holds and rebuilds whatever differs, and a run on another thread while
// one uses it goes without it, so it never changes a result. Null when the
// library could not make one: the runs then build everything themselves.
class ProcessGeometryCache {
 public:
  explicit ProcessGeometryCache(const HalvikApi& api) : cache_(api.cacheNew()), free_(api.cacheFree) {}
  ~ProcessGeometryCache() {
    if (cache_ != nullptr) free_(cache_);
  }
  ProcessGeometryCache(const ProcessGeometryCache&) = delete;
  ProcessGeometryCache& operator=(const ProcessGeometryCache&) = delete;
  void* get() const { return cache_; }

 private:
  void* cache_;  // owned
  void (*free_)(void*);
};

void* processGeometryCache(const HalvikApi& api) {
  static ProcessGeometryCache cache(api);
  return cache.get();
}

// What a solve of `request` hands the solver: its record, its irons'
// tables and its slot's shape, alive for the call.
struct SolverArguments {
  std::unique_ptr<FeaInput> record = std::make_unique<FeaInput>();  // value-initialised: every byte zero
  BhArrays stator;
  BhArrays rotor;
  FeaSlotShape slot;

  explicit SolverArguments(const AnalysisRequest& request)
      : stator(BhArrays::of(request.run.statorSteel)),
        rotor(BhArrays::of(request.run.rotorSteel)),
        slot(slotShapeOf(request.run.fea)) {
    fillFeaInput(*record, request.run.fea);
  }
  std::int32_t statorPoints() const { return static_cast<std::int32_t>(stator.b.size()); }
  std::int32_t rotorPoints() const { return static_cast<std::int32_t>(rotor.b.size()); }
};

}  // namespace

BhArrays BhArrays::of(const SteelGrade& grade) {
  BhArrays a;
  a.b.reserve(grade.bhCurve.size());
  a.h.reserve(grade.bhCurve.size());
  for (const BhPoint& p : grade.bhCurve) {
    a.b.push_back(p.b);
    a.h.push_back(p.h);
  }
  return a;
}

NativeSolution& NativeSolution::operator=(NativeSolution&& other) noexcept {
  if (this != &other) {
    NativeSolution gone(std::exchange(handle_, std::exchange(other.handle_, nullptr)), release_);
    release_ = other.release_;
  }
  return *this;
}

NativeSolution::~NativeSolution() {
  if (handle_ && release_) release_(handle_);
}

std::string solverRejectedText(const std::string& cause) {
  // One line: a cause never breaks the frame's or the window's layout.
  std::string line = cause.substr(0, 400);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line.empty() ? std::string(kSolverRejectedMessage) : std::string(kSolverRejectedMessage) + "\n" + line;
}

std::string solverRejectedText(const HalvikApi& api) {
  const char* cause = api.lastRefusal ? api.lastRefusal() : nullptr;
  return solverRejectedText(cause ? std::string(cause) : std::string());
}

NativeSolution solveNative(const AnalysisRequest& request, const std::function<void(double)>& onProgress) {
  const HalvikApi& api = halvikApi();
  const SolverArguments a(request);
  NativeSolution solution(
      api.runCachedSlot(processGeometryCache(api), a.record.get(), &a.slot, a.stator.b.data(), a.stator.h.data(),
                        a.statorPoints(), a.rotor.b.data(), a.rotor.h.data(), a.rotorPoints(), &progressTrampoline,
                        nullptr, const_cast<std::function<void(double)>*>(&onProgress)),
      api.feaFree);
  if (!solution.handle()) throw FeaException(solverRejectedText(api));
  return solution;
}

std::vector<NativeSolution> solveNativeSeries(const std::vector<const AnalysisRequest*>& requests,
                                              const std::function<void(double)>& onProgress) {
  const HalvikApi& api = halvikApi();
  if (requests.empty()) return {};
  const SolverArguments a(*requests.front());  // the machine every point shares
  std::vector<double> id, iq;
  id.reserve(requests.size());
  iq.reserve(requests.size());
  for (const AnalysisRequest* r : requests) {
    id.push_back(r->run.fea.idA);
    iq.push_back(r->run.fea.iqA);
  }
  std::vector<void*> handles(requests.size(), nullptr);
  const std::int32_t solved = api.runSeries(
      processGeometryCache(api), a.record.get(), &a.slot, a.stator.b.data(), a.stator.h.data(), a.statorPoints(),
      a.rotor.b.data(), a.rotor.h.data(), a.rotorPoints(), static_cast<std::int32_t>(requests.size()), id.data(),
      iq.data(), handles.data(), &progressTrampoline, nullptr, const_cast<std::function<void(double)>*>(&onProgress));
  if (solved != static_cast<std::int32_t>(requests.size())) throw FeaException(solverRejectedText(api));
  std::vector<NativeSolution> out;
  out.reserve(handles.size());
  for (void* h : handles) out.emplace_back(h, api.feaFree);
  return out;
}

SimulationResult runNative(const AnalysisRequest& request, const std::function<void(double)>& onProgress) {
  const NativeSolution solution = solveNative(request, onProgress);
  return assembleResult(halvikApi(), solution.handle(), request);
}

}  // namespace corvane
