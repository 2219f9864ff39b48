/*
 * Pins the exact text that four formatters give for SI-prefixed values, axis values, axis ticks
 * and units that take no prefix, along with the prefix and scale picked for an axis. Most cases
 * sit in tables that are run through one function and compared as whole strings, so the minus
 * character, the spaces and the digit count matter as much as the value. The tests share only the
 * two constants below.
 */
#include "logic/format_si.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Negative results carry U+2212, not the ASCII hyphen, so plain printf output fails these cases.
// Being a std::string lets kMinus + "12.3 mH" join the texts; two character pointers cannot be
// added.
const std::string kMinus = "\u2212";
const std::string kDash = "\u2014";

TEST(FormatSi, Examples) {
  struct Case {
    double value;
    int decimals;
    const char* unit;
    std::string expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The digits depend on the scaled number: below 10 it takes the requested decimals, from 10 on
  // at most one, from 100 on none. So 1234 gives 1.234 k, 12345 gives 12.3 k and 123456 gives 123
  // k. Nothing smaller than n is used, which leaves 2.0e-12 as 0.002 n. Ties go away from zero:
  // 2.5 with 0 decimals gives 3, where glibc's printf gives 2.
  const Case cases[] = {
      {.value = 0.0, .decimals = 3, .unit = "", .expected = "0"},
      {.value = 0.0, .decimals = 3, .unit = "V", .expected = "0 V"},
      {.value = -0.0, .decimals = 3, .unit = "V", .expected = "0 V"},
      {.value = 1234.0, .decimals = 3, .unit = "W", .expected = "1.234 kW"},
      {.value = 12345, .decimals = 3, .unit = "W", .expected = "12.3 kW"},
      {.value = 123456, .decimals = 3, .unit = "W", .expected = "123 kW"},
      {.value = -0.0123, .decimals = 3, .unit = "H", .expected = kMinus + "12.3 mH"},
      {.value = 4.7e-8, .decimals = 3, .unit = "H", .expected = "47.0 nH"},
      {.value = 2.0e-12, .decimals = 3, .unit = "", .expected = "0.002 n"},
      {.value = 0.5, .decimals = 3, .unit = "", .expected = "500 m"},  // a prefix without a unit still gets its space
      {.value = 999.96, .decimals = 3, .unit = "V", .expected = "1000 V"},  // no change of prefix after rounding
      {.value = 2.5, .decimals = 0, .unit = "A", .expected = "3 A"},
      {.value = 15.5, .decimals = 0, .unit = "", .expected = "16"},
      {.value = 3.3e-6, .decimals = 3, .unit = "F", .expected = "3.300 \u00B5F"},
      {.value = 2.5e6, .decimals = 1, .unit = "W", .expected = "2.5 MW"},
      {.value = 12.25, .decimals = 0, .unit = "", .expected = "12"},  // min(decimals, 1) digits from 10 on
      {.value = 1.0, .decimals = 2, .unit = "", .expected = "1.00"},
      {.value = 0.125, .decimals = 2, .unit = "", .expected = "125 m"},
      {.value = 1.125, .decimals = 2, .unit = "", .expected = "1.13"},  // exact binary half rounds away from zero
      {.value = inf, .decimals = 3, .unit = "V", .expected = kDash},
      {.value = -inf, .decimals = 3, .unit = "", .expected = kDash},
      {.value = std::nan(""), .decimals = 3, .unit = "V", .expected = kDash},
      {.value = 1.0, .decimals = 99, .unit = "", .expected = "1.00000000000000000000"},  // decimals clamped to 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatSi(c.value, c.decimals, c.unit), c.expected);
  }
  EXPECT_EQ(formatSi(1234.0), "1.234 k");
}

TEST(FormatSi, AxisValuesAndScale) {
  struct Case {
    double value, scale;
    std::string expected;
  };
  // The value is divided by the scale, then follows the digit rule of formatSi: 12345 / 1000 =
  // 12.345 shows as 12.3.
  const Case cases[] = {
      {-2500, 1000, kMinus + "2.500"}, {0, 1000, "0"},           {150000, 1000, "150"},
      {12345, 1000, "12.3"},           {std::nan(""), 1, kDash}, {5, 0, kDash},  // no finite text for a zero scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatSiAxisValue(c.value, c.scale), c.expected);
  }

  // The sign is ignored when the prefix is picked. Zero and infinity both fall back to scale 1,
  // which keeps the divisor finite and non-zero.
  EXPECT_EQ(siAxisScale(-0.004), (SiScale{"m", 1e-3}));
  EXPECT_EQ(siAxisScale(0), (SiScale{"", 1.0}));
  EXPECT_EQ(siAxisScale(5e-10), (SiScale{"n", 1e-9}));
  EXPECT_EQ(siAxisScale(7.0), (SiScale{"", 1.0}));
  EXPECT_EQ(siAxisScale(2e7), (SiScale{"M", 1e6}));
  EXPECT_EQ(siAxisScale(std::numeric_limits<double>::infinity()), (SiScale{"", 1.0}));
}

// Ticks that share one number of decimals: the same digits after the point
// whatever the magnitude, and a plain "0" for anything that rounds to zero.
TEST(FormatSi, AxisTicksShareDecimals) {
  struct Case {
    double value, scale;
    int decimals;
    std::string expected;
  };
  // Where formatSiAxisValue would cut 88.5 to one decimal, a tick keeps all three. Negative
  // decimals count as 0, so 1.5 with -2 rounds to 2.
  const Case cases[] = {
      {88.5, 1, 3, "88.500"}, {0, 1, 3, "0"},           {-1e-17, 1, 2, "0"},         {-0.25, 1, 2, kMinus + "0.25"},
      {2500, 1000, 1, "2.5"}, {150000, 1000, 0, "150"}, {std::nan(""), 1, 1, kDash}, {5, 0, 1, kDash},
      {0.0004, 1, 3, "0"},    {1.5, 1, -2, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatSiAxisTick(c.value, c.scale, c.decimals), c.expected);
  }
}

// A value that rounds to zero reads as zero, never "−0" beside "0".
TEST(FormatSi, NoNegativeZero) {
  // -1e-13 is -0.0001 n and rounds to zero at three decimals, so the sign goes; -6e-13 is -0.0006
  // n, rounds to -0.001 and keeps it.
  EXPECT_EQ(formatSi(-1e-13, 3, "V"), "0.000 nV");
  EXPECT_EQ(formatSi(-4e-13), "0.000 n");
  EXPECT_EQ(formatSi(-6e-13), kMinus + "0.001 n");
  EXPECT_EQ(formatSiAxisValue(-1e-17, 1), "0.000");
  EXPECT_EQ(formatSiAxisValue(-0.0004, 1), "0.000");
  EXPECT_EQ(formatSiAxisValue(-0.0005, 1), kMinus + "0.001");
  EXPECT_EQ(formatUnprefixed(-1e-9, 2, "mm²"), "0.00 mm²");
}

// Units that carry a prefix or a power take none of their own: "0.326 mm²",
// never "326 mmm²".
TEST(FormatSi, UnprefixedAreaUnits) {
  struct Case {
    double value;
    int decimals;
    const char* unit;
    std::string expected;
  };
  // An exact 0.0 shortens to 0, while 0.0004 keeps its decimals as 0.000. 1234.5 is past 100, so
  // it has no decimals, and the tie rounds up to 1235.
  const Case cases[] = {
      {.value = 0.326, .decimals = 3, .unit = "mm²", .expected = "0.326 mm²"},
      {.value = 0.0004, .decimals = 3, .unit = "mm²", .expected = "0.000 mm²"},
      {.value = 12.345, .decimals = 3, .unit = "mm²", .expected = "12.3 mm²"},
      {.value = 1234.5, .decimals = 3, .unit = "mm²", .expected = "1235 mm²"},
      {.value = 0.52, .decimals = 3, .unit = "A/mm²", .expected = "0.520 A/mm²"},
      {.value = -2.5, .decimals = 1, .unit = "", .expected = kMinus + "2.5"},
      {.value = 0.0, .decimals = 3, .unit = "mm²", .expected = "0 mm²"},
      {.value = std::nan(""), .decimals = 3, .unit = "mm²", .expected = kDash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatUnprefixed(c.value, c.decimals, c.unit), c.expected);
  }
}

}  // namespace
}  // namespace corvane
