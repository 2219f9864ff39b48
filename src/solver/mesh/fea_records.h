// The solver's own machine records, decoded once per run from FeaInput.
// Plain values: the run keeps them on its stack and lends them read-only to
// the sector geometry, the mesher, the winding assignment and the rotor update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "halvik.h"

// The two shape values of the slot that FeaInput does not carry, as the
// application's records default them: the tooth angle of the chamfer
// (28 degrees) and the fillet radius of the two corners at the slot bottom.
// A run given a FeaSlotShape takes its values instead.
constexpr double DEFAULT_TOOTH_ANGLE = 28.0 * 3.14159265358979323846 / 180.0;
constexpr double DEFAULT_SLOT_FILLET = 0.001;

// Cross-section of the machine. Lengths in metres.
struct MachineGeometry {
  double stator_outer_d = 0;
  double stator_inner_d = 0;
  double tooth_depth = 0;
  double slot_opening = 0;
  double tooth_width = 0;
  double tooth_tip_depth = 0;
  double tip_chamfer_angle = DEFAULT_TOOTH_ANGLE;  // radians; 0: no chamfer
  double slot_fillet = DEFAULT_SLOT_FILLET;        // the slot bottom's corners; 0: sharp
  double magnet_arc_deg = 0;                       // electrical degrees
  double airgap = 0;
  double magnet_height = 0;
  double magnet_reduction = 0;  // raw; the shape rules clamp it to 0..1
  int32_t magnet_type = 0;      // 0 breadloaf, 1 radial, 2 flat, others breadloaf
  double stack_length = 0;
  int32_t pole_pairs = 0;
  int32_t slots = 0;
  double shaft_d = 0;
  double rotor_outer_d = 0;
  int32_t outer_rotor = 0;  // only 1 means outer rotor
};

// Drive and winding settings.
struct DriveSettings {
  double speed_rpm = 0;
  double id_a = 0;
  double iq_a = 0;
  int32_t turns_per_coil = 0;
  int32_t coil_pitch = 1;      // >= 1
  int32_t layers = 2;          // 1 or 2
  int32_t parallel_paths = 1;  // >= 1
};

// Mesh and stepping settings of one run, after the input clamps.
struct RunSettings {
  int32_t radial_layers = 40;       // > 8
  int32_t angular_divisions = 180;  // > 12
  int32_t airgap_layers = 0;        // >= 0
  int32_t rotor_steps = 30;         // >= 1
  int32_t skew_sectors = 1;         // 1..16
};

// Shaft diameters (m) up to this one are no shaft: a hole of a micrometre
// or less would only force a needle mesh around the axis.
constexpr double MIN_SHAFT_D = 1e-6;

// Shaft diameter (m) of a machine whose shaft is given as `given_d`: that
// diameter when wider than MIN_SHAFT_D, else 0.7 (Dsi - 2 g - 2 hm), 70 % of
// an inner rotor's surface diameter under the magnets.
constexpr double shaft_diameter(double given_d, double stator_inner_d, double airgap, double magnet_height) {
  return given_d > MIN_SHAFT_D ? given_d : 0.7 * (stator_inner_d - 2.0 * airgap - 2.0 * magnet_height);
}

// MachineGeometry from the input, shaft_d by shaft_diameter for both
// topologies, the slot's tooth angle and fillet from `slot` (null: the
// defaults; checked by check_slot_shape first). Pure; both are lent.
MachineGeometry machine_geometry_from_input(const FeaInput& in, const FeaSlotShape* slot = nullptr);

// DriveSettings from the input: pitch < 1 -> 1, layers 1 -> 1 else 2,
// paths < 1 -> 1.
DriveSettings drive_settings_from_input(const FeaInput& in);

// RunSettings from the input: radial layers <= 8 -> 40, angular divisions
// <= 12 -> 180, airgap layers < 1 -> 0, rotor steps < 1 -> 30, skew sectors
// clamped to 1..16.
RunSettings run_settings_from_input(const FeaInput& in);

// True when every real the solver uses is finite (lengths, angles, currents,
// speed, material values, the skew step and the sector angles it would use).
// Non-finite input is rejected like unmeshable geometry.
bool input_is_finite(const FeaInput& in);

// Why a record is refused before any mesh is built: the first value of the
// record that no machine has or that the rest of the record does not allow
// ("turns_per_coil must be from 1 to 400 (it is 0)"), or empty.
struct RecordRefusal {
  bool refused = false;
  std::string reason;
  bool does_not_fit = false;  // parts that do not fit together, not a value out of range
  bool degenerate = false;    // counts below 1: no cross-section to mesh
};

// Shortest text of a double that reads back (no locale), for messages: the
// value as the caller gave it. Plain decimals from 1e-6 up to below 1e21,
// the exponent form outside, as the application writes numbers; "NaN",
// "Infinity", "-Infinity".
std::string number_text(double v);

// The values a run reads besides the cross-section, and the counts of the
// winding: finite, of a size a machine has (a stack at least a micrometre,
// a magnet arc up to 180 electrical degrees, never clamped), slots and pole
// pairs at least 1 (degenerate otherwise), the pitch within the slots and
// the parallel paths a count the winding can lay. What the mesher checks
// itself (the radii nesting, the parts fitting) is left to it.
RecordRefusal check_record_values(const FeaInput& in);

// The slot shape of a run: each value finite and within what the
// application's forms hold (a tooth angle from 0 to 90 degrees, a fillet
// radius from 0 to 100 m), the refusal naming the field and its value.
RecordRefusal check_slot_shape(const FeaSlotShape& slot);

// The cross-section after the mesher's own checks: every length within what
// a machine has (a part that must exist at least a micrometre), the slots
// fitting their stator (tooth and opening narrower than the slot pitch at
// the bore; an outer rotor's teeth narrower than the slot pitch at the slot
// bottoms), and a slot's ampere-turns within what its cross-section can
// carry (100 A/mm^2 over the annulus between bore and slot bottoms shared
// among the slots).
RecordRefusal check_record_section(const FeaInput& in);

// Why a cross-section cannot be meshed, for the mesher's refusal: the band
// that is missing (the shaft outside the stator, no airgap, no rotor iron,
// tooth tips that leave no slot) with the values that decide it.
std::string degenerate_reason(const FeaInput& in);

// The parallel path counts a winding of these slots, pole pairs and layers
// can lay, ascending: the divisors of gcd(coils per phase, Q, 2p), or {1}.
std::vector<int32_t> feasible_parallel_paths(int32_t slots, int32_t pole_pairs, int32_t layers);
