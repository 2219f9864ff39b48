#pragma once
// What the benchmarks of the default analysis share: the default design's
// run input and solver input, the repeat count from the command line, and the
// summaries of a series of wall times.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "logic/fea_input_data.h"
#include "logic/run_input.h"
#include "services/halvik_binding.h"
#include "solver/halvik.h"

namespace corvane::bench {

// The default design's run input as the application builds it, and the
// solver's record of it.
struct DefaultAnalysis {
  RunInputPtr payload;
  FeaInputData data;
  FeaInput input{};
};

inline DefaultAnalysis defaultAnalysis() {
  DefaultAnalysis d;
  d.payload = std::make_shared<const RunInput>(RunInput::of({}));
  d.data = d.payload->fea;
  fillFeaInput(d.input, d.data);
  return d;
}

// The first argument as a repeat count (at least 1), else `fallback`.
inline int repeatsArgument(int argc, char** argv, int fallback) {
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

inline double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace corvane::bench
