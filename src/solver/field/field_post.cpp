/*
 * Turns solved nodal potentials into flux density, phase flux linkage, airgap torque and d/q
 * linkages. The per-element routines loop over a mesh that is already solved and look up each
 * triangle's corner potentials through its node indices. dq_flux_linkage runs the solves itself:
 * it fixes the phase currents once, then for each skew sector turns the rotor, solves and adds up
 * the linkages, with one Park transform at the end. The mesh and pot are its working state, so the
 * rotor has to be turned before the solve, and the linkages read before the next sector reuses
 * pot.
 */
#include "field/field_post.h"

#include <cmath>
#include <numbers>

#include "field/rotor.h"
#include "mesh/sector_geometry.h"

namespace {
constexpr double kPi = std::numbers::pi;
}

void element_flux_density(const SectorMesh& mesh, const ElementGradient* grads, const double* pot, double* bx,
                          double* by, double* bmag) {
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    const ElementGradient& g = grads[e];
    // The negated test also sends a NaN area here, so the divisions by the area below never see
    // one.
    if (!(g.area >= DEGENERATE_AREA)) {
      bx[e] = 0.0;
      by[e] = 0.0;
      bmag[e] = 0.0;
      continue;
    }
    const double a0 = pot[mesh.tris[3 * e]];
    const double a1 = pot[mesh.tris[3 * e + 1]];
    const double a2 = pot[mesh.tris[3 * e + 2]];
    const double x = (g.c[0] * a0 + g.c[1] * a1 + g.c[2] * a2) / (2.0 * g.area);
    const double y = -(g.b[0] * a0 + g.b[1] * a1 + g.b[2] * a2) / (2.0 * g.area);
    bx[e] = x;
    by[e] = y;
    bmag[e] = std::sqrt(x * x + y * y);
  }
}

double phase_flux_linkage(const SectorMesh& mesh, const double* pot, double len, int phase) {
  double s = 0.0;
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    if (mesh.phase[e] != phase) continue;
    // The potential varies linearly over a triangle, so the corner mean times the area is its
    // exact integral: corners 1, 2 and 6 give a mean of 3.
    const double a = (pot[mesh.tris[3 * e]] + pot[mesh.tris[3 * e + 1]] + pot[mesh.tris[3 * e + 2]]) / 3.0;
    s += a * mesh.turns_density[e] * mesh.area[e];
  }
  const double paths = mesh.parallel_paths < 1 ? 1.0 : static_cast<double>(mesh.parallel_paths);
  return s * len / paths;
}

double airgap_torque(const SectorMesh& mesh, const ElementGradient* grads, const double* pot, double r1, double r2,
                     double len) {
  double s = 0.0;
  for (int32_t e = 0; e < mesh.n_elems; ++e) {
    const double rc = mesh.centroid_r[e];
    if (!(rc > r1 && rc < r2)) continue;
    const ElementGradient& g = grads[e];
    if (!(g.area >= DEGENERATE_AREA)) continue;
    const double a0 = pot[mesh.tris[3 * e]];
    const double a1 = pot[mesh.tris[3 * e + 1]];
    const double a2 = pot[mesh.tris[3 * e + 2]];
    const double bx = (g.c[0] * a0 + g.c[1] * a1 + g.c[2] * a2) / (2.0 * g.area);
    const double by = -(g.b[0] * a0 + g.b[1] * a1 + g.b[2] * a2) / (2.0 * g.area);
    const double phi = mesh.centroid_angle[e];
    const double c = std::cos(phi);
    const double sn = std::sin(phi);
    const double br = bx * c + by * sn;
    const double bt = by * c - bx * sn;
    s += rc * br * bt * g.area;
  }
  // With r2 equal to r1 no centroid passes the strict test, so s is 0 and the floor makes the
  // result 0 instead of 0 / 0.
  const double width = r2 - r1 > 1e-12 ? r2 - r1 : 1e-12;
  return len / (MU0 * width) * s;
}

void phase_currents(double theta, double id, double iq, double out[3]) {
  for (int j = 0; j < 3; ++j) {
    const double phi = theta - static_cast<double>(j) * 2.0 * kPi / 3.0;
    // At theta 0 with id 10 and iq 0 this gives -10, 5 and 5; apart from rounding, the three sum
    // to zero at any angle.
    out[j] = -iq * std::sin(phi) - id * std::cos(phi);
  }
}

void park_transform(double theta, const double psi[3], double* psi_d, double* psi_q) {
  const double t2 = 2.0 * kPi / 3.0;
  *psi_d = 2.0 / 3.0 * (std::cos(theta) * psi[0] + std::cos(theta - t2) * psi[1] + std::cos(theta + t2) * psi[2]);
  *psi_q = -2.0 / 3.0 * (std::sin(theta) * psi[0] + std::sin(theta - t2) * psi[1] + std::sin(theta + t2) * psi[2]);
}

void dq_flux_linkage(SectorMesh& mesh, const MaterialRecord* materials, const ElementGradient* grads,
                     const SolverSettings& s, const MachineGeometry& geom, int32_t g, double theta,
                     const double* offsets, int32_t n, double id, double iq, double* pot, FieldWorkspace& work,
                     double* psi_d, double* psi_q, SolveTally* total) {
  double cur[3];
  phase_currents(theta, id, iq, cur);
  const double len = n >= 2 ? geom.stack_length / static_cast<double>(n) : geom.stack_length;
  // A count below 1 still runs one solve at full length, so offsets must hold at least one entry
  // even then.
  const int32_t sectors = n < 1 ? 1 : n;
  const double mult = static_cast<double>(g < 1 ? 1 : g);
  double psi[3] = {0.0, 0.0, 0.0};
  for (int32_t sec = 0; sec < sectors; ++sec) {
    set_rotor_angle(mesh, geom, 0.0 + offsets[sec]);
    SolveTally one;
    solve_field_ws(work, mesh, materials, grads, s, cur, pot, &one);
    if (total != nullptr) tally_add(*total, one);
    for (int j = 0; j < 3; ++j) psi[j] += phase_flux_linkage(mesh, pot, len, j) * mult;
  }
  park_transform(theta, psi, psi_d, psi_q);
}
