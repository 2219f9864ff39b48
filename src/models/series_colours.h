#pragma once
// Line colours for the series of one chart: each index its own colour, so no
// two curves of a chart share one, however many it shows.
#include <cstddef>
#include <cstdint>

namespace corvane {

// ARGB (opaque). The first eight are a fixed set of well-separated hues; from
// the ninth on, hues step by the golden angle so that no two indices give
// the same colour.
std::uint32_t seriesColour(std::size_t index);

}  // namespace corvane
