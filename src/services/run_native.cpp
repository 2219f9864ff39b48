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

// Frees the result handle on every way out.
struct HandleGuard {
  const HalvikApi& api;
  void* handle = nullptr;
  ~HandleGuard() {
    if (handle) api.feaFree(handle);
  }
};

}  // namespace

SimulationResult runNative(const FeaInputData& input, const Json& payload,
                           const std::function<void(double)>& onProgress) {
  const HalvikApi& api = halvikApi();
  auto record = std::make_unique<FeaInput>();  // value-initialised: every byte zero
  fillFeaInput(*record, input);
  HandleGuard guard{
      api, api.feaRun(record.get(), &progressTrampoline, const_cast<std::function<void(double)>*>(&onProgress))};
  if (!guard.handle) throw FeaException(kSolverRejectedMessage);
  return assembleResult(api, guard.handle, payload, input);
}

}  // namespace corvane
