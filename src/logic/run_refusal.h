#pragma once
// Whether a run's design can be analysed at all. A geometry that fails its
// buildability tests, or a coil whose wires do not fit the slot, describes no
// machine: a field solution of it would print confident figures (a 50 mm
// conductor read a conductor loss of 0.28 W and 94 % efficiency), so the
// single run and the sweep refuse it with the reason instead.
#include <optional>
#include <string>

namespace corvane {

struct RunInput;

// The reason `input` cannot be analysed, for the Results and Performance
// pages; nothing when it can. The geometry's own message comes first (a coil
// cannot be packed into a slot that cannot be drawn), then the coil's fit.
std::optional<std::string> runRefusal(const RunInput& input);

}  // namespace corvane
