// The working state of one sector-mesh build and the outlines it traces:
// circles, slots, the magnet band on its rotation-invariant lines, and the
// staggered rings of interior points. Internal to the mesher.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/mesh_lists.h"
#include "mesh/sector_geometry.h"
#include "mesh/sector_mesh.h"
#include "mesh/sector_mesh_plan.h"

namespace sector_mesher {

using mesh_lists::EdgeList;
using mesh_lists::KeyMap;
using mesh_lists::MeshFail;
using mesh_lists::PointList;
using mesh_lists::RadiusList;

// Everything one build works on.
struct Builder {
  const MachineGeometry& g;
  MachineRadii r;
  PointList pts;
  EdgeList edges;
  RadiusList radii;
  double theta = 0;  // sector angle
  double h = 0;      // mesh size
  // The stator is graded towards the bore (growth): s0 on the bore,
  // growing per element away from it until it reaches stator_far.
  double s0 = 0;                      // mesh size on the bore (h: no grading)
  double stator_far = 0;              // largest mesh size of the graded teeth and slots
  double angular = 1.0;               // angular spacing factor (angular_factor)
  double growth = kStatorGrowth;      // the stator's growth (stator_growth)
  double band_growth = kRotorGrowth;  // the magnet band's growth (rotor_growth)

  // Mesh size in the stator at radius rho (h elsewhere).
  double stator_step(double rho) const {
    if (!(s0 > 0.0) || !(s0 < h)) return h;
    const double dist = r.outer_rotor ? r.gap_stator_radius - rho : rho - r.gap_stator_radius;
    if (!(dist >= 0.0)) return h;
    return std::min(stator_far, s0 + (growth - 1.0) * dist);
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
  void emit_circle(Circle& c);

  // ---- Slots -----------------------------------------------------------

  // Half angle of slot material at radius rho, kept inside the slot pitch.
  double slot_delta(double rho) const {
    const double cap = std::max(0.0, 0.5 * r.slot_pitch - 0.1 * h / std::max(rho, 1e-9));
    const double d = slot_half_angle(g, r, rho);
    return std::isfinite(d) ? std::clamp(d, 0.0, cap) : 0.0;
  }

  // Slot s, traced from the classifier's own half-width law (slot_half_angle)
  // so that its edges are where the material changes: the two sides from
  // the bore to the slot bottom (vertices at the law's corners, the tooth
  // tip and the chamfer's end, and at the graded rings between), the arc at
  // the tooth-tip radius between the opening's air and the coil, and breaks
  // on the bore and slot-bottom circles where the sides meet them.
  // Inner-rotor slots run outwards from the bore, outer-rotor slots inwards.
  void add_slot_outline(int s, int bore_circle, int bottom_circle);

  // One side of a slot as (radius, half angle) vertices from the bore to
  // the side's end, and which of them is the tooth tip's corner.
  struct SlotSide {
    std::vector<double> vr, vd;
    size_t tip_vertex = SIZE_MAX;
  };
  // The side's vertices: the law's corners and the graded rings between;
  // false when no slot lies inside the annulus.
  bool slot_side(SlotSide& side) const;
  // Radii strictly between a and b for a side's vertices: graded_radii,
  // and from the bore (from_bore) through a corner zone the zone's ring
  // radii instead.
  std::vector<double> side_radii(double a, double b, bool from_bore) const;
  // Ring radii of a corner zone about its corner (empty: no zones).
  std::vector<double> corner_zone_radii() const;

  // The straight bottom of the slot centred at angle c with its two filleted
  // corners, from the left side's last point to the right side's: the slot
  // bottom circle is no part of it (an inner rotor's circle lies in the
  // iron beyond it, an outer rotor's bottom dips below the circle).
  void add_slot_bottom(double c, int left_end, int right_end);
  // The length of one bottom corner's fillet curve, as its two legs (F to
  // the corner, the corner to T).
  double fillet_length() const {
    const SlotLaw& law = r.slot;
    return std::hypot(law.u[2] - law.fu, law.v[2] - law.fv) + std::hypot(law.tu - law.u[2], law.tv - law.v[2]);
  }
  // Whether the fillets are traced as curves: longer than a thousandth of
  // the mesh size. A shorter one (a sharp corner) is no curve to the mesh:
  // the sides end on the corners themselves.
  bool fillet_resolved() const { return fillet_length() > 1e-3 * h; }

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

  struct MagnetSpan {
    double centre, lo, hi;  // angular span inside the sector
    bool lo_edge, hi_edge;  // ends that are magnet side edges (not sector sides)
  };
  std::vector<MagnetSpan> spans;
  std::vector<double> rotor_grid;  // angles shared by every rotor polyline

  // Pole k is centred at k tau + pole_offset (not wrapped: pole 0 lies a
  // quarter pitch before angle 0, pole 2p/g a quarter pitch before theta).
  // Poles 0 .. 2p/g cover the sector; each magnet's span is clipped to it.
  void plan_rotor(long long poles_ps);
  // The magnets' spans inside the sector (pole pitch tau, half arc half),
  // and in `extra` the corners of flat magnets' tops.
  void collect_magnet_spans(long long poles_ps, double tau, double half, std::vector<double>& extra);
  // The rotation-invariant lines Theta = M delta' of every family (angle 0
  // and the magnets' side edges), ending with theta; dstep receives delta'.
  std::vector<double> invariant_lines(long long poles_ps, double tau, double half, double& dstep) const;
  // The rotor grid: every gap between two lines divided at the band's
  // target angle, then the extra vertices between them.
  void divide_lines(const std::vector<double>& lines, const std::vector<double>& extra);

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
  void add_rotor();

  // The rotor polylines' radii and points at every grid angle.
  struct RotorPolylines {
    std::vector<double> rb, rt;                   // magnet bottom and top radius
    std::vector<int> lower, bottom, circle, top;  // points (top: -1 off the magnets)
  };
  // Bottom and top radius at every grid angle (the magnets' own outside
  // the plain band).
  void rotor_profile(std::vector<double>& rb, std::vector<double>& rt) const;
  // A polyline through the grid angles at radii rad; its points.
  std::vector<int> rotor_polyline(const std::vector<double>& rad);
  // An inner rotor's magnet tops over each span, their side edges off the
  // lines joined to `bottom`; -1 where no top lies.
  std::vector<int> add_magnet_tops(const std::vector<double>& rt, const std::vector<int>& bottom);
  // Ring spacing of the graded band at radius rho: top_step at the band's
  // airgap face, growing by band_growth per ring up to band_step.
  double band_ring_step(double rho) const;
  // The band's ring radii from band_lo to band_hi.
  std::vector<double> band_rings() const;
  // Every radial line of the band chained through the polylines' vertices
  // and the rings on it (the sides left to the side nodes).
  void chain_band_lines(const RotorPolylines& pl, const std::vector<double>& rings);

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

  void build_segment_grid();

  // True when (px, py) lies within d (<= grid cell) of a constraint segment.
  bool near_segment(double px, double py, double d) const;

  // Staggered rings of points in the five radial bands (rotor, magnets,
  // airgap, slots and teeth, yoke; outer rotor: the same bands outwards).
  // A ring point closer than 0.3 of its step to an outline, or inside a
  // corner zone, is left out.
  void add_interior_points(int airgap_layers);

  // Points on a ring of radius rho at spacing `step`: trunc(theta rho /
  // step + 0.5), a whole number per slot pitch where the rings are slot
  // periodic (slot_periodic_rings).
  int ring_points(double rho, double step) const;
  // Shift of a ring's points (in spacings) that makes slot-periodic rings
  // mirror images about each slot's centre line: half a spacing when a slot
  // pitch holds an odd number of them.
  double ring_shift(int m) const;

  // The corners of the slot openings on the bore (an outer rotor's, when
  // the bore is graded), as points.
  std::vector<double> corner_x, corner_y;
  double corner_radius = 0;  // zone radius about each (0: no zones)
  // The corner zones, each graded from its corner out to corner_radius:
  // rings at kCornerFirst airgap steps growing by kCornerGrowth,
  // mirrored about the slot's centre line, kept off the outlines and out of
  // the magnet band.
  void add_corner_zones();
  // True when (px, py) lies inside a corner zone.
  bool in_corner_zone(double px, double py) const;
};

}  // namespace sector_mesher
