#include "models/design_config.h"

#include <algorithm>

#include "models/awg.h"

namespace corvane {

using namespace json_read;

namespace {

// The two-valued enumerations pick `match` on an exact text and `other`
// otherwise; they never fail, whatever the key holds.
template <typename E>
E pickByText(const Json& json, const char* key, const char* text, E match, E other) {
  auto t = textOrNothing(json, key);
  return (t && *t == text) ? match : other;
}

template <typename T>
void apply(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

OrderedIntSet readIntSet(const Json& json, const char* key, const OrderedIntSet& fallback) {
  if (!present(json, key)) return fallback;
  const Json& list = json.at(key);
  if (!list.is_array()) throw JsonTypeError(key, "a list of integers");
  std::vector<int> values;
  values.reserve(list.size());
  for (const Json& item : list) values.push_back(asInt(item, key));
  return orderedSetFrom(values);
}

Json intSetToJson(const OrderedIntSet& set) {
  Json list = Json::array();
  for (int v : set) list.push_back(v);
  return list;
}

}  // namespace

// --- Bearing texts -----------------------------------------------------------------

const char* BearingTypeApi::text(BearingType t) {
  switch (t) {
    case BearingType::deepGroove62:
      return "deep_groove_62";
    case BearingType::deepGroove63:
      return "deep_groove_63";
    case BearingType::deepGroove42:
      return "deep_groove_42";
    case BearingType::angularContact:
      return "angular_contact";
    case BearingType::cylindricalRoller:
      return "cylindrical_roller";
    case BearingType::taperedRoller:
      return "tapered_roller";
  }
  return "deep_groove_62";
}

BearingType BearingTypeApi::fromApi(const std::optional<std::string>& text) {
  if (text) {
    for (BearingType t : kAll) {
      if (*text == BearingTypeApi::text(t)) return t;
    }
  }
  return BearingType::deepGroove62;
}

OrderedIntSet orderedSetFrom(const std::vector<int>& values) {
  OrderedIntSet set;
  for (int v : values) {
    if (std::find(set.begin(), set.end(), v) == set.end()) set.push_back(v);
  }
  return set;
}

// --- WindingConfig -------------------------------------------------------------------

WindingConfig WindingConfig::copyWith(const WindingConfigChanges& c) const {
  WindingConfig r = *this;
  apply(r.coilPitch, c.coilPitch);
  apply(r.parallelPaths, c.parallelPaths);
  apply(r.layers, c.layers);
  apply(r.connection, c.connection);
  if (c.visiblePhases) r.visiblePhases = orderedSetFrom(*c.visiblePhases);
  if (c.visibleParallelPaths) r.visibleParallelPaths = orderedSetFrom(*c.visibleParallelPaths);
  return r;
}

WindingConfig WindingConfig::fromJson(const Json& json) {
  object(json, "winding");
  WindingConfig r;
  const WindingConfig d{};
  r.coilPitch = optionalInt(json, "coil_pitch", d.coilPitch);
  r.parallelPaths = optionalInt(json, "parallel_paths", d.parallelPaths);
  r.layers = pickByText(json, "layers", "single", WindingLayers::single, WindingLayers::double_);
  r.connection = pickByText(json, "connection", "delta", WindingConnection::delta, WindingConnection::wye);
  r.visiblePhases = readIntSet(json, "visible_phases", d.visiblePhases);
  r.visibleParallelPaths = readIntSet(json, "visible_parallel_paths", d.visibleParallelPaths);
  return r;
}

Json WindingConfig::toJson() const {
  Json j = Json::object();
  j["coil_pitch"] = coilPitch;
  j["parallel_paths"] = parallelPaths;
  j["layers"] = layers == WindingLayers::double_ ? "double" : "single";
  j["connection"] = connection == WindingConnection::wye ? "wye" : "delta";
  j["visible_phases"] = intSetToJson(visiblePhases);
  j["visible_parallel_paths"] = intSetToJson(visibleParallelPaths);
  return j;
}

OrderedIntSet WindingConfig::resolvedVisibleParallelPaths(int pathCount) const {
  if (pathCount <= 1) return {0};
  if (!visibleParallelPaths.empty()) return visibleParallelPaths;
  OrderedIntSet all;
  all.reserve(static_cast<std::size_t>(pathCount));
  for (int i = 0; i < pathCount; ++i) all.push_back(i);
  return all;
}

// --- CoilConfig ------------------------------------------------------------------------

CoilConfig CoilConfig::copyWith(const CoilConfigChanges& c) const {
  CoilConfig r = *this;
  apply(r.turnsPerCoil, c.turnsPerCoil);
  apply(r.subConductors, c.subConductors);
  apply(r.unit, c.unit);
  apply(r.awg, c.awg);
  apply(r.conductorDiaMm, c.conductorDiaMm);
  apply(r.insulationMm, c.insulationMm);
  apply(r.linerMm, c.linerMm);
  apply(r.separator, c.separator);
  return r;
}

CoilConfig CoilConfig::fromJson(const Json& json) {
  object(json, "coil");
  CoilConfig r;
  const CoilConfig d{};
  r.turnsPerCoil = optionalInt(json, "turns_per_coil", d.turnsPerCoil);
  r.subConductors = optionalInt(json, "sub_conductors", d.subConductors);
  r.unit = pickByText(json, "unit", "metric", ConductorUnit::metric, ConductorUnit::awg);
  r.awg = optionalInt(json, "awg", d.awg);
  r.conductorDiaMm = optionalDouble(json, "conductor_dia_mm", d.conductorDiaMm);
  r.insulationMm = optionalDouble(json, "insulation_mm", d.insulationMm);
  r.linerMm = optionalDouble(json, "liner_mm", d.linerMm);
  r.separator = optionalString(json, "separator", d.separator);
  return r;
}

Json CoilConfig::toJson() const {
  Json j = Json::object();
  j["turns_per_coil"] = turnsPerCoil;
  j["sub_conductors"] = subConductors;
  j["unit"] = unit == ConductorUnit::awg ? "awg" : "metric";
  j["awg"] = awg;
  j["conductor_dia_mm"] = conductorDiaMm;
  j["insulation_mm"] = insulationMm;
  j["liner_mm"] = linerMm;
  j["separator"] = separator;
  return j;
}

double CoilConfig::bareDiaMm() const { return unit == ConductorUnit::awg ? awgToMm(awg) : conductorDiaMm; }

double CoilConfig::wireDiaMm() const { return bareDiaMm() + 2.0 * insulationMm; }

// --- MachineMaterials ----------------------------------------------------------------

MachineMaterials MachineMaterials::copyWith(const MachineMaterialsChanges& c) const {
  MachineMaterials r = *this;
  apply(r.windingKey, c.windingKey);
  apply(r.statorSteelKey, c.statorSteelKey);
  apply(r.rotorSteelKey, c.rotorSteelKey);
  apply(r.magnetKey, c.magnetKey);
  return r;
}

MachineMaterials MachineMaterials::fromJson(const Json& json) {
  object(json, "materials");
  MachineMaterials r;
  const MachineMaterials d{};
  r.windingKey = optionalString(json, "winding_key", d.windingKey);
  r.statorSteelKey = optionalString(json, "stator_steel_key", d.statorSteelKey);
  r.rotorSteelKey = optionalString(json, "rotor_steel_key", d.rotorSteelKey);
  r.magnetKey = optionalString(json, "magnet_key", d.magnetKey);
  return r;
}

Json MachineMaterials::toJson() const {
  Json j = Json::object();
  j["winding_key"] = windingKey;
  j["stator_steel_key"] = statorSteelKey;
  j["rotor_steel_key"] = rotorSteelKey;
  j["magnet_key"] = magnetKey;
  return j;
}

// --- OperatingPoint --------------------------------------------------------------------

OperatingPoint OperatingPoint::copyWith(const OperatingPointChanges& c) const {
  OperatingPoint r = *this;
  apply(r.studyType, c.studyType);
  apply(r.speedRpm, c.speedRpm);
  apply(r.magnetTempC, c.magnetTempC);
  apply(r.windingTempC, c.windingTempC);
  apply(r.coreTempC, c.coreTempC);
  apply(r.bearingTempC, c.bearingTempC);
  apply(r.dcBusVoltageV, c.dcBusVoltageV);
  apply(r.currentMode, c.currentMode);
  apply(r.idA, c.idA);
  apply(r.iqA, c.iqA);
  apply(r.phaseAdvanceDeg, c.phaseAdvanceDeg);
  return r;
}

OperatingPoint OperatingPoint::fromJson(const Json& json) {
  object(json, "operating_point");
  OperatingPoint r;
  const OperatingPoint d{};
  r.studyType = pickByText(json, "study_type", "open_circuit", StudyType::openCircuit, StudyType::load);
  r.speedRpm = optionalDouble(json, "speed_rpm", d.speedRpm);
  // Older files carry one temperature for magnet and winding.
  const auto legacyTemp = [&](double fallback) { return optionalDouble(json, "temperature_c", fallback); };
  r.magnetTempC = optionalDouble(json, "magnet_temp_c", legacyTemp(d.magnetTempC));
  r.windingTempC = optionalDouble(json, "winding_temp_c", legacyTemp(d.windingTempC));
  r.coreTempC = optionalDouble(json, "core_temp_c", d.coreTempC);
  r.bearingTempC = optionalDouble(json, "bearing_temp_c", d.bearingTempC);
  r.dcBusVoltageV = optionalDouble(json, "dc_bus_voltage_v", d.dcBusVoltageV);
  r.currentMode = pickByText(json, "current_mode", "phase_advance", CurrentMode::phaseAdvance, CurrentMode::idiq);
  r.idA = optionalDouble(json, "id_a", d.idA);
  r.iqA = optionalDouble(json, "iq_a", d.iqA);
  r.phaseAdvanceDeg = optionalDouble(json, "phase_advance_deg", d.phaseAdvanceDeg);
  return r;
}

Json OperatingPoint::toJson() const {
  const bool openCircuit = studyType == StudyType::openCircuit;
  Json j = Json::object();
  j["study_type"] = openCircuit ? "open_circuit" : "load";
  j["speed_rpm"] = speedRpm;
  j["temperature_c"] = windingTempC;
  j["magnet_temp_c"] = magnetTempC;
  j["winding_temp_c"] = windingTempC;
  j["core_temp_c"] = coreTempC;
  j["bearing_temp_c"] = bearingTempC;
  j["dc_bus_voltage_v"] = dcBusVoltageV;
  j["current_mode"] = currentMode == CurrentMode::phaseAdvance ? "phase_advance" : "idiq";
  j["id_a"] = openCircuit ? 0.0 : idA;
  j["iq_a"] = openCircuit ? 0.0 : iqA;
  j["phase_advance_deg"] = openCircuit ? 0.0 : phaseAdvanceDeg;
  return j;
}

// --- MeshOptions ---------------------------------------------------------------------------

MeshOptions MeshOptions::copyWith(const MeshOptionsChanges& c) const {
  MeshOptions r = *this;
  apply(r.radialLayers, c.radialLayers);
  apply(r.airgapRadialLayers, c.airgapRadialLayers);
  apply(r.angularDivisions, c.angularDivisions);
  apply(r.rotorSteps, c.rotorSteps);
  return r;
}

MeshOptions MeshOptions::fromJson(const Json& json) {
  object(json, "mesh");
  MeshOptions r;
  const MeshOptions d{};
  r.radialLayers = optionalInt(json, "radial_layers", d.radialLayers);
  r.airgapRadialLayers = optionalInt(json, "airgap_radial_layers", d.airgapRadialLayers);
  r.angularDivisions = optionalInt(json, "angular_divisions", d.angularDivisions);
  r.rotorSteps = optionalInt(json, "rotor_steps", d.rotorSteps);
  return r;
}

Json MeshOptions::toJson() const {
  Json j = Json::object();
  j["radial_layers"] = radialLayers;
  j["airgap_radial_layers"] = airgapRadialLayers;
  j["angular_divisions"] = angularDivisions;
  j["rotor_steps"] = rotorSteps;
  return j;
}

// --- EmSolveSettings -----------------------------------------------------------------------

EmSolveSettings EmSolveSettings::copyWith(const EmSolveSettingsChanges& c) const {
  EmSolveSettings r = *this;
  apply(r.stackingFactor, c.stackingFactor);
  apply(r.endEffectsTorqueMultiplier, c.endEffectsTorqueMultiplier);
  apply(r.endWindingLengthMultiplier, c.endWindingLengthMultiplier);
  return r;
}

EmSolveSettings EmSolveSettings::fromJson(const Json& json) {
  object(json, "em_solve");
  EmSolveSettings r;
  const EmSolveSettings d{};
  r.stackingFactor = optionalDouble(json, "stacking_factor", d.stackingFactor);
  r.endEffectsTorqueMultiplier = optionalDouble(json, "end_effects_torque_multiplier", d.endEffectsTorqueMultiplier);
  r.endWindingLengthMultiplier = optionalDouble(json, "end_winding_length_multiplier", d.endWindingLengthMultiplier);
  return r;
}

Json EmSolveSettings::toJson() const {
  Json j = Json::object();
  j["stacking_factor"] = stackingFactor;
  j["end_effects_torque_multiplier"] = endEffectsTorqueMultiplier;
  j["end_winding_length_multiplier"] = endWindingLengthMultiplier;
  return j;
}

// --- LossesSettings ------------------------------------------------------------------------

LossesSettings LossesSettings::copyWith(const LossesSettingsChanges& c) const {
  LossesSettings r = *this;
  apply(r.enableCoreLoss, c.enableCoreLoss);
  apply(r.coreLossMultiplier, c.coreLossMultiplier);
  apply(r.enableMagnetEddyLoss, c.enableMagnetEddyLoss);
  apply(r.magnetLossMultiplier, c.magnetLossMultiplier);
  apply(r.windageLossEnable, c.windageLossEnable);
  apply(r.windageLossMultiplier, c.windageLossMultiplier);
  apply(r.bearingLossFront, c.bearingLossFront);
  apply(r.bearingLossRear, c.bearingLossRear);
  apply(r.bearingGraphMaxSpeedRpm, c.bearingGraphMaxSpeedRpm);
  apply(r.bearingLoadMultiplierFront, c.bearingLoadMultiplierFront);
  apply(r.bearingLoadMultiplierRear, c.bearingLoadMultiplierRear);
  apply(r.bearingType, c.bearingType);
  return r;
}

LossesSettings LossesSettings::fromJson(const Json& json) {
  object(json, "losses");
  LossesSettings r;
  const LossesSettings d{};
  r.enableCoreLoss = optionalBool(json, "enable_core_loss", d.enableCoreLoss);
  r.coreLossMultiplier = optionalDouble(json, "core_loss_multiplier", d.coreLossMultiplier);
  r.enableMagnetEddyLoss = optionalBool(json, "enable_magnet_eddy_loss", d.enableMagnetEddyLoss);
  r.magnetLossMultiplier = optionalDouble(json, "magnet_loss_multiplier", d.magnetLossMultiplier);
  r.windageLossEnable = optionalBool(json, "windage_loss_enable", d.windageLossEnable);
  r.windageLossMultiplier = optionalDouble(json, "windage_loss_multiplier", d.windageLossMultiplier);
  r.bearingLossFront = optionalBool(json, "bearing_loss_front", d.bearingLossFront);
  r.bearingLossRear = optionalBool(json, "bearing_loss_rear", d.bearingLossRear);
  r.bearingGraphMaxSpeedRpm = optionalDouble(json, "bearing_graph_max_speed_rpm", d.bearingGraphMaxSpeedRpm);
  r.bearingLoadMultiplierFront = optionalDouble(json, "bearing_load_multiplier_front", d.bearingLoadMultiplierFront);
  r.bearingLoadMultiplierRear = optionalDouble(json, "bearing_load_multiplier_rear", d.bearingLoadMultiplierRear);
  if (present(json, "bearing_type") && !json.at("bearing_type").is_string()) {
    throw JsonTypeError("bearing_type", "a text");
  }
  r.bearingType = BearingTypeApi::fromApi(textOrNothing(json, "bearing_type"));
  return r;
}

Json LossesSettings::toJson() const {
  Json j = Json::object();
  j["enable_core_loss"] = enableCoreLoss;
  j["core_loss_multiplier"] = coreLossMultiplier;
  j["enable_magnet_eddy_loss"] = enableMagnetEddyLoss;
  j["magnet_loss_multiplier"] = magnetLossMultiplier;
  j["windage_loss_enable"] = windageLossEnable;
  j["windage_loss_multiplier"] = windageLossMultiplier;
  j["bearing_loss_front"] = bearingLossFront;
  j["bearing_loss_rear"] = bearingLossRear;
  j["bearing_graph_max_speed_rpm"] = bearingGraphMaxSpeedRpm;
  j["bearing_load_multiplier_front"] = bearingLoadMultiplierFront;
  j["bearing_load_multiplier_rear"] = bearingLoadMultiplierRear;
  j["bearing_type"] = BearingTypeApi::text(bearingType);
  return j;
}

}  // namespace corvane
