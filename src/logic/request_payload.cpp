#include "logic/request_payload.h"

#include <algorithm>
#include <cmath>

#include "models/material_db.h"
#include "models/numeric.h"

namespace corvane {

namespace {

Json materialsSection(const MachineMaterials& materials, const OperatingPoint& op) {
  // Unknown keys resolve to the library's fallback grades, whose own keys are sent.
  const SteelGrade& steel = steelByKey(materials.statorSteelKey);
  const MagnetGrade& magnet = magnetByKey(materials.magnetKey);
  Json steelJson = Json::object();
  steelJson["nonlinear"] = true;
  steelJson["mu_r"] = steel.initialMuR;
  steelJson["name"] = steel.key;
  Json magnetJson = Json::object();
  magnetJson["remanence_t"] = magnet.brAt(op.magnetTempC);
  magnetJson["recoil_mu_r"] = magnet.recoilMuR;
  magnetJson["conductivity_s_m"] = magnet.conductivitySM;
  magnetJson["name"] = magnet.key;
  Json windingJson = Json::object();
  windingJson["key"] = materials.windingKey;
  Json j = Json::object();
  j["steel"] = std::move(steelJson);
  j["magnet"] = std::move(magnetJson);
  j["winding"] = std::move(windingJson);
  return j;
}

Json windingSection(const WindingConfig& winding, const CoilConfig& coil) {
  Json j = Json::object();
  j["turns_per_coil"] = coil.turnsPerCoil;
  j["parallel_paths"] = winding.parallelPaths;
  j["coil_pitch"] = winding.coilPitch;
  j["layers"] = winding.layers == WindingLayers::double_ ? 2 : 1;
  j["connection"] = winding.connection == WindingConnection::wye ? "wye" : "delta";
  j["sub_conductors"] = coil.subConductors;
  j["awg"] = coil.awg;
  j["insulation_mm"] = coil.insulationMm;
  j["liner_mm"] = coil.linerMm;
  j["separator"] = coil.separator;
  j["wire_diameter_mm"] = coil.wireDiaMm();
  return j;
}

}  // namespace

Json buildRequestPayload(const Geometry& geometry, const WindingConfig& winding, const CoilConfig& coil,
                         const MachineMaterials& materials, const OperatingPoint& operatingPoint,
                         const MeshOptions& mesh, const EmSolveSettings& emSolve, const LossesSettings& losses) {
  Json payload = Json::object();
  payload["geometry"] = geometry.toJson();
  payload["materials"] = materialsSection(materials, operatingPoint);
  payload["winding"] = windingSection(winding, coil);
  payload["operating_point"] = operatingPoint.toJson();
  payload["mesh"] = mesh.toJson();
  payload["em_solve"] = emSolve.toJson();
  payload["losses"] = losses.toJson();
  return payload;
}

Json withLocalDesign(Json request, const MachineMaterials& materials) {
  if (!request.is_object()) return request;
  request.erase(kLocalDesignSection);
  Json local = Json::object();
  local["rotor_steel_key"] = materials.rotorSteelKey;
  request[kLocalDesignSection] = std::move(local);
  return request;
}

Json withoutLocalDesign(Json payload) {
  if (payload.is_object()) payload.erase(kLocalDesignSection);
  return payload;
}

std::string localRotorSteelKey(const Json& payload) {
  if (!payload.is_object()) return {};
  auto local = payload.find(kLocalDesignSection);
  if (local == payload.end() || !local->is_object()) return {};
  auto key = local->find("rotor_steel_key");
  return key != local->end() && key->is_string() ? key->get<std::string>() : std::string();
}

namespace payload_read {

const Json& section(const Json& payload, const char* key) {
  auto it = payload.is_object() ? payload.find(key) : payload.end();
  if (it == payload.end() || !it->is_object()) throw JsonTypeError(key, "a JSON object");
  return *it;
}

const Json* optionalSection(const Json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(key);
  if (it == payload.end() || it->is_null()) return nullptr;
  if (!it->is_object()) throw JsonTypeError(key, "a JSON object");
  return &*it;
}

double number(const Json& obj, const char* key, double fallback) {
  return json_read::optionalDouble(obj, key, fallback);
}

int truncatedInt(const Json& obj, const char* key, int fallback) {
  if (!json_read::present(obj, key)) return fallback;
  const Json& v = obj.at(key);
  // A JSON integer is taken as it is; only a float is truncated.
  if (v.is_number_integer()) return json_read::asInt(v, key);
  const auto i = toIntChecked(std::trunc(json_read::asDouble(v, key)));
  if (!i) throw JsonTypeError(key, "a number within the 32-bit integer range");
  return *i;
}

PayloadDesign design(const Json& payload) {
  const Json& gj = section(payload, "geometry");
  const Json& wj = section(payload, "winding");
  const Json* em = optionalSection(payload, "em_solve");

  // Every field starts at its record's default, which an absent key keeps.
  PayloadDesign d;
  Geometry& g = d.geometry;
  g.topology = json_read::textOrNothing(gj, "topology") == std::optional<std::string>("outerRotor")
                   ? MotorTopology::outerRotor
                   : MotorTopology::innerRotor;
  g.statorOuterDmm = number(gj, "stator_outer_d_mm", g.statorOuterDmm);
  g.statorInnerDmm = number(gj, "stator_inner_d_mm", g.statorInnerDmm);
  g.slots = truncatedInt(gj, "slots", g.slots);
  g.toothWidthMm = number(gj, "tooth_width_mm", g.toothWidthMm);
  g.toothDepthMm = number(gj, "tooth_depth_mm", g.toothDepthMm);
  g.slotOpeningMm = number(gj, "slot_width_mm", g.slotOpeningMm);
  g.toothTipDepthMm = number(gj, "tooth_tip_depth_mm", g.toothTipDepthMm);
  g.toothAngleDeg = number(gj, "tooth_angle_deg", g.toothAngleDeg);
  g.polePairs = truncatedInt(gj, "pole_pairs", g.polePairs);
  g.airgapMm = number(gj, "airgap_mm", g.airgapMm);
  g.stackLengthMm = number(gj, "stack_length_mm", g.stackLengthMm);
  g.endWindingExtensionMm = number(gj, "end_winding_extension_mm", g.endWindingExtensionMm);

  WindingConfig& w = d.winding;
  const int layers = truncatedInt(wj, "layers", w.layers == WindingLayers::double_ ? 2 : 1);
  w.layers = layers < 2 ? WindingLayers::single : WindingLayers::double_;
  w.coilPitch = truncatedInt(wj, "coil_pitch", w.coilPitch);
  w.parallelPaths = std::max(truncatedInt(wj, "parallel_paths", w.parallelPaths), 1);

  // The payload gives the insulated diameter of a metric wire and none (0)
  // for a gauge.
  CoilConfig& c = d.coil;
  c.insulationMm = number(wj, "insulation_mm", c.insulationMm);
  const double wireDia = number(wj, "wire_diameter_mm", 0.0);
  if (wireDia > 0) {
    c.unit = ConductorUnit::metric;
    c.conductorDiaMm = wireDia - 2.0 * c.insulationMm;
  } else {
    c.unit = ConductorUnit::awg;
  }
  c.awg = truncatedInt(wj, "awg", c.awg);
  c.turnsPerCoil = truncatedInt(wj, "turns_per_coil", c.turnsPerCoil);
  c.subConductors = truncatedInt(wj, "sub_conductors", c.subConductors);
  c.linerMm = number(wj, "liner_mm", c.linerMm);
  c.separator = json_read::optionalString(wj, "separator", c.separator);

  if (em) d.endWindingMultiplier = number(*em, "end_winding_length_multiplier", d.endWindingMultiplier);
  return d;
}

}  // namespace payload_read

}  // namespace corvane
