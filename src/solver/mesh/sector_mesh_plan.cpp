#include <algorithm>
#include <cmath>
#include <numeric>

#include "mesh/sector_mesh_plan.h"

namespace sector_mesher {
namespace {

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
  // The band meshed at the airgap step (the airgap): rings of points hg
  // apart, hg apart along each ring; and the magnet band on its lines.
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
      const double step = h;
      const double top = band_top_step(r, step, h, hg);
      const double bottom = std::min(lo, r.outer_rotor ? lo : r.magnet_chord);
      double rings = std::fabs(hi - bottom) / step + 6.0;
      if (top < step && top > 0.0) rings += std::log(step / top) / std::log(kRotorGrowth) + 1.0;
      const double lines =
          2.0 * invariant_line_count(poles_ps, rotor_steps) + std::fabs(theta) / target + 2.0 * n_m * (poles_ps + 1.0);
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
  if (s0 < h && s0 > 0.0) est += 2.0 * std::fabs(theta) * std::fabs(r.gap_stator_radius) / ((kStatorGrowth - 1.0) * s0);
  // The teeth and slots at their largest graded size, twice over for the
  // staggered rings and the outlines.
  if (stator_far < h && stator_far > 0.0) {
    const double rg = std::fabs(r.gap_stator_radius), rb = std::fabs(r.slot_bottom_radius);
    est += std::fabs(theta) * std::fabs(rb * rb - rg * rg) / (stator_far * stator_far);
  }
  // The graded zones about an outer rotor's opening corners.
  if (r.outer_rotor && s0 < h && s0 > 0.0) est += 2.0 * slots_ps * corner_zone_rings() * (corner_ring_points() + 4.0);
  est += 12.0 * slots_ps + (poles_ps + 1.0) * (2.0 * n_m + 4.0);
  return est;
}

bool radii_finite(const MachineGeometry& geom, const MachineRadii& r) {
  const double lengths[] = {r.inner_radius,        r.gap_stator_radius,    r.slot_bottom_radius,  r.stator_back_radius,
                            r.magnet_outer_radius, r.rotor_surface_radius, r.magnet_chord,        r.magnet_half_arc,
                            geom.airgap,           geom.magnet_height,     geom.tooth_width,      geom.tooth_tip_depth,
                            geom.slot_opening,     geom.magnet_reduction,  geom.tip_chamfer_angle};
  for (double v : lengths)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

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
  const double band_step = p.h;
  const double band_hi = std::clamp(r.magnet_outer_radius, r.r_min, r.r_max);
  p.angular = angular_factor(angular_divisions);
  const double target = band_line_target(geom, r, p.h, band_line_step(r, band_step, p.h, p.hg),
                                         band_gap_face(r, band_hi), n_m, p.angular);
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

// plan_mesh, then the builder's point tolerance and the chords of the outer
// and inner circles.
MeshStatus plan_sizes(const MachineGeometry& geom, const MachineRadii& r, int radial_layers, int airgap_layers,
                      int symmetry, int rotor_steps, int angular_divisions, MeshPlan& p) {
  MeshEstimate e;
  if (const MeshStatus st =
          plan_mesh(geom, r, radial_layers, airgap_layers, symmetry, rotor_steps, angular_divisions, p, e);
      st != MESH_OK)
    return st;
  p.point_tol = r.stator_back_radius > 0.0 ? 1e-10 * r.stator_back_radius : 1e-11;
  p.n_outer = arc_segments(r.r_max, p.theta, p.h);
  p.n_inner = arc_segments(r.r_min, p.theta, p.h);
  return MESH_OK;
}

}  // namespace sector_mesher

MeshStatus estimate_sector_mesh(const MachineGeometry& geom, int radial_layers, int airgap_layers,
                                MeshEstimate& estimate, int symmetry, int rotor_steps, int angular_divisions) {
  estimate = MeshEstimate{};
  MachineRadii r;
  if (!sector_mesher::geometry_meshable(geom, r)) return MESH_DEGENERATE_GEOMETRY;
  sector_mesher::MeshPlan plan;
  return sector_mesher::plan_mesh(geom, r, radial_layers, airgap_layers, symmetry, rotor_steps, angular_divisions, plan,
                                  estimate);
}
