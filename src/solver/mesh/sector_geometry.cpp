#include "mesh/sector_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;

double clamp01(double k) { return k < 0.0 ? 0.0 : (k > 1.0 ? 1.0 : k); }

}  // namespace

bool compute_radii(const MachineGeometry& g, MachineRadii& r) {
  r = MachineRadii{};
  const double p = static_cast<double>(g.pole_pairs);
  const double dsi2 = g.stator_inner_d / 2.0;
  const double dso2 = g.stator_outer_d / 2.0;
  const double alpha = g.magnet_arc_deg * kPi / 180.0 / std::max(p, 1.0) / 2.0;
  r.magnet_half_arc = alpha;
  r.pole_offset = -(kPi / 2.0) / (2.0 * p);
  r.slot_pitch = kTwoPi / static_cast<double>(g.slots);
  if (g.outer_rotor == 1) {
    // A shaft no wider than MIN_SHAFT_D is none: the yoke is a disc then
    // (a NaN diameter stays NaN and fails below).
    const double shaft_r = g.stator_inner_d <= MIN_SHAFT_D ? 0.0 : dsi2;
    r.outer_rotor = 1;
    r.inner_radius = shaft_r;
    r.gap_stator_radius = dso2;
    r.gap = corvane::airgapBand(dso2, g.airgap, true);
    r.slot_bottom_radius = dso2 - g.tooth_depth;
    r.stator_back_radius = shaft_r;
    // The stator iron runs from the slot bottoms down to its inner circle,
    // the shaft it sits on. Slots that end on that circle (a stator of teeth
    // alone, as a caller may still give) can differ from it by a rounding
    // once converted to metres; they are one circle then, so that no sliver
    // of yoke is meshed.
    if (std::fabs(r.slot_bottom_radius - shaft_r) <= GEOM_EPS) r.slot_bottom_radius = shaft_r;
    r.magnet_outer_radius = r.gap.outer + g.magnet_height;
    r.rotor_surface_radius = g.rotor_outer_d / 2.0;
    r.magnet_chord = r.gap.outer;
    r.flat_bottom = 1;
    r.r_min = r.inner_radius;
    r.r_max = g.rotor_outer_d / 2.0;
  } else {
    r.outer_rotor = 0;
    r.inner_radius = shaft_diameter(g.shaft_d, g.stator_inner_d, g.airgap, g.magnet_height) / 2.0;
    r.gap_stator_radius = dsi2;
    r.gap = corvane::airgapBand(dsi2, g.airgap, false);
    r.slot_bottom_radius = dsi2 + g.tooth_depth;
    r.stator_back_radius = dso2;
    r.magnet_outer_radius = r.gap.inner;
    r.rotor_surface_radius = r.gap.inner - g.magnet_height;
    r.magnet_chord = r.rotor_surface_radius * std::cos(alpha);
    r.flat_bottom = g.magnet_type == 1 ? 0 : 1;
    r.r_min = r.inner_radius;
    r.r_max = dso2;
  }
  r.slot = slot_law(g, r);
  // False for NaN radii too.
  return r.r_max > r.r_min + GEOM_EPS;
}

bool radii_resolvable(const MachineGeometry& g, const MachineRadii& r) {
  // Each band as (inner edge, outer edge); the negated comparison also
  // rejects NaN.
  auto wide = [](double lo, double hi) { return hi - lo > MIN_BAND_WIDTH; };
  if (!r.outer_rotor) {
    return wide(r.gap.inner, r.gap.outer) && wide(r.inner_radius, r.rotor_surface_radius) &&
           wide(r.gap_stator_radius + g.tooth_tip_depth, r.slot_bottom_radius);
  }
  return wide(r.gap.inner, r.gap.outer) && wide(r.magnet_outer_radius, r.rotor_surface_radius) &&
         wide(r.slot_bottom_radius, r.gap_stator_radius - g.tooth_tip_depth);
}

GeometryFit geometry_fit(const MachineGeometry& g, const MachineRadii& r) {
  // Each test is written as the condition that holds, negated, so that a
  // NaN operand fails it.
  auto wide = [](double lo, double hi) { return hi - lo > MIN_BAND_WIDTH; };
  // An outer rotor's slots may end on the stator's inner circle (a stator
  // of teeth alone); any other yoke is resolvable or none.
  const bool yoke =
      r.outer_rotor ? r.slot_bottom_radius == r.stator_back_radius || wide(r.stator_back_radius, r.slot_bottom_radius)
                    : wide(r.slot_bottom_radius, r.stator_back_radius);
  if (!yoke) return FIT_NO_STATOR_YOKE;
  if (!(g.tooth_depth > 0.0) || !(g.tooth_tip_depth >= 0.0)) return FIT_SLOT_OUTSIDE_STATOR;
  if (!(g.tooth_width > MIN_BAND_WIDTH)) return FIT_NO_TOOTH;
  const double r_ref = r.outer_rotor ? r.gap.outer : r.rotor_surface_radius;
  if (!(2.0 * r.magnet_half_arc * r_ref > MIN_BAND_WIDTH)) return FIT_MAGNET_ARC_UNRESOLVABLE;
  if (!(g.magnet_height > MIN_BAND_WIDTH)) return FIT_MAGNET_HEIGHT_UNRESOLVABLE;
  if (!(g.slot_opening > MIN_BAND_WIDTH)) return FIT_SLOT_CLOSED;
  return FIT_OK;
}

double wrap_2pi(double a) {
  if (!std::isfinite(a)) return 0.0;
  if (a < -kTwoPi || a >= 2.0 * kTwoPi) a = std::fmod(a, kTwoPi);
  while (a < 0.0) a += kTwoPi;  // at most twice after the reduction
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}

double wrap_pi(double a) {
  if (!std::isfinite(a)) return 0.0;
  if (a > 3.0 * kPi || a < -3.0 * kPi) a = std::fmod(a, kTwoPi);
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

double pole_centre(const MachineGeometry& g, const MachineRadii& r, int k) {
  const double tau = kTwoPi / (2.0 * static_cast<double>(g.pole_pairs));
  return wrap_2pi(static_cast<double>(k) * tau + r.pole_offset);
}

int pole_index(const MachineGeometry& g, const MachineRadii& r, double angle, double* local) {
  const long long np = 2LL * g.pole_pairs;
  if (np < 1) {
    if (local) *local = 0.0;
    return 0;
  }
  const double tau = kTwoPi / static_cast<double>(np);
  const double x = wrap_2pi(angle - r.pole_offset);
  // x is in [0, 2 pi), so the quotient lies in [0, 2p + 1): safe to convert.
  const double q = std::floor((tau / 2.0 + x) / tau);
  long long k = std::isfinite(q) ? static_cast<long long>(q) : 0;
  k = (np + (k % np)) % np;
  const double c = wrap_2pi(static_cast<double>(k) * tau + r.pole_offset);
  if (local) *local = wrap_pi(wrap_2pi(angle) - c);
  return static_cast<int>(k);
}

double magnet_bottom_radius(const MachineGeometry&, const MachineRadii& r, double x) {
  if (r.outer_rotor) return r.magnet_outer_radius;
  x = wrap_pi(x);
  const double c = std::cos(x);
  if (r.flat_bottom != 0 && std::fabs(x) <= r.magnet_half_arc && c >= 1e-6)
    return std::min(r.rotor_surface_radius, r.magnet_chord / c);
  return r.rotor_surface_radius;
}

namespace {

// The point at radius rho on the segment from (au, av) to (bu, bv), whose
// distance from the axis runs monotonically from one end to the other; its
// angle from the u axis.
double segment_angle_at(double au, double av, double bu, double bv, double rho) {
  const double du = bu - au, dv = bv - av;
  const double a = du * du + dv * dv;
  if (!(a > 0.0)) return std::atan2(av, au);
  const double b = au * du + av * dv;
  const double c = au * au + av * av - rho * rho;
  const double disc = std::sqrt(std::max(0.0, b * b - a * c));
  double s = (-b + disc) / a;
  if (!(s >= -1e-9 && s <= 1.0 + 1e-9)) s = (-b - disc) / a;
  s = std::clamp(s, 0.0, 1.0);
  return std::atan2(av + s * dv, au + s * du);
}

}  // namespace

SlotLaw slot_law(const MachineGeometry& g, const MachineRadii& r) {
  const double q = static_cast<double>(std::max(g.slots, 1));
  auto half_width = [&](double s) { return std::max(kTwoPi * s / q - g.tooth_width, MIN_SLOT_WIDTH) / 2.0; };
  SlotLaw law;
  law.sigma = r.outer_rotor ? -1.0 : 1.0;
  law.r_gap = r.gap_stator_radius;
  law.r_tip = r.gap_stator_radius + law.sigma * g.tooth_tip_depth;
  law.r_bottom = r.slot_bottom_radius;
  const double half_tip = half_width(law.r_tip);
  law.half_opening = std::min(half_tip, g.slot_opening / 2.0);
  // The chamfer widens the opening to the body at the tooth angle, over at
  // most 0.6 of the slot's depth; none where the angle gives nothing sound.
  double chamfer = (half_tip - law.half_opening) * std::tan(g.tip_chamfer_angle);
  if (!(chamfer > 0.0)) chamfer = 0.0;
  chamfer = std::min(chamfer, 0.6 * std::fabs(law.r_bottom - law.r_tip));
  law.r_wedge = law.r_tip + law.sigma * chamfer;
  const double radius[3] = {law.r_tip, law.r_wedge, law.r_bottom};
  const double offset[3] = {law.half_opening, half_width(law.r_wedge), half_width(law.r_bottom)};
  for (int i = 0; i < 3; ++i) {
    const double phi = radius[i] > 0.0 ? offset[i] / radius[i] : 0.0;
    law.u[i] = radius[i] * std::cos(phi);
    law.v[i] = radius[i] * std::sin(phi);
  }
  // The fillet at corner 2, held to half of each edge it rounds (the side
  // from corner 1 and the bottom to the mirror corner).
  const double du = law.u[2] - law.u[1], dv = law.v[2] - law.v[1];
  const double side = std::hypot(du, dv);
  const double t_side = side > 0.0 ? std::min(g.slot_fillet, side / 2.0) / side : 0.0;
  law.fu = law.u[2] - du * t_side;
  law.fv = law.v[2] - dv * t_side;
  law.tu = law.u[2];
  law.tv = law.v[2] - std::min(g.slot_fillet, law.v[2]);
  law.r_fillet = std::hypot(law.fu, law.fv);
  law.r_lowest = law.u[2];
  // The straight bottom lies inside the stator (an inner rotor's is nearer
  // the bore than the circle; an outer rotor's dips below it, into the yoke,
  // which must hold it); else the slot-bottom circle is the bottom.
  law.straight_bottom = !r.outer_rotor || law.r_lowest > r.stator_back_radius + MIN_BAND_WIDTH;
  if (!law.straight_bottom) {
    law.fu = law.u[2];
    law.fv = law.v[2];
    law.tu = law.u[2];
    law.tv = law.v[2];
    law.r_fillet = law.r_bottom;
    law.r_lowest = law.r_bottom;
  }
  return law;
}

double SlotLaw::side_angle(double rho) const {
  const double d = (rho - r_gap) * sigma;  // depth into the stator from the bore
  if (d < (r_tip - r_gap) * sigma + GEOM_EPS) return half_opening / std::max(rho, 1e-9);
  if (d < (r_wedge - r_gap) * sigma) return segment_angle_at(u[0], v[0], u[1], v[1], rho);
  return segment_angle_at(u[1], v[1], fu, fv, rho);
}

void SlotLaw::fillet_point(double s, double& pu, double& pv) const {
  const double a = (1.0 - s) * (1.0 - s), b = 2.0 * (1.0 - s) * s, c = s * s;
  pu = a * fu + b * u[2] + c * tu;
  pv = a * fv + b * v[2] + c * tv;
}

bool SlotLaw::coil_contains(double pu, double pv) const {
  pv = std::fabs(pv);
  // Beyond the straight bottom (or the bottom circle).
  if (straight_bottom) {
    if (!((u[2] - pu) * sigma > 0.0)) return false;
  } else if (!((r_bottom - std::hypot(pu, pv)) * sigma > 0.0)) {
    return false;
  }
  // Inside the sides: the chamfer, then the body, as straight lines in u.
  auto across = [&](double au, double av, double bu, double bv) {
    const double t = (pu - au) / (bu - au);
    return av + std::clamp(t, 0.0, 1.0) * (bv - av);
  };
  const double w = (pu - u[1]) * sigma < 0.0 ? (std::fabs(u[1] - u[0]) > 0.0 ? across(u[0], v[0], u[1], v[1]) : v[0])
                                             : across(u[1], v[1], u[2], v[2]);
  if (!(pv < w)) return false;
  if (!straight_bottom) return true;
  // Not in the corner the fillet cuts off: inside the triangle F, corner 2,
  // T and beyond the curve (barycentric l1^2 > 4 l0 l2 on the corner's side).
  const double x0 = fu - pu, y0 = fv - pv, x1 = u[2] - pu, y1 = v[2] - pv, x2 = tu - pu, y2 = tv - pv;
  const double area = (u[2] - fu) * (tv - fv) - (tu - fu) * (v[2] - fv);
  if (!(std::fabs(area) > 0.0)) return true;
  const double l0 = (x1 * y2 - x2 * y1) / area, l1 = (x2 * y0 - x0 * y2) / area, l2 = (x0 * y1 - x1 * y0) / area;
  if (l0 < 0.0 || l1 < 0.0 || l2 < 0.0) return true;
  return !(l1 * l1 > 4.0 * l0 * l2);
}

double slot_half_angle(const MachineGeometry&, const MachineRadii& r, double rr) {
  const double gap = r.gap_stator_radius;
  const double beyond = r.outer_rotor ? rr - gap : gap - rr;
  if (beyond >= -GEOM_EPS) return r.slot.half_opening / std::max(gap, 1e-6);
  return r.slot.side_angle(rr);
}

int in_slot(const MachineGeometry& g, const MachineRadii& r, double angle, double rr) {
  const double centre = (std::floor(angle / r.slot_pitch) + 0.5) * r.slot_pitch;
  const double delta = wrap_pi(angle - centre);
  const SlotLaw& law = r.slot;
  if ((rr - law.r_tip) * law.sigma < GEOM_EPS) return slot_half_angle(g, r, rr) > std::fabs(delta) ? 1 : 0;
  return law.coil_contains(rr * std::cos(delta), rr * std::sin(delta)) ? 1 : 0;
}

double magnet_top_radius(const MachineGeometry& g, const MachineRadii& r, double x) {
  if (r.outer_rotor) return r.magnet_outer_radius;
  const double hm = g.magnet_height;
  const double u = r.magnet_half_arc > 1e-12 ? x / r.magnet_half_arc : 0.0;
  const double c = std::cos(x);
  double top;
  if (g.magnet_type == 2) {
    top = c > 1e-6 ? (hm + r.magnet_chord) / c : r.magnet_outer_radius;
  } else {
    const double k0 = clamp01(g.magnet_reduction);
    const double k = g.magnet_type == 1 ? k0 : 0.3 + 0.7 * k0;
    top = r.rotor_surface_radius + hm * std::max(0.0, 1.0 - k * u * u);
  }
  return std::min(r.magnet_outer_radius, top);
}

int classify_region(const MachineGeometry& g, const MachineRadii& r, double angle, double rr, double rotor_angle) {
  const double eps = GEOM_EPS;
  const double th = wrap_2pi(angle);
  if (!r.outer_rotor) {
    if (rr >= r.stator_back_radius - eps) return corvane::kRegionStatorIron;
    if (rr <= r.inner_radius + eps) return corvane::kRegionNone;
    if (rr >= r.slot_bottom_radius - eps) return corvane::kRegionStatorIron;
    if (rr >= r.gap_stator_radius + g.tooth_tip_depth - eps)
      return in_slot(g, r, th, rr) ? corvane::kRegionCoil : corvane::kRegionStatorIron;
    if (rr >= r.gap_stator_radius - eps)
      return in_slot(g, r, th, rr) ? corvane::kRegionAir : corvane::kRegionStatorIron;
    if (rr >= r.magnet_outer_radius - eps) return corvane::kRegionAir;
    double x = 0.0;
    pole_index(g, r, wrap_pi(th - rotor_angle), &x);
    if (std::fabs(x) <= r.magnet_half_arc) {
      const double b = magnet_bottom_radius(g, r, x);
      if (std::max(r.inner_radius, b) - eps <= rr && rr <= magnet_top_radius(g, r, x) + eps)
        return corvane::kRegionMagnet;
    }
    return rr <= magnet_bottom_radius(g, r, x) + eps ? corvane::kRegionRotorIron : corvane::kRegionAir;
  }
  if (rr <= r.stator_back_radius + eps) return corvane::kRegionStatorIron;
  if (rr >= r.rotor_surface_radius - eps) return corvane::kRegionRotorIron;
  if (rr <= r.slot.r_lowest + eps) return corvane::kRegionStatorIron;
  if (rr <= r.gap_stator_radius - g.tooth_tip_depth - eps)
    return in_slot(g, r, th, rr) ? corvane::kRegionCoil : corvane::kRegionStatorIron;
  if (rr <= r.gap_stator_radius + eps) return in_slot(g, r, th, rr) ? corvane::kRegionAir : corvane::kRegionStatorIron;
  if (rr <= r.gap.outer + eps) return corvane::kRegionAir;
  double x = 0.0;
  pole_index(g, r, wrap_pi(th - rotor_angle), &x);
  if (std::fabs(x) <= r.magnet_half_arc && r.gap.outer - eps <= rr && rr <= r.magnet_outer_radius + eps)
    return corvane::kRegionMagnet;
  return rr >= r.magnet_outer_radius - eps ? corvane::kRegionRotorIron : corvane::kRegionAir;
}

int magnet_outline_size(const MachineGeometry& g, const MachineRadii& r, int n) {
  n = std::max(n, 1);
  if (r.outer_rotor || g.magnet_type == 1) return 2 * (n + 1);
  if (g.magnet_type == 2) return 4;
  return n + 3;
}

int magnet_outline(const MachineGeometry& g, const MachineRadii& r, double phi0, double* x, double* y, int* count,
                   int n) {
  n = std::max(n, 1);
  const double r0 = r.outer_rotor ? r.gap.outer : r.rotor_surface_radius;
  // Outer-rotor magnets are plain arc segments (as the classifier sees
  // them): constant thickness whatever the type and reduction.
  const double k = r.outer_rotor ? 0.0 : clamp01(g.magnet_reduction);
  const double alpha = r.magnet_half_arc;
  const double hm = g.magnet_height;
  const double s = r0 * std::sin(alpha);
  const double c = r.magnet_chord;
  int m = 0;
  auto polar = [&](double ang, double rad) {
    x[m] = rad * std::cos(ang);
    y[m] = rad * std::sin(ang);
    ++m;
  };
  auto u_of = [&](int i) { return 2.0 * i / n - 1.0; };
  if (r.outer_rotor || g.magnet_type == 1) {
    for (int i = 0; i <= n; ++i) {
      const double u = u_of(i);
      polar(u * alpha, r0 + hm * (1.0 - k * u * u));
    }
    for (int i = n; i >= 0; --i) polar(u_of(i) * alpha, r0);
  } else if (g.magnet_type == 2) {
    const double t = (1.0 - k / 2.0) * s;
    x[0] = c;
    y[0] = -s;
    x[1] = c;
    y[1] = s;
    x[2] = c + hm;
    y[2] = t;
    x[3] = c + hm;
    y[3] = -t;
    m = 4;
  } else {
    const double kk = 0.3 + 0.7 * k;
    for (int i = 0; i <= n; ++i) {
      const double u = u_of(i);
      polar(u * alpha, r0 + hm * (1.0 - kk * u * u));
    }
    x[m] = c;
    y[m] = s;
    ++m;
    x[m] = c;
    y[m] = -s;
    ++m;
  }
  const double cp = std::cos(phi0), sp = std::sin(phi0);
  for (int i = 0; i < m; ++i) {
    const double xi = x[i], yi = y[i];
    x[i] = xi * cp - yi * sp;
    y[i] = xi * sp + yi * cp;
  }
  *count = m;
  return 0;
}
