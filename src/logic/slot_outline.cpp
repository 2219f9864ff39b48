#include "logic/slot_outline.h"

#include <algorithm>
#include <cmath>

#include "models/numeric.h"

namespace corvane {

double slotWidthAt(double r, int slots, double toothWidthMm) {
  return std::max(r * 2 * kPi / slots - toothWidthMm, 0.2);
}

double SlotOutline::centreAngle(int i, int slots) { return 2 * kPi / slots * (i + 0.5) - kPi / 2; }

std::array<SlotCorner, 6> SlotOutline::corners() const {
  return {{{rTip, -halfOpening},
           {rWedge, -halfWedge},
           {rYoke, -halfYoke},
           {rYoke, halfYoke},
           {rWedge, halfWedge},
           {rTip, halfOpening}}};
}

std::array<double, 6> SlotOutline::cornerRadii(double scale) const {
  const double f = filletMm * scale;
  return {0, 0, f, f, 0, 0};
}

SlotOutline slotOutline(const Geometry& g) {
  // A slot count below one (a file can carry it) is held at one, so that the
  // readers of a slotless geometry get a finite slot, not infinite widths.
  const int q = std::max(g.slots, 1);
  const double sigma = g.isOuterRotor() ? -1.0 : 1.0;  // from the bore towards the yoke
  SlotOutline o;
  o.rTip = g.rBore() + sigma * g.toothTipDepthMm;
  o.rYoke = g.rStatorYokeIn();
  const double halfTip = slotWidthAt(o.rTip, q, g.toothWidthMm) / 2;
  o.halfOpening = std::min(halfTip, g.slotOpeningMm / 2);
  // The chamfer's radial length; none when the angle gives nothing sound.
  double chamfer = (halfTip - o.halfOpening) * std::tan(g.toothAngleDeg * kPi / 180);
  if (!(chamfer > 0)) chamfer = 0;
  chamfer = std::min(chamfer, 0.6 * std::abs(o.rYoke - o.rTip));
  o.rWedge = o.rTip + sigma * chamfer;
  o.halfWedge = slotWidthAt(o.rWedge, q, g.toothWidthMm) / 2;
  o.halfYoke = slotWidthAt(o.rYoke, q, g.toothWidthMm) / 2;
  o.filletMm = g.slotFilletMm;
  o.rBore = g.rBore();
  return o;
}

namespace {

Pt polarPt(double r, double a) { return {r * std::cos(a), r * std::sin(a)}; }

// From the bore towards the yoke: +1 for an inner rotor's stator, whose slots
// run outward, -1 for an outer rotor's.
double depthSign(const SlotOutline& o) { return o.rYoke >= o.rBore ? 1.0 : -1.0; }

// Polygon `pts` of a slot centred at angle 0 in the slot frame.
std::vector<Pt> toSlotFrame(const SlotOutline& o, std::vector<Pt> pts) {
  const double sigma = depthSign(o);
  for (Pt& p : pts) p = {p.y, sigma * (p.x - o.rTip)};
  return pts;
}

}  // namespace

std::vector<Pt> SlotOutline::conductorPolygon(double theta) const {
  std::vector<Pt> pts;
  for (const SlotCorner& c : corners()) pts.push_back(polarPt(c.r, c.angle(theta)));
  const std::array<double, 6> radii = cornerRadii();
  return roundedPolygon(pts, std::vector<double>(radii.begin(), radii.end()));
}

std::vector<Pt> SlotOutline::openingPolygon(double theta) const {
  const SlotCorner lead{rBore, -halfOpening}, trail{rBore, halfOpening};
  const SlotCorner tipLead{rTip, -halfOpening}, tipTrail{rTip, halfOpening};
  return {polarPt(lead.r, lead.angle(theta)), polarPt(tipLead.r, tipLead.angle(theta)),
          polarPt(tipTrail.r, tipTrail.angle(theta)), polarPt(trail.r, trail.angle(theta))};
}

std::vector<Pt> SlotOutline::holePolygon(double theta) const {
  const std::vector<Pt> opening = openingPolygon(theta);
  std::vector<Pt> pts{opening.front()};
  for (const Pt& p : conductorPolygon(theta)) {
    if (!(p == pts.back())) pts.push_back(p);
  }
  if (!(opening.back() == pts.back())) pts.push_back(opening.back());
  return pts;
}

std::vector<Pt> SlotOutline::conductorInSlotFrame() const { return toSlotFrame(*this, conductorPolygon(0)); }
std::vector<Pt> SlotOutline::holeInSlotFrame() const { return toSlotFrame(*this, holePolygon(0)); }

double SlotOutline::conductorAreaMm2() const { return polygonAreaMm2(conductorPolygon(0)); }

double SlotOutline::openingAreaMm2() const {
  // The polygon's edge at the bore is a chord; the iron ends on the circle.
  // An inner rotor's chord cuts into the airgap (the sliver is no slot), an
  // outer rotor's into the stator (the sliver is).
  const double alpha = 2 * halfOpening / rBore;
  const double sliver = std::isfinite(alpha) ? rBore * rBore / 2 * (alpha - std::sin(alpha)) : 0.0;
  return polygonAreaMm2(openingPolygon(0)) - depthSign(*this) * sliver;
}

double SlotOutline::statorIronAreaMm2(double rIronIn, double rIronOut, int slots) const {
  const double ring = kPi * (rIronOut * rIronOut - rIronIn * rIronIn);
  return slots > 0 ? ring - slots * holeAreaMm2() : ring;
}

double polygonAreaMm2(const std::vector<Pt>& points) {
  const std::size_t n = points.size();
  double twice = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& a = points[i];
    const Pt& b = points[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

std::vector<Pt> roundedPolygon(const std::vector<Pt>& points, const std::vector<double>& radii, int segments) {
  std::vector<Pt> out;
  const int n = std::max(segments, 1);
  for (const RoundedCorner& c : roundCorners(points, radii)) {
    const Pt a = c.from;
    const Pt p = c.corner;
    const Pt b = c.to;
    out.push_back(a);
    if (!c.rounded) continue;
    for (int j = 1; j <= n; ++j) {
      const double t = static_cast<double>(j) / n;
      const double u = 1 - t;
      out.push_back({u * u * a.x + 2 * u * t * p.x + t * t * b.x, u * u * a.y + 2 * u * t * p.y + t * t * b.y});
    }
  }
  return out;
}

std::vector<RoundedCorner> roundCorners(const std::vector<Pt>& points, const std::vector<double>& radii) {
  std::vector<RoundedCorner> out;
  const std::size_t n = points.size();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Pt p = points[i];
    const Pt a = points[(i + n - 1) % n];
    const Pt b = points[(i + 1) % n];
    const double r = i < radii.size() && std::isfinite(radii[i]) ? radii[i] : 0.0;
    RoundedCorner c{p, p, p, r > 0};
    const double d1 = std::hypot(p.x - a.x, p.y - a.y);
    if (d1 >= 1e-6) {
      const double t = std::min(r, d1 / 2);
      c.from = {p.x - (p.x - a.x) / d1 * t, p.y - (p.y - a.y) / d1 * t};
    }
    const double d2 = std::hypot(b.x - p.x, b.y - p.y);
    if (d2 >= 1e-6) {
      const double t = std::min(r, d2 / 2);
      c.to = {p.x + (b.x - p.x) / d2 * t, p.y + (b.y - p.y) / d2 * t};
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace corvane
