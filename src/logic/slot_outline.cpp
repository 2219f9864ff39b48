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
  const int q = g.slots;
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
  return o;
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
