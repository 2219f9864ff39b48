/*
 * Turns the rotor by one pass over stored element centroids, relabelling from the absolute angle
 * rho, so turns do not accumulate.
 */
#include "rotor.h"

#include <cmath>

#include "sector_geometry.h"

void set_rotor_angle(SectorMesh& mesh, const MachineGeometry& g, double rho) {
  MachineRadii r;
  if (!compute_radii(g, r) || mesh.n_elems <= 0) return;
  if (g.pole_pairs < 1 || g.slots < 1) return;  // pole and slot laws divide by them
  const int outer = r.outer_rotor;
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    const double rc = mesh.centroid_r[e];
    // This side also takes in the slots and teeth; only elements beyond the slot-bottom circle are
    // skipped.
    const bool rotor_side = outer != 0 ? rc > r.slot_bottom_radius + GEOM_EPS : rc < r.slot_bottom_radius - GEOM_EPS;
    if (!rotor_side) continue;
    const double ang = mesh.centroid_angle[e];
    const int code = classify_region(g, r, ang, rc, rho);
    if (code == corvane::kRegionNone) continue;
    mesh.region[e] = code;
    // Cleared first, so an element the magnet has left keeps no magnetisation.
    mesh.mag_x[e] = 0.0;
    mesh.mag_y[e] = 0.0;
    if (code != corvane::kRegionMagnet) continue;
    const int k = pole_index(g, r, wrap_pi(ang - rho), nullptr);
    // Testing against zero also catches negative odd k, as -3 % 2 is -1.
    const double s = (k % 2 != 0) ? -1.0 : 1.0;
    const double psi = g.magnet_type == 2 ? wrap_2pi(pole_centre(g, r, k) + rho) : ang;
    mesh.mag_x[e] = s * std::cos(psi);
    mesh.mag_y[e] = s * std::sin(psi);
  }
}
