#pragma once
// What a number field holds, on its own so that a screen that only lays out
// fields does not compile the editor's grammar.

namespace corvane {

// Any real number, or a whole number (a count), which refuses a fraction
// instead of rounding it.
enum class NumberKind { real, whole };

}  // namespace corvane
