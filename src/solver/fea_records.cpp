#include "fea_records.h"

#include <cmath>

MachineGeometry machine_geometry_from_input(const FeaInput& in) {
  MachineGeometry g;
  g.stator_outer_d = in.stator_outer_d_m;
  g.stator_inner_d = in.stator_inner_d_m;
  g.tooth_depth = in.tooth_depth_m;
  g.slot_opening = in.slot_opening_m;
  g.tooth_width = in.tooth_width_m;
  g.tooth_tip_depth = in.tooth_tip_depth_m;
  g.tip_chamfer_angle = 0.0;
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
