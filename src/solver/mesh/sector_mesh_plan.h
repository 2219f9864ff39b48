// Sizes of a sector-mesh build, fixed before anything is built: the
// periodic sector, the mesh steps and their grading rules, and the size
// estimate that refuses settings a build could not afford. Internal to the
// mesher.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mesh/mesh_lists.h"
#include "mesh/sector_geometry.h"
#include "mesh/sector_mesh.h"

namespace sector_mesher {

using mesh_lists::MeshFail;

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * kPi;

// trunc(v) as an int for a count; fails the build when v is not finite or
// too large to be a sensible count (the size estimate has run before).
inline int count_of(double v) {
  if (!(v < 1.0e9)) throw MeshFail{};
  if (!(v > -1.0e9)) throw MeshFail{};
  return static_cast<int>(v);
}

// The five radial bands the interior points fill, inner to outer (inner
// rotor: rotor iron, magnets, airgap, slots and teeth, yoke; outer rotor:
// yoke, slots and teeth, airgap, magnets, rotor ring).
inline void interior_bands(const MachineRadii& r, double band[6]) {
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

// True for the band meshed at the airgap step: the airgap itself (the
// magnets on either side of it are graded from it instead).
inline bool fine_band(const MachineRadii& r, double lo, double hi) {
  return lo >= r.gap.inner - 1e-9 && hi <= r.gap.outer + 1e-9;
}

// Index of the magnet band among the five: meshed on radial lines.
inline int rotor_band_index(const MachineRadii& r) { return r.outer_rotor ? 3 : 1; }

// Index of the slots-and-teeth band, the one that meets the bore.
inline int stator_band_index(const MachineRadii& r) { return r.outer_rotor ? 1 : 3; }

// Mesh size of the stator on the bore and of the magnets on the rotor
// circle over them (h: no grading): the airgap step. The slotting field
// that the cogging torque and the ripple come from lives in the tooth tips,
// the slot openings and the top millimetre of the magnets; measured on the
// default design and a 24-slot / 8-pole machine at the default settings,
// twice the airgap step there (and the magnets at h) left the cogging torque
// 23-36 % above its converged value, the airgap step 3-4 %, and half of it
// gained under 1 % more for 50 % more nodes.
inline double bore_step(double h, double hg) { return std::min(h, hg); }

// Elements across a tooth that the graded stator keeps away from the bore:
// the teeth carry the slotting flux, and teeth three elements wide (the
// default design at h) read the cogging torque 5 % high where six read it
// within 1 %. 5.5 reads the same as six on the default design and the
// 24-slot / 8-pole machine for 5 % fewer nodes; five moved the latter's
// cogging error up by 0.1-0.2 points, to the edge of its 3 %. The size is
// held to at least h / 2, so that a needle tooth does not refine the whole
// stator.
inline constexpr double kToothElements = 5.5;

// Largest mesh size of the graded teeth and slots (h when ungraded).
inline double stator_far_step(const MachineGeometry& g, double h, double hg) {
  if (!(bore_step(h, hg) < h)) return h;
  return std::clamp(g.tooth_width / kToothElements, 0.5 * h, h);
}

// Grid of the magnet band's radial lines at the band's top, as a multiple
// of its first ring spacing: lines twice as far apart as the rings there
// read the same cogging torque within 0.5 % as lines at the ring spacing,
// with a quarter fewer nodes; three times, 1 % more.
inline constexpr double kBandLineRatio = 2.0;
// An outer rotor's ratio: its band, at the airgap step over a long bore,
// held a quarter of the hub's nodes; at three its cogging and ripple moved
// within the mesh's own scatter (1-2 %) for 3.6k nodes fewer.
inline constexpr double kOuterBandLineRatio = 3.0;

// The Angular divisions setting scales the angular spacing of the magnet
// band's lines and of the airgap's ring points by kAngularReference / A,
// A held to the range the setting offers (48 .. 480): the reference count
// gives the spacing above, fewer divisions coarser ones (a cheaper mesh)
// and more finer ones.
inline constexpr double kAngularReference = 168.0;
inline constexpr double kAngularMin = 48.0, kAngularMax = 480.0;

// Angular spacing factor of the Angular divisions setting `a` (<= 12: the
// default 180, as the mesher records it).
inline double angular_factor(int a) {
  const double v = a > 12 ? static_cast<double>(a) : 180.0;
  return kAngularReference / std::clamp(v, kAngularMin, kAngularMax);
}

// Chord length of the two circles that bound the airgap: at most twice
// the airgap, so that the single layer of airgap elements a coarse mesh
// has (where the torque is integrated) is not stretched far along it.
inline double gap_chord(const MachineGeometry& g, double h) {
  return g.airgap > 1e-9 ? std::min(h, 2.0 * g.airgap) : h;
}

// Magnet segment count n_m: the chords of one magnet arc at mesh size h,
// never below 6.
inline double magnet_segments(const MachineRadii& r, double h) {
  const double r_ref = r.rotor_surface_radius > 1e-9 ? r.rotor_surface_radius : r.gap_stator_radius;
  return std::max(6.0, std::trunc(std::fabs(2.0 * r.magnet_half_arc) * r_ref / h + 0.5));
}

// Radius of the magnet band's airgap face: an inner rotor's top (band_hi),
// an outer rotor's bottom, where its lines are spaced at their step.
inline double band_gap_face(const MachineRadii& r, double band_hi) { return r.outer_rotor ? r.gap.outer : band_hi; }

// Widest angle between two neighbouring radial lines of the magnet band:
// no more than the gap chord on the rotor circle, the line spacing at the
// band's airgap face (line_step at the radius band_hi given, scaled by the angular factor) and 1/n_m
// of the magnet arc, so that the magnet faces keep that resolution on
// coarse meshes. The whole band is divided at this angle, so a tiny magnet
// arc or a tiny gap refines it all the way round the sector.
inline double band_line_target(const MachineGeometry& g, const MachineRadii& r, double h, double line_step,
                               double band_hi, double n_m, double angular) {
  const double arc = 2.0 * r.magnet_half_arc;
  double target = gap_chord(g, h) / std::max(r.magnet_outer_radius, 1e-9);
  target = std::min(target, angular * line_step / std::max(band_hi, 1e-9));
  if (arc > 1e-12) target = std::min(target, arc / n_m);
  return target;
}

// Ring spacing of the magnet band at its airgap face (an inner rotor's top,
// an outer rotor's bottom): the bore step; the band's rings are graded from
// there towards the rotor iron. An outer rotor's band once took the airgap
// step through its whole height: 63 % of an 18-slot / 20-pole hub's
// elements lay in its magnets, for no more accuracy than the graded band.
inline double band_top_step(const MachineRadii&, double band_step, double h, double hg) {
  return std::min(band_step, bore_step(h, hg));
}

// Line spacing at the top of the magnet band: kBandLineRatio times its
// first ring spacing where the rings are graded, the ring spacing where
// they are even.
inline double band_line_step(const MachineRadii& r, double band_step, double h, double hg) {
  const double top = band_top_step(r, band_step, h, hg);
  return top < band_step ? (r.outer_rotor ? kOuterBandLineRatio : kBandLineRatio) * top : band_step;
}

// Growth of the graded stator: the stator is graded towards the bore: the field there (tooth tips,
// slot openings) is what the cogging torque and the torque ripple come
// from, and a stator meshed at h alone against an airgap meshed at its
// own fine step left the slotting harmonics far from converged at the
// default settings. The mesh size is s0 on the bore and grows by
// kStatorGrowth per element away from it until it reaches stator_far
// (stator_far_step).
inline constexpr double kStatorGrowth = 1.2;

// The magnets are graded alike from the rotor circle over them inwards:
// the slot harmonics of the gap field decay into the magnet within about
// a millimetre, and a band meshed at h (two or three elements across a
// magnet) read the cogging torque 10-15 % high on its own. A growth of
// 1.35 keeps a ring fewer in the band than 1.3 at the same cogging
// accuracy; 1.4 took the 24-slot / 8-pole machine's cogging error to 3 %
// and 1.5 the default design's from 0.9 to 1.7 %.
inline constexpr double kRotorGrowth = 1.35;

// An outer rotor's mesh at the airgap, where its short cogging period (an
// 18-slot / 20-pole hub: 2 mechanical degrees, 2 mm of bore, three airgaps)
// leaves the slotting field little room. Measured on a 120 mm hub at the
// default settings against a refinement series whose finest levels agree
// within 0.1 % (cogging 0.0859 N m):
//  - ring points that differ from slot to slot (each ring's count only
//    rounded to its length) gave each slot its own mesh error, and the
//    slots' errors, summed at their own phases, did not cancel as the
//    slotting field does: a ripple at a tenth of the pole pitch that read
//    the cogging torque 43 % high. Every ring outside the magnet band holds
//    a whole number of points per slot pitch, placed as mirror images about
//    each slot's centre line, so that each slot sees the same mesh: 13 %
//    high at the same node count.
//  - the field is singular at the opening's two corners on the bore: a
//    zone of rings graded about each corner (kCornerZone), the bore circle
//    and the slot sides through its rings, read it 5 % high (0.0900 N m),
//    the loaded ripple within 1 %; halving the whole bore step instead
//    gained half as much for 10k nodes.
//  - the stator and the magnet band then grow faster away from the gap
//    (kOuterStatorGrowth, kOuterRotorGrowth): 29.4k nodes where the
//    slower growth took 37.4k, for the same figures at the default
//    settings (0.0902 N m). Refined, the faster growth settles 2-3 %
//    higher than the slower one.
//  - the nodes then lay at the gap: of 29.4k, 8.1k in the corner zones,
//    6.9k in the airgap, 7.0k in the magnet band, 3.7k in the stator's
//    outer millimetre, 3.4k in the rest of the machine (coils, teeth's
//    roots, yokes). The zones and the airgap carry the slotting field (a
//    zone smaller, coarser or started further from its corner moved the
//    cogging 5-25 %); the band's lines at three times its first ring
//    spacing (kOuterBandLineRatio), the bore circle at the bore step and
//    the stator grown at 2.4 took 5.7k nodes out for the same figures
//    (23.7k nodes: 0.0893 N m, 4 % high, the ripple 3 % low; a 24-slot /
//    22-pole outer rotor on the same cross-section 8 % high where it read
//    7 %, against 0.0389 N m, its ripple 1 % high where it read 2 %).
// Inner rotors keep their mesh (the default design and the 24-slot / 8-pole
// machine read their cogging within 3 % already).
inline bool slot_periodic_rings(const MachineRadii& r) { return r.outer_rotor; }

// Radius of the graded zone about each slot-opening corner on an outer
// rotor's bore, in airgap steps; its innermost ring at kCornerFirst airgap
// steps from the corner, each ring kCornerGrowth times the one inside it,
// and about 2 pi / (kCornerGrowth - 1) points on each. Zones of 5 and 10
// steps read the hub's cogging 2 % higher; at 12 and 16, where the zone's
// edge nears the tooth tip's inner corners, the figures scatter.
inline constexpr double kCornerZone = 8.0;
inline constexpr double kCornerFirst = 0.05;
inline constexpr double kCornerGrowth = 1.3;

// Rings of one corner zone and points on each.
inline int corner_zone_rings() {
  return static_cast<int>(std::ceil(std::log(kCornerZone / kCornerFirst) / std::log(kCornerGrowth)));
}
inline int corner_ring_points() { return static_cast<int>(2.0 * kPi / (kCornerGrowth - 1.0) + 0.5); }

// An outer rotor's growth of the graded stator and of the magnet band's
// rings (1.5 and 1.6: the same figures at the default settings for 2k nodes
// more; the stator at 1.8 instead of 2.4: 0.6k nodes more, the cogging 1 %
// further off).
inline constexpr double kOuterStatorGrowth = 2.4;
inline constexpr double kOuterRotorGrowth = 2.0;

inline double stator_growth(const MachineRadii& r) { return r.outer_rotor ? kOuterStatorGrowth : kStatorGrowth; }
inline double rotor_growth(const MachineRadii& r) { return r.outer_rotor ? kOuterRotorGrowth : kRotorGrowth; }

// Lines of the band per sector: families x Theta / delta' (an upper bound
// before any list is formed; the size estimate uses it).
inline double invariant_line_count(double poles_ps, int steps) {
  const double half_steps = poles_ps * static_cast<double>(steps);
  return 5.0 * half_steps + 2.0;
}

// Chord count of an arc of radius rad and angle phi at mesh size hh:
// max(1, trunc(|phi| rad / hh + 0.5)), 1 when hh <= 1e-12.
inline int arc_segments(double rad, double phi, double hh) {
  if (hh <= 1e-12) return 1;
  return std::max(1, count_of(std::fabs(phi) * rad / hh + 0.5));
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
  double point_tol = 0;  // points closer than this merge
};

// Periodicity, mesh steps and the size estimate: MESH_OK, or
// MESH_DEGENERATE_GEOMETRY when the asked symmetry does not divide the
// machine's (or the estimate is not a number), MESH_TOO_LARGE when the
// estimate exceeds a limit. Pure: reads the geometry and its radii only.
MeshStatus plan_mesh(const MachineGeometry& geom, const MachineRadii& r, int radial_layers, int airgap_layers,
                     int symmetry, int rotor_steps, int angular_divisions, MeshPlan& p, MeshEstimate& e);

// The geometry tests before any planning: counts, valid, finite and
// resolvable radii, parts that fit (geometry_fit). False when the build
// must fail.
bool geometry_meshable(const MachineGeometry& geom, MachineRadii& r);

// plan_mesh, then the builder's point tolerance and the chords of the outer
// and inner circles.
MeshStatus plan_sizes(const MachineGeometry& geom, const MachineRadii& r, int radial_layers, int airgap_layers,
                      int symmetry, int rotor_steps, int angular_divisions, MeshPlan& p);

}  // namespace sector_mesher
