// Rotor position update: the mesh never moves; turning the rotor relabels
// the rotor-side elements (magnet, rotor iron, air) and gives every magnet
// element the magnetisation of the pole that now covers it.
#pragma once

#include "mesh/fea_records.h"
#include "mesh/sector_mesh.h"

// Relabels every element on the rotor side of the slot-bottom circle
// (inner rotor: centroid_r < slot bottom - 1e-9; outer rotor: > slot bottom
// + 1e-9) for the mechanical rotor angle rho (rad, counter-clockwise):
//   code = classify_region(centroid angle, centroid r, rho); code 0 keeps the
//   element's previous data; otherwise region = code and mag = 0, and for a
//   magnet element mag = s (cos psi, sin psi) with k = pole_index(wrap_pi(
//   angle - rho)), s = +1 for even k, -1 for odd k, psi = wrap_2pi(
//   pole_centre(k) + rho) for flat magnets (type 2), else the centroid angle.
// Writes only region, mag_x and mag_y; invalid radii or an empty mesh leave
// the mesh unchanged. Geometry is lent.
void set_rotor_angle(SectorMesh& mesh, const MachineGeometry& g, double rho);

// The elements whose label set_rotor_angle makes depend on rho: on the
// rotor side, between the lowest magnet bottom and the magnets' outer
// radius (inner rotor), or between the gap's outer radius and the rotor
// surface (outer rotor); every other element gets the same label at any
// angle.
// Writes their indices, ascending, into `band` (room for mesh.n_elems) and
// returns their count (0 for invalid radii or an empty mesh).
int32_t rotor_band_elements(const SectorMesh& mesh, const MachineGeometry& g, int32_t* band);

// set_rotor_angle for the `n` elements of `band` alone: on a mesh that
// set_rotor_angle labelled at any angle, the same labels as
// set_rotor_angle(mesh, g, rho) gives.
void set_rotor_angle_band(SectorMesh& mesh, const MachineGeometry& g, double rho, const int32_t* band, int32_t n);
