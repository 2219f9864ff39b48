#pragma once
// One figure of a result as the exports write it: a key that names what it is
// (and, for a torque, which torque), the number behind the shown text and its
// unit. The numerical read-outs produce these beside their texts, so the
// results CSV holds what the page shows.
#include <string>

namespace corvane {

struct ResultFigure {
  std::string key;   // lower case with underscores, ending in the unit: "avg_shaft_torque_nm"
  double value = 0;  // in the unit below, unscaled by any prefix
  std::string unit;  // UTF-8, empty for a count
  friend bool operator==(const ResultFigure&, const ResultFigure&) = default;
};

}  // namespace corvane
