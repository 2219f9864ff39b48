#include "logic/request_payload.h"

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

}  // namespace payload_read

}  // namespace corvane
