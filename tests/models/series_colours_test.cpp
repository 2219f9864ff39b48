#include "models/series_colours.h"

#include <set>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A chart of many curves (a material's B-H family, a loss table's frequencies)
// must never draw two of them in one colour, and none may be see-through.
TEST(SeriesColours, OpaqueAndDistinctAcrossAChartsWorth) {
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint32_t c = seriesColour(i);
    EXPECT_EQ(c >> 24, 0xFFu) << "index " << i;
    EXPECT_TRUE(seen.insert(c).second) << "index " << i << " repeats an earlier colour";
  }
}

TEST(SeriesColours, TheFirstEightAreTheFixedHues) {
  const std::uint32_t fixed[] = {0xFF4F8CFF, 0xFF36E0C0, 0xFFF5A524, 0xFFE0556B,
                                 0xFFB06CFF, 0xFF9BE870, 0xFFFF7ED4, 0xFF5AD2F4};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(seriesColour(i), fixed[i]) << "index " << i;
}

}  // namespace
}  // namespace corvane
