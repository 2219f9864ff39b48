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

NativeSolution solveNative(const AnalysisRequest& request, const std::function<void(double)>& onProgress) {
  const HalvikApi& api = halvikApi();
  auto record = std::make_unique<FeaInput>();  // value-initialised: every byte zero
  fillFeaInput(*record, request.run.fea);
  const BhArrays stator = BhArrays::of(request.run.statorSteel);
  const BhArrays rotor = BhArrays::of(request.run.rotorSteel);
  NativeSolution solution(
      api.feaRunBh(record.get(), stator.b.data(), stator.h.data(), static_cast<std::int32_t>(stator.b.size()),
                   rotor.b.data(), rotor.h.data(), static_cast<std::int32_t>(rotor.b.size()), &progressTrampoline,
                   const_cast<std::function<void(double)>*>(&onProgress)),
      api.feaFree);
  if (!solution.handle()) throw FeaException(kSolverRejectedMessage);
  return solution;
}

SimulationResult runNative(const AnalysisRequest& request, const std::function<void(double)>& onProgress) {
  const NativeSolution solution = solveNative(request, onProgress);
  return assembleResult(halvikApi(), solution.handle(), request);
}

}  // namespace corvane
