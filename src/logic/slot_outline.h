#pragma once
// A stator slot's outline, shared by the section drawing, the DXF writer and
// the 3-D model so that all three show the same slot.
//
// The slot runs from the tooth tips (the bore plus or minus the tip depth) to
// the yoke. Its width at radius r is the slot pitch 2πr/q less the tooth width,
// and never under 0.2 mm, so that a tooth as wide as the pitch still leaves a
// slot to draw. At the tips it is open by the slot opening; from there a
// chamfer at the tooth angle widens it to the full width, over at most 0.6 of
// the slot's depth.
//
//            opening
//          0 ─┐   ┌─ 5          tip radius
//            /     \            chamfer
//         1 │       │ 4         wedge radius
//           │       │
//         2 └───────┘ 3         yoke radius (corners 2 and 3 filleted)
#include <array>
#include <vector>

#include "models/geometry.h"
#include "models/point.h"

namespace corvane {

// The slot width at radius `r` mm for `slots` slots and teeth `toothWidthMm`
// wide: max(2πr/q − wt, 0.2) mm.
double slotWidthAt(double r, int slots, double toothWidthMm);

// One corner of the outline: its radius (mm) and its offset across the slot's
// centre line (mm of arc, negative on the leading side).
struct SlotCorner {
  double r = 0;
  double offset = 0;
  // The corner's angle for a slot centred at `theta` rad; the centre line
  // itself at radius 0.
  double angle(double theta) const { return r != 0 ? theta + offset / r : theta; }
};

struct SlotOutline {
  double rTip = 0;    // mm, where the opening is
  double rWedge = 0;  // mm, where the chamfer ends
  double rYoke = 0;   // mm
  double halfOpening = 0;
  double halfWedge = 0;  // half the width at rWedge, mm
  double halfYoke = 0;   // half the width at rYoke, mm
  double filletMm = 0;   // of the two corners at the yoke

  // Corners 0 .. 5 as drawn above.
  std::array<SlotCorner, 6> corners() const;
  // The corners' rounding radii in the same order: the fillet at the yoke.
  std::array<double, 6> cornerRadii(double scale = 1) const;
  // The angle of slot `i`'s centre line, rad, counted from the top (−y) of a
  // machine with `slots` slots.
  static double centreAngle(int i, int slots);
};

// The outline of `g`'s slots (the same for each slot, turned).
SlotOutline slotOutline(const Geometry& g);

// One corner of a polygon with rounded corners: the rounding is a quadratic
// curve from `from` to `to` with `corner` as its control point; a sharp corner
// has from == to == corner.
struct RoundedCorner {
  Pt from;
  Pt corner;
  Pt to;
  bool rounded = false;
};

// The corners of the closed polygon `points` with corner i rounded by
// radii[i], limited to half of each adjacent edge; a radius that is missing,
// not positive or not finite leaves the corner sharp.
std::vector<RoundedCorner> roundCorners(const std::vector<Pt>& points, const std::vector<double>& radii);

}  // namespace corvane
