#include "logic/airgap_sampling.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "models/numeric.h"

namespace corvane {
namespace {

struct Corner {
  double x, y;
};

// Barycentric coordinates of p in the triangle (a, b, c); false when the
// triangle is degenerate.
bool barycentric(const Corner& a, const Corner& b, const Corner& c, const Corner& p, double (&l)[3]) {
  const double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  l[0] = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / det;
  l[1] = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / det;
  l[2] = 1.0 - l[0] - l[1];
  return true;
}

}  // namespace

AirgapSamples sampleAirgapCircle(const FieldTriangles& field, double radius, const std::vector<double>& anglesDeg) {
  AirgapSamples out;
  if (!(radius > 0.0) || !std::isfinite(radius)) return out;
  const std::size_t elems = std::min({field.triangles.size() / 3, field.bx.size(), field.by.size()});
  const std::size_t nodes = field.nodesXy.size() / 2;

  // Only the elements the circle passes near: their corners' radii straddle it.
  struct Element {
    Corner c[3];
    double bx, by;
  };
  std::vector<Element> ring;
  for (std::size_t e = 0; e < elems; ++e) {
    Element el{};
    double rMin = INFINITY, rMax = -INFINITY;
    bool valid = true;
    for (std::size_t k = 0; k < 3 && valid; ++k) {
      const std::int32_t n = field.triangles[3 * e + k];
      valid = n >= 0 && static_cast<std::size_t>(n) < nodes;
      if (!valid) break;
      el.c[k] = {field.nodesXy[2 * static_cast<std::size_t>(n)], field.nodesXy[2 * static_cast<std::size_t>(n) + 1]};
      const double r = std::hypot(el.c[k].x, el.c[k].y);
      rMin = std::min(rMin, r);
      rMax = std::max(rMax, r);
    }
    // An edge can pass closer to the centre than both its ends, by less than
    // the element's size: the slack keeps such elements.
    const double slack = 1e-9 * radius + (rMax - rMin);
    if (!valid || rMin > radius + slack || rMax < radius - slack) continue;
    el.bx = field.bx[e];
    el.by = field.by[e];
    ring.push_back(el);
  }

  // A point on a shared edge is inside both elements to within rounding.
  constexpr double kEdgeTolerance = 1e-9;
  out.angleDeg.reserve(anglesDeg.size());
  out.brT.reserve(anglesDeg.size());
  out.btT.reserve(anglesDeg.size());
  for (const double deg : anglesDeg) {
    const double th = deg * kPi / 180.0;
    const double cs = std::cos(th), sn = std::sin(th);
    const Corner p{radius * cs, radius * sn};
    double sx = 0.0, sy = 0.0;
    int hits = 0;
    for (const Element& el : ring) {
      double l[3];
      if (!barycentric(el.c[0], el.c[1], el.c[2], p, l)) continue;
      // Negated, so that a point that is not a number is in no element.
      if (!(l[0] >= -kEdgeTolerance && l[1] >= -kEdgeTolerance && l[2] >= -kEdgeTolerance)) continue;
      sx += el.bx;
      sy += el.by;
      ++hits;
    }
    if (hits == 0) continue;  // also for an angle that is not finite
    const double bx = sx / hits, by = sy / hits;
    out.angleDeg.push_back(deg);
    out.brT.push_back(bx * cs + by * sn);
    out.btT.push_back(-bx * sn + by * cs);
  }
  return out;
}

AirgapSamples airgapOverElecPeriod(const FieldTriangles& field, double radius, int polePairs, int slots,
                                   double stepElecDeg) {
  if (!(stepElecDeg > 0.0) || !(360.0 / stepElecDeg <= double(1 << 20))) return {};
  const std::int64_t pp = std::max(polePairs, 1);
  const std::int64_t g = std::max<std::int64_t>(std::gcd(static_cast<std::int64_t>(slots), 2 * pp), 1);
  const double sectorDeg = 360.0 / static_cast<double>(g);
  // Neighbouring sectors carry the field with the opposite sign when a sector
  // holds an odd number of poles.
  const bool antiPeriodic = (2 * pp / g) % 2 == 1;

  const auto count = static_cast<std::size_t>(std::ceil(360.0 / stepElecDeg - 1e-9));
  std::vector<double> elec, local;
  std::vector<bool> negate;
  for (std::size_t k = 0; k < count; ++k) {
    const double e = static_cast<double>(k) * stepElecDeg;
    if (e >= 360.0) break;
    const double mech = e / static_cast<double>(pp);
    const double copy = std::floor(mech / sectorDeg + 1e-12);
    elec.push_back(e);
    local.push_back(std::max(0.0, mech - copy * sectorDeg));
    negate.push_back(antiPeriodic && std::fmod(copy, 2.0) == 1.0);
  }
  const AirgapSamples atLocal = sampleAirgapCircle(field, radius, local);

  // Samples come back in order, some perhaps left out: match them by angle.
  AirgapSamples out;
  std::size_t j = 0;
  for (std::size_t k = 0; k < local.size() && j < atLocal.angleDeg.size(); ++k) {
    if (atLocal.angleDeg[j] != local[k]) continue;
    const double sign = negate[k] ? -1.0 : 1.0;
    out.angleDeg.push_back(elec[k]);
    out.brT.push_back(sign * atLocal.brT[j]);
    out.btT.push_back(sign * atLocal.btT[j]);
    ++j;
  }
  return out;
}

}  // namespace corvane
