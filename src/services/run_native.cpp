// The worker side of one local analysis: fill the solver's input record, run
// it, copy everything out of the result handle and add the analytical values.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "services/fea_assemble.h"
#include "services/halvik_binding.h"
#include "services/local_engine_io.h"

namespace corvane {
void fillFeaInput(FeaInput& in, const FeaInputData& d) {
  in.stator_outer_d_m = d.statorOuterDm;
  in.stator_inner_d_m = d.statorInnerDm;
  in.tooth_depth_m = d.toothDepthM;
  in.slot_opening_m = d.slotOpeningM;
  in.airgap_m = d.airgapM;
  in.magnet_height_m = d.magnetHeightM;
  in.stack_length_m = d.stackLengthM;
  in.speed_rpm = d.speedRpm;
  in.current_a = d.currentA;
  in.temperature_c = d.temperatureC;
  in.steel_mu_r = d.steelMuR;
  in.remanence_t = d.remanenceT;
  in.recoil_mu_r = d.recoilMuR;
  in.tooth_width_m = d.toothWidthM;
  in.tooth_tip_depth_m = d.toothTipDepthM;
  in.magnet_arc_deg = d.magnetArcDeg;
  in.magnet_reduction = d.magnetReduction;
  in.id_a = d.idA;
  in.iq_a = d.iqA;
  in.pole_pairs = d.polePairs;
  in.slots = d.slots;
  in.turns_per_coil = d.turnsPerCoil;
  in.steel_nonlinear = d.steelNonlinear;
  in.radial_layers = d.radialLayers;
  in.angular_divisions = d.angularDivisions;
  in.airgap_layers = d.airgapRadialLayers;
  in.rotor_steps = d.rotorSteps;
  in.coil_pitch = d.coilPitch;
  in.layers = d.layers;
  in.magnet_type = d.magnetType;
  in.parallel_paths = d.parallelPaths;
  in.outer_rotor = d.outerRotor;
  in.skew_sectors = d.skewSectors;
  in.rotor_inner_d_m = d.rotorInnerDm;
  in.stacking_factor = d.stackingFactor;
  in.core_loss_multiplier = d.coreLossMultiplier;
  in.rotor_outer_d_m = d.rotorOuterDm;
  for (double& a : in.sector_angles_deg) a = 0.0;  // offsets always come from the step angle
  in.skew_step_deg = d.skewInterSectorAngleDeg;
}

namespace {

extern "C" void progressTrampoline(double fraction, void* user) {
  const auto* onProgress = static_cast<const std::function<void(double)>*>(user);
  if (onProgress && *onProgress) (*onProgress)(fraction);
}

// Frees the result handle on every way out.
struct HandleGuard {
  const HalvikApi& api;
  void* handle = nullptr;
  ~HandleGuard() {
    if (handle) api.feaFree(handle);
  }
};

}  // namespace

SimulationResult runNative(const FeaInputData& input, const Json& payload,
                           const std::function<void(double)>& onProgress) {
  const HalvikApi& api = halvikApi();
  auto record = std::make_unique<FeaInput>();  // value-initialised: every byte zero
  fillFeaInput(*record, input);
  HandleGuard guard{api, api.feaRun(record.get(), &progressTrampoline,
                                    const_cast<std::function<void(double)>*>(&onProgress))};
  if (!guard.handle) throw FeaException(kSolverRejectedMessage);
  return assembleResult(api, guard.handle, payload, input);
}

}  // namespace corvane
