#pragma once

namespace corvane {

// A point of a cross-section drawing or slot frame, millimetres.
struct Pt {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Pt&, const Pt&) = default;
};

}  // namespace corvane
