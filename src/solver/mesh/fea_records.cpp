#include "mesh/fea_records.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "mesh/sector_geometry.h"

MachineGeometry machine_geometry_from_input(const FeaInput& in, const FeaSlotShape* slot) {
  MachineGeometry g;
  g.stator_outer_d = in.stator_outer_d_m;
  g.stator_inner_d = in.stator_inner_d_m;
  g.tooth_depth = in.tooth_depth_m;
  g.slot_opening = in.slot_opening_m;
  g.tooth_width = in.tooth_width_m;
  g.tooth_tip_depth = in.tooth_tip_depth_m;
  if (slot != nullptr) {
    g.tip_chamfer_angle = slot->tooth_angle_deg * 3.14159265358979323846 / 180.0;
    g.slot_fillet = slot->slot_fillet_m;
  }
  g.magnet_arc_deg = in.magnet_arc_deg;
  g.airgap = in.airgap_m;
  g.magnet_height = in.magnet_height_m;
  g.magnet_reduction = in.magnet_reduction;
  g.magnet_type = in.magnet_type;
  g.stack_length = in.stack_length_m;
  g.pole_pairs = in.pole_pairs;
  g.slots = in.slots;
  g.shaft_d = shaft_diameter(in.rotor_inner_d_m, in.stator_inner_d_m, in.airgap_m, in.magnet_height_m);
  g.rotor_outer_d = in.rotor_outer_d_m;
  g.outer_rotor = in.outer_rotor;
  return g;
}

DriveSettings drive_settings_from_input(const FeaInput& in) {
  DriveSettings d;
  d.speed_rpm = in.speed_rpm;
  d.id_a = in.id_a;
  d.iq_a = in.iq_a;
  d.turns_per_coil = in.turns_per_coil;
  // The application sends the pitch it has resolved (a pitch the design does
  // not give is derived from the slot and pole count before the request
  // reaches the solver); a caller's pitch below 1 is the shortest coil.
  d.coil_pitch = in.coil_pitch > 0 ? in.coil_pitch : 1;
  d.layers = in.layers == 1 ? 1 : 2;
  d.parallel_paths = in.parallel_paths > 0 ? in.parallel_paths : 1;
  return d;
}

RunSettings run_settings_from_input(const FeaInput& in) {
  RunSettings s;
  s.radial_layers = in.radial_layers > 8 ? in.radial_layers : 40;
  s.angular_divisions = in.angular_divisions > 12 ? in.angular_divisions : 180;
  s.airgap_layers = in.airgap_layers > 0 ? in.airgap_layers : 0;
  s.rotor_steps = in.rotor_steps > 0 ? in.rotor_steps : 30;
  s.skew_sectors = in.skew_sectors < 2 ? 1 : (in.skew_sectors > 16 ? 16 : in.skew_sectors);
  return s;
}

bool input_is_finite(const FeaInput& in) {
  const double used[] = {
      in.stator_outer_d_m,
      in.stator_inner_d_m,
      in.tooth_depth_m,
      in.slot_opening_m,
      in.airgap_m,
      in.magnet_height_m,
      in.stack_length_m,
      in.speed_rpm,
      in.steel_mu_r,
      in.remanence_t,
      in.recoil_mu_r,
      in.tooth_width_m,
      in.tooth_tip_depth_m,
      in.magnet_arc_deg,
      in.magnet_reduction,
      in.id_a,
      in.iq_a,
      in.rotor_inner_d_m,
      in.rotor_outer_d_m,
      in.skew_step_deg,
  };
  for (double v : used)
    if (!std::isfinite(v)) return false;
  // The explicit sector angles are read only with a zero skew step, and
  // then only the first n of them.
  if (in.skew_step_deg == 0.0) {
    const int n = run_settings_from_input(in).skew_sectors;
    if (n > 1)
      for (int i = 0; i < n; ++i)
        if (!std::isfinite(in.sector_angles_deg[i])) return false;
  }
  return true;
}

std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[400];
  const double a = std::fabs(v);
  const bool plain = a == 0.0 || (a >= 1e-6 && a < 1e21);
  const auto r = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                       : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string t(buf, r.ptr);
  // The exponent without leading zeros, as ECMAScript writes it: 1e-7, 5e-324.
  if (const std::size_t e = t.find('e'); e != std::string::npos) {
    std::size_t digits = e + 2;
    while (digits + 1 < t.size() && t[digits] == '0') t.erase(digits, 1);
  }
  return t;
}

namespace {

// Six significant digits, for figures the record does not hold itself (a
// sum, a chord), where the shortest text would show rounding noise.
std::string figure_text(double v) {
  if (!std::isfinite(v)) return number_text(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string range_text(double lo, double hi, bool above, const char* unit) {
  const std::string u = unit[0] ? std::string(" ") + unit : std::string();
  if (above) return "above " + number_text(lo) + u + " and up to " + number_text(hi) + u;
  return "from " + number_text(lo) + " to " + number_text(hi) + u;
}

struct Bound {
  const char* name;
  double value;
  double lo, hi;
  bool above;  // (lo, hi] instead of [lo, hi]
  const char* unit;
};

RecordRefusal first_outside(std::initializer_list<Bound> bounds) {
  for (const Bound& b : bounds) {
    const bool in = (b.above ? b.value > b.lo : b.value >= b.lo) && b.value <= b.hi;
    if (!in) {
      return {true, std::string(b.name) + " must be " + range_text(b.lo, b.hi, b.above, b.unit) + " (it is " +
                        number_text(b.value) + ")"};
    }
  }
  return {};
}

int64_t gcd_of(int64_t a, int64_t b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The application's forms hold these, and a C caller is held to the same:
// no rotor of this kind turns at a million rpm, no drive feeds 100 kA, no
// coil has more than 400 turns, and no magnet has a remanence above 3 T.
constexpr double kMaxSpeedRpm = 1.0e6;
constexpr double kMaxCurrentA = 1.0e5;
constexpr double kMaxTurns = 400;
constexpr double kMaxRemanenceT = 3.0;
constexpr double kMaxRecoilMuR = 10.0;
constexpr double kMaxSteelMuR = 1.0e6;
constexpr double kMaxAngleDeg = 360.0;
// Lengths: 100 m, and diameters three times that (an outer rotor's derived
// stator diameter); the form's millimetre limits in metres.
constexpr double kMaxLengthM = 100.0;
constexpr double kMaxDiameterM = 300.0;
// A part that must exist is at least a micrometre (the application's floor
// of 0.001 mm): below it no mesh resolves the part, and a stack of 1e-300 m
// gives a torque of 1e-301 N m for a machine that is not there.
constexpr double kMinPartM = 1.0e-6;
// A magnet spans at most its pole: 180 electrical degrees.
constexpr double kMaxMagnetArcDeg = 180.0;
// The ampere-turns one slot may carry per square metre of the slot's
// cross-section (100 A/mm^2, beyond the current density of any conductor
// that carries it for more than a moment), over an upper bound of the slot
// area: the annulus between the bore and the slot bottoms shared among the
// slots.
constexpr double kMaxSlotCurrentDensityAPerM2 = 1.0e8;

RecordRefusal refusal(std::string reason) {
  RecordRefusal r;
  r.refused = true;
  r.reason = std::move(reason);
  return r;
}

std::string named(const char* name, double value) { return std::string(name) + " " + number_text(value); }

// The slot's ampere-turns within what its cross-section can carry: each of
// its coil sides has the coil's turns, each carrying its path's share.
RecordRefusal slot_current_refusal(const FeaInput& in, const DriveSettings& d) {
  const double r_gap = (in.outer_rotor == 1 ? in.stator_outer_d_m : in.stator_inner_d_m) / 2.0;
  const double r_bottom = in.outer_rotor == 1 ? r_gap - in.tooth_depth_m : r_gap + in.tooth_depth_m;
  const double area = 3.14159265358979323846 * std::fabs(r_bottom * r_bottom - r_gap * r_gap) / in.slots;
  const double sides = d.layers == 1 ? 1.0 : 2.0;
  const double turns = sides * d.turns_per_coil * std::hypot(in.id_a, in.iq_a) / d.parallel_paths;
  const double most = kMaxSlotCurrentDensityAPerM2 * area;
  if (!(turns > most)) return {};
  const bool q = std::fabs(in.iq_a) >= std::fabs(in.id_a);
  return refusal(std::string(q ? "iq_a" : "id_a") + " must leave one slot at most " + figure_text(most) +
                 " ampere-turns (100 A/mm2 over its " + figure_text(area * 1e6) + " mm2): " + figure_text(turns) +
                 " at this current (it is " + number_text(q ? in.iq_a : in.id_a) + ")");
}

}  // namespace

std::vector<int32_t> feasible_parallel_paths(int32_t slots, int32_t pole_pairs, int32_t layers) {
  const int64_t sides = layers == 1 ? slots / 2 : slots;
  const int64_t c = sides / 3;
  if (c < 1 || pole_pairs < 1) return {1};
  const int64_t u = gcd_of(c, gcd_of(slots, 2 * static_cast<int64_t>(pole_pairs)));
  std::vector<int32_t> small, large;
  for (int64_t i = 1; i * i <= u; ++i) {
    if (u % i != 0) continue;
    small.push_back(static_cast<int32_t>(i));
    if (i != u / i) large.push_back(static_cast<int32_t>(u / i));
  }
  small.insert(small.end(), large.rbegin(), large.rend());
  return small;
}

RecordRefusal check_record_values(const FeaInput& in) {
  // The first value that is not a number names itself.
  const struct {
    const char* name;
    double value;
  } reals[] = {{"stator_outer_d_m", in.stator_outer_d_m},
               {"stator_inner_d_m", in.stator_inner_d_m},
               {"tooth_depth_m", in.tooth_depth_m},
               {"slot_opening_m", in.slot_opening_m},
               {"airgap_m", in.airgap_m},
               {"magnet_height_m", in.magnet_height_m},
               {"stack_length_m", in.stack_length_m},
               {"speed_rpm", in.speed_rpm},
               {"steel_mu_r", in.steel_mu_r},
               {"remanence_t", in.remanence_t},
               {"recoil_mu_r", in.recoil_mu_r},
               {"tooth_width_m", in.tooth_width_m},
               {"tooth_tip_depth_m", in.tooth_tip_depth_m},
               {"magnet_arc_deg", in.magnet_arc_deg},
               {"magnet_reduction", in.magnet_reduction},
               {"id_a", in.id_a},
               {"iq_a", in.iq_a},
               {"rotor_inner_d_m", in.rotor_inner_d_m},
               {"rotor_outer_d_m", in.rotor_outer_d_m},
               {"skew_step_deg", in.skew_step_deg}};
  for (const auto& r : reals)
    if (!std::isfinite(r.value))
      return {true, std::string(r.name) + " is not a finite number (it is " + number_text(r.value) + ")"};
  const int32_t n_sec = run_settings_from_input(in).skew_sectors;
  if (in.skew_step_deg == 0.0 && n_sec > 1) {
    for (int i = 0; i < n_sec; ++i) {
      if (!std::isfinite(in.sector_angles_deg[i]) || std::fabs(in.sector_angles_deg[i]) > kMaxAngleDeg) {
        return {true, "sector_angles_deg[" + std::to_string(i) + "] must be from -360 to 360 deg (it is " +
                          number_text(in.sector_angles_deg[i]) + ")"};
      }
    }
  }
  // Counts below 1 leave no cross-section to mesh.
  if (in.slots < 1 || in.pole_pairs < 1) {
    RecordRefusal c =
        refusal(in.slots < 1 ? "slots must be at least 1 (it is " + std::to_string(in.slots) + ")"
                             : "pole_pairs must be at least 1 (it is " + std::to_string(in.pole_pairs) + ")");
    c.degenerate = true;
    return c;
  }
  // A magnet of no arc is a part that does not fit (the mesher's check
  // names it); past its pole it is out of range, never clamped.
  if (in.magnet_arc_deg > kMaxMagnetArcDeg) {
    return refusal("magnet_arc_deg must be above 0 elec deg and up to 180 elec deg (it is " +
                   number_text(in.magnet_arc_deg) + ")");
  }
  RecordRefusal r = first_outside({
      {"stack_length_m", in.stack_length_m, kMinPartM, kMaxLengthM, false, "m"},
      {"speed_rpm", in.speed_rpm, -kMaxSpeedRpm, kMaxSpeedRpm, false, "rpm"},
      {"id_a", in.id_a, -kMaxCurrentA, kMaxCurrentA, false, "A"},
      {"iq_a", in.iq_a, -kMaxCurrentA, kMaxCurrentA, false, "A"},
      {"turns_per_coil", static_cast<double>(in.turns_per_coil), 1.0, kMaxTurns, false, ""},
      {"remanence_t", in.remanence_t, 0.0, kMaxRemanenceT, false, "T"},
      {"recoil_mu_r", in.recoil_mu_r, 1.0, kMaxRecoilMuR, false, ""},
      {"skew_step_deg", in.skew_step_deg, -kMaxAngleDeg, kMaxAngleDeg, false, "deg"},
  });
  if (r.refused) return r;
  if (in.steel_nonlinear == 0) {
    r = first_outside({{"steel_mu_r", in.steel_mu_r, 1.0, kMaxSteelMuR, false, ""}});
    if (r.refused) return r;
  }
  const DriveSettings d = drive_settings_from_input(in);
  if (d.coil_pitch > in.slots) {
    return {true, "coil_pitch must be from 1 to the " + std::to_string(in.slots) + " slots (it is " +
                      std::to_string(in.coil_pitch) + ")"};
  }
  const std::vector<int32_t> paths = feasible_parallel_paths(in.slots, in.pole_pairs, d.layers);
  bool laid = false;
  for (int32_t p : paths) laid = laid || p == d.parallel_paths;
  if (!laid) {
    std::string list;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (i > 0) list += i + 1 == paths.size() ? " or " : ", ";
      list += std::to_string(paths[i]);
    }
    return {true, "parallel_paths must be " + list + " for " + std::to_string(in.slots) + " slots and " +
                      std::to_string(2 * static_cast<int64_t>(in.pole_pairs)) + " poles (it is " +
                      std::to_string(in.parallel_paths) + ")"};
  }
  return {};
}

RecordRefusal check_slot_shape(const FeaSlotShape& slot) {
  const struct {
    const char* name;
    double value;
  } reals[] = {{"tooth_angle_deg", slot.tooth_angle_deg}, {"slot_fillet_m", slot.slot_fillet_m}};
  for (const auto& r : reals)
    if (!std::isfinite(r.value))
      return refusal(std::string(r.name) + " is not a finite number (it is " + number_text(r.value) + ")");
  // The forms' limits: a tooth angle of a right angle at most, a fillet of
  // any length a part has (100 000 mm), or none.
  return first_outside({
      {"tooth_angle_deg", slot.tooth_angle_deg, 0.0, 90.0, false, "deg"},
      {"slot_fillet_m", slot.slot_fillet_m, 0.0, kMaxLengthM, false, "m"},
  });
}

namespace {

// Every length of the cross-section within what a machine has. Where a part
// must exist it is at least a micrometre; an outer rotor's stator sits on
// its shaft, and only an outer rotor reads its rotor's outer diameter.
RecordRefusal section_lengths_refusal(const FeaInput& in) {
  const double rotor_outer_lo = in.outer_rotor == 1 ? kMinPartM : -kMaxDiameterM;
  return first_outside({
      {"stator_outer_d_m", in.stator_outer_d_m, kMinPartM, kMaxDiameterM, false, "m"},
      {"stator_inner_d_m", in.stator_inner_d_m, kMinPartM, kMaxDiameterM, false, "m"},
      {"rotor_inner_d_m", in.rotor_inner_d_m, -kMaxDiameterM, kMaxDiameterM, false, "m"},
      {"rotor_outer_d_m", in.rotor_outer_d_m, rotor_outer_lo, kMaxDiameterM, false, "m"},
      {"tooth_depth_m", in.tooth_depth_m, kMinPartM, kMaxLengthM, false, "m"},
      {"tooth_width_m", in.tooth_width_m, kMinPartM, kMaxLengthM, false, "m"},
      {"slot_opening_m", in.slot_opening_m, kMinPartM, kMaxLengthM, false, "m"},
      {"tooth_tip_depth_m", in.tooth_tip_depth_m, 0.0, kMaxLengthM, false, "m"},
      {"airgap_m", in.airgap_m, kMinPartM, kMaxLengthM, false, "m"},
      {"magnet_height_m", in.magnet_height_m, kMinPartM, kMaxLengthM, false, "m"},
  });
}

}  // namespace

RecordRefusal check_record_section(const FeaInput& in) {
  if (RecordRefusal r = section_lengths_refusal(in); r.refused) return r;
  // Each slot takes a tooth and an opening along the bore: a stator of this
  // bore holds no more slots than fit on its slot-pitch chord.
  const double pitch_sin = std::sin(3.14159265358979323846 / static_cast<double>(in.slots));
  const double bore_d = in.outer_rotor == 1 ? in.stator_outer_d_m : in.stator_inner_d_m;
  const double chord = bore_d * pitch_sin;
  if (!(in.tooth_width_m + in.slot_opening_m < chord)) {
    RecordRefusal r =
        refusal("slots: " + std::to_string(in.slots) + " slots do not fit a bore of " + number_text(bore_d) +
                " m (tooth_width_m + slot_opening_m = " + figure_text(in.tooth_width_m + in.slot_opening_m) +
                " m, slot pitch " + figure_text(chord) + " m)");
    r.does_not_fit = true;
    return r;
  }
  // An outer rotor's slots narrow towards their bottoms: a tooth as wide as
  // the slot-pitch chord there meets its neighbours.
  if (in.outer_rotor == 1) {
    const double bottom_chord = (in.stator_outer_d_m - 2.0 * in.tooth_depth_m) * pitch_sin;
    if (!(in.tooth_width_m < bottom_chord)) {
      RecordRefusal r = refusal("tooth_width_m: the teeth overlap at the slot bottoms (tooth_width_m " +
                                number_text(in.tooth_width_m) + ", slot pitch at the slot bottoms " +
                                figure_text(bottom_chord) + " m)");
      r.does_not_fit = true;
      return r;
    }
  }
  return slot_current_refusal(in, drive_settings_from_input(in));
}

std::string degenerate_reason(const FeaInput& in) {
  if (in.slots < 1 || in.pole_pairs < 1) {
    return "slots and pole_pairs must be at least 1 (slots " + std::to_string(in.slots) + ", pole_pairs " +
           std::to_string(in.pole_pairs) + ")";
  }
  // A length out of range is named first: with it the bands below may not
  // tell which part is missing.
  if (RecordRefusal out = section_lengths_refusal(in); out.refused) return out.reason;
  const MachineGeometry g = machine_geometry_from_input(in);
  MachineRadii r;
  const bool nest = compute_radii(g, r);
  const auto wide = [](double lo, double hi) { return hi - lo > MIN_BAND_WIDTH; };
  const bool outer = in.outer_rotor == 1;
  std::string why;
  if (!nest) {
    why = outer ? "the rotor is not outside the stator's shaft (" + named("rotor_outer_d_m", in.rotor_outer_d_m) +
                      ", " + named("stator_inner_d_m", in.stator_inner_d_m) + ")"
                : "the shaft is not inside the stator (" + named("rotor_inner_d_m", in.rotor_inner_d_m) + ", " +
                      named("stator_outer_d_m", in.stator_outer_d_m) + ")";
  } else if (!wide(r.gap.inner, r.gap.outer)) {
    why = "the airgap is too thin to mesh (" + named("airgap_m", in.airgap_m) + ")";
  } else if (!outer && !wide(r.inner_radius, r.rotor_surface_radius)) {
    why = "no rotor iron is left between the shaft and the magnets (" + named("stator_inner_d_m", in.stator_inner_d_m) +
          ", " + named("airgap_m", in.airgap_m) + ", " + named("magnet_height_m", in.magnet_height_m) + ", " +
          named("rotor_inner_d_m", in.rotor_inner_d_m) + ")";
  } else if (outer && !wide(r.magnet_outer_radius, r.rotor_surface_radius)) {
    why = "no rotor iron is left outside the magnets (" + named("rotor_outer_d_m", in.rotor_outer_d_m) + ", " +
          named("stator_outer_d_m", in.stator_outer_d_m) + ", " + named("airgap_m", in.airgap_m) + ", " +
          named("magnet_height_m", in.magnet_height_m) + ")";
  } else {
    why = "the tooth tips leave no slot (" + named("tooth_tip_depth_m", in.tooth_tip_depth_m) + ", " +
          named("tooth_depth_m", in.tooth_depth_m) + ", " + named("stator_outer_d_m", in.stator_outer_d_m) + ", " +
          named("stator_inner_d_m", in.stator_inner_d_m) + ")";
  }
  return why;
}
