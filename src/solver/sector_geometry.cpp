/*
 * Derives the circles of a motor cross-section from its dimensions and tells which material lies
 * at a given angle and radius. compute_radii comes first, with at least one slot and one pole
 * pair, since the other geometry functions read the MachineRadii it fills; radii_resolvable and
 * geometry_fit then judge whether those radii can be meshed. classify_region combines the slot
 * law, for the fixed stator, with the pole lookup and the magnet's edge curves, for the turning
 * rotor. magnet_outline draws the magnet as a polygon from the same radii. Nothing is kept between
 * calls; lengths are in metres and angles in radians, except magnet_arc_deg.
 */
#include "sector_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;

// NaN fails both comparisons and comes back unchanged.
double clamp01(double k) { return k < 0.0 ? 0.0 : (k > 1.0 ? 1.0 : k); }

}  // namespace

bool compute_radii(const MachineGeometry& g, MachineRadii& r) {
  r = MachineRadii{};
  const double p = static_cast<double>(g.pole_pairs);
  const double dsi2 = g.stator_inner_d / 2.0;
  const double dso2 = g.stator_outer_d / 2.0;
  // The arc is given in degrees over one pole pair, so 180 fills a whole pole. With 120 and 4 pole
  // pairs the magnet spans 30 degrees, and this half arc is 15 degrees.
  const double alpha = g.magnet_arc_deg * kPi / 180.0 / std::max(p, 1.0) / 2.0;
  r.magnet_half_arc = alpha;
  // A quarter of the pole pitch: with 4 pole pairs the pitch is 45 degrees and pole 0 is centred
  // at -11.25 degrees.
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
    // On an outer rotor this is the outside of the iron ring, and the magnets sit on its inner
    // side; on an inner rotor it is the iron surface beneath the magnets.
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
    // Distance from the axis to the straight line joining the magnet's two bottom corners. A 50 mm
    // surface and a 15 degree half arc give 48.3 mm.
    r.magnet_chord = r.rotor_surface_radius * std::cos(alpha);
    r.flat_bottom = g.magnet_type == 1 ? 0 : 1;
    r.r_min = r.inner_radius;
    r.r_max = dso2;
  }
  // False for NaN radii too.
  return r.r_max > r.r_min + GEOM_EPS;
}

// Checks the airgap, the rotor iron and the slot below the tooth tips; the yoke and the magnet are
// left to geometry_fit.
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
  // The first test that fails decides the reason, so a design with several faults reports only the
  // earliest one here.
  if (!yoke) return FIT_NO_STATOR_YOKE;
  if (!(g.tooth_depth > 0.0) || !(g.tooth_tip_depth >= 0.0)) return FIT_SLOT_OUTSIDE_STATOR;
  if (!(g.tooth_width > MIN_BAND_WIDTH)) return FIT_NO_TOOTH;
  // The arc is measured where the magnet is narrowest: at the gap side on an outer rotor, on the
  // iron surface on an inner one.
  const double r_ref = r.outer_rotor ? r.gap.outer : r.rotor_surface_radius;
  if (!(2.0 * r.magnet_half_arc * r_ref > MIN_BAND_WIDTH)) return FIT_MAGNET_ARC_UNRESOLVABLE;
  if (!(g.magnet_height > MIN_BAND_WIDTH)) return FIT_MAGNET_HEIGHT_UNRESOLVABLE;
  if (!(g.slot_opening > MIN_BAND_WIDTH)) return FIT_SLOT_CLOSED;
  return FIT_OK;
}

// Result in [0, 2 pi), or 0 for a value that is not finite. The order of the loops matters: a tiny
// negative angle such as -1e-20 rounds to exactly 2 pi when a turn is added, and the second loop
// then brings it to 0.
double wrap_2pi(double a) {
  if (!std::isfinite(a)) return 0.0;
  if (a < -kTwoPi || a >= 2.0 * kTwoPi) a = std::fmod(a, kTwoPi);
  while (a < 0.0) a += kTwoPi;  // at most twice after the reduction
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}

// Result in [-pi, pi] with both ends kept, so pi and -pi are not folded into one value. fmod
// spares the loops a long run on a large angle.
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

// Finds the pole whose centre is nearest and, when local is given, the signed angle from that
// centre. With 4 pole pairs, angle 0 gives x = 11.25 degrees, (22.5 + 11.25) / 45 = 0.75, so pole
// 0 and a local angle of 11.25 degrees.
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
  // The last half pitch before a full turn gives k = np, which is pole 0 again.
  k = (np + (k % np)) % np;
  const double c = wrap_2pi(static_cast<double>(k) * tau + r.pole_offset);
  // The difference is wrapped because pole 0's centre is stored as 348.75 degrees in that example,
  // and angle 0 must come out 11.25 degrees past it.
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

// Half the angle the slot opening or winding space takes at radius rr. add_slot_outline traces
// this same law, so a change here moves the mesh edges and the material together.
double slot_half_angle(const MachineGeometry& g, const MachineRadii& r, double rr) {
  const double q = static_cast<double>(g.slots);
  const double rho = std::max(rr, 1e-9);
  // The slot pitch along the circle less one tooth, never below 0.2 mm. With 12 slots and 10 mm
  // teeth at radius 50 mm: 26.18 - 10 = 16.18 mm, a half angle of 0.162.
  auto width = [&](double s) { return std::max(kTwoPi * s / q - g.tooth_width, 0.0002); };
  const double o = g.slot_opening / 2.0;
  const double gap = r.gap_stator_radius;
  if (!r.outer_rotor) {
    const double r_tip = gap + g.tooth_tip_depth;
    const double depth = r.slot_bottom_radius - r_tip;
    if (rho <= gap + GEOM_EPS) return o / std::max(gap, 1e-6);
    if (rho < r_tip + GEOM_EPS) return std::min(o, width(r_tip) / 2.0 * r_tip / rho) / rho;
    // The wedge zone, the first 35 % of the depth below the tips, moves from the opening towards
    // the full width. t only reaches 0.35 at its end, so the law can jump there, and the outline
    // adds a step for it.
    if (rho < r_tip + 0.35 * depth) {
      const double a = std::min(o, width(rho) / 2.0 * r_tip / rho) / rho;
      const double t = (rho - r_tip) / std::max(depth, 1e-9);
      return a + t * (width(rho) / (2.0 * rho) - a);
    }
    return width(rho) / (2.0 * rho);
  }
  if (rho >= gap - GEOM_EPS) return o / std::max(gap, 1e-6);
  return width(rho) / (2.0 * rho);
}

int in_slot(const MachineGeometry& g, const MachineRadii& r, double angle, double rr) {
  // Slots are centred at half pitches, so angle 0 is the middle of a tooth. With 12 slots, 40
  // degrees falls in slot 1, centred at 45 degrees.
  const double centre = (std::floor(angle / r.slot_pitch) + 0.5) * r.slot_pitch;
  const double delta = wrap_pi(angle - centre);
  return slot_half_angle(g, r, rr) > std::fabs(delta) ? 1 : 0;
}

double magnet_top_radius(const MachineGeometry& g, const MachineRadii& r, double x) {
  if (r.outer_rotor) return r.magnet_outer_radius;
  const double hm = g.magnet_height;
  // Position across the magnet: 0 at the centre, -1 and 1 at the edges.
  const double u = r.magnet_half_arc > 1e-12 ? x / r.magnet_half_arc : 0.0;
  const double c = std::cos(x);
  double top;
  if (g.magnet_type == 2) {
    // A flat top runs parallel to the chord, one magnet height above it.
    top = c > 1e-6 ? (hm + r.magnet_chord) / c : r.magnet_outer_radius;
  } else {
    const double k0 = clamp01(g.magnet_reduction);
    // k is the share of the height lost at the edges. A 4 mm magnet with k = 0.5 is 2 mm high
    // there; types other than 1 and 2 lose at least 0.3.
    const double k = g.magnet_type == 1 ? k0 : 0.3 + 0.7 * k0;
    top = r.rotor_surface_radius + hm * std::max(0.0, 1.0 - k * u * u);
  }
  // A flat top would cross the rotor circle near its ends: 52.3 / cos 15 degrees is 54.1 mm
  // against a circle of 54 mm.
  return std::min(r.magnet_outer_radius, top);
}

// The tests run from circle to circle, so each relies on the ones before it having failed; moving
// one changes what the later ones mean. eps settles points on a shared circle, for instance giving
// the bore to the stator and not to the airgap.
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
    // Subtracting rotor_angle brings the point into the rotor's own frame, while the stator tests
    // above use the unturned angle.
    pole_index(g, r, wrap_pi(th - rotor_angle), &x);
    if (std::fabs(x) <= r.magnet_half_arc) {
      const double b = magnet_bottom_radius(g, r, x);
      if (std::max(r.inner_radius, b) - eps <= rr && rr <= magnet_top_radius(g, r, x) + eps)
        return corvane::kRegionMagnet;
    }
    // Outside the magnet the bottom radius still divides the two: iron up to it, air beside and
    // above the magnet.
    return rr <= magnet_bottom_radius(g, r, x) + eps ? corvane::kRegionRotorIron : corvane::kRegionAir;
  }
  if (rr <= r.stator_back_radius + eps) return corvane::kRegionStatorIron;
  if (rr >= r.rotor_surface_radius - eps) return corvane::kRegionRotorIron;
  if (rr <= r.slot_bottom_radius + eps) return corvane::kRegionStatorIron;
  if (rr <= r.gap_stator_radius - g.tooth_tip_depth - eps)
    return in_slot(g, r, th, rr) ? corvane::kRegionCoil : corvane::kRegionStatorIron;
  if (rr <= r.gap_stator_radius + eps) return in_slot(g, r, th, rr) ? corvane::kRegionAir : corvane::kRegionStatorIron;
  if (rr <= r.gap.outer + eps) return corvane::kRegionAir;
  double x = 0.0;
  pole_index(g, r, wrap_pi(th - rotor_angle), &x);
  // The outer-rotor magnet is a plain ring segment, so its two radii are compared directly and the
  // edge functions are not needed.
  if (std::fabs(x) <= r.magnet_half_arc && r.gap.outer - eps <= rr && rr <= r.magnet_outer_radius + eps)
    return corvane::kRegionMagnet;
  return rr >= r.magnet_outer_radius - eps ? corvane::kRegionRotorIron : corvane::kRegionAir;
}

// Points magnet_outline writes for the same n. x and y must hold at least this many, as it does
// not check. n = 8 gives 18 for arcs, 4 for the flat type and 11 for a curved top on a flat
// bottom.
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
  // Maps i = 0 .. n onto -1 .. 1, so both edges of the magnet are exact vertices.
  auto u_of = [&](int i) { return 2.0 * i / n - 1.0; };
  if (r.outer_rotor || g.magnet_type == 1) {
    for (int i = 0; i <= n; ++i) {
      const double u = u_of(i);
      polar(u * alpha, r0 + hm * (1.0 - k * u * u));
    }
    for (int i = n; i >= 0; --i) polar(u_of(i) * alpha, r0);
  } else if (g.magnet_type == 2) {
    // Half width of the top face: k = 0 leaves a rectangle, k = 1 a top half as wide as the
    // bottom.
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
    // Must stay equal to the factor in magnet_top_radius, or the drawn top leaves the one the
    // classifier uses.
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
    // Both old coordinates are copied first, since y needs the x from before the turn.
    const double xi = x[i], yi = y[i];
    x[i] = xi * cp - yi * sp;
    y[i] = xi * sp + yi * cp;
  }
  *count = m;
  return 0;
}
