// Field quantities of one solved sector: element flux density, phase flux
// linkage, airgap torque (Arkkio form of the Maxwell stress) and the d/q
// flux linkages at a current pair, which runs solves of its own. All values
// are for one sector and the given length unless stated otherwise.
#pragma once

#include <cstdint>

#include "field/assembly.h"
#include "mesh/fea_records.h"
#include "field/material.h"
#include "mesh/sector_mesh.h"

// Per element: Bx = (c . A) / (2 D), By = -(b . A) / (2 D), |B| =
// sqrt(Bx^2 + By^2), D the gradient-table area; 0 for degenerate elements.
// pot: n_nodes potentials; bx, by, bmag: n_elems doubles each (caller owned).
void element_flux_density(const SectorMesh& mesh, const ElementGradient* grads, const double* pot, double* bx,
                          double* by, double* bmag);

// psi_j = len / max(a, 1) * sum over elements of phase j of
//         (A0 + A1 + A2) / 3 * turns_density * area (the mesh's area).
double phase_flux_linkage(const SectorMesh& mesh, const double* pot, double len, int phase);

// T = len / (mu0 max(1e-12, r2 - r1)) * sum over elements with
//     r1 < centroid_r < r2 (strict) and area >= 1e-18 of r_c Br Bt D,
// Br = Bx cos phi + By sin phi, Bt = By cos phi - Bx sin phi, phi the
// centroid angle. The torque on the body inside the annulus.
double airgap_torque(const SectorMesh& mesh, const ElementGradient* grads, const double* pot, double r1, double r2,
                     double len);

// Phase currents of the convention shared with the application: with
// phi_j = theta - j 2 pi / 3, i_j = -iq sin phi_j - id cos phi_j.
void phase_currents(double theta, double id, double iq, double out[3]);

// Amplitude-invariant Park transform with the negative q sign:
//   psi_d =  2/3 (cos t psi_a + cos(t - 2pi/3) psi_b + cos(t + 2pi/3) psi_c)
//   psi_q = -2/3 (sin t psi_a + sin(t - 2pi/3) psi_b + sin(t + 2pi/3) psi_c)
void park_transform(double theta, const double psi[3], double* psi_d, double* psi_q);

// d/q flux linkages (whole machine, weber-turns) at (id, iq) and electrical
// angle theta: for every skew sector s, turn the rotor to offsets[s], solve
// with the currents of phase_currents(theta, id, iq) starting from pot, and
// add g x phase_flux_linkage(L / n (n >= 2) or L) of each phase; then
// park_transform at theta. pot (n_nodes) is the start value and holds the
// last solution on return; the mesh is left at the last sector's angle.
// `work` is the solve workspace of the mesh; `total` (may be null)
// accumulates the tallies of the solves.
void dq_flux_linkage(SectorMesh& mesh, const MaterialRecord* materials, const ElementGradient* grads,
                     const SolverSettings& s, const MachineGeometry& geom, int32_t g, double theta,
                     const double* offsets, int32_t n, double id, double iq, double* pot, FieldWorkspace& work,
                     double* psi_d, double* psi_q, SolveTally* total = nullptr);
