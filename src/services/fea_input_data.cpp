/*
 * Turns the JSON payload of a run into the flat FeaInputData, with lengths given in millimetres
 * converted to metres. The small readers at the top decide what a missing key means: d and i
 * throw, dOr and iOr fall back, textIs answers false. fromPayload settles the study type and
 * current mode first, since both the d/q currents and the current amplitude depend on them.
 */
#include "services/fea_input_data.h"

#include <cmath>

#include "logic/design_calculations.h"
#include "logic/request_payload.h"
#include "models/geometry.h"
#include "models/numeric.h"

namespace corvane {
namespace {

using json_read::asDouble;
using payload_read::optionalSection;
using payload_read::section;

// _d: any number, as a real.
double d(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw JsonTypeError(key, "a number");
  return asDouble(*it, key);
}

// Null counts as absent here, while any other value is converted exactly as in d and never
// replaced by the fallback.
double dOr(const Json& obj, const char* key, double fallback) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  return asDouble(*it, key);
}

// _i: any number; a real is truncated toward zero. A value that no int can
// hold is refused instead of being cast (which would be undefined).
int i(const Json& obj, const char* key) {
  const double v = d(obj, key);
  const auto n = toIntChecked(std::trunc(v));
  if (!n) throw JsonTypeError(key, "a number within the integer range");
  return *n;
}

int iOr(const Json& obj, const char* key, int fallback) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  return i(obj, key);
}

bool textIs(const Json& obj, const char* key, const char* text) {
  auto t = json_read::textOrNothing(obj, key);
  return t && *t == text;
}

}  // namespace

bool openCircuitStudy(const Json& operatingPoint) { return textIs(operatingPoint, "study_type", "open_circuit"); }

FeaInputData FeaInputData::fromPayload(const Json& payload) {
  json_read::object(payload, "payload");
  const Json& g = section(payload, "geometry");
  const Json& materials = section(payload, "materials");
  const Json& steel = section(materials, "steel");
  const Json& magnet = section(materials, "magnet");
  const Json& w = section(payload, "winding");
  const Json& op = section(payload, "operating_point");
  const Json& m = section(payload, "mesh");
  const Json* em = optionalSection(payload, "em_solve");
  const Json* losses = optionalSection(payload, "losses");

  FeaInputData r;
  r.slots = i(g, "slots");
  r.polePairs = i(g, "pole_pairs");

  const bool openCircuit = openCircuitStudy(op);
  const bool phaseAdvance = textIs(op, "current_mode", "phase_advance");
  // The study type outranks the current mode: an open-circuit study gets zero currents, and the
  // payload's current keys are not read.
  if (openCircuit) {
    r.idA = 0.0;
    r.iqA = 0.0;
  } else if (phaseAdvance) {
    // In this mode iq_a carries the whole amplitude and id_a is not read: 10 A at 60 degrees gives
    // iqA = 5 and idA = 8.66.
    const double amplitude = d(op, "iq_a");
    const double beta = d(op, "phase_advance_deg") * kPi / 180.0;
    r.iqA = amplitude * std::cos(beta);
    r.idA = amplitude * std::sin(beta);
  } else {
    r.idA = d(op, "id_a");
    r.iqA = d(op, "iq_a");
  }

  r.layers = i(w, "layers");
  r.coilPitch = i(w, "coil_pitch");
  // A pitch below 1 asks for a derived one, which needs the slots, pole pairs and layers read
  // above. Any layer count other than 1 is derived as a double layer.
  if (r.coilPitch < 1) {
    r.coilPitch =
        derivedCoilPitch(r.slots, r.polePairs, r.layers == 1 ? WindingLayers::single : WindingLayers::double_);
  }

  r.statorOuterDm = d(g, "stator_outer_d_mm") * 0.001;
  r.statorInnerDm = d(g, "stator_inner_d_mm") * 0.001;
  r.toothDepthM = d(g, "tooth_depth_mm") * 0.001;
  r.slotOpeningM = d(g, "slot_width_mm") * 0.001;
  r.airgapM = d(g, "airgap_mm") * 0.001;
  r.magnetHeightM = d(g, "magnet_height_mm") * 0.001;
  r.stackLengthM = d(g, "stack_length_mm") * 0.001;
  r.toothWidthM = d(g, "tooth_width_mm") * 0.001;
  r.toothTipDepthM = d(g, "tooth_tip_depth_mm") * 0.001;
  r.magnetArcDeg = d(g, "magnet_arc_deg");
  r.magnetReduction = d(g, "magnet_reduction");

  // 0 stays when the type is absent or is neither of the two texts below.
  r.magnetType = 0;
  if (auto type = json_read::textOrNothing(g, "magnet_type")) {
    if (*type == "radial") r.magnetType = 1;
    if (*type == "flat") r.magnetType = 2;
  }

  r.speedRpm = d(op, "speed_rpm");
  r.temperatureC = d(op, "temperature_c");
  if (openCircuit) {
    r.currentA = 0.0;
  } else if (phaseAdvance) {
    // currentA is a magnitude, so a negative iq_a loses its sign here and keeps it only in idA and
    // iqA. The other branch agrees: id 3 and iq 4 give 5.
    r.currentA = std::fabs(d(op, "iq_a"));
  } else {
    r.currentA = std::sqrt(r.idA * r.idA + r.iqA * r.iqA);
  }

  r.turnsPerCoil = i(w, "turns_per_coil");
  r.parallelPaths = std::max(i(w, "parallel_paths"), 1);

  r.steelMuR = d(steel, "mu_r");
  auto nonlinear = steel.find("nonlinear");
  // Only a JSON true switches this on; the number 1 or the text "true" leaves it at 0.
  r.steelNonlinear = (nonlinear != steel.end() && nonlinear->is_boolean() && nonlinear->get<bool>()) ? 1 : 0;
  r.remanenceT = d(magnet, "remanence_t");
  r.recoilMuR = d(magnet, "recoil_mu_r");

  r.radialLayers = i(m, "radial_layers");
  r.angularDivisions = i(m, "angular_divisions");
  r.rotorSteps = i(m, "rotor_steps");
  r.airgapRadialLayers = iOr(m, "airgap_radial_layers", 12);

  // The fallbacks are in millimetres like the payload, because the scaling follows: 16.0 becomes
  // 0.016 m.
  r.rotorInnerDm = dOr(g, "rotor_inner_d_mm", 16.0) * 0.001;
  r.rotorOuterDm = dOr(g, "rotor_outer_d_mm", 120.0) * 0.001;
  r.outerRotor = textIs(g, "topology", "outerRotor") ? 1 : 0;
  // The default covers an absent section only. Once em_solve is there, a missing stacking_factor
  // throws; losses and its multiplier follow the same rule.
  r.stackingFactor = em ? d(*em, "stacking_factor") : 0.97;
  r.coreLossMultiplier = losses ? d(*losses, "core_loss_multiplier") : 1.0;
  r.skewSectors = iOr(g, "skew_sectors", 1);
  r.skewInterSectorAngleDeg = Geometry::interSectorAngleFromJson(g);
  return r;
}

}  // namespace corvane
