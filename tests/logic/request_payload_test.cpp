/*
 * Tests the JSON request that buildRequestPayload makes from the records of a RunDesign. Each test
 * changes a few records of a default design, builds the payload through payloadOf and reads
 * sections back. Together they fix the key order, the number types, the values derived on the way
 * (wire diameter, magnet remanence) and the fallbacks for unknown material keys.
 */
#include "logic/request_payload.h"

#include <gtest/gtest.h>

#include "logic/run_input.h"
#include "models/material_db.h"

namespace corvane {
namespace {

// The request of a design, as the window builds it from the records.
Json payloadOf(const RunDesign& d) {
  return buildRequestPayload(d.geometry, d.winding, d.coil, d.materials, d.operatingPoint, d.mesh, d.emSolve, d.losses);
}

// Keeps the iteration order, so comparing the result checks the order of the keys as well as their
// presence.
std::vector<std::string> keysOf(const Json& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(RequestPayload, SevenSectionsInOrderFromTheRecords) {
  const RunDesign d;
  const Json p = payloadOf(d);
  EXPECT_EQ(keysOf(p), (std::vector<std::string>{"geometry", "materials", "winding", "operating_point", "mesh",
                                                 "em_solve", "losses"}));
  // These five sections are the records' own JSON, unchanged; materials and winding are assembled
  // from several records, so only their keys are compared here.
  EXPECT_EQ(p["geometry"], d.geometry.toJson());
  EXPECT_EQ(p["operating_point"], d.operatingPoint.toJson());
  EXPECT_EQ(p["mesh"], d.mesh.toJson());
  EXPECT_EQ(p["em_solve"], d.emSolve.toJson());
  EXPECT_EQ(p["losses"], d.losses.toJson());
  EXPECT_EQ(keysOf(p["materials"]), (std::vector<std::string>{"steel", "magnet", "winding"}));
  EXPECT_EQ(keysOf(p["winding"]), (std::vector<std::string>{"turns_per_coil", "parallel_paths", "coil_pitch", "layers",
                                                            "connection", "sub_conductors", "awg", "insulation_mm",
                                                            "liner_mm", "separator", "wire_diameter_mm"}));
}

TEST(RequestPayload, DefaultMaterialsAndWindingText) {
  const std::string text = writeJson(payloadOf(RunDesign{}), JsonLayout::compact);
  const char* expected[] = {
      R"("materials":{"steel":{"nonlinear":true,"mu_r":5000.0,"name":"M19_29G"},)",
      R"("magnet":{"remanence_t":1.28355,)",
      R"("recoil_mu_r":1.05,"conductivity_s_m":625000.0,"name":"N42UH"},"winding":{"key":"copper"}})",
      R"("winding":{"turns_per_coil":24,"parallel_paths":1,"coil_pitch":6,"layers":2,"connection":"wye",)",
      R"("sub_conductors":1,"awg":22,"insulation_mm":0.04,"liner_mm":0.2,"separator":"none","wire_diameter_mm":0.72)",
  };
  // Each fragment is searched for on its own, so what stands between two of them is left open.
  // Within a fragment the key order, the lack of spaces and number forms such as 5000.0 are fixed.
  for (const char* part : expected) {
    SCOPED_TRACE(part);
    EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  const Json p = payloadOf(RunDesign{});
  EXPECT_TRUE(p["winding"]["layers"].is_number_integer());
  EXPECT_TRUE(p["materials"]["steel"]["mu_r"].is_number_float());
  // 1.29 * 0.995 = 1.28355, the figure in the text above.
  EXPECT_DOUBLE_EQ(p["materials"]["magnet"]["remanence_t"].get<double>(), 1.29 * (1 - 0.001 * 5));
}

TEST(RequestPayload, WindingAndCoilVariants) {
  RunDesign d;
  d.winding.layers = WindingLayers::single;
  d.winding.connection = WindingConnection::delta;
  // With the metric unit the diameter comes from conductorDiaMm plus insulation on both sides, 0.9
  // + 2 * 0.05 = 1.0. The awg number is still sent, though it does not set the diameter.
  d.coil = d.coil.copyWith(
      {.unit = ConductorUnit::metric, .awg = 18, .conductorDiaMm = 0.9, .insulationMm = 0.05, .separator = "vertical"});
  const Json w = payloadOf(d)["winding"];
  EXPECT_EQ(w["layers"], 1);
  EXPECT_EQ(w["connection"], "delta");
  EXPECT_EQ(w["awg"], 18);
  EXPECT_DOUBLE_EQ(w["wire_diameter_mm"].get<double>(), 1.0);
  EXPECT_EQ(w["separator"], "vertical");
}

TEST(RequestPayload, OpenCircuitSendsNoCurrent) {
  RunDesign d;
  d.operatingPoint =
      d.operatingPoint.copyWith({.studyType = StudyType::openCircuit, .idA = -5, .iqA = 30, .phaseAdvanceDeg = 20});
  // The currents and the advance are sent as 0, not left out, whatever values were set with the
  // study type.
  const Json op = payloadOf(d)["operating_point"];
  EXPECT_EQ(op["id_a"], 0.0);
  EXPECT_EQ(op["iq_a"], 0.0);
  EXPECT_EQ(op["phase_advance_deg"], 0.0);
}

TEST(RequestPayload, MagnetRemanenceAtTheMagnetTemperature) {
  struct Case {
    const char* key;
    double tempC;
    const char* sentKey;
  };
  // An unknown key is sent under the name of the grade used in its place, N42, which is not the
  // default design's N42UH.
  const Case cases[] = {{"N42UH", 20, "N42UH"}, {"N35", 20, "N35"}, {"N42EH", 150, "N42EH"}, {"XYZ", 20, "N42"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    RunDesign d;
    d.materials.magnetKey = c.key;
    d.operatingPoint.magnetTempC = c.tempC;
    const Json m = payloadOf(d)["materials"]["magnet"];
    // The same lookup resolves an unknown key, so the expected remanence is the fallback grade's
    // too.
    const MagnetGrade& grade = magnetByKey(c.key);
    EXPECT_EQ(m["name"], c.sentKey);
    // At 20 degrees the tabulated value must come through exactly, without a rounding error from
    // the temperature correction; at 150 only the direction of the change is checked.
    if (c.tempC == 20)
      EXPECT_EQ(m["remanence_t"].get<double>(), grade.br20T);
    else
      EXPECT_LT(m["remanence_t"].get<double>(), grade.br20T);
  }
}

TEST(RequestPayload, UnknownSteelSendsTheFallbackAndRotorSteelIsNotSent) {
  RunDesign d;
  d.materials.statorSteelKey = "nope";
  const Json s = payloadOf(d)["materials"]["steel"];
  // The fallback steel differs from the default M19_29G, so this cannot pass merely because the
  // key was ignored.
  EXPECT_EQ(s["name"], "M15_29G");
  EXPECT_EQ(s["mu_r"], 6000.0);
  RunDesign rotor;
  rotor.materials.rotorSteelKey = "Hiperco50";
  // Comparing whole payloads shows that the rotor steel leaks into no section.
  EXPECT_EQ(payloadOf(rotor), payloadOf(RunDesign{}));
  RunDesign aluminium;
  aluminium.materials.windingKey = "aluminum";
  EXPECT_EQ(payloadOf(aluminium)["materials"]["winding"]["key"], "aluminum");
}

}  // namespace
}  // namespace corvane
