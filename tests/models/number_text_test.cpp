/*
 * Checks how doubles become text. formatShortest gives the fewest digits that read back to the
 * same double and marks whole numbers with .0, while formatEcmaNumber drops that mark and the sign
 * of zero. formatFixed rounds to a given number of decimals and changes to exponent form from
 * 1e21. For display, formatFixedShown also removes the sign of a value that rounds to zero, and
 * formatReadout adds a unit or shows a dash for a value that is not finite.
 */
#include "models/number_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct ShortestCase {
  double value;
  const char* text;
};

TEST(NumberText, ShortestRoundTripInEcmaLayout) {
  const double inf = std::numeric_limits<double>::infinity();
  // Negative zero keeps its sign here. Exponents carry an explicit sign and no padding, as in 1e-7
  // and 1e+21.
  const ShortestCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {1000000.0, "1000000.0"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0001, "0.0001"},
      // The plain-decimal range starts at 1e-6 and ends below 1e21.
      {1e-6, "0.000001"},
      {1.234e-6, "0.000001234"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {-1.234e-7, "-1.234e-7"},
      {1e20, "100000000000000000000.0"},
      {1.2345678901234568e20, "123456789012345680000.0"},
      {9.999999999999999e20, "999999999999999900000.0"},
      {1e21, "1e+21"},
      {2.5e25, "2.5e+25"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatShortest(c.value), c.text);
  }
}

TEST(NumberText, EcmaNumberDropsTheWholeNumberMark) {
  EXPECT_EQ(formatEcmaNumber(100.0), "100");
  EXPECT_EQ(formatEcmaNumber(-0.0), "0");
  EXPECT_EQ(formatEcmaNumber(2.5), "2.5");
  EXPECT_EQ(formatEcmaNumber(1e21), "1e+21");
}

TEST(NumberText, ShortestTextReadsBackExactly) {
  // A spread of awkward values: every text must parse to the same double.
  double v = 1e-300;
  // Two thousand steps of about the square root of 2 span some 301 decades, so v climbs from
  // 1e-300 to about 11.
  for (int i = 0; i < 2000; ++i) {
    v *= 1.4142135623730951;
    // The neighbour towards zero differs from v in the last bit only, so a text one digit too
    // short would read back as the wrong one.
    for (double x : {v, -v, std::nextafter(v, 0.0)}) {
      const std::string t = formatShortest(x);
      EXPECT_EQ(std::strtod(t.c_str(), nullptr), x) << t;
    }
  }
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

TEST(NumberText, FixedRoundsExactHalvesAwayFromZero) {
  // Rounding goes by the stored binary value, not the decimal as typed: 0.125 is stored exactly
  // and is a true half, while 1.005 is stored slightly low and goes down. A carry may lengthen the
  // whole part, as 999.96 becomes 1000.0. Zero itself loses its sign, but -0.001 keeps it as
  // -0.00. From 1e21 the decimals no longer apply.
  const FixedCase cases[] = {
      {0.125, 2, "0.13"},  // exact binary half: away from zero
      {-0.125, 2, "-0.13"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {0.375, 2, "0.38"},
      {1.005, 2, "1.00"},  // really 1.00499999999999989...
      {1.45, 1, "1.4"},    // really 1.44999999999999995...
      {9.995, 2, "9.99"},
      {9.9999, 2, "10.00"},
      {999.96, 1, "1000.0"},
      {123.456, 1, "123.5"},
      {0.0, 2, "0.00"},
      {-0.0, 2, "0.00"},
      {-0.001, 2, "-0.00"},
      {42.0, 0, "42"},
      {0.000001, 7, "0.0000010"},
      {5e-324, 3, "0.000"},
      {1.0000000000000002, 16, "1.0000000000000002"},
      {1e20, 2, "100000000000000000000.00"},
      {1e21, 2, "1e+21"},
      {std::numeric_limits<double>::max(), 0, "1.7976931348623157e+308"},
      {std::nan(""), 2, "NaN"},
      {-std::numeric_limits<double>::infinity(), 1, "-Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatFixed(c.value, c.decimals), c.text);
  }
}

// Read-outs: the fixed text with its unit, or a dash alone for a value that
// has none.
TEST(FormatReadout, DashForNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int decimals;
    const char* suffix;
    const char* text;
  };
  // The dash replaces the unit as well as the number, for NaN of either sign and both infinities.
  // A huge but finite value keeps its unit.
  const Case cases[] = {
      {.value = 2.5, .decimals = 0, .suffix = " kg", .text = "3 kg"},
      {.value = 0.125, .decimals = 2, .suffix = "", .text = "0.13"},
      {.value = -0.001, .decimals = 2, .suffix = " kg", .text = "0.00 kg"},
      {.value = 1e21, .decimals = 1, .suffix = " %", .text = "1e+21 %"},
      {.value = std::nan(""), .decimals = 3, .suffix = " kg", .text = "\u2014"},
      {.value = -std::nan(""), .decimals = 3, .suffix = " kg", .text = "\u2014"},
      {.value = inf, .decimals = 1, .suffix = " m\u03A9", .text = "\u2014"},
      {.value = -inf, .decimals = 0, .suffix = "", .text = "\u2014"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatReadout(c.value, c.decimals, c.suffix), c.text);
  }
}

// Text a person reads has one zero: the sign of a value that rounds to zero
// goes, every other text is formatFixed's.
TEST(FormatFixedShown, NoNegativeZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // -0.005 is stored slightly beyond the half, so it rounds to -0.01 and keeps its sign, while
  // -0.004 with no decimals becomes a plain 0.
  const Case cases[] = {
      {-0.001, 2, "0.00"},   {-0.0, 0, "0"},           {-0.004, 0, "0"},
      {-0.005, 2, "-0.01"},  {-12.5, 1, "-12.5"},      {0.001, 2, "0.00"},
      {-1e-300, 3, "0.000"}, {std::nan(""), 2, "NaN"}, {-std::numeric_limits<double>::infinity(), 1, "-Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatFixedShown(c.value, c.decimals), c.text);
  }
}

}  // namespace
}  // namespace corvane
