#include "field/rotor.h"

#include <cmath>

#include "mesh/sector_geometry.h"

namespace {

// Whether element e lies on the rotor side of the slot-bottom circle.
bool rotor_side(const MachineRadii& r, double rc) {
  return r.outer_rotor != 0 ? rc > r.slot_bottom_radius + GEOM_EPS : rc < r.slot_bottom_radius - GEOM_EPS;
}

// Relabels element e for the rotor angle rho (see set_rotor_angle).
void relabel(SectorMesh& mesh, const MachineGeometry& g, const MachineRadii& r, double rho, int32_t e) {
  const double rc = mesh.centroid_r[e];
  const double ang = mesh.centroid_angle[e];
  const int code = classify_region(g, r, ang, rc, rho);
  if (code == corvane::kRegionNone) return;
  mesh.region[e] = code;
  mesh.mag_x[e] = 0.0;
  mesh.mag_y[e] = 0.0;
  if (code != corvane::kRegionMagnet) return;
  const int k = pole_index(g, r, wrap_pi(ang - rho), nullptr);
  const double s = (k % 2 != 0) ? -1.0 : 1.0;
  const double psi = g.magnet_type == 2 ? wrap_2pi(pole_centre(g, r, k) + rho) : ang;
  mesh.mag_x[e] = s * std::cos(psi);
  mesh.mag_y[e] = s * std::sin(psi);
}

bool usable(const SectorMesh& mesh, const MachineGeometry& g, MachineRadii& r) {
  return compute_radii(g, r) && mesh.n_elems > 0 && g.pole_pairs >= 1 && g.slots >= 1;
}

}  // namespace

void set_rotor_angle(SectorMesh& mesh, const MachineGeometry& g, double rho) {
  MachineRadii r;
  if (!usable(mesh, g, r)) return;  // pole and slot laws divide by the counts
  for (int32_t e = 0; e < mesh.n_elems; ++e)
    if (rotor_side(r, mesh.centroid_r[e])) relabel(mesh, g, r, rho, e);
}

// classify_region reads the rotor angle only past its radial tests: for an
// inner rotor below the magnets' outer radius, for an outer rotor beyond
// the gap's outer radius and inside the rotor surface. Below the lowest
// magnet bottom (the rotor surface, or the chord under flat-bottomed
// magnets) an inner rotor's element is iron at any angle. The band is that
// range widened by twice the tests' tolerance.
int32_t rotor_band_elements(const SectorMesh& mesh, const MachineGeometry& g, int32_t* band) {
  MachineRadii r;
  if (!usable(mesh, g, r)) return 0;
  const double lowest_bottom =
      r.flat_bottom != 0 ? std::fmin(r.rotor_surface_radius, r.magnet_chord) : r.rotor_surface_radius;
  const double lo = r.outer_rotor != 0 ? r.gap.outer - 2.0 * GEOM_EPS : lowest_bottom - 2.0 * GEOM_EPS;
  const double hi =
      r.outer_rotor != 0 ? r.rotor_surface_radius + 2.0 * GEOM_EPS : r.magnet_outer_radius + 2.0 * GEOM_EPS;
  int32_t n = 0;
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    const double rc = mesh.centroid_r[e];
    if (rotor_side(r, rc) && rc >= lo && rc <= hi) band[n++] = e;
  }
  return n;
}

void set_rotor_angle_band(SectorMesh& mesh, const MachineGeometry& g, double rho, const int32_t* band, int32_t n) {
  MachineRadii r;
  if (!usable(mesh, g, r)) return;
  for (int32_t i = 0; i < n; ++i) relabel(mesh, g, r, rho, band[i]);
}
