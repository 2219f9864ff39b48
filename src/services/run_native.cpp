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

}  // namespace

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

NativeSolution solveNative(const FeaInputData& input, const std::function<void(double)>& onProgress) {
  const HalvikApi& api = halvikApi();
  auto record = std::make_unique<FeaInput>();  // value-initialised: every byte zero
  fillFeaInput(*record, input);
  NativeSolution solution(
      api.feaRun(record.get(), &progressTrampoline, const_cast<std::function<void(double)>*>(&onProgress)),
      api.feaFree);
  if (!solution.handle()) throw FeaException(kSolverRejectedMessage);
  return solution;
}

SimulationResult runNative(const FeaInputData& input, const Json& payload,
                           const std::function<void(double)>& onProgress) {
  const NativeSolution solution = solveNative(input, onProgress);
  return assembleResult(halvikApi(), solution.handle(), payload, input);
}

}  // namespace corvane
