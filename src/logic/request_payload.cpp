/*
 * Assembles the JSON request from a RunInput. Records with a toJson of their own are inserted as
 * they write themselves, while the materials and winding sections are put together here field by
 * field. Both public functions end in requestPayloadOf: the one that takes loose records builds a
 * RunInput first, so grades are looked up before anything is written.
 */
#include "logic/request_payload.h"

#include "models/material_db.h"

namespace corvane {

namespace {

Json materialsSection(const RunInput& input) {
  const SteelGrade& steel = input.statorSteel;
  const MagnetGrade& magnet = input.magnet;
  Json steelJson = Json::object();
  steelJson["nonlinear"] = true;
  steelJson["mu_r"] = steel.initialMuR;
  steelJson["name"] = steel.key;
  Json magnetJson = Json::object();
  // The remanence goes out already corrected to the operating point's magnet temperature, the same
  // brAt value the local solver input uses.
  magnetJson["remanence_t"] = magnet.brAt(input.operatingPoint.magnetTempC);
  magnetJson["recoil_mu_r"] = magnet.recoilMuR;
  magnetJson["conductivity_s_m"] = magnet.conductivitySM;
  magnetJson["name"] = magnet.key;
  Json windingJson = Json::object();
  windingJson["key"] = input.materials.windingKey;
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
  // Written as a count, not a name: double_ gives 2 and every other value 1.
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

Json requestPayloadOf(const RunInput& input) {
  Json payload = Json::object();
  payload["geometry"] = input.geometry.toJson();
  payload["materials"] = materialsSection(input);
  payload["winding"] = windingSection(input.winding, input.coil);
  payload["operating_point"] = input.operatingPoint.toJson();
  payload["mesh"] = input.mesh.toJson();
  payload["em_solve"] = input.emSolve.toJson();
  payload["losses"] = input.losses.toJson();
  return payload;
}

Json buildRequestPayload(const Geometry& geometry, const WindingConfig& winding, const CoilConfig& coil,
                         const MachineMaterials& materials, const OperatingPoint& operatingPoint,
                         const MeshOptions& mesh, const EmSolveSettings& emSolve, const LossesSettings& losses) {
  // The braces fill a RunDesign by position, so this order has to follow the order of that
  // struct's members.
  return requestPayloadOf(RunInput::of({geometry, winding, coil, materials, operatingPoint, mesh, emSolve, losses}));
}

}  // namespace corvane
