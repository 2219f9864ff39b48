#pragma once
// The stator slot as flat polygons in a local slot frame, and round insulated
// wires packed into them.
//
// Slot frame (mm): x across the slot, y along its centre line from the
// tooth-tip line (y = 0) towards the slot bottom (y > 0); the opening lies at
// y < 0. Both rotor topologies use the same frame. The slot a design packs is
// its slot outline (slot_outline.h), chamfer and fillets included; the
// trapezoid below is a plain shape for packing alone.
#include <cstdint>
#include <string>
#include <vector>

#include "models/geometry.h"
#include "models/point.h"

namespace corvane {

// Largest number of lattice sites one packing attempt scans. A slot far larger
// than its wire pitch (a file with absurd sizes) is treated as one that holds
// nothing, so that no edit can start a scan of billions of sites.
inline constexpr double kMaxPackSites = 4.0e6;

struct Bounds {
  double maxX;
  double maxY;
  double minX;
  double minY;
};

// A closed polygon; the last point joins the first.
struct Region {
  std::vector<Pt> points;

  friend bool operator==(const Region&, const Region&) = default;

  // Extremes over the points; +-infinity (empty range) without points.
  Bounds bounds() const;
  // Shoelace area, mm^2; 0 without points.
  double area() const;
  // Plain average of the vertices (not the area centroid).
  Pt centroid() const;
  // Smallest signed distance from (x, y) to the lines of the edges, normals
  // pointing towards the centroid: inside a convex polygon the distance to the
  // nearest edge, outside negative; +infinity when no edge is longer than 1e-12.
  double clearance(double x, double y) const;
};

struct PackResult {
  bool fits = false;        // every requested wire was placed
  std::vector<Pt> centres;  // placed wire centres, in placement order
  friend bool operator==(const PackResult&, const PackResult&) = default;
};

// The conductor region of `g`'s slots as the slot outline draws it, in the
// slot frame.
Region slotConductorRegion(const Geometry& g);
// The whole slot of `g` (opening, tips, chamfer, fillets, body) in the slot
// frame, from the bore at the leading side round to the bore at the other.
std::vector<Pt> slotHoleOutline(const Geometry& g);
// A trapezoid of the slot's depth and widths: (-w1/2, 0), (w1/2, 0), (w2/2, H), (-w2/2, H).
Region slotTrapezoid(int slots, double rBore, double toothDepthMm, double tipDepthMm, double toothWidthMm,
                     bool outerRotor);
// The 8-point slot outline with the opening below the tooth-tip line.
std::vector<Pt> slotOutlineWithOpening(int slots, double rBore, double slotOpeningMm, double toothDepthMm,
                                       double tipDepthMm, double toothWidthMm, bool outerRotor);
// "vertical" or "horizontal" cut the convex region into two halves a separator
// thickness apart ([left, right] or [lower, upper], lower next to the opening);
// any other text returns [region].
std::vector<Region> applySeparator(const Region& region, const std::string& separator, double thicknessMm);
// Hexagonal packing of `count` wires of diameter `wireDiaMm` into a convex
// region, each at least its radius plus `marginMm` from every edge. Up to six
// lattice offsets are tried; the attempt that placed the most wins.
PackResult packCircles(std::int64_t count, const Region& region, double marginMm, double wireDiaMm);
// Bounding-box area of the placed wires, mm^2 (at least 1e-6); 0 when none.
double windingCuboidAreaMm2(const PackResult& pack, double wireDiaMm);

}  // namespace corvane
