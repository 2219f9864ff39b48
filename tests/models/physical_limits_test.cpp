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
    // Temperatures: from absolute zero to what each part tolerates.
    {"operating_point", "winding_temp_c", -273.15, nullptr},
    {"operating_point", "winding_temp_c", -273.16,
     "Value out of range: \"winding_temp_c\" in operating_point must be from -273.15 to 300 degC (it is -273.16)"},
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
     "Value out of range: \"dc_bus_voltage_v\" in operating_point must be from 0 to 100000 V (it is -1)"},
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
