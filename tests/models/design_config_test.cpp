/*
 * Pins how seven settings records travel between C++ values and JSON: defaults, key names and
 * order, enumeration texts, and errors for values of a wrong kind. A record starts from its
 * defaults, takes changes through copyWith, goes out through toJson and comes back through
 * fromJson, where equality shows whether anything was lost. Writing is not a plain dump of the
 * fields, since an open-circuit operating point writes zero currents while the record keeps its
 * own. The last tests check results worked out from the fields, namely visible paths and wire
 * diameters.
 */
#include "models/design_config.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "models/awg.h"

namespace corvane {
namespace {

// Collects keys in iteration order, so the comparisons below hold only while the JSON type keeps
// insertion order. A type that sorted its keys would put connection before layers and fail the
// winding list.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(DesignConfig, EmptyMapGivesTheDefaults) {
  const Json empty = Json::object();
  EXPECT_EQ(WindingConfig::fromJson(empty), WindingConfig{});
  EXPECT_EQ(CoilConfig::fromJson(empty), CoilConfig{});
  EXPECT_EQ(MachineMaterials::fromJson(empty), MachineMaterials{});
  EXPECT_EQ(OperatingPoint::fromJson(empty), OperatingPoint{});
  EXPECT_EQ(MeshOptions::fromJson(empty), MeshOptions{});
  EXPECT_EQ(EmSolveSettings::fromJson(empty), EmSolveSettings{});
  EXPECT_EQ(LossesSettings::fromJson(empty), LossesSettings{});

  // The comparisons above would still hold if a default changed in the record itself, so a few
  // defaults are pinned as literals here.
  const WindingConfig w;
  EXPECT_EQ(w.coilPitch, 6);
  EXPECT_EQ(w.layers, WindingLayers::double_);
  EXPECT_EQ(w.visiblePhases, (OrderedIntSet{0, 1, 2}));
  const MeshOptions m;
  EXPECT_EQ(m.radialLayers, 32);
  EXPECT_EQ(m.angularDivisions, 168);
  EXPECT_EQ(MachineMaterials{}.magnetKey, "N42UH");
}

TEST(DesignConfig, KeysAreWrittenInOrder) {
  EXPECT_EQ(keysOf(WindingConfig{}.toJson()),
            (std::vector<std::string>{"coil_pitch", "parallel_paths", "layers", "connection", "visible_phases",
                                      "visible_parallel_paths"}));
  EXPECT_EQ(keysOf(CoilConfig{}.toJson()),
            (std::vector<std::string>{"turns_per_coil", "sub_conductors", "unit", "awg", "conductor_dia_mm",
                                      "insulation_mm", "liner_mm", "separator"}));
  EXPECT_EQ(keysOf(MachineMaterials{}.toJson()),
            (std::vector<std::string>{"winding_key", "stator_steel_key", "rotor_steel_key", "magnet_key"}));
  EXPECT_EQ(keysOf(OperatingPoint{}.toJson()),
            (std::vector<std::string>{"study_type", "speed_rpm", "temperature_c", "magnet_temp_c", "winding_temp_c",
                                      "core_temp_c", "bearing_temp_c", "dc_bus_voltage_v", "current_mode", "id_a",
                                      "iq_a", "phase_advance_deg"}));
  EXPECT_EQ(keysOf(MeshOptions{}.toJson()),
            (std::vector<std::string>{"radial_layers", "airgap_radial_layers", "angular_divisions", "rotor_steps"}));
  EXPECT_EQ(
      keysOf(EmSolveSettings{}.toJson()),
      (std::vector<std::string>{"stacking_factor", "end_effects_torque_multiplier", "end_winding_length_multiplier"}));
  EXPECT_EQ(
      keysOf(LossesSettings{}.toJson()),
      (std::vector<std::string>{"enable_core_loss", "core_loss_multiplier", "enable_magnet_eddy_loss",
                                "magnet_loss_multiplier", "windage_loss_enable", "windage_loss_multiplier",
                                "bearing_loss_front", "bearing_loss_rear", "bearing_graph_max_speed_rpm",
                                "bearing_load_multiplier_front", "bearing_load_multiplier_rear", "bearing_type"}));
}

TEST(DesignConfig, RoundTripsThroughTheWriter) {
  // The phases go in as 2 then 0, unsorted, because the set's order has to survive the trip.
  const WindingConfig w = WindingConfig{}.copyWith({.coilPitch = 5,
                                                    .parallelPaths = 2,
                                                    .layers = WindingLayers::single,
                                                    .connection = WindingConnection::delta,
                                                    .visiblePhases = OrderedIntSet{2, 0},
                                                    .visibleParallelPaths = OrderedIntSet{1}});
  EXPECT_EQ(WindingConfig::fromJson(Json::parse(writeJson(w.toJson()))), w);
  const CoilConfig c =
      CoilConfig{}.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 0.8, .separator = "horizontal"});
  EXPECT_EQ(CoilConfig::fromJson(Json::parse(writeJson(c.toJson()))), c);
  // Study type stays at load, because an open-circuit point writes zero currents and would not
  // compare equal afterwards. The two temperatures differ, so a shared temperature_c that replaced
  // the magnet's 60 on reading would show up.
  const OperatingPoint op = OperatingPoint{}.copyWith({.magnetTempC = 60.0,
                                                       .windingTempC = 90.0,
                                                       .currentMode = CurrentMode::phaseAdvance,
                                                       .iqA = 35.0,
                                                       .phaseAdvanceDeg = 20.0});
  EXPECT_EQ(OperatingPoint::fromJson(Json::parse(writeJson(op.toJson()))), op);
  const LossesSettings l =
      LossesSettings{}.copyWith({.windageLossEnable = true, .bearingType = BearingType::taperedRoller});
  const Json lj = l.toJson();
  EXPECT_EQ(lj["bearing_type"], "tapered_roller");
  EXPECT_EQ(LossesSettings::fromJson(lj), l);
  const EmSolveSettings e = EmSolveSettings{}.copyWith({.stackingFactor = 0.95});
  EXPECT_EQ(EmSolveSettings::fromJson(e.toJson()), e);
  const MeshOptions m = MeshOptions{}.copyWith({.rotorSteps = 90});
  EXPECT_EQ(MeshOptions::fromJson(m.toJson()), m);
  const MachineMaterials mm = MachineMaterials{}.copyWith({.magnetKey = "N52"});
  EXPECT_EQ(MachineMaterials::fromJson(mm.toJson()), mm);
}

TEST(DesignConfig, EnumerationTextsAreExact) {
  // An unknown text is not an error: the field silently takes its default. Matching is exact, so
  // Single with a capital reads as double_ while single is recognised.
  EXPECT_EQ(WindingConfig::fromJson(Json::parse(R"({"layers": "Single"})")).layers, WindingLayers::double_);
  EXPECT_EQ(WindingConfig::fromJson(Json::parse(R"({"layers": "single"})")).layers, WindingLayers::single);
  EXPECT_EQ(WindingConfig::fromJson(Json::parse(R"({"connection": "Delta"})")).connection, WindingConnection::wye);
  // A number in place of the connection text also gives the default, unlike bearing_type, where a
  // number throws.
  EXPECT_EQ(WindingConfig::fromJson(Json::parse(R"({"connection": 1})")).connection, WindingConnection::wye);
  EXPECT_EQ(CoilConfig::fromJson(Json::parse(R"({"unit": "mm"})")).unit, ConductorUnit::awg);
  EXPECT_EQ(CoilConfig::fromJson(Json::parse(R"({"unit": "metric"})")).unit, ConductorUnit::metric);
  EXPECT_EQ(OperatingPoint::fromJson(Json::parse(R"({"study_type": "openCircuit"})")).studyType, StudyType::load);
  EXPECT_EQ(OperatingPoint::fromJson(Json::parse(R"({"study_type": "open_circuit"})")).studyType,
            StudyType::openCircuit);
  EXPECT_EQ(OperatingPoint::fromJson(Json::parse(R"({"current_mode": "phase_advance"})")).currentMode,
            CurrentMode::phaseAdvance);
  EXPECT_EQ(LossesSettings::fromJson(Json::parse(R"({"bearing_type": "ball"})")).bearingType,
            BearingType::deepGroove62);
  EXPECT_EQ(LossesSettings::fromJson(Json::parse(R"({"bearing_type": "tapered_roller"})")).bearingType,
            BearingType::taperedRoller);
  // Checks text and fromApi as inverses over kAll, so two bearing types sharing one text would
  // fail here.
  for (BearingType t : BearingTypeApi::kAll) {
    EXPECT_EQ(BearingTypeApi::fromApi(std::string(BearingTypeApi::text(t))), t);
  }
  EXPECT_EQ(BearingTypeApi::fromApi(std::nullopt), BearingType::deepGroove62);
}

TEST(DesignConfig, WrongKindsFailNamingTheKey) {
  struct Case {
    const char* json;
    const char* key;
    std::function<void(const Json&)> read;
  };
  auto winding = [](const Json& j) { WindingConfig::fromJson(j); };
  auto coil = [](const Json& j) { CoilConfig::fromJson(j); };
  auto materials = [](const Json& j) { MachineMaterials::fromJson(j); };
  auto op = [](const Json& j) { OperatingPoint::fromJson(j); };
  auto mesh = [](const Json& j) { MeshOptions::fromJson(j); };
  auto em = [](const Json& j) { EmSolveSettings::fromJson(j); };
  auto losses = [](const Json& j) { LossesSettings::fromJson(j); };
  // Integer fields reject real numbers, even 6.0, and 99999999999 is an integer but exceeds the
  // 32-bit limit of 2147483647. A bad element inside a list, such as 1.5 in visible_phases, is
  // reported under the key of the list.
  const Case cases[] = {
      {R"({"coil_pitch": 6.0})", "coil_pitch", winding},
      {R"({"visible_phases": [0, 1.5]})", "visible_phases", winding},
      {R"({"visible_phases": 3})", "visible_phases", winding},
      {R"({"visible_parallel_paths": {"a": 1}})", "visible_parallel_paths", winding},
      {R"({"awg": "22"})", "awg", coil},
      {R"({"separator": 0})", "separator", coil},
      {R"({"insulation_mm": false})", "insulation_mm", coil},
      {R"({"magnet_key": 42})", "magnet_key", materials},
      {R"({"speed_rpm": "fast"})", "speed_rpm", op},
      {R"({"temperature_c": []})", "temperature_c", op},
      {R"({"rotor_steps": 40.5})", "rotor_steps", mesh},
      {R"({"radial_layers": 99999999999})", "radial_layers", mesh},
      {R"({"stacking_factor": "0.97"})", "stacking_factor", em},
      {R"({"enable_core_loss": 1})", "enable_core_loss", losses},
      {R"({"bearing_type": 3})", "bearing_type", losses},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      c.read(Json::parse(c.json));
      // Reached only when the read returns normally. An exception of another type escapes the loop
      // and fails the test, so the remaining cases do not run.
      ADD_FAILURE() << "read did not fail";
    } catch (const JsonTypeError& e) {
      EXPECT_EQ(e.key(), c.key);
    }
  }
  EXPECT_THROW(OperatingPoint::fromJson(Json("text")), JsonTypeError);
}

TEST(DesignConfig, OperatingPointLegacyTemperatureAndOpenCircuit) {
  // The single temperature_c value fills whichever of the two specific temperatures is absent.
  // With 80 alone both become 80; adding a magnet_temp_c of 60 changes the magnet and leaves the
  // winding at 80.
  OperatingPoint op = OperatingPoint::fromJson(Json::parse(R"({"temperature_c": 80})"));
  EXPECT_EQ(op.magnetTempC, 80.0);
  EXPECT_EQ(op.windingTempC, 80.0);
  op = OperatingPoint::fromJson(Json::parse(R"({"temperature_c": 80, "magnet_temp_c": 60})"));
  EXPECT_EQ(op.magnetTempC, 60.0);
  EXPECT_EQ(op.windingTempC, 80.0);

  // The currents and the advance angle start non-zero, so the zeros in the output prove that
  // toJson suppresses them for open circuit.
  const OperatingPoint oc = OperatingPoint{}.copyWith(
      {.studyType = StudyType::openCircuit, .windingTempC = 70.0, .idA = -5.0, .iqA = 35.0, .phaseAdvanceDeg = 10.0});
  const Json j = oc.toJson();
  EXPECT_EQ(j["study_type"], "open_circuit");
  // Needed beside the next comparison, because the JSON type treats 0 and 0.0 as equal and would
  // not reveal an integer being written.
  EXPECT_TRUE(j["iq_a"].is_number_float());
  EXPECT_EQ(j["iq_a"], 0.0);
  EXPECT_EQ(j["id_a"], 0.0);
  EXPECT_EQ(j["phase_advance_deg"], 0.0);
  EXPECT_EQ(j["temperature_c"], j["winding_temp_c"]);
  EXPECT_EQ(oc.iqA, 35.0);  // the record keeps its values
  // Going back to load writes 35 again, which would be impossible if open circuit had cleared the
  // field itself.
  EXPECT_EQ(oc.copyWith({.studyType = StudyType::load}).toJson()["iq_a"], 35.0);
}

TEST(DesignConfig, WindingSetsAndResolvedPaths) {
  // Duplicates collapse and the first appearance sets the position, so [2, 0, 2] becomes 2, 0.
  const WindingConfig w = WindingConfig::fromJson(Json::parse(R"({"visible_phases": [2, 0, 2]})"));
  EXPECT_EQ(w.visiblePhases, (OrderedIntSet{2, 0}));
  EXPECT_EQ(w.toJson()["visible_phases"], Json::parse("[2, 0]"));

  struct Case {
    OrderedIntSet stored;
    int paths;
    OrderedIntSet resolved;
  };
  // With one path or fewer the answer is {0}, even when {3} is stored. Above that an empty set
  // means all paths, so 4 gives 0 to 3, and a non-empty set comes back as stored: {3} survives
  // with two paths although their indices are 0 and 1.
  const Case cases[] = {
      {{}, 1, {0}}, {{3}, 1, {0}}, {{}, 4, {0, 1, 2, 3}}, {{3}, 2, {3}}, {{}, 0, {0}}, {{}, -7, {0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindingConfig{}.copyWith({.visibleParallelPaths = c.stored}).resolvedVisibleParallelPaths(c.paths),
              c.resolved);
  }
}

TEST(DesignConfig, CoilDiameters) {
  const CoilConfig c;
  // The default unit is AWG, so the diameter comes from the gauge and the stored 0.65 is ignored.
  // Insulation is added to the diameter once, not per side: 0.65 + 0.08 = 0.73 in the metric case.
  EXPECT_DOUBLE_EQ(c.bareDiaMm(), awgToMm(22));
  EXPECT_NEAR(c.bareDiaMm(), 0.6438, 1e-4);
  EXPECT_DOUBLE_EQ(c.wireDiaMm(), awgToMm(22) + 0.08);
  const CoilConfig metric = c.copyWith({.unit = ConductorUnit::metric});
  EXPECT_DOUBLE_EQ(metric.bareDiaMm(), 0.65);
  EXPECT_DOUBLE_EQ(metric.wireDiaMm(), 0.73);
  const CoilConfig sep = c.copyWith({.separator = "vertical"});
  EXPECT_EQ(sep.separator, "vertical");
  EXPECT_EQ(sep.copyWith({.separator = "none"}), c);  // nothing else changed

  // Switching the unit keeps both values in the file.
  const Json j = metric.toJson();
  EXPECT_EQ(j["awg"], 22);
  EXPECT_EQ(j["conductor_dia_mm"], 0.65);
}

}  // namespace
}  // namespace corvane
