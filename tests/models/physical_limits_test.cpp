// Only machines that can exist open: every kind of value a project file
// holds, at the edges of its physical range and just past them, and the
// values that are in range but not allowed by the rest of the design (a
// coil pitch beyond the slots, a path count the winding cannot lay, a
// material the library does not hold). Each refusal names the value and
// what it must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "models/field_limits.h"
#include "models/material_db.h"
#include "models/project_file.h"

using namespace corvane;

namespace {

struct Row {
  const char* section;
  const char* key;
  Json value;
  // The whole error text, or nullptr when the file reads.
  const char* refusal;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.section << "." << r.key << " = " << r.value.dump(); }

std::string refusalOf(const Json& project) {
  try {
    ProjectFile::fromJson(project);
  } catch (const ProjectRangeError& e) {
    return e.what();
  }
  return {};
}

class FileLimits : public ::testing::TestWithParam<Row> {};

TEST_P(FileLimits, RefusedWithItsRangeOrRead) {
  const Row& r = GetParam();
  Json j = ProjectFile{}.toJson();
  j[r.section][r.key] = r.value;
  EXPECT_EQ(refusalOf(j), r.refusal ? std::string(r.refusal) : std::string());
}

const Row kRows[] = {
    // Temperatures: from absolute zero to what each part tolerates; a
    // winding no colder than where copper's resistivity model reaches zero
    // (20 - 1/0.003862 = -238.933 degC).
    {"operating_point", "winding_temp_c", -238.93, nullptr},
    {"operating_point", "winding_temp_c", -238.94,
     "Value out of range: \"winding_temp_c\" in operating_point must be from -238.93 to 300 degC for copper, whose "
     "resistivity reaches zero at -238.933 degC (it is -238.94)"},
    {"operating_point", "winding_temp_c", -273.15,
     "Value out of range: \"winding_temp_c\" in operating_point must be from -238.93 to 300 degC for copper, whose "
     "resistivity reaches zero at -238.933 degC (it is -273.15)"},
    {"operating_point", "winding_temp_c", -300.0,
     "Value out of range: \"winding_temp_c\" in operating_point must be from -273.15 to 300 degC (it is -300)"},
    {"operating_point", "winding_temp_c", 300.0, nullptr},
    {"operating_point", "magnet_temp_c", 1e9,
     "Value out of range: \"magnet_temp_c\" in operating_point must be from -273.15 to 350 degC (it is 1000000000)"},
    {"operating_point", "magnet_temp_c", -1e9,
     "Value out of range: \"magnet_temp_c\" in operating_point must be from -273.15 to 350 degC (it is -1000000000)"},
    {"operating_point", "core_temp_c", 700.5,
     "Value out of range: \"core_temp_c\" in operating_point must be from -273.15 to 700 degC (it is 700.5)"},
    {"operating_point", "bearing_temp_c", 300.0, nullptr},
    // Multipliers and loss factors: not below zero, at most ten.
    {"em_solve", "end_winding_length_multiplier", -1.0,
     "Value out of range: \"end_winding_length_multiplier\" in em_solve must be from 0 to 10 (it is -1)"},
    {"em_solve", "end_effects_torque_multiplier", 1e9,
     "Value out of range: \"end_effects_torque_multiplier\" in em_solve must be from 0 to 10 (it is 1000000000)"},
    {"em_solve", "end_effects_torque_multiplier", 10.0, nullptr},
    {"losses", "core_loss_multiplier", -1e9,
     "Value out of range: \"core_loss_multiplier\" in losses must be from 0 to 10 (it is -1000000000)"},
    {"losses", "windage_loss_multiplier", 0.0, nullptr},
    {"losses", "bearing_load_multiplier_rear", -0.0, nullptr},
    // The stacking factor: a share of steel above 0, at most all of it.
    {"em_solve", "stacking_factor", 1.0, nullptr},
    {"em_solve", "stacking_factor", 1.0000000000000002,
     "Value out of range: \"stacking_factor\" in em_solve must be above 0 and up to 1 (it is 1.0000000000000002)"},
    {"em_solve", "stacking_factor", 0.0,
     "Value out of range: \"stacking_factor\" in em_solve must be above 0 and up to 1 (it is 0)"},
    {"em_solve", "stacking_factor", -1.0,
     "Value out of range: \"stacking_factor\" in em_solve must be above 0 and up to 1 (it is -1)"},
    // Shares in percent.
    {"performance", "dc_bus_margin_pct", 100.0, nullptr},
    {"performance", "dc_bus_margin_pct", 100.1,
     "Value out of range: \"dc_bus_margin_pct\" in performance must be from 0 to 100 % (it is 100.1)"},
    // Speeds, currents and voltages of a size a machine has.
    {"operating_point", "speed_rpm", 1e308,
     "Value out of range: \"speed_rpm\" in operating_point must be from -1000000 to 1000000 rpm (it is 1e+308)"},
    {"operating_point", "iq_a", -100000.0, nullptr},
    {"operating_point", "dc_bus_voltage_v", -1.0,
     "Value out of range: \"dc_bus_voltage_v\" in operating_point must be from 0 to 100000 V, and 0 or at least "
     "0.001 V (it is -1)"},
    // A bus and a current are none or of a size a ratio can divide by, and
    // each value is named as given, however small.
    {"operating_point", "dc_bus_voltage_v", 0.0, nullptr},
    {"operating_point", "dc_bus_voltage_v", 0.001, nullptr},
    {"operating_point", "dc_bus_voltage_v", 5e-324,
     "Value out of range: \"dc_bus_voltage_v\" in operating_point must be from 0 to 100000 V, and 0 or at least "
     "0.001 V (it is 5e-324)"},
    {"operating_point", "id_a", -0.000001, nullptr},
    {"operating_point", "id_a", -1e-300,
     "Value out of range: \"id_a\" in operating_point must be from -100000 to 100000 A, and 0 or at least 0.000001 "
     "A in size (it is -1e-300)"},
    // A part that must exist is at least a micrometre.
    {"geometry", "stack_length_mm", 0.001, nullptr},
    {"geometry", "stack_length_mm", 5e-324,
     "Value out of range: \"stack_length_mm\" in geometry must be from 0.001 to 100000 mm (it is 5e-324)"},
    {"geometry", "stack_length_mm", 1e-300,
     "Value out of range: \"stack_length_mm\" in geometry must be from 0.001 to 100000 mm (it is 1e-300)"},
    {"geometry", "stator_outer_d_mm", 1e-12,
     "Value out of range: \"stator_outer_d_mm\" in geometry must be from 0.001 to 300000 mm (it is 1e-12)"},
    {"geometry", "stator_outer_d_mm", 1.7976931348623157e308,
     "Value out of range: \"stator_outer_d_mm\" in geometry must be from 0.001 to 300000 mm (it is "
     "1.7976931348623157e+308)"},
    {"geometry", "magnet_height_mm", 0.0009,
     "Value out of range: \"magnet_height_mm\" in geometry must be from 0.001 to 100000 mm (it is 0.0009)"},
    {"coil_config", "conductor_dia_mm", 1e-7,
     "Value out of range: \"conductor_dia_mm\" in coil_config must be from 0.001 to 100000 mm (it is 1e-7)"},
    {"coil_config", "liner_mm", 0.0, nullptr},
    // A magnet spans at most its pole.
    {"geometry", "magnet_arc_deg", 180.0, nullptr},
    {"geometry", "magnet_arc_deg", 180.5,
     "Value out of range: \"magnet_arc_deg\" in geometry must be above 0 elec deg and up to 180 elec deg (it is "
     "180.5)"},
    // Whole-number ranges refuse, never clamp.
    {"performance", "speed_range", Json{{"min", 500.0}, {"max", 6000.0}, {"steps", 1000}},
     "Value out of range: \"speed_range.steps\" in performance must be from 1 to 200 (it is 1000)"},
    {"performance", "speed_range", Json{{"min", 500.0}, {"max", 6000.0}, {"steps", -3}},
     "Value out of range: \"speed_range.steps\" in performance must be from 1 to 200 (it is -3)"},
    {"performance", "speed_range", Json{{"min", 500.0}, {"max", 2e6}, {"steps", 6}},
     "Value out of range: \"speed_range.max\" in performance must be from -1000000 to 1000000 rpm (it is 2000000)"},
    // The winding against the default 24 slots and 4 poles.
    {"winding_config", "parallel_paths", 4, nullptr},
    {"winding_config", "parallel_paths", 3,
     "Value out of range: \"parallel_paths\" in winding_config must be 1, 2 or 4 for 24 slots and 4 poles (it is 3)"},
    {"winding_config", "parallel_paths", 96,
     "Value out of range: \"parallel_paths\" in winding_config must be 1, 2 or 4 for 24 slots and 4 poles (it is 96)"},
    {"winding_config", "coil_pitch", 24, nullptr},
    {"winding_config", "coil_pitch", 25,
     "Value out of range: \"coil_pitch\" in winding_config must be from 1 to the 24 slots (it is 25)"},
    {"winding_config", "coil_pitch", 96,
     "Value out of range: \"coil_pitch\" in winding_config must be from 1 to the 24 slots (it is 96)"},
    // Material keys the library holds, exactly.
    {"machine_materials", "magnet_key", "N42EH", nullptr},
    {"machine_materials", "magnet_key", "N42UHX",
     "Unknown material: \"magnet_key\" in machine_materials must be a magnet grade of the material library (it is "
     "\"N42UHX\")"},
    {"machine_materials", "stator_steel_key", "m19_29g",
     "Unknown material: \"stator_steel_key\" in machine_materials must be a steel grade of the material library (it "
     "is \"m19_29g\")"},
    {"machine_materials", "rotor_steel_key", "M19_29G ",
     "Unknown material: \"rotor_steel_key\" in machine_materials must be a steel grade of the material library (it "
     "is \"M19_29G \")"},
    // A look-alike: Cyrillic "о" for the Latin "o" in copper, quoted by its bytes.
    {"machine_materials", "winding_key", "c\xD0\xBEpper",
     "Unknown material: \"winding_key\" in machine_materials must be a conductor grade of the material library (it "
     "is \"c\\xD0\\xBEpper\")"},
    {"machine_materials", "winding_key", "aluminum", nullptr},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, FileLimits, ::testing::ValuesIn(kRows));

// The winding's floor is its own conductor's: where the linear resistivity
// model of that conductor reaches zero (aluminium: 20 - 1/0.00403 =
// -228.139 degC), rounded up to the hundredth. A file refuses what lies
// below every conductor's floor (copper's, -238.93 degC); between the two a
// change of conductor in the program can bring a design, and its file opens
// with its figures withheld.
TEST(WindingFloor, FollowsTheConductor) {
  struct Case {
    const char* conductor;
    double tempC;
    bool opens;
  };
  for (const Case& c : {Case{"aluminum", -228.13, true}, Case{"aluminum", -235.0, true},
                        Case{"aluminum", -238.94, false}, Case{"copper", -238.93, true}}) {
    Json j = ProjectFile{}.toJson();
    j["machine_materials"]["winding_key"] = c.conductor;
    j["operating_point"]["winding_temp_c"] = c.tempC;
    const std::string refusal = refusalOf(j);
    EXPECT_EQ(refusal.empty(), c.opens) << c.conductor << " " << c.tempC << ": " << refusal;
    if (!c.opens) {
      EXPECT_NE(refusal.find("\"winding_temp_c\" in operating_point must be from -228.13 to 300 degC for aluminum"),
                std::string::npos)
          << refusal;
    }
  }
  // Every temperature a floor admits gives a positive resistivity.
  for (const ConductorGrade& g : conductorGrades()) {
    const double floor = field_limits::windingTempFloorC(g.tempCoeffPerK);
    EXPECT_GT(1.0 + g.tempCoeffPerK * (floor - 20.0), 0.0) << g.key;
    EXPECT_LT(floor - (20.0 - 1.0 / g.tempCoeffPerK), 0.0101) << g.key;
  }
}

// A non-finite value never falls inside any limit of the table.
TEST(FieldLimitTable, NoLimitAdmitsANonFiniteValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  namespace fl = field_limits;
  for (const FieldLimit& l : {fl::kMagnetTempC, fl::kWindingTempC, fl::kCoreTempC, fl::kBearingTempC, fl::kSpeedRpm,
                              fl::kCurrentA, fl::kVoltageV, fl::kMultiplier, fl::kStackingFactor, fl::kSharePct,
                              fl::kGraphSpeedRpm, fl::kDcCurrentA, fl::kCurrentAngleDeg}) {
    EXPECT_FALSE(l.admits(nan));
    EXPECT_FALSE(l.admits(inf));
    EXPECT_FALSE(l.admits(-inf));
  }
  for (const FieldLimit& l : {fl::kMagnetTempC, fl::kWindingTempC, fl::kCoreTempC, fl::kBearingTempC}) {
    EXPECT_TRUE(l.admits(fl::kAbsoluteZeroC));
    EXPECT_FALSE(l.admits(std::nextafter(fl::kAbsoluteZeroC, -1e9))) << "nothing is colder than absolute zero";
  }
}

// The design's own winding: the parallel path counts offered are exactly the
// ones accepted, for single and double layers and fractional-slot machines.
TEST(FieldLimitTable, PathCountsFollowTheWinding) {
  struct Case {
    int slots, polePairs;
    WindingLayers layers;
    std::vector<int> allowed;
  };
  for (const Case& c : {Case{24, 2, WindingLayers::double_, {1, 2, 4}}, Case{24, 2, WindingLayers::single, {1, 2, 4}},
                        Case{36, 3, WindingLayers::double_, {1, 2, 3, 6}}, Case{12, 5, WindingLayers::double_, {1, 2}},
                        Case{9, 4, WindingLayers::double_, {1}}}) {
    Geometry g = Geometry{}.copyWith({.slots = c.slots, .polePairs = c.polePairs});
    for (int paths = 1; paths <= 12; ++paths) {
      const WindingConfig w = WindingConfig{}.copyWith({.coilPitch = 1, .parallelPaths = paths, .layers = c.layers});
      const bool allowed = std::find(c.allowed.begin(), c.allowed.end(), paths) != c.allowed.end();
      EXPECT_EQ(!firstWindingBreach(g, w).has_value(), allowed) << c.slots << "/" << 2 * c.polePairs << " " << paths;
    }
  }
}

}  // namespace
