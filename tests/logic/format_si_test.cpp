#include "logic/format_si.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvane {
namespace {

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
  const Case cases[] = {
      {0.0, 3, "", "0"},
      {0.0, 3, "V", "0 V"},
      {-0.0, 3, "V", "0 V"},
      {1234.0, 3, "W", "1.234 kW"},
      {12345, 3, "W", "12.3 kW"},
      {123456, 3, "W", "123 kW"},
      {-0.0123, 3, "H", kMinus + "12.3 mH"},
      {4.7e-8, 3, "H", "47.0 nH"},
      {2.0e-12, 3, "", "0.002 n"},
      {0.5, 3, "", "500 m"},  // a prefix without a unit still gets its space
      {999.96, 3, "V", "1000 V"},  // no change of prefix after rounding
      {2.5, 0, "A", "3 A"},
      {15.5, 0, "", "16"},
      {3.3e-6, 3, "F", "3.300 \u00B5F"},
      {2.5e6, 1, "W", "2.5 MW"},
      {12.25, 0, "", "12"},        // min(decimals, 1) digits from 10 on
      {1.0, 2, "", "1.00"},
      {0.125, 2, "", "125 m"},
      {1.125, 2, "", "1.13"},      // exact binary half rounds away from zero
      {inf, 3, "V", kDash},
      {-inf, 3, "", kDash},
      {std::nan(""), 3, "V", kDash},
      {1.0, 99, "", "1.00000000000000000000"},  // decimals clamped to 20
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
  const Case cases[] = {
      {-2500, 1000, kMinus + "2.500"},
      {0, 1000, "0"},
      {150000, 1000, "150"},
      {12345, 1000, "12.3"},
      {std::nan(""), 1, kDash},
      {5, 0, kDash},  // no finite text for a zero scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatSiAxisValue(c.value, c.scale), c.expected);
  }

  EXPECT_EQ(siAxisScale(-0.004), (SiScale{"m", 1e-3}));
  EXPECT_EQ(siAxisScale(0), (SiScale{"", 1.0}));
  EXPECT_EQ(siAxisScale(5e-10), (SiScale{"n", 1e-9}));
  EXPECT_EQ(siAxisScale(7.0), (SiScale{"", 1.0}));
  EXPECT_EQ(siAxisScale(2e7), (SiScale{"M", 1e6}));
  EXPECT_EQ(siAxisScale(std::numeric_limits<double>::infinity()), (SiScale{"", 1.0}));
}

}  // namespace
}  // namespace corvane
