#pragma once
// Reads a simulation result from its JSON text as the text arrives, straight
// into the record: no tree of the whole text is ever built, so reading a
// result costs about its own arrays (and what their growth leaves spare), not
// the many times more of a parsed JSON value.
//
// The rules are those of SimulationResult::fromJson (the same keys, kinds,
// counts, lengths and indices, and the same error texts); where a text holds
// several faults, the first one in the text's order is the one reported.
// Text that is not JSON, or JSON nested deeper than the limit, fails with
// JsonParseError (JsonDepthError) before any type error is reported, so an
// answer that is not JSON is read to its end (or the caller's cap) first;
// after the first type error nothing more is kept.
//
//   std::istringstream in(text);
//   SimulationResult r = readResultAnswer(in);  // {"result": {...}, ...}
#include <istream>

#include "models/json.h"
#include "models/simulation_result.h"

namespace corvane {

// A server's result answer: a JSON object whose "result" is the result
// object (other keys are read over). Throws JsonParseError, JsonDepthError
// or JsonTypeError ("result answer" when the answer is no object, "result"
// when its result is missing or no object).
SimulationResult readResultAnswer(std::istream& in, int maxDepth = kMaxJsonDepth);

// The result object itself (what SimulationResult::fromJson reads).
SimulationResult readSimulationResult(std::istream& in, int maxDepth = kMaxJsonDepth);

}  // namespace corvane
