#pragma once
// The byte form in which a finished SimulationResult crosses from the solver
// worker process to the application. Compact (raw little-endian numbers, one
// copy) and checked on reading: a truncated or corrupted message from a worker
// that died half-way is an error, never an out-of-range read.
#include <stdexcept>
#include <string>
#include <string_view>

#include "models/simulation_result.h"

namespace corvane {

class WireFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string encodeResult(const SimulationResult& result);
// Throws WireFormatError on anything that is not a complete, consistent result.
SimulationResult decodeResult(std::string_view bytes);

}  // namespace corvane
