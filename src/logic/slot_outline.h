#pragma once
// A stator slot's outline, the one shape every reader of the slot takes: the
// section drawing, the DXF writer, the 3-D model, the Coil page's packing
// region and fills, the slot-leakage permeance and the stator iron's weight.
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
  double rBore = 0;      // mm, the stator surface at the airgap, where the opening starts

  // Corners 0 .. 5 as drawn above.
  std::array<SlotCorner, 6> corners() const;
  // The corners' rounding radii in the same order: the fillet at the yoke.
  std::array<double, 6> cornerRadii(double scale = 1) const;
  // The angle of slot `i`'s centre line, rad, counted from the top (−y) of a
  // machine with `slots` slots.
  static double centreAngle(int i, int slots);

  // The outline as polygons in millimetres for a slot centred at `theta` rad,
  // each fillet as kFilletSegments straight pieces, corners in the order
  // drawn above. The conductor polygon is corners 0 .. 5, the coil's area;
  // the opening runs from the bore to the tip line, as wide as the opening;
  // the hole is both, the air and copper cut out of the iron, from the bore
  // at the leading side round to the bore at the trailing side.
  std::vector<Pt> conductorPolygon(double theta) const;
  std::vector<Pt> openingPolygon(double theta) const;
  std::vector<Pt> holePolygon(double theta) const;
  // The same polygons in the slot frame: x across the slot (negative on the
  // leading side), y along its centre line from the tip line (y = 0) towards
  // the yoke, whichever way the rotor lies; the opening at y < 0.
  std::vector<Pt> conductorInSlotFrame() const;
  std::vector<Pt> holeInSlotFrame() const;

  // mm^2 of one slot: the conductor polygon; the opening between the tip line
  // and the bore circle (not its chord); the hole, both together.
  double conductorAreaMm2() const;
  double openingAreaMm2() const;
  double holeAreaMm2() const { return conductorAreaMm2() + openingAreaMm2(); }
  // mm^2 of the stator iron's cross-section: its ring less `slots` holes.
  double statorIronAreaMm2(double rIronIn, double rIronOut, int slots) const;
};

// Straight pieces of each fillet in the polygons above.
inline constexpr int kFilletSegments = 6;

// The outline of `g`'s slots (the same for each slot, turned); a slot count
// below one is taken as one.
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

// The closed polygon `points` with its rounded corners (roundCorners) traced
// as `segments` straight pieces of each quadratic curve.
std::vector<Pt> roundedPolygon(const std::vector<Pt>& points, const std::vector<double>& radii,
                               int segments = kFilletSegments);

// Shoelace area of a closed polygon, mm^2 (never negative).
double polygonAreaMm2(const std::vector<Pt>& points);

}  // namespace corvane
