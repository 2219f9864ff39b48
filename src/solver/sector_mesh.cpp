#include "sector_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "cdt.h"
#include "mesh_lists.h"
#include "sector_geometry.h"

namespace {

using mesh_lists::EdgeList;
using mesh_lists::KeyMap;
using mesh_lists::MeshFail;
using mesh_lists::PointList;
using mesh_lists::RadiusList;

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDefaultChamfer = 0.4886921905584123;  // 28 degrees

// trunc(v) as an int for a count; fails the build when v is not finite or
// too large to be a sensible count (the size estimate has run before).
int count_of(double v) {
  if (!(v < 1.0e9)) throw MeshFail{};
  if (!(v > -1.0e9)) throw MeshFail{};
  return static_cast<int>(v);
}

// The five radial bands the interior points fill, inner to outer (inner
// rotor: rotor iron, magnets, airgap, slots and teeth, yoke; outer rotor:
// yoke, slots and teeth, airgap, magnets, rotor ring).
void interior_bands(const MachineRadii& r, double band[6]) {
  if (!r.outer_rotor) {
    const double b[6] = {r.inner_radius,      r.rotor_surface_radius, r.magnet_outer_radius,
                         r.gap_stator_radius, r.slot_bottom_radius,   r.stator_back_radius};
    std::copy(b, b + 6, band);
  } else {
    const double b[6] = {r.inner_radius, r.slot_bottom_radius,  r.gap.inner,
                         r.gap.outer,    r.magnet_outer_radius, r.rotor_surface_radius};
    std::copy(b, b + 6, band);
  }
}

// True for a band meshed at the airgap step: the airgap, and for an outer
// rotor the magnet band above it too.
bool fine_band(const MachineRadii& r, double lo, double hi) {
  return !r.outer_rotor ? (lo >= r.magnet_outer_radius - 1e-9 && hi <= r.gap_stator_radius + 1e-9)
                        : (lo >= r.gap_stator_radius - 1e-9 && hi <= r.magnet_outer_radius + 1e-9);
}

// Index of the magnet band among the five: meshed on radial lines.
int rotor_band_index(const MachineRadii& r) { return r.outer_rotor ? 3 : 1; }

// Index of the slots-and-teeth band, the one that meets the bore.
int stator_band_index(const MachineRadii& r) { return r.outer_rotor ? 1 : 3; }

// Mesh size of the stator on the bore and of the magnets on the rotor
// circle over them (h: no grading): the airgap step. The slotting field
// that the cogging torque and the ripple come from lives in the tooth tips,
// the slot openings and the top millimetre of the magnets; measured on the
// default design and a 24-slot / 8-pole machine at the default settings,
// twice the airgap step there (and the magnets at h) left the cogging torque
// 23-36 % above its converged value, the airgap step 3-4 %, and half of it
// gained under 1 % more for 50 % more nodes.
double bore_step(double h, double hg) { return std::min(h, hg); }

// Elements across a tooth that the graded stator keeps away from the bore:
// the teeth carry the slotting flux, and teeth three elements wide (the
// default design at h) read the cogging torque 5 % high where six read it
// within 1 %. 5.5 reads the same as six on the default design and the
// 24-slot / 8-pole machine for 5 % fewer nodes; five moved the latter's
// cogging error up by 0.1-0.2 points, to the edge of its 3 %. The size is
// held to at least h / 2, so that a needle tooth does not refine the whole
// stator.
constexpr double kToothElements = 5.5;

// Largest mesh size of the graded teeth and slots (h when ungraded).
double stator_far_step(const MachineGeometry& g, double h, double hg) {
  if (!(bore_step(h, hg) < h)) return h;
  return std::clamp(g.tooth_width / kToothElements, 0.5 * h, h);
}

// Grid of the magnet band's radial lines at the band's top, as a multiple
// of its first ring spacing: lines twice as far apart as the rings there
// read the same cogging torque within 0.5 % as lines at the ring spacing,
// with a quarter fewer nodes; three times, 1 % more.
constexpr double kBandLineRatio = 2.0;

// The Angular divisions setting scales the angular spacing of the magnet
// band's lines and of the airgap's ring points by kAngularReference / A,
// A held to the range the setting offers (48 .. 480): the reference count
// gives the spacing above, fewer divisions coarser ones (a cheaper mesh)
// and more finer ones.
constexpr double kAngularReference = 168.0;
constexpr double kAngularMin = 48.0, kAngularMax = 480.0;

// Angular spacing factor of the Angular divisions setting `a` (<= 12: the
// default 180, as the mesher records it).
double angular_factor(int a) {
  const double v = a > 12 ? static_cast<double>(a) : 180.0;
  return kAngularReference / std::clamp(v, kAngularMin, kAngularMax);
}

// Chord length of the two circles that bound the airgap: at most twice
// the airgap, so that the single layer of airgap elements a coarse mesh
// has (where the torque is integrated) is not stretched far along it.
double gap_chord(const MachineGeometry& g, double h) { return g.airgap > 1e-9 ? std::min(h, 2.0 * g.airgap) : h; }

// Magnet segment count n_m: the chords of one magnet arc at mesh size h,
// never below 6.
double magnet_segments(const MachineRadii& r, double h) {
  const double r_ref = r.rotor_surface_radius > 1e-9 ? r.rotor_surface_radius : r.gap_stator_radius;
  return std::max(6.0, std::trunc(std::fabs(2.0 * r.magnet_half_arc) * r_ref / h + 0.5));
}

// Widest angle between two neighbouring radial lines of the magnet band:
// no more than the gap chord on the rotor circle, the line spacing at the
// band's top (line_step at band_hi, scaled by the angular factor) and 1/n_m
// of the magnet arc, so that the magnet faces keep that resolution on
// coarse meshes. The whole band is divided at this angle, so a tiny magnet
// arc or a tiny gap refines it all the way round the sector.
double band_line_target(const MachineGeometry& g, const MachineRadii& r, double h, double line_step, double band_hi,
                        double n_m, double angular) {
  const double arc = 2.0 * r.magnet_half_arc;
  double target = gap_chord(g, h) / std::max(r.magnet_outer_radius, 1e-9);
  target = std::min(target, angular * line_step / std::max(band_hi, 1e-9));
  if (arc > 1e-12) target = std::min(target, arc / n_m);
  return target;
}

// Ring spacing at the top of the magnet band: the bore step on an inner
// rotor (the band's rings are graded from there towards the rotor iron),
// the band's own spacing elsewhere.
double band_top_step(const MachineRadii& r, double band_step, double h, double hg) {
  return r.outer_rotor ? band_step : std::min(band_step, bore_step(h, hg));
}

// Line spacing at the top of the magnet band: kBandLineRatio times its
// first ring spacing where the rings are graded, the ring spacing where
// they are even.
double band_line_step(const MachineRadii& r, double band_step, double h, double hg) {
  const double top = band_top_step(r, band_step, h, hg);
  return top < band_step ? kBandLineRatio * top : band_step;
}

// Everything one build works on.
struct Builder {
  const MachineGeometry& g;
  MachineRadii r;
  PointList pts;
  EdgeList edges;
  RadiusList radii;
  double theta = 0;  // sector angle
  double h = 0;      // mesh size
  // The stator is graded towards the bore: the field there (tooth tips,
  // slot openings) is what the cogging torque and the torque ripple come
  // from, and a stator meshed at h alone against an airgap meshed at its
  // own fine step left the slotting harmonics far from converged at the
  // default settings. The mesh size is s0 on the bore and grows by
  // kStatorGrowth per element away from it until it reaches stator_far
  // (stator_far_step).
  static constexpr double kStatorGrowth = 1.2;
  double s0 = 0;          // mesh size on the bore (h: no grading)
  double stator_far = 0;  // largest mesh size of the graded teeth and slots
  // The magnets are graded alike from the rotor circle over them inwards:
  // the slot harmonics of the gap field decay into the magnet within about
  // a millimetre, and a band meshed at h (two or three elements across a
  // magnet) read the cogging torque 10-15 % high on its own. A growth of
  // 1.35 keeps a ring fewer in the band than 1.3 at the same cogging
  // accuracy; 1.4 took the 24-slot / 8-pole machine's cogging error to 3 %
  // and 1.5 the default design's from 0.9 to 1.7 %.
  static constexpr double kRotorGrowth = 1.35;
  double angular = 1.0;  // angular spacing factor (angular_factor)

  // Mesh size in the stator at radius rho (h elsewhere).
  double stator_step(double rho) const {
    if (!(s0 > 0.0) || !(s0 < h)) return h;
    const double dist = r.outer_rotor ? r.gap_stator_radius - rho : rho - r.gap_stator_radius;
    if (!(dist >= 0.0)) return h;
    return std::min(stator_far, s0 + (kStatorGrowth - 1.0) * dist);
  }

  // Radii strictly between a and b (a the end nearer the bore): steps of
  // the stator mesh size while it grows, the rest divided evenly at the
  // size reached. Ungraded (and far from the bore) this is the even
  // division into trunc(|b - a| / h + 0.5) parts.
  std::vector<double> graded_radii(double a, double b) const {
    return graded_with(a, b, s0 < h ? stator_far : h, [this](double rho) { return stator_step(rho); });
  }

  // The same for any step law step_at(rho) that grows to `far`.
  template <class Step>
  static std::vector<double> graded_with(double a, double b, double far, Step step_at) {
    std::vector<double> out;
    const double len = std::fabs(b - a), dir = b >= a ? 1.0 : -1.0;
    double t = 0.0;
    for (;;) {
      const double st = step_at(a + dir * t);
      if (!(st < far) || t + 2.0 * st > len) break;
      t += st;
      out.push_back(a + dir * t);
    }
    const double rest = len - t;
    const double st = step_at(a + dir * t);
    const int n = st > 1e-12 ? std::max(1, count_of(rest / st + 0.5)) : 1;
    const double from = out.empty() ? a : out.back();
    for (int j = 1; j < n; ++j) out.push_back(from + (b - from) * j / n);
    return out;
  }

  explicit Builder(const MachineGeometry& geom) : g(geom) {}

  // The caller's poll (may be null) and the count of its calls (not
  // owned; the build's).
  const MeshPoll* poll = nullptr;
  int32_t* polls = nullptr;
  struct Cancelled {};
  // Polls the caller; throws Cancelled when told to stop.
  void check_poll() {
    if (poll == nullptr || poll->poll == nullptr) return;
    if (polls != nullptr) ++*polls;
    if (poll->poll(poll->user) != 0) throw Cancelled{};
  }

  // Adds a point, first pulled onto the annulus r_min..r_max when an
  // outline of an odd design would reach beyond it: the mesh never leaves
  // the modelled cross-section.
  int add_point(double px, double py) {
    const double rad = std::sqrt(px * px + py * py);
    if (rad > r.r_max || rad < r.r_min) {
      const double target = rad > r.r_max ? r.r_max : r.r_min;
      const double ang = std::atan2(py, px);
      px = target * std::cos(ang);
      py = target * std::sin(ang);
    }
    return pts.add(px, py);
  }

  int point_polar(double rad, double ang) { return add_point(rad * std::cos(ang), rad * std::sin(ang)); }

  // Polyline of n + 1 points from (r0, a0) to (r1, a1), radius and angle
  // linear in t = i / n, joined by n constraint edges (n < 1 taken as 1).
  // Both end radii go to the radius list, so that every circle has its
  // own pair of side nodes where it meets the two sides.
  void add_arc(double r0, double a0, double r1, double a1, int n) {
    n = std::max(n, 1);
    radii.add(r0);
    radii.add(r1);
    int prev = -1;
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      const int k = point_polar(r0 + (r1 - r0) * t, a0 + (a1 - a0) * t);
      if (prev >= 0) edges.add(prev, k);
      prev = k;
    }
  }

  // Chord count of an arc of radius rad and angle phi at mesh size hh:
  // max(1, trunc(|phi| rad / hh + 0.5)), 1 when hh <= 1e-12.
  static int arc_segments(double rad, double phi, double hh) {
    if (hh <= 1e-12) return 1;
    return std::max(1, count_of(std::fabs(phi) * rad / hh + 0.5));
  }

  // ---- Circles ---------------------------------------------------------
  //
  // Every boundary that follows a circle (outer and inner circle, slot
  // bottom, bore, tooth-tip arcs, the rotor circles) is one polyline per
  // radius. An outline vertex that lies on such a circle is a break of it:
  // the circle passes through that very point, and the outline adds no
  // chord of its own along the circle. Two polylines of the same circle
  // with different vertices would cross each other many times at grazing
  // angles; whichever was forced in last would cut the other, and the
  // slivers between them are what the area filter drops (holes).

  struct Break {
    double angle;
    int point;  // point index, or -1: placed by the circle
  };
  struct Circle {
    double rad = 0;
    double a0 = 0, a1 = 0;  // angular range; full circles 0 .. theta
    bool full = false;
    bool rotor = false;  // vertices on the rotor grid
    double step = 0;     // chord length aimed at (0: h)
    std::vector<Break> breaks;
  };
  std::vector<Circle> circles;

  // Two radii closer than this are one circle (the classifier's tolerance).
  static bool same_radius(double a, double b) { return std::fabs(a - b) <= GEOM_EPS; }

  // Registers a full circle 0 .. theta; an existing one of the same
  // radius is reused. Returns its index.
  int full_circle(double rad, bool rotor) {
    for (size_t i = 0; i < circles.size(); ++i)
      if (circles[i].full && same_radius(circles[i].rad, rad)) {
        circles[i].rotor = circles[i].rotor || rotor;
        return static_cast<int>(i);
      }
    Circle c;
    c.rad = rad;
    c.a0 = 0.0;
    c.a1 = theta;
    c.full = true;
    c.rotor = rotor;
    circles.push_back(c);
    return static_cast<int>(circles.size()) - 1;
  }

  // An arc of radius rad through the points of `ends` (at least two):
  // merged into the full circle of that radius when there is one.
  void arc_through(double rad, const std::vector<Break>& ends) {
    for (Circle& c : circles)
      if (c.full && same_radius(c.rad, rad)) {
        c.breaks.insert(c.breaks.end(), ends.begin(), ends.end());
        return;
      }
    Circle c;
    c.rad = rad;
    c.breaks = ends;
    c.a0 = ends.front().angle;
    c.a1 = ends.front().angle;
    for (const Break& b : ends) {
      c.a0 = std::min(c.a0, b.angle);
      c.a1 = std::max(c.a1, b.angle);
    }
    circles.push_back(c);
  }

  void add_break(int circle, double angle, int point) { circles[circle].breaks.push_back({angle, point}); }

  // Angles from a sorted list of breaks, every gap between two
  // consecutive ones divided into arc_segments(rad, gap, h) equal parts.
  std::vector<double> subdivide(const std::vector<double>& sorted, double rad) const {
    std::vector<double> out;
    for (size_t i = 0; i < sorted.size(); ++i) {
      if (i > 0) {
        const double a = sorted[i - 1], d = sorted[i] - a;
        const int n = arc_segments(rad, d, h);
        for (int k = 1; k < n; ++k) out.push_back(a + d * k / n);
      }
      out.push_back(sorted[i]);
    }
    return out;
  }

  // Emits a stator-side circle or arc: its breaks sorted by angle, the
  // gaps between them subdivided at mesh size h.
  void emit_circle(Circle& c) {
    std::vector<Break> br;
    for (const Break& b : c.breaks)
      if (b.angle >= c.a0 - 1e-12 && b.angle <= c.a1 + 1e-12) br.push_back(b);
    if (c.full) {
      br.push_back({0.0, -1});
      br.push_back({theta, -1});
    }
    std::sort(br.begin(), br.end(), [](const Break& a, const Break& b) { return a.angle < b.angle; });
    int prev = -1;
    double prev_angle = 0.0;
    for (size_t i = 0; i < br.size(); ++i) {
      const int k = br[i].point >= 0 ? br[i].point : point_polar(c.rad, br[i].angle);
      if (prev >= 0 && k != prev) {
        const double d = br[i].angle - prev_angle;
        const int n = arc_segments(c.rad, d, c.step > 0.0 ? c.step : stator_step(c.rad));
        int q = prev;
        for (int j = 1; j < n; ++j) {
          const int m = point_polar(c.rad, prev_angle + d * j / n);
          edges.add(q, m);
          q = m;
        }
        edges.add(q, k);
      }
      if (k != prev) {
        prev = k;
        prev_angle = br[i].angle;
      }
    }
    if (c.full) radii.add(c.rad);
  }

  // ---- Slots -----------------------------------------------------------

  // Half angle of slot material at radius rho, kept inside the slot pitch.
  double slot_delta(double rho) const {
    const double cap = std::max(0.0, 0.5 * r.slot_pitch - 0.1 * h / std::max(rho, 1e-9));
    const double d = slot_half_angle(g, r, rho);
    return std::isfinite(d) ? std::clamp(d, 0.0, cap) : 0.0;
  }

  // Slot s, traced from the classifier's own half-width law (slot_half_angle)
  // so that its edges are where the material changes: the two sides from
  // the bore to the slot bottom, tangential steps where the law jumps (the
  // end of the inner-rotor wedge zone), the arc at the tooth-tip radius
  // between the opening's air and the coil, and breaks on the bore and
  // slot-bottom circles where the sides meet them. Inner-rotor slots run
  // outwards from the bore, outer-rotor slots inwards.
  void add_slot_outline(int s, int bore_circle, int bottom_circle) {
    const double q = static_cast<double>(g.slots);
    const double c = (s + 0.5) * r.slot_pitch;
    const double dir = r.outer_rotor ? -1.0 : 1.0;
    const double gap = r.gap_stator_radius;
    const double rb = std::clamp(r.slot_bottom_radius, r.r_min, r.r_max);
    if (!((rb - gap) * dir > 1e-3 * h)) return;  // no slot inside the annulus
    const double rt = gap + dir * g.tooth_tip_depth;
    const double tw = g.tooth_width, o = g.slot_opening / 2.0;
    // Radii where the law changes zone or has a kink: tooth tip, end of
    // the wedge, the 0.2 mm width floor, and where min(opening, ...)
    // switches branch in the tip and wedge zones.
    std::vector<double> cand{rt};
    if (!r.outer_rotor) cand.push_back(rt + 0.35 * (r.slot_bottom_radius - rt));
    cand.push_back((tw + 0.0002) * q / kTwoPi);
    const double wt = std::max(kTwoPi * rt / q - tw, 0.0002) / 2.0;
    if (o > 0.0) {
      cand.push_back(wt * rt / o);
      cand.push_back(0.0001 * rt / o);
      const double den = kTwoPi / q - 2.0 * o / std::max(rt, 1e-9);
      if (den > 0.0) cand.push_back(tw / den);
    }
    std::vector<double> zr{gap};
    std::sort(cand.begin(), cand.end());
    if (dir < 0) std::reverse(cand.begin(), cand.end());
    for (double v : cand)
      if (std::isfinite(v) && (v - zr.back()) * dir > 1e-3 * h && (rb - v) * dir > 1e-3 * h) zr.push_back(v);
    zr.push_back(rb);
    // One side as (radius, half angle) vertices; a jump gives two
    // vertices at one radius.
    const double off = 2e-8;  // beyond the law's 1e-9 zone tolerances
    std::vector<double> vr, vd;
    std::vector<size_t> tip_vertices;
    for (size_t z = 0; z + 1 < zr.size(); ++z) {
      const double a = zr[z], b = zr[z + 1];
      const double d_start = slot_delta(a + dir * off);
      if (z == 0) {
        vr.push_back(a);
        vd.push_back(d_start);
      } else if (std::fabs(d_start - vd.back()) * a > 1e-3 * h) {
        vr.push_back(a);
        vd.push_back(d_start);
      } else {
        vd.back() = 0.5 * (vd.back() + d_start);
      }
      if (same_radius(a, rt)) tip_vertices.push_back(vr.size() - 1);
      for (double rho : graded_radii(a, b)) {
        vr.push_back(rho);
        vd.push_back(slot_delta(rho));
      }
      vr.push_back(b);
      vd.push_back(slot_delta(b - dir * off));
    }
    const size_t nv = vr.size();
    std::vector<int> left(nv), right(nv);
    for (size_t i = 0; i < nv; ++i) {
      left[i] = point_polar(vr[i], c - vd[i]);
      right[i] = point_polar(vr[i], c + vd[i]);
      if (i > 0) {
        edges.add(left[i - 1], left[i]);
        edges.add(right[i - 1], right[i]);
      }
    }
    for (size_t i = 1; i < nv; ++i) {
      if (vr[i] != vr[i - 1]) continue;  // a jump of the law at this radius
      const bool tip = std::find(tip_vertices.begin(), tip_vertices.end(), i) != tip_vertices.end() ||
                       std::find(tip_vertices.begin(), tip_vertices.end(), i - 1) != tip_vertices.end();
      if (tip) continue;  // covered by the tip arc below
      arc_through(vr[i], {{c - vd[i - 1], left[i - 1]}, {c - vd[i], left[i]}});
      arc_through(vr[i], {{c + vd[i - 1], right[i - 1]}, {c + vd[i], right[i]}});
    }
    // Tooth-tip arc between the opening's air and the coil, through
    // both vertices of a jump there.
    if (!tip_vertices.empty()) {
      std::vector<Break> ends;
      for (size_t i : tip_vertices) {
        ends.push_back({c - vd[i], left[i]});
        ends.push_back({c + vd[i], right[i]});
        if (i > 0 && vr[i - 1] == vr[i]) {
          ends.push_back({c - vd[i - 1], left[i - 1]});
          ends.push_back({c + vd[i - 1], right[i - 1]});
        }
      }
      arc_through(rt, ends);
    }
    add_break(bore_circle, c - vd.front(), left.front());
    add_break(bore_circle, c + vd.front(), right.front());
    add_break(bottom_circle, c - vd.back(), left.back());
    add_break(bottom_circle, c + vd.back(), right.back());
  }

  // ---- Rotor -----------------------------------------------------------

  // The rotor turns by relabelling the fixed mesh, one rotor step delta =
  // 2 pi / (p N) at a time. So that each element is wholly magnet or air at
  // every step, the rotor band (from the lowest magnet bottom to the rotor
  // circle over the magnets) is cut into strips by radial mesh lines whose
  // set is unchanged by a rotation of delta: the lines through angle 0 and
  // through the magnets' side edges at rotor angle 0, repeated every delta'
  // (delta, or delta / 2 when the sector angle is an odd number of half
  // steps), and every gap between two of them divided alike. All points of
  // the band lie on these lines, so no triangle crosses one. Tops and
  // bottoms that are not circles stay a staircase of the ring spacing at
  // other steps.
  int rotor_steps = 30;
  double band_lo = 0, band_hi = 0;  // radial extent of the rotor band
  double band_step = 0;             // ring spacing in the band (away from its top)
  double top_step = 0;              // ring spacing at the band's top (graded when below band_step)
  double line_step = 0;             // line spacing at the band's top (band_line_step)
  std::vector<char> grid_line;      // per rotor-grid angle: a radial line of the band

  // Lines of the band per sector: families x Theta / delta' (an upper bound
  // before any list is formed; the size estimate uses it).
  static double invariant_line_count(double poles_ps, int steps) {
    const double half_steps = poles_ps * static_cast<double>(steps);
    return 5.0 * half_steps + 2.0;
  }

  struct MagnetSpan {
    double centre, lo, hi;  // angular span inside the sector
    bool lo_edge, hi_edge;  // ends that are magnet side edges (not sector sides)
  };
  std::vector<MagnetSpan> spans;
  std::vector<double> rotor_grid;  // angles shared by every rotor polyline

  // Pole k is centred at k tau + pole_offset (not wrapped: pole 0 lies a
  // quarter pitch before angle 0, pole 2p/g a quarter pitch before theta).
  // Poles 0 .. 2p/g cover the sector; each magnet's span is clipped to it.
  void plan_rotor(long long poles_ps) {
    const double tau = kTwoPi / (2.0 * static_cast<double>(g.pole_pairs));
    const double half = std::min(r.magnet_half_arc, 0.5 * tau);
    std::vector<double> extra;  // polyline vertices off the band's lines
    if (half > 1e-12) {
      for (long long k = 0; k <= poles_ps; ++k) {
        const double c = static_cast<double>(k) * tau + r.pole_offset;
        MagnetSpan sp{c, std::max(c - half, 0.0), std::min(c + half, theta), false, false};
        if (!(sp.hi - sp.lo > 1e-12)) continue;
        sp.lo_edge = c - half > 1e-12;
        sp.hi_edge = c + half < theta - 1e-12;
        // A flat magnet's straight top meets the rotor circle at
        // cos x = (chord + h_m) / magnet_outer_radius: a corner.
        if (!r.outer_rotor && g.magnet_type == 2 && r.magnet_outer_radius > 0.0) {
          const double ratio = (r.magnet_chord + g.magnet_height) / r.magnet_outer_radius;
          if (ratio > -1.0 && ratio < 1.0) {
            const double xs = std::acos(ratio);
            for (double a : {c - xs, c + xs})
              if (xs < half && a > sp.lo && a < sp.hi) extra.push_back(a);
          }
        }
        spans.push_back(sp);
      }
    }
    // Breaks that stator outlines put on a rotor circle (zero airgap).
    for (const Circle& cc : circles)
      if (cc.rotor)
        for (const Break& b : cc.breaks) extra.push_back(b.angle);

    // Rotation-invariant lines: Theta = M delta'.
    const double half_steps = static_cast<double>(poles_ps) * static_cast<double>(rotor_steps);
    const long long m_lines = count_of(std::fmod(half_steps, 2.0) == 0.0 ? half_steps / 2.0 : half_steps);
    const double dstep = theta / static_cast<double>(std::max<long long>(m_lines, 1));
    std::vector<double> residues{0.0};
    if (half > 1e-12)
      for (int k = 0; k < 2; ++k)
        for (double sgn : {-1.0, 1.0}) {
          double e = std::fmod(k * tau + r.pole_offset + sgn * half, dstep);
          if (e < 0.0) e += dstep;
          if (e > dstep - 1e-9 * dstep) e = 0.0;
          residues.push_back(e);
        }
    std::sort(residues.begin(), residues.end());
    std::vector<double> fam;
    for (double e : residues)
      if (fam.empty() || e - fam.back() > 1e-9 * dstep) fam.push_back(e);
    std::vector<double> lines;
    lines.reserve(static_cast<size_t>(m_lines) * fam.size() + 1);
    for (long long j = 0; j < m_lines; ++j)
      for (double e : fam) lines.push_back(static_cast<double>(j) * dstep + e);
    lines.push_back(theta);
    // The magnet side edges at rotor angle 0 exactly.
    for (const MagnetSpan& sp : spans)
      for (double a : {sp.lo, sp.hi}) {
        auto it = std::lower_bound(lines.begin(), lines.end(), a - 1e-9 * dstep);
        if (it != lines.end() && std::fabs(*it - a) <= 1e-9 * dstep) *it = a;
      }

    // Every gap divided into equal parts no wider than the band's
    // target: the ring spacing, the chord of the rotor circle, and the
    // magnet segment count n_m (never below 6 per magnet arc), so that
    // the magnet faces keep that resolution on coarse meshes. The count
    // depends on the gap's width only, so the divided set stays
    // invariant.
    const double target = band_line_target(g, r, h, line_step, band_hi, magnet_segments(r, h), angular);
    std::vector<double> angles;
    std::vector<char> on_line;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        const double a = lines[i - 1], d = lines[i] - a;
        if (d <= 1e-12) continue;
        const int n = std::max(1, count_of(std::ceil(d / target - 1e-6)));
        for (int k = 1; k < n; ++k) {
          angles.push_back(a + d * k / n);
          on_line.push_back(1);
        }
      }
      angles.push_back(lines[i]);
      on_line.push_back(1);
    }
    // Extra polyline vertices between lines (a strip may hold points
    // inside it; no triangle still crosses a line).
    for (double a : extra) {
      if (a <= 0.0 || a >= theta) continue;
      auto it = std::lower_bound(angles.begin(), angles.end(), a);
      const size_t at = static_cast<size_t>(it - angles.begin());
      const bool near_prev = at > 0 && a - angles[at - 1] <= 1e-3 * target;
      const bool near_next = at < angles.size() && angles[at] - a <= 1e-3 * target;
      if (near_prev || near_next) continue;
      angles.insert(it, a);
      on_line.insert(on_line.begin() + static_cast<long>(at), 0);
    }
    rotor_grid.swap(angles);
    grid_line.swap(on_line);
  }

  double clip_radius(double rad) const { return std::clamp(rad, r.r_min, r.r_max); }

  // Local angle of phi in span sp, inside the magnet's half arc.
  double local_angle(const MagnetSpan& sp, double phi) const {
    return std::clamp(phi - sp.centre, -r.magnet_half_arc, r.magnet_half_arc);
  }

  // The rotor polylines on the common angle grid. Polylines that share
  // their angles and are ordered radially at every one of them cannot
  // cross; where two coincide (a radial magnet's bottom and the rotor
  // surface, its full-height top and the rotor circle) their points merge
  // and they become one. Inner rotor: the band's lower circle, rotor
  // surface (magnet bottoms inside the magnets), magnet tops, the circle
  // magnet_outer_radius. Outer rotor: the circles gap + g and
  // magnet_outer_radius. Then the band's radial lines, each a chain of
  // constraint edges through its ring points and the polylines' vertices
  // on it; the magnets' side edges are parts of these lines.
  void add_rotor() {
    const size_t n = rotor_grid.size();
    auto span_of = [&](double phi) -> int {
      for (size_t i = 0; i < spans.size(); ++i)
        if (phi >= spans[i].lo - 1e-12 && phi <= spans[i].hi + 1e-12) return static_cast<int>(i);
      return -1;
    };
    const double r_bottom_plain = r.outer_rotor ? r.gap.outer : r.rotor_surface_radius;
    std::vector<double> rb(n), rt(n);
    std::vector<int> in_span(n, 0);
    for (size_t i = 0; i < n; ++i) {
      const double phi = rotor_grid[i];
      const int s = span_of(phi);
      double lo = r_bottom_plain, hi = r.magnet_outer_radius;
      if (s >= 0) {
        in_span[i] = 1;
        if (!r.outer_rotor) {
          const double x = local_angle(spans[s], phi);
          lo = magnet_bottom_radius(g, r, x);
          hi = std::max(lo, magnet_top_radius(g, r, x));
        }
      }
      rb[i] = clip_radius(lo);
      rt[i] = clip_radius(hi);
    }
    // The band reaches down to the lowest bottom a turned magnet takes:
    // the chord under a flat-bottomed magnet's centre.
    band_lo = *std::min_element(rb.begin(), rb.end());
    if (!r.outer_rotor && r.flat_bottom && !spans.empty())
      band_lo = std::min(band_lo, clip_radius(std::min(r.magnet_chord, r.rotor_surface_radius)));
    auto polyline = [&](const std::vector<double>& rad, std::vector<int>& idx) {
      idx.assign(n, -1);
      for (size_t i = 0; i < n; ++i) {
        idx[i] = point_polar(rad[i], rotor_grid[i]);
        if (i > 0) edges.add(idx[i - 1], idx[i]);
      }
      radii.add(rad.front());
      radii.add(rad.back());
    };
    // The band's lower circle (below flat magnet bottoms), the bottom
    // polyline, the rotor circle over the magnets.
    std::vector<int> lower, bottom, circle;
    polyline(std::vector<double>(n, band_lo), lower);
    polyline(rb, bottom);
    polyline(std::vector<double>(n, clip_radius(r.magnet_outer_radius)), circle);
    // Magnet tops (inner rotor).
    std::vector<int> top(n, -1);
    if (!r.outer_rotor)
      for (const MagnetSpan& sp : spans) {
        int prev = -1;
        size_t first = n, last = 0;
        for (size_t i = 0; i < n; ++i) {
          const double phi = rotor_grid[i];
          if (phi < sp.lo - 1e-12 || phi > sp.hi + 1e-12) continue;
          first = std::min(first, i);
          last = i;
          const int k = point_polar(rt[i], phi);
          top[i] = k;
          if (prev >= 0) edges.add(prev, k);
          prev = k;
        }
        if (first >= n) continue;
        if (first == 0) radii.add(rt[first]);
        if (last == n - 1) radii.add(rt[last]);
        // A side edge at a grid angle off the band's lines (it is
        // not, unless clipped): joined directly.
        if (sp.lo_edge && !grid_line[first]) edges.add(bottom[first], top[first]);
        if (sp.hi_edge && !grid_line[last]) edges.add(bottom[last], top[last]);
      }
    // Rings of the band: band_lo .. rotor surface (inner rotor, flat
    // bottoms) and rotor surface .. band_hi, each at the band step.
    std::vector<double> rings;
    // Graded: top_step at band_hi, growing by kRotorGrowth per ring
    // inwards until it reaches band_step.
    auto top_law = [&](double rho) {
      return std::min(band_step, top_step + (kRotorGrowth - 1.0) * std::max(0.0, band_hi - rho));
    };
    auto ring_range = [&](double lo, double hi) {
      rings.push_back(lo);
      if (!(hi - lo > 1e-12)) return;
      if (top_step < band_step) {
        const std::vector<double> down = graded_with(hi, lo, band_step, top_law);
        rings.insert(rings.end(), down.rbegin(), down.rend());
        return;
      }
      const int k = count_of((hi - lo) / band_step + 0.5);
      for (int j = 1; j < k; ++j) rings.push_back(lo + j * (hi - lo) / k);
    };
    const double surface = r.outer_rotor ? band_lo : clip_radius(r.rotor_surface_radius);
    if (surface > band_lo + 1e-12 && surface < band_hi - 1e-12) {
      ring_range(band_lo, surface);
      ring_range(surface, band_hi);
    } else {
      ring_range(band_lo, band_hi);
    }
    rings.push_back(band_hi);
    // A ring keeps off a polyline's vertex on the same line by a share of
    // the ring spacing there (graded: the spacing at that radius), so that
    // no sliver below the triangles' area floor is left between them.
    auto keep_off = [&](double rho) { return 0.3 * (top_step < band_step ? top_law(rho) : band_step); };
    for (size_t i = 0; i < n; ++i) {
      if (!grid_line[i]) continue;
      const double phi = rotor_grid[i];
      const bool side = phi <= 1e-12 || phi >= theta - 1e-12;
      // The polylines' vertices on this line, then the rings between.
      std::vector<std::pair<double, int>> chain{
          {band_lo, lower[i]}, {rb[i], bottom[i]}, {clip_radius(r.magnet_outer_radius), circle[i]}};
      if (top[i] >= 0) chain.push_back({rt[i], top[i]});
      std::vector<double> fixed;
      for (const auto& c : chain) fixed.push_back(c.first);
      for (double rho : rings) {
        bool clear = true;
        for (double f : fixed)
          if (std::fabs(rho - f) < keep_off(rho)) clear = false;
        if (!clear) continue;
        chain.push_back({rho, point_polar(rho, phi)});
        if (side) radii.add(rho);
      }
      if (side) continue;  // the sides are chained with their partners
      std::sort(chain.begin(), chain.end());
      for (size_t k = 1; k < chain.size(); ++k) edges.add(chain[k - 1].second, chain[k].second);
    }
  }

  // Rotor circles take the rotor grid; all others are emitted with their
  // breaks. Returns nothing; points and edges go to the lists.
  void emit_circles() {
    for (Circle& c : circles)
      if (!c.rotor) emit_circle(c);
  }

  // ---- Interior points ---------------------------------------------------

  // Constraint segments bucketed in square cells of side `cell`, to keep
  // interior points off the outlines: a point closer to a segment than a
  // fraction of its ring step would make a needle triangle against it.
  struct SegmentGrid {
    double cell = 0;
    KeyMap head;
    std::vector<int> seg, next;
    static long long key(long long ix, long long iy) {
      return static_cast<long long>(static_cast<unsigned long long>(ix) * 0x9E3779B97F4A7C15ULL ^
                                    static_cast<unsigned long long>(iy));
    }
  };
  SegmentGrid grid;

  void build_segment_grid() {
    grid.cell = h;
    const std::vector<int32_t>& e = edges.pairs;
    const long long span_cap = 4LL * static_cast<long long>(e.size()) + 1024;
    for (size_t i = 0; 2 * i + 1 < e.size(); ++i) {
      const int a = e[2 * i], b = e[2 * i + 1];
      const double x0 = std::min(pts.x[a], pts.x[b]), x1 = std::max(pts.x[a], pts.x[b]);
      const double y0 = std::min(pts.y[a], pts.y[b]), y1 = std::max(pts.y[a], pts.y[b]);
      const long long ix0 = static_cast<long long>(std::floor(x0 / grid.cell));
      const long long ix1 = static_cast<long long>(std::floor(x1 / grid.cell));
      const long long iy0 = static_cast<long long>(std::floor(y0 / grid.cell));
      const long long iy1 = static_cast<long long>(std::floor(y1 / grid.cell));
      if ((ix1 - ix0 + 1) * (iy1 - iy0 + 1) > span_cap) throw MeshFail{};
      for (long long ix = ix0; ix <= ix1; ++ix)
        for (long long iy = iy0; iy <= iy1; ++iy) {
          const long long k = SegmentGrid::key(ix, iy);
          grid.seg.push_back(static_cast<int>(i));
          grid.next.push_back(grid.head.find(k));
          grid.head.put(k, static_cast<int>(grid.seg.size()) - 1);
        }
    }
  }

  // True when (px, py) lies within d (<= grid cell) of a constraint segment.
  bool near_segment(double px, double py, double d) const {
    const long long ix = static_cast<long long>(std::floor(px / grid.cell));
    const long long iy = static_cast<long long>(std::floor(py / grid.cell));
    const std::vector<int32_t>& e = edges.pairs;
    const double d2 = d * d;
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (int k = grid.head.find(SegmentGrid::key(ix + dx, iy + dy)); k >= 0; k = grid.next[k]) {
          const int s = grid.seg[k];
          const int a = e[2 * s], b = e[2 * s + 1];
          const double ux = pts.x[b] - pts.x[a], uy = pts.y[b] - pts.y[a];
          const double wx = px - pts.x[a], wy = py - pts.y[a];
          const double l2 = ux * ux + uy * uy;
          double t = l2 > 0.0 ? (wx * ux + wy * uy) / l2 : 0.0;
          t = std::clamp(t, 0.0, 1.0);
          const double ex = wx - t * ux, ey = wy - t * uy;
          if (ex * ex + ey * ey < d2) return true;
        }
    return false;
  }

  // Staggered rings of points in the five radial bands (rotor, magnets,
  // airgap, slots and teeth, yoke; outer rotor: the same bands outwards).
  // A ring point closer than 0.3 of its step to an outline is left out.
  void add_interior_points(int airgap_layers) {
    build_segment_grid();
    const double hg =
        (airgap_layers > 1 && g.airgap > 1e-9) ? std::min(h, g.airgap / static_cast<double>(airgap_layers)) : h;
    double band[6];
    interior_bands(r, band);
    if (!r.outer_rotor) band[1] = band_lo;
    for (int bi = 0; bi < 5; ++bi) {
      if (bi == rotor_band_index(r)) continue;  // meshed on the band's lines
      const double lo = band[bi], hi = band[bi + 1];
      if (lo + 1e-12 >= hi) continue;
      // The slots-and-teeth band is graded from the bore.
      const bool fine = fine_band(r, lo, hi);
      const bool from_bore = !fine && bi == stator_band_index(r);
      std::vector<double> rings;
      if (from_bore) {
        rings = r.outer_rotor ? graded_radii(hi, lo) : graded_radii(lo, hi);
      } else {
        const int n = count_of((hi - lo) / (fine ? hg : h) + 0.5);
        for (int j = 1; j < n; ++j) rings.push_back(lo + j * (hi - lo) / n);
      }
      for (size_t ri = 0; ri < rings.size(); ++ri) {
        check_poll();
        const int j = static_cast<int>(ri) + 1;
        const double rho = rings[ri];
        const double step = fine ? hg * angular : from_bore ? stator_step(rho) : h;
        radii.add(rho);
        const int m = step <= 1e-12 ? 1 : std::max(1, count_of(std::fabs(theta) * rho / step + 0.5));
        const double offset = (j % 2 == 1) ? 0.5 : 0.0;
        const double margin = 0.4 * step / rho;
        for (int i = 0; i <= m; ++i) {
          const double phi = (i + offset) * theta / m;
          if (phi < margin || phi > theta - margin) continue;
          const int code = classify_region(g, r, phi, rho, 0.0);
          if (code == corvane::kRegionNone || code == corvane::kRegionVoid) continue;
          const double px = rho * std::cos(phi), py = rho * std::sin(phi);
          if (near_segment(px, py, 0.3 * step)) continue;
          point_polar(rho, phi);
        }
      }
    }
  }
};

// Rough point count of a build, evaluated in floating point before any
// count is formed, so that absurd settings are rejected instead of
// exhausting memory or overflowing an int. `target` is the magnet band's
// line angle (band_line_target) and `bore_chord` the chord length of the
// bore circle.
double estimate_points(const MachineRadii& r, double theta, double h, double hg, double slots_ps, double poles_ps,
                       double n_m, int rotor_steps, double target, double bore_chord, double angular,
                       double stator_far) {
  const double span = std::fabs(r.r_max - r.r_min) + std::fabs(r.r_max) + std::fabs(r.r_min);
  // A generous bound of the sector's area over h^2, formed from span / h so
  // that a huge radius gives a huge estimate, never inf / inf.
  const double across = span / h;
  double est = std::fabs(theta) * across * across + 8.0 * std::fabs(theta) * across;
  // Bands meshed at the airgap step (the airgap; the magnets too on an
  // outer rotor): rings of points hg apart, hg apart along each ring.
  double band[6];
  interior_bands(r, band);
  for (int bi = 0; bi < 5; ++bi) {
    const double lo = band[bi], hi = band[bi + 1];
    if (!(hi > lo)) continue;
    const bool fine = fine_band(r, lo, hi);
    if (bi == rotor_band_index(r)) {
      // The magnet band: its radial lines times its rings, from the
      // lowest flat magnet bottom up. The lines are the rotation-invariant
      // ones, every gap between two of them divided at the target angle
      // (at most one more line per gap than theta / target in all), and
      // the magnets' own vertices.
      // Graded rings: about log(step / top) / log(growth) more than the
      // even division at the band's step.
      const double step = fine ? hg : h;
      const double top = band_top_step(r, step, h, hg);
      const double bottom = std::min(lo, r.outer_rotor ? lo : r.magnet_chord);
      double rings = std::fabs(hi - bottom) / step + 6.0;
      if (top < step && top > 0.0) rings += std::log(step / top) / std::log(Builder::kRotorGrowth) + 1.0;
      const double lines = 2.0 * Builder::invariant_line_count(poles_ps, rotor_steps) + std::fabs(theta) / target +
                           2.0 * n_m * (poles_ps + 1.0);
      est += rings * lines;
    } else if (fine) {
      const double rings = (hi - lo) / hg + 1.0;
      est += rings * (std::fabs(theta) * std::fabs(hi) / (hg * angular) + 2.0);
    }
  }
  // The bore circle at its own chord (twice a tiny gap, however coarse the
  // rest of the mesh).
  est += std::fabs(theta) * std::fabs(r.gap_stator_radius) / bore_chord + 1.0;
  // The stator's grading towards the bore: rings of points at the local
  // size s, s apart, with s growing linearly from s0, hold about
  // theta r / ((growth - 1) s0) points; twice that for the slot outlines.
  const double s0 = bore_step(h, hg);
  if (s0 < h && s0 > 0.0)
    est += 2.0 * std::fabs(theta) * std::fabs(r.gap_stator_radius) / ((Builder::kStatorGrowth - 1.0) * s0);
  // The teeth and slots at their largest graded size, twice over for the
  // staggered rings and the outlines.
  if (stator_far < h && stator_far > 0.0) {
    const double rg = std::fabs(r.gap_stator_radius), rb = std::fabs(r.slot_bottom_radius);
    est += std::fabs(theta) * std::fabs(rb * rb - rg * rg) / (stator_far * stator_far);
  }
  est += 12.0 * slots_ps + (poles_ps + 1.0) * (2.0 * n_m + 4.0);
  return est;
}

// Sizes of one build: the solved sector and the mesh steps.
struct MeshPlan {
  long long g = 1;      // sectors in the whole machine
  double theta = 0;     // sector angle
  long long slots = 0;  // slots in the sector
  long long poles = 0;  // poles in the sector
  int anti = 0;         // 1: odd poles, the sides are tied with sign -1
  int layers = 40;      // radial layers
  double h = 0;         // mesh step
  double hg = 0;        // step across the airgap
  int steps = 30;       // rotor steps the magnet band is meshed for
  double angular = 1;   // angular spacing factor of the band and the gap (angular_factor)
  int n_outer = 0;      // chords of the outer and inner circles
  int n_inner = 0;
};

// The side-node pairs, one per distinct radius: point on side 0, point on
// side theta.
struct SidePairs {
  std::vector<int> side0, side1;
};

bool radii_finite(const MachineGeometry& geom, const MachineRadii& r) {
  const double lengths[] = {r.inner_radius,        r.gap_stator_radius,    r.slot_bottom_radius,  r.stator_back_radius,
                            r.magnet_outer_radius, r.rotor_surface_radius, r.magnet_chord,        r.magnet_half_arc,
                            geom.airgap,           geom.magnet_height,     geom.tooth_width,      geom.tooth_tip_depth,
                            geom.slot_opening,     geom.magnet_reduction,  geom.tip_chamfer_angle};
  for (double v : lengths)
    if (!std::isfinite(v)) return false;
  return true;
}

// Periodicity, mesh steps and the size estimate: MESH_OK, or
// MESH_DEGENERATE_GEOMETRY when the asked symmetry does not divide the
// machine's (or the estimate is not a number), MESH_TOO_LARGE when the
// estimate exceeds a limit. Pure: reads the geometry and its radii only.
MeshStatus plan_mesh(const MachineGeometry& geom, const MachineRadii& r, int radial_layers, int airgap_layers,
                     int symmetry, int rotor_steps, int angular_divisions, MeshPlan& p, MeshEstimate& e) {
  const long long two_p = 2LL * geom.pole_pairs;
  const long long g_min = std::max(1LL, std::gcd(static_cast<long long>(geom.slots), two_p));
  if (symmetry < 0 || (symmetry > 0 && g_min % symmetry != 0)) return MESH_DEGENERATE_GEOMETRY;
  p.g = symmetry > 0 ? symmetry : g_min;
  p.theta = kTwoPi / static_cast<double>(p.g);
  p.slots = geom.slots / p.g;
  p.poles = two_p / p.g;
  p.anti = (p.poles % 2 == 1) ? 1 : 0;
  p.layers = radial_layers > 8 ? radial_layers : 40;
  p.h = (r.r_max - r.r_min) / p.layers;
  if (p.h <= 1e-12) p.h = 1e-6;
  p.hg =
      (airgap_layers > 1 && geom.airgap > 1e-9) ? std::min(p.h, geom.airgap / static_cast<double>(airgap_layers)) : p.h;
  p.steps = rotor_steps > 0 ? rotor_steps : 30;
  // The finest steps features force: the magnet band's line angle (as
  // plan_rotor divides the band) and the bore circle's chord.
  const double n_m = magnet_segments(r, p.h);
  const double band_step = r.outer_rotor ? p.hg : p.h;
  const double band_hi = std::clamp(r.magnet_outer_radius, r.r_min, r.r_max);
  p.angular = angular_factor(angular_divisions);
  const double target =
      band_line_target(geom, r, p.h, band_line_step(r, band_step, p.h, p.hg), band_hi, n_m, p.angular);
  const double s0 = bore_step(p.h, p.hg);
  const double bore_chord = std::min(gap_chord(geom, p.h), s0);
  e.points = estimate_points(r, p.theta, p.h, p.hg, static_cast<double>(p.slots), static_cast<double>(p.poles), n_m,
                             p.steps, target, bore_chord, p.angular, stator_far_step(geom, p.h, p.hg));
  // Elements as long as their ring spacing and as wide as the finest step:
  // the band's strips at its top, the stator's first elements on the bore;
  // and a magnet thinner than the band's ring spacing, whose single layer of
  // elements is as long as the line spacing and as thin as the magnet.
  const double magnet_layer = std::min(geom.magnet_height, band_step);
  e.aspect = std::max({band_step / (target * band_hi), s0 / bore_chord, target * band_hi / magnet_layer});
  if (e.points <= MESH_MAX_POINTS && e.aspect <= MESH_MAX_ASPECT && e.points * e.aspect <= MESH_MAX_WORK)
    return MESH_OK;
  return e.points > 0.0 ? MESH_TOO_LARGE : MESH_DEGENERATE_GEOMETRY;
}

// The geometry tests before any planning: counts, valid, finite and
// resolvable radii, parts that fit (geometry_fit). False when the build
// must fail.
bool geometry_meshable(const MachineGeometry& geom, MachineRadii& r) {
  if (geom.slots < 1 || geom.pole_pairs < 1) return false;
  return compute_radii(geom, r) && radii_finite(geom, r) && radii_resolvable(geom, r) &&
         geometry_fit(geom, r) == FIT_OK;
}

// plan_mesh, then the steps and point tolerances of the builder.
MeshStatus plan_sizes(Builder& b, int radial_layers, int airgap_layers, int symmetry, int rotor_steps,
                      int angular_divisions, MeshPlan& p) {
  const MachineRadii& r = b.r;
  MeshEstimate e;
  if (const MeshStatus st =
          plan_mesh(b.g, r, radial_layers, airgap_layers, symmetry, rotor_steps, angular_divisions, p, e);
      st != MESH_OK)
    return st;
  b.theta = p.theta;
  b.h = p.h;
  b.pts.tol = r.stator_back_radius > 0.0 ? 1e-10 * r.stator_back_radius : 1e-11;
  b.pts.cell = 4.0 * b.pts.tol;
  p.n_outer = Builder::arc_segments(r.r_max, p.theta, p.h);
  p.n_inner = Builder::arc_segments(r.r_min, p.theta, p.h);
  return MESH_OK;
}

// Every outline and the interior points: the outer and inner circles
// (chords of equal length, no outline meets them), the slot bottom, bore
// and rotor circles (outlines add breaks to them before they are emitted),
// the slots traced from the classifier's slot law, the magnets and rotor
// circles on one angle grid, and the staggered rings of the bands.
void trace_outlines(Builder& b, const MeshPlan& p, int airgap_layers) {
  const MachineRadii& r = b.r;
  b.add_arc(r.r_max, 0.0, r.r_max, p.theta, p.n_outer);
  b.add_arc(r.r_min, p.theta, r.r_min, 0.0, p.n_inner);
  const int bottom_circle = b.full_circle(std::clamp(r.slot_bottom_radius, r.r_min, r.r_max), false);
  const int bore_circle = b.full_circle(r.gap_stator_radius, false);
  b.s0 = bore_step(p.h, p.hg);
  b.stator_far = stator_far_step(b.g, p.h, p.hg);
  b.circles[bore_circle].step = std::min(gap_chord(b.g, p.h), b.s0);
  b.full_circle(r.magnet_outer_radius, true);
  if (r.outer_rotor) b.full_circle(r.gap.outer, true);

  for (long long s = 0; s < p.slots; ++s) b.add_slot_outline(static_cast<int>(s), bore_circle, bottom_circle);
  b.emit_circles();

  // The sector holds poles 1 .. 2p/g - 1 whole and parts of pole 0
  // (centred a quarter pitch before angle 0) and of pole 2p/g (a quarter
  // pitch before theta).
  b.rotor_steps = p.steps;
  b.band_hi = std::clamp(r.magnet_outer_radius, r.r_min, r.r_max);
  b.band_step = r.outer_rotor ? p.hg : p.h;
  b.top_step = band_top_step(r, b.band_step, p.h, p.hg);
  b.line_step = band_line_step(r, b.band_step, p.h, p.hg);
  b.angular = p.angular;
  b.plan_rotor(p.poles);
  b.add_rotor();

  b.add_interior_points(airgap_layers);
}

// One pair of side nodes per distinct radius inside the annulus, each side
// joined from radius to radius; false when there is none.
bool add_side_nodes(Builder& b, const MeshPlan& p, SidePairs& sides) {
  const MachineRadii& r = b.r;
  b.radii.add(r.r_min);
  b.radii.add(r.r_max);
  double kept = 0.0;
  bool have = false;
  int prev0 = -1, prev1 = -1;
  const double ct = std::cos(p.theta), st = std::sin(p.theta);
  for (double rad : b.radii.values) {
    if (have && rad - kept <= 1e-11) continue;
    kept = rad;
    have = true;
    if (rad < r.r_min - 1e-9 || rad > r.r_max + 1e-9) continue;
    const int i0 = b.pts.add(rad, 0.0);
    const int i1 = b.pts.add(rad * ct, rad * st);
    if (prev0 >= 0) b.edges.add(prev0, i0);
    if (prev1 >= 0) b.edges.add(prev1, i1);
    prev0 = i0;
    prev1 = i1;
    sides.side0.push_back(i0);
    sides.side1.push_back(i1);
  }
  return !sides.side0.empty();
}

// The triangles of the sector annulus: not degenerate, centroid inside the
// annulus and the sector angle, and not in a void.
std::vector<int> keep_sector_triangles(const Builder& b, const MeshPlan& p, const int32_t* tris, int n_tri) {
  const MachineRadii& r = b.r;
  const double* px = b.pts.x.data();
  const double* py = b.pts.y.data();
  // Relative to the finest step: the graded mesh holds elements of the
  // airgap step's size, far below h, and slivers of a needle's area
  // beside them are real elements of the tiling.
  const double fine = std::min(p.h, p.hg);
  const double min_area = 1e-6 * fine * fine;
  std::vector<int> kept;
  kept.reserve(n_tri);
  for (int t = 0; t < n_tri; ++t) {
    const int a = tris[3 * t], bb = tris[3 * t + 1], c = tris[3 * t + 2];
    const double ar = std::fabs((px[bb] - px[a]) * (py[c] - py[a]) - (px[c] - px[a]) * (py[bb] - py[a])) / 2.0;
    if (!(ar >= min_area)) continue;
    const double cx = (px[a] + px[bb] + px[c]) / 3.0, cy = (py[a] + py[bb] + py[c]) / 3.0;
    const double rc = std::sqrt(cx * cx + cy * cy);
    if (rc < r.r_min - 1e-9 || rc > r.r_max + 1e-9) continue;
    double ac = std::atan2(cy, cx);
    if (ac < 0.0) ac += kTwoPi;
    if (ac > p.theta + 1e-9) continue;
    if (classify_region(b.g, r, ac, rc, 0.0) == corvane::kRegionVoid) continue;
    kept.push_back(t);
  }
  return kept;
}

// New numbers of the points the kept triangles use, in point-list order
// (-1 for the others); nn receives their count.
std::vector<int> renumber(const int32_t* tris, const std::vector<int>& kept, int n_pts, int& nn) {
  std::vector<int> newnum(n_pts, -1);
  for (int t : kept)
    for (int k = 0; k < 3; ++k) newnum[tris[3 * t + k]] = 0;
  nn = 0;
  for (int i = 0; i < n_pts; ++i)
    if (newnum[i] == 0) newnum[i] = nn++;
  return newnum;
}

// Partner of each node on side theta: its node on side 0 (-1 for none). A
// pair whose points merged (the whole circle) ties nothing. pairs receives
// the number of pairs that survived as two nodes.
std::vector<int> tie_sides(const SidePairs& sides, const std::vector<int>& newnum, int nn, int& pairs) {
  std::vector<int> partner(nn, -1);
  pairs = 0;
  for (size_t i = 0; i < sides.side0.size(); ++i) {
    const int m0 = newnum[sides.side0[i]], m1 = newnum[sides.side1[i]];
    if (m0 < 0 || m1 < 0 || m0 == m1) continue;
    if (partner[m1] < 0 && partner[m0] < 0) partner[m1] = m0;
    ++pairs;
  }
  return partner;
}

// The record's arrays for nn nodes and ne elements (turns, magnetisation,
// boundary and slave flags zero). False when one cannot be allocated.
bool allocate_record(SectorMesh& m, int nn, int ne) {
  m.n_nodes = nn;
  m.n_elems = ne;
  const size_t sn = static_cast<size_t>(nn), se = static_cast<size_t>(ne);
  m.x = static_cast<double*>(std::malloc(sn * sizeof(double)));
  m.y = static_cast<double*>(std::malloc(sn * sizeof(double)));
  m.tris = static_cast<int32_t*>(std::malloc(3 * se * sizeof(int32_t)));
  m.region = static_cast<int32_t*>(std::malloc(se * sizeof(int32_t)));
  m.on_outer_boundary = static_cast<int32_t*>(std::calloc(sn, sizeof(int32_t)));
  m.area = static_cast<double*>(std::malloc(se * sizeof(double)));
  m.centroid_r = static_cast<double*>(std::malloc(se * sizeof(double)));
  m.centroid_angle = static_cast<double*>(std::malloc(se * sizeof(double)));
  m.phase = static_cast<int32_t*>(std::malloc(se * sizeof(int32_t)));
  m.turns_density = static_cast<double*>(std::calloc(se, sizeof(double)));
  m.mag_x = static_cast<double*>(std::calloc(se, sizeof(double)));
  m.mag_y = static_cast<double*>(std::calloc(se, sizeof(double)));
  m.dof = static_cast<int32_t*>(std::malloc(sn * sizeof(int32_t)));
  m.dof_sign = static_cast<double*>(std::malloc(sn * sizeof(double)));
  m.is_slave = static_cast<int32_t*>(std::calloc(sn, sizeof(int32_t)));
  return m.x && m.y && m.tris && m.region && m.on_outer_boundary && m.area && m.centroid_r && m.centroid_angle &&
         m.phase && m.turns_density && m.mag_x && m.mag_y && m.dof && m.dof_sign && m.is_slave;
}

// Node coordinates, and the Dirichlet flag of the nodes on the outer circle
// and, for an outer rotor, on the shaft circle: the stator yoke's flux
// stays in the yoke, as the rotor ring's stays in the ring.
void copy_nodes(const Builder& b, const std::vector<int>& newnum, SectorMesh& m) {
  const double* px = b.pts.x.data();
  const double* py = b.pts.y.data();
  const bool shaft = b.r.outer_rotor != 0;
  for (size_t i = 0; i < newnum.size(); ++i) {
    const int k = newnum[i];
    if (k < 0) continue;
    m.x[k] = px[i];
    m.y[k] = py[i];
    const double rad = std::sqrt(px[i] * px[i] + py[i] * py[i]);
    m.on_outer_boundary[k] = rad >= b.r.r_max - 1e-9 || (shaft && rad <= b.r.r_min + 1e-9) ? 1 : 0;
  }
}

// Degrees of freedom: every node that is not a slave in node order, then
// every slave takes its partner's, with sign -1 in an anti-periodic sector.
void number_dofs(const std::vector<int>& partner, int anti, SectorMesh& m) {
  int nd = 0;
  for (int i = 0; i < m.n_nodes; ++i) {
    if (partner[i] >= 0) continue;
    m.dof[i] = nd++;
    m.dof_sign[i] = 1.0;
  }
  for (int i = 0; i < m.n_nodes; ++i) {
    if (partner[i] < 0) continue;
    m.dof[i] = m.dof[partner[i]];
    m.is_slave[i] = 1;
    m.dof_sign[i] = anti ? -1.0 : 1.0;
  }
  m.n_dof = nd;
}

// Element data at rotor angle 0: area, centroid, region code, no phase,
// and the magnetisation of every magnet element.
void label_elements(const MachineGeometry& geom, const MachineRadii& r, SectorMesh& m) {
  for (int j = 0; j < m.n_elems; ++j) {
    const int a = m.tris[3 * j], bb = m.tris[3 * j + 1], c = m.tris[3 * j + 2];
    m.area[j] = std::fabs((m.x[bb] - m.x[a]) * (m.y[c] - m.y[a]) - (m.x[c] - m.x[a]) * (m.y[bb] - m.y[a])) / 2.0;
    const double cx = (m.x[a] + m.x[bb] + m.x[c]) / 3.0;
    const double cy = (m.y[a] + m.y[bb] + m.y[c]) / 3.0;
    m.centroid_r[j] = std::sqrt(cx * cx + cy * cy);
    double ac = std::atan2(cy, cx);
    if (ac < 0.0) ac += kTwoPi;
    if (ac >= kTwoPi) ac -= kTwoPi;
    m.centroid_angle[j] = ac;
    m.region[j] = classify_region(geom, r, ac, m.centroid_r[j], 0.0);
    m.phase[j] = -1;
    if (m.region[j] == corvane::kRegionMagnet) {
      const int k = pole_index(geom, r, wrap_pi(ac), nullptr);
      const double s = (k % 2 == 0) ? 1.0 : -1.0;
      const double psi = geom.magnet_type == 2 ? pole_centre(geom, r, k) : ac;
      m.mag_x[j] = s * std::cos(psi);
      m.mag_y[j] = s * std::sin(psi);
    }
  }
}

}  // namespace

MeshStatus estimate_sector_mesh(const MachineGeometry& geom, int radial_layers, int airgap_layers,
                                MeshEstimate& estimate, int symmetry, int rotor_steps, int angular_divisions) {
  estimate = MeshEstimate{};
  MachineRadii r;
  if (!geometry_meshable(geom, r)) return MESH_DEGENERATE_GEOMETRY;
  MeshPlan plan;
  return plan_mesh(geom, r, radial_layers, airgap_layers, symmetry, rotor_steps, angular_divisions, plan, estimate);
}

void free_sector_mesh(SectorMesh* m) {
  if (!m) return;
  std::free(m->x);
  std::free(m->y);
  std::free(m->tris);
  std::free(m->region);
  std::free(m->on_outer_boundary);
  std::free(m->area);
  std::free(m->centroid_r);
  std::free(m->centroid_angle);
  std::free(m->phase);
  std::free(m->turns_density);
  std::free(m->mag_x);
  std::free(m->mag_y);
  std::free(m->dof);
  std::free(m->dof_sign);
  std::free(m->is_slave);
  *m = SectorMesh{};
}

MeshStatus build_sector_mesh(const MachineGeometry& geom, int radial_layers, int angular_divisions, int airgap_layers,
                             SectorMesh& mesh, MeshBuildInfo* info, int symmetry, int rotor_steps,
                             const MeshPoll* poll) {
  int32_t* cdt_tris = nullptr;
  CdtControl control;
  if (poll != nullptr) {
    control.poll = poll->poll;
    control.user = poll->user;
  }
  int32_t builder_polls = 0;
  // Work and polls reach `info` whatever the outcome.
  auto report = [&](MeshStatus rc) {
    if (info) {
      info->cdt_work = control.work;
      info->polls = builder_polls + control.polls;
    }
    return rc;
  };
  try {
    Builder b(geom);
    b.poll = poll;
    b.polls = &builder_polls;
    if (!geometry_meshable(geom, b.r)) return MESH_DEGENERATE_GEOMETRY;
    MeshPlan plan;
    if (const MeshStatus st =
            plan_sizes(b, radial_layers, airgap_layers, symmetry, rotor_steps, angular_divisions, plan);
        st != MESH_OK)
      return st;
    trace_outlines(b, plan, airgap_layers);
    SidePairs sides;
    if (!add_side_nodes(b, plan, sides)) return report(MESH_FAILED);

    const int n_pts = static_cast<int>(b.pts.x.size());
    const int n_con = static_cast<int>(b.edges.pairs.size() / 2);
    int n_tri = 0, unrecovered = 0;
    const int cdt = cdt_triangulate(b.pts.x.data(), b.pts.y.data(), n_pts, b.edges.pairs.data(), n_con, &cdt_tris,
                                    &n_tri, &unrecovered, &control);
    if (cdt != CDT_OK) return report(cdt == CDT_CANCELLED ? MESH_CANCELLED : MESH_FAILED);
    const std::vector<int> kept = keep_sector_triangles(b, plan, cdt_tris, n_tri);
    if (kept.empty()) {
      std::free(cdt_tris);
      return report(MESH_FAILED);
    }
    int nn = 0;
    const std::vector<int> newnum = renumber(cdt_tris, kept, n_pts, nn);
    int pairs = 0;
    const std::vector<int> partner = tie_sides(sides, newnum, nn, pairs);

    SectorMesh m{};
    if (!allocate_record(m, nn, static_cast<int>(kept.size()))) {
      free_sector_mesh(&m);
      std::free(cdt_tris);
      return report(MESH_NO_MEMORY);
    }
    for (int j = 0; j < m.n_elems; ++j)
      for (int k = 0; k < 3; ++k) m.tris[3 * j + k] = newnum[cdt_tris[3 * kept[j] + k]];
    std::free(cdt_tris);
    cdt_tris = nullptr;
    copy_nodes(b, newnum, m);
    number_dofs(partner, plan.anti, m);
    const int ang_setting = angular_divisions > 12 ? angular_divisions : 180;
    m.symmetry = static_cast<int32_t>(plan.g);
    m.radial_layers = plan.layers;
    m.anti_periodic = plan.anti;
    m.angular_divisions = std::max(1, count_of(plan.theta / (kTwoPi / ang_setting) + 0.5));
    label_elements(geom, b.r, m);

    if (info) {
      info->symmetry = static_cast<int32_t>(plan.g);
      info->sector_angle = plan.theta;
      info->h = plan.h;
      info->outer_segments = plan.n_outer;
      info->inner_segments = plan.n_inner;
      info->n_points = n_pts;
      info->n_constraints = n_con;
      info->unrecovered = unrecovered;
      info->n_side_pairs = pairs;
    }
    mesh = m;
    return report(MESH_OK);
  } catch (const Builder::Cancelled&) {
    std::free(cdt_tris);
    return report(MESH_CANCELLED);
  } catch (const MeshFail&) {
    std::free(cdt_tris);
    return report(MESH_FAILED);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::free(cdt_tris);
  return report(MESH_NO_MEMORY);
}
