// Sector geometry: the derived radii of a machine, the region codes and the
// point classifier that answers "which material lies here" for the mesher
// and the rotor update. All functions are pure: they read their arguments,
// allocate nothing and keep no state. Lengths in metres, angles in
// mechanical radians (angle 0 = +x axis, counter-clockwise).
#pragma once

#include <cstdint>

#include "mesh/airgap_band.h"
#include "mesh/fea_records.h"
#include "mesh/region_codes.h"

// Absolute geometric tolerance of radius and angle tests (m or rad).
constexpr double GEOM_EPS = 1e-9;

// Narrowest radial band (m) the classifier tells apart from its neighbours:
// the centroids of a single layer of elements across it must lie clear of
// both edges' tolerance zones.
constexpr double MIN_BAND_WIDTH = 10.0 * GEOM_EPS;

// Narrowest slot width (m) the law gives: a tooth as wide as the slot pitch
// still leaves a slot.
constexpr double MIN_SLOT_WIDTH = 0.0002;

// One slot's outline, the same for both topologies and corner for corner the
// outline the application draws, packs and weighs: the opening from the bore
// to the tooth-tip radius r_tip, half_opening wide (m of arc); a straight
// chamfer at the tooth angle from corner 0 (r_tip) to corner 1 (r_wedge),
// where the slot reaches its body width (the slot pitch less the tooth
// width, never under MIN_SLOT_WIDTH); the straight body side to corner 2 on
// the slot-bottom circle; a straight bottom from corner 2 to its mirror
// image, the two bottom corners rounded by quadratic curves from F (on the
// side) over the corner to T (on the bottom). The corners are held in the
// slot's own frame: u along its centre line, v across it (v >= 0, the slot
// being symmetric).
struct SlotLaw {
  double sigma = 1;  // +1 inner rotor (slots run outwards), -1 outer rotor
  double r_gap = 0, r_tip = 0, r_wedge = 0, r_bottom = 0;
  double half_opening = 0;       // m of arc
  double u[3] = {}, v[3] = {};   // corners 0 .. 2
  double fu = 0, fv = 0;         // F, where the fillet leaves the side
  double tu = 0, tv = 0;         // T, where it meets the bottom
  double r_fillet = 0;           // |F|: the side's end
  double r_lowest = 0;           // radius of the bottom's middle (u[2])
  bool straight_bottom = false;  // false: the bottom is the slot-bottom circle itself
  // Half angle of the slot's side at radius rho between the bore and
  // r_fillet (the opening's beyond the tip radius towards the bore).
  double side_angle(double rho) const;
  // The bottom curve at s in [0, 1]: F (s = 0) over the corner to T.
  void fillet_point(double s, double& pu, double& pv) const;
  // True when the slot frame's point (pu, |pv|) lies inside the coil part
  // (beyond the tip radius).
  bool coil_contains(double pu, double pv) const;
};

struct MachineRadii;

// The slot law of g (pure); compute_radii keeps it in MachineRadii::slot.
SlotLaw slot_law(const MachineGeometry& g, const MachineRadii& r);

// Radii and angles derived from MachineGeometry. The modelled cross-section
// is the annulus r_min <= r <= r_max.
struct MachineRadii {
  int32_t outer_rotor = 0;
  double inner_radius = 0;       // inner edge of the modelled annulus
  double gap_stator_radius = 0;  // stator surface facing the gap
  corvane::AirgapBand gap;       // the airgap, gap_stator_radius on its stator side
  double slot_bottom_radius = 0;
  double stator_back_radius = 0;
  double magnet_outer_radius = 0;   // inner rotor: rotor surface over the magnets
  double rotor_surface_radius = 0;  // inner rotor: iron under the magnets
  double magnet_chord = 0;          // distance of a flat magnet bottom from the axis
  double magnet_half_arc = 0;       // mechanical radians
  double pole_offset = 0;           // centre of pole 0: -(pi/2)/(2p)
  double slot_pitch = 0;            // 2 pi / Q
  int32_t flat_bottom = 0;
  double r_min = 0;
  double r_max = 0;
  SlotLaw slot;  // the slots' outline
};

// Fills every field of r from g (cleared first). True when the record is
// valid (r_max > r_min + 1e-9), false otherwise (also for non-finite radii).
// Uses max(p, 1) for the magnet arc; callers reject p < 1 and Q < 1 first.
bool compute_radii(const MachineGeometry& g, MachineRadii& r);

// True when every band that carries the machine's torque is wider than
// MIN_BAND_WIDTH, else false (also for NaN radii): the airgap, the rotor iron
// under the magnets (inner rotor: a shaft smaller than the rotor body;
// outer rotor: a ring beyond the magnets) and the slot body beyond the
// tooth tips (a tip shallower than its tooth). Without one of them the
// field has no airgap to carry torque, no rotor or no winding, and a run
// would report a zero torque as if it were a result.
bool radii_resolvable(const MachineGeometry& g, const MachineRadii& r);

// Whether the parts of a cross-section fit together, whatever the mesh
// settings. Checked before any mesh is planned: a part that lies outside
// the one it belongs to sends the mesher's rings past the annulus (a tooth
// deeper than the stator once piled hundreds of thousands of points onto the
// outer circle), and a part thinner than the classifier's tolerance is no
// part at all (a run reported a torque for a machine without magnets).
enum GeometryFit : int32_t {
  FIT_OK = 0,
  // The slot bottom reaches the stator's back (inner rotor: the stator outer
  // circle) or beyond it, so that no yoke is left; an outer rotor's slot
  // bottom lies beyond its inner circle, or short of it by no more than
  // MIN_BAND_WIDTH (ending on the circle itself is its usual form).
  FIT_NO_STATOR_YOKE = 1,
  // The slot does not lie in the stator: a tooth depth or tooth-tip depth
  // below 0 puts the coil or the opening in the airgap.
  FIT_SLOT_OUTSIDE_STATOR = 2,
  // The tooth is no wider than MIN_BAND_WIDTH: neighbouring slots meet.
  FIT_NO_TOOTH = 3,
  // The magnet arc on the rotor surface (2 x half arc x radius) is no wider
  // than MIN_BAND_WIDTH, or not positive.
  FIT_MAGNET_ARC_UNRESOLVABLE = 4,
  // The magnet is no thicker than MIN_BAND_WIDTH, or not positive.
  FIT_MAGNET_HEIGHT_UNRESOLVABLE = 5,
  // The slot opening is no wider than MIN_BAND_WIDTH: the slot does not open
  // to the gap (the mesher traces open slots only).
  FIT_SLOT_CLOSED = 6,
};

// The first part of g (in the order of the enum) that does not fit, from
// the radii r of compute_radii; FIT_OK when every part fits. NaN fails
// every test. Meant for radii that nest (radii_resolvable): radii that do
// not are a cause of their own. Pure.
GeometryFit geometry_fit(const MachineGeometry& g, const MachineRadii& r);

// Angle in [0, 2 pi): add 2 pi while below 0, subtract while >= 2 pi.
// Large magnitudes are reduced with fmod first, so the loop is bounded;
// a non-finite angle gives 0.
double wrap_2pi(double a);
// Angle in [-pi, pi]: subtract 2 pi while above pi, add while below -pi
// (same bounding as wrap_2pi).
double wrap_pi(double a);

// Centre of pole k: wrap_2pi(k * 2 pi / (2p) + pole_offset).
double pole_centre(const MachineGeometry& g, const MachineRadii& r, int k);

// Index 0..2p-1 of the pole nearest `angle` (half-way: the counter-clockwise
// one); writes the angle from that pole's centre to *local when given.
int pole_index(const MachineGeometry& g, const MachineRadii& r, double angle, double* local);

// Radius of the magnet's iron-side boundary at local angle x from a pole
// centre: the chord magnet_chord / cos x under flat-bottomed inner-rotor
// magnets (never above the rotor surface), else rotor_surface_radius
// (inner rotor) or magnet_outer_radius (outer rotor).
double magnet_bottom_radius(const MachineGeometry& g, const MachineRadii& r, double x);

// Radius of the magnet's air-side boundary at local angle x (|x| <= magnet
// half arc) from a pole centre, as classify_region sees it: the profile top
// (flat: the straight line at magnet_chord + h_m; radial and breadloaf: the
// thinned arc), never above magnet_outer_radius. Outer rotor:
// magnet_outer_radius.
double magnet_top_radius(const MachineGeometry& g, const MachineRadii& r, double x);

// Half angular width of the slot's side at radius rr (SlotLaw::side_angle),
// the opening's at and beyond the bore.
double slot_half_angle(const MachineGeometry& g, const MachineRadii& r, double rr);

// 1 when (angle, rr) lies strictly inside the slot or opening of the slot
// pitch that contains the angle, else 0: the opening between the bore and
// the tip radius, the drawn outline (SlotLaw) beyond it.
int in_slot(const MachineGeometry& g, const MachineRadii& r, double angle, double rr);

// Region code 0..5 at polar point (angle, rr) with the rotor turned by
// rotor_angle. Only the rotor-side answers depend on rotor_angle.
int classify_region(const MachineGeometry& g, const MachineRadii& r, double angle, double rr, double rotor_angle);

// Number of points magnet_outline writes for n segments (n < 1 taken as 1):
// radial and every outer-rotor magnet 2(n + 1), flat 4, breadloaf n + 3.
// Callers size their buffers with it.
int magnet_outline_size(const MachineGeometry& g, const MachineRadii& r, int n);

// Outline polygon of one magnet centred at angle phi0, with n segments along
// its curved top. Outer-rotor magnets are arc segments of constant
// thickness, as classify_region sees them, whatever their type. x and y must hold magnet_outline_size(g, n) points (caller
// owned); *count receives the number written. Returns 0.
int magnet_outline(const MachineGeometry& g, const MachineRadii& r, double phi0, double* x, double* y, int* count,
                   int n);
