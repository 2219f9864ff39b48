#pragma once
// The Setup destination's pages. The page in view is a state cell that lives
// for the whole run; the main window watches it, because the materials
// database page takes the full width.
#include "providers/state.h"

namespace corvane {

enum class SetupPage { study, emSolve, losses, weight, database };

using SetupPageNotifier = StateCell<SetupPage>;

}  // namespace corvane
