// Rotor position update: the mesh never moves; turning the rotor relabels
// the rotor-side elements (magnet, rotor iron, air) and gives every magnet
// element the magnetisation of the pole that now covers it.
#pragma once

#include "fea_records.h"
#include "sector_mesh.h"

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
