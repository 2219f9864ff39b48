#pragma once
// How a run's input is handed from layer to layer: shared and never changed,
// so that the runner, the worker's job and the result can hold the same one.
#include <memory>

namespace corvane {

struct RunInput;
using RunInputPtr = std::shared_ptr<const RunInput>;

}  // namespace corvane
