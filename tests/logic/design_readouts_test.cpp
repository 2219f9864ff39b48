// Designs that cannot be built read as a dash: the reason their figures are
// withheld, for an invalid geometry, a coil whose liner and insulation leave
// no room for copper, a slot asked to carry more ampere-turns than any
// conductor carries, and outer-rotor teeth that meet at the slot bottoms.
#include <gtest/gtest.h>

#include <string>

#include "logic/coil_logic.h"
#include "logic/design_readouts.h"
#include "logic/weights_logic.h"
#include "models/field_limits.h"
#include "models/material_db.h"

using namespace corvane;

namespace {

struct Design {
  Geometry g;
  WindingConfig w;
  CoilConfig c;
  OperatingPoint op;
  MachineMaterials m;

  CoilResult coil() const { return computeCoil(c, conductorByKey(m.windingKey), g, w, 1.0, op.windingTempC); }
  std::string withheld() const { return figuresWithheldReason(g, w, c, m, op, coil()).value_or(""); }
};

// An outer rotor whose slot bottoms sit on a 10 mm circle: on 12 slots the
// slot pitch there is a 2.59 mm chord, at the bore 9.8 mm.
Geometry smallHub(double toothWidthMm) {
  return Geometry{}.copyWith({.topology = MotorTopology::outerRotor,
                              .statorInnerDmm = 10.0,
                              .slots = 12,
                              .toothWidthMm = toothWidthMm,
                              .rotorInnerDmm = 4.0});
}

TEST(FiguresWithheld, ForEachKindOfDesignThatCannotBeBuilt) {
  const struct {
    const char* name;
    Design d;
    const char* reason;  // empty: the figures stand
  } cases[] = {
      {"the default design", Design{}, ""},
      {"bore above the outer diameter", Design{.g = Geometry{}.copyWith({.statorInnerDmm = 120.0})},
       "Inner \u00D8 must be < outer \u00D8"},
      {"a 7 mm liner", Design{.c = CoilConfig{}.copyWith({.linerMm = 7.0})},
       "\"liner_mm\" must leave room for the conductor: twice the liner and twice the insulation take 14.08 mm of the "
       "slot's 6.834 mm (it is 7)"},
      {"insulation thicker than the liner", Design{.c = CoilConfig{}.copyWith({.insulationMm = 4.0})},
       "\"insulation_mm\" must leave room for the conductor: twice the liner and twice the insulation take 8.4 mm of "
       "the slot's 6.834 mm (it is 4)"},
      {"4e7 ampere-turns in one slot",
       Design{.c = CoilConfig{}.copyWith({.turnsPerCoil = 400}), .op = OperatingPoint{}.copyWith({.iqA = 1.0e5})},
       "\"iq_a\" must leave one slot at most ..."},
      {"outer-rotor teeth on a 2.59 mm chord", Design{.g = smallHub(4.0)}, "Teeth overlap at the slot bottoms"},
      {"outer-rotor teeth inside it", Design{.g = smallHub(2.5)}, ""},
      // A winding at -235 degC is copper's to have; switched to aluminium it
      // is colder than that conductor allows.
      {"copper at -235 degC", Design{.op = OperatingPoint{}.copyWith({.windingTempC = -235.0})}, ""},
      {"aluminium at -235 degC",
       Design{.op = OperatingPoint{}.copyWith({.windingTempC = -235.0}),
              .m = MachineMaterials{}.copyWith({.windingKey = "aluminum"})},
       "\"winding_temp_c\" must be from -228.13 to 300 degC for aluminum, whose resistivity reaches zero at -228.139 "
       "degC (it is -235)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = c.reason;
    const std::string reason = c.d.withheld();
    if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...") {
      EXPECT_EQ(reason.rfind(expected.substr(0, expected.size() - 3), 0), 0u) << reason;
      EXPECT_NE(reason.find("(it is 100000)"), std::string::npos) << reason;
    } else {
      EXPECT_EQ(reason, expected);
    }
  }
}

// The figures that would be shown are the reason a dash is: negative or
// past any meaning.
TEST(FiguresWithheld, WithheldFiguresAreTheImpossibleOnes) {
  const Design tiny{.g = Geometry{}.copyWith({.statorOuterDmm = 1e-12})};
  ASSERT_TRUE(tiny.g.validationError().has_value());
  const WeightResult w = computeWeights(tiny.coil(), tiny.g, MachineMaterials{}, tiny.w, tiny.c.bareDiaMm(), 0.97);
  EXPECT_LT(w.components[0].massKg, 0.0) << "the stator core would read negative";
  EXPECT_FALSE(tiny.withheld().empty());
  const Design liner{.c = CoilConfig{}.copyWith({.linerMm = 7.0})};
  EXPECT_GT(liner.coil().copperFill, 1.0) << "the fill would read past 100 %";
  EXPECT_FALSE(liner.withheld().empty());
}

}  // namespace
