#pragma once
// The flat solver input of a run: derived from the design records and their
// grades by the run's input (run_input.h), which the worker solves.

namespace corvane {

// Every value the solver takes from a run's input, once: its type, its name here
// and the FeaInput field it fills (halvik_binding.cpp).
#define CORVANE_FEA_INPUT_FIELDS(X)                   \
  X(double, statorOuterDm, stator_outer_d_m)          \
  X(double, statorInnerDm, stator_inner_d_m)          \
  X(double, toothDepthM, tooth_depth_m)               \
  X(double, slotOpeningM, slot_opening_m)             \
  X(double, airgapM, airgap_m)                        \
  X(double, magnetHeightM, magnet_height_m)           \
  X(double, stackLengthM, stack_length_m)             \
  X(double, speedRpm, speed_rpm)                      \
  X(double, currentA, current_a)                      \
  X(double, temperatureC, temperature_c)              \
  X(double, steelMuR, steel_mu_r)                     \
  X(double, remanenceT, remanence_t)                  \
  X(double, recoilMuR, recoil_mu_r)                   \
  X(double, toothWidthM, tooth_width_m)               \
  X(double, toothTipDepthM, tooth_tip_depth_m)        \
  X(double, magnetArcDeg, magnet_arc_deg)             \
  X(double, magnetReduction, magnet_reduction)        \
  X(double, idA, id_a)                                \
  X(double, iqA, iq_a)                                \
  X(int, polePairs, pole_pairs)                       \
  X(int, slots, slots)                                \
  X(int, turnsPerCoil, turns_per_coil)                \
  X(int, steelNonlinear, steel_nonlinear)             \
  X(int, radialLayers, radial_layers)                 \
  X(int, angularDivisions, angular_divisions)         \
  X(int, airgapRadialLayers, airgap_layers)           \
  X(int, rotorSteps, rotor_steps)                     \
  X(int, coilPitch, coil_pitch)                       \
  X(int, layers, layers)                              \
  X(int, magnetType, magnet_type)                     \
  X(int, parallelPaths, parallel_paths)               \
  X(int, outerRotor, outer_rotor)                     \
  X(int, skewSectors, skew_sectors)                   \
  X(double, rotorInnerDm, rotor_inner_d_m)            \
  X(double, stackingFactor, stacking_factor)          \
  X(double, coreLossMultiplier, core_loss_multiplier) \
  X(double, rotorOuterDm, rotor_outer_d_m)            \
  X(double, skewInterSectorAngleDeg, skew_step_deg)

// The slot's shape beyond FeaInput's fields, once: its type, its name here,
// the FeaSlotShape field it fills (halvik_binding.cpp) and its default, the
// design's own.
#define CORVANE_FEA_SLOT_SHAPE_FIELDS(X)          \
  X(double, toothAngleDeg, tooth_angle_deg, 28.0) \
  X(double, slotFilletM, slot_fillet_m, 0.001)

// Everything the solver needs, as plain numbers: lengths in metres, angles in
// degrees, currents in amperes peak, speed in rpm. Built only by RunInput.
struct FeaInputData {
#define CORVANE_FEA_INPUT_MEMBER(type, name, solverField) type name = 0;
  CORVANE_FEA_INPUT_FIELDS(CORVANE_FEA_INPUT_MEMBER)
#undef CORVANE_FEA_INPUT_MEMBER
#define CORVANE_FEA_SLOT_SHAPE_MEMBER(type, name, solverField, init) type name = init;
  CORVANE_FEA_SLOT_SHAPE_FIELDS(CORVANE_FEA_SLOT_SHAPE_MEMBER)
#undef CORVANE_FEA_SLOT_SHAPE_MEMBER

  // Numerically: 0.0 equals -0.0, and a NaN makes an input unequal to itself.
  friend bool operator==(const FeaInputData&, const FeaInputData&) = default;
};

}  // namespace corvane
