/*
 * Tests RunInput, which joins a design's records with the full steel, magnet and conductor grades
 * behind its keys and with the solver input `fea` derived from them. Designs are turned into
 * inputs by RunInput::of, written to JSON, read back by fromJson and compared with ==, which
 * covers derived values as well as stored ones. Other tests spoil that JSON one place at a time,
 * check the d/q currents that reach `fea`, and separate the changes that alter the magnetic field
 * from those that do not.
 */
#include "logic/run_input.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/material_db.h"
#include "models/numeric.h"
#include "models/simulation_result.h"

namespace corvane {
namespace {

// A design away from the defaults in every record, on grades other than the
// default ones, so that a reader that drops or swaps a field shows.
RunDesign unusualDesign() {
  RunDesign d;
  d.geometry.slots = 36;
  d.geometry.polePairs = 3;
  d.geometry.airgapMm = 0.8;
  d.geometry.stackLengthMm = 72.5;
  d.geometry.skewSectors = 3;
  d.winding.layers = WindingLayers::single;
  d.winding.parallelPaths = 2;
  d.coil.turnsPerCoil = 17;
  // The two steels come from opposite ends of the grade table, so a mix-up of stator and rotor
  // shows, and no grade name is fixed here.
  d.materials.statorSteelKey = steelGrades().back().key;
  d.materials.rotorSteelKey = steelGrades().front().key;
  d.materials.magnetKey = magnetGrades().back().key;
  // In this mode the solver's currents differ from the stored fields: 35 A at 20 degrees gives id
  // of about 11.97 A and iq of about 32.89 A. Comparing `fea` therefore also tests the derivation.
  d.operatingPoint.currentMode = CurrentMode::phaseAdvance;
  d.operatingPoint.iqA = 35;
  d.operatingPoint.phaseAdvanceDeg = 20;
  d.operatingPoint.magnetTempC = 80;
  d.operatingPoint.speedRpm = 4500;
  d.mesh.rotorSteps = 24;
  d.emSolve.stackingFactor = 0.95;
  d.losses.windageLossMultiplier = 1.5;
  return d;
}

TEST(RunInput, WireFormRoundTripsThroughText) {
  const RunInput in = RunInput::of(unusualDesign());
  // Going through text brings number formatting into the test: a double written with too few
  // digits would come back different and fail the exact comparison.
  const RunInput back = RunInput::fromJson(parseJson(writeJson(in.toJson(), JsonLayout::compact)));
  EXPECT_EQ(back, in);
  EXPECT_EQ(back.fea, in.fea);  // derived again on the reader's side, bit for bit
  // These two look at the library itself, because a writer and a reader that both swapped the
  // steels would still give an equal input.
  EXPECT_EQ(back.statorSteel.key, steelGrades().back().key);
  EXPECT_EQ(back.rotorSteel.bhCurve, steelGrades().front().bhCurve);
}

TEST(RunInput, WithOperatingPointDerivesTheSolverInputAgain) {
  const RunInput in = RunInput::of(unusualDesign());
  OperatingPoint op = in.operatingPoint;
  // The start point is in phase-advance mode, and its 20 degree advance stays in `op`; after the
  // switch to idiq it must no longer turn the current.
  op.currentMode = CurrentMode::idiq;
  op.idA = -6;
  op.iqA = 8;
  const RunInput moved = in.withOperatingPoint(op);
  RunDesign d = unusualDesign();
  d.operatingPoint = op;
  EXPECT_EQ(moved, RunInput::of(d));
  // sqrt(6 * 6 + 8 * 8) = 10, whereas a solver input left over from the old point would still show
  // its 35 A amplitude.
  EXPECT_EQ(moved.fea.currentA, 10.0);
  EXPECT_EQ(moved.grades().magnet, in.grades().magnet);
}

// Each refusal of the reader names the key it could not read.
TEST(RunInput, ReaderRefusalsNameTheirKey) {
  const Json good = RunInput::of({}).toJson();
  const struct Case {
    const char* what;
    std::function<void(Json&)> spoil;
    // The key expected is the innermost one that could not be read: "slots" rather than "geometry"
    // for a bad slot count. List entries have no key of their own, so a bad B-H point or loss
    // table is reported under its list.
    const char* key;
  } cases[] = {
      {"geometry missing", [](Json& j) { j.erase("geometry"); }, "geometry"},
      {"winding missing", [](Json& j) { j.erase("winding"); }, "winding"},
      {"coil missing", [](Json& j) { j.erase("coil"); }, "coil"},
      {"materials missing", [](Json& j) { j.erase("materials"); }, "materials"},
      {"operating point missing", [](Json& j) { j.erase("operating_point"); }, "operating_point"},
      {"mesh missing", [](Json& j) { j.erase("mesh"); }, "mesh"},
      {"em solve missing", [](Json& j) { j.erase("em_solve"); }, "em_solve"},
      {"losses missing", [](Json& j) { j.erase("losses"); }, "losses"},
      {"stator steel missing", [](Json& j) { j.erase("stator_steel"); }, "stator_steel"},
      {"rotor steel missing", [](Json& j) { j.erase("rotor_steel"); }, "rotor_steel"},
      {"magnet missing", [](Json& j) { j.erase("magnet"); }, "magnet"},
      {"conductor missing", [](Json& j) { j.erase("conductor"); }, "conductor"},
      {"geometry a number", [](Json& j) { j["geometry"] = 3; }, "geometry"},
      {"magnet a list", [](Json& j) { j["magnet"] = Json::array(); }, "magnet"},
      {"record key missing", [](Json& j) { j["geometry"].erase("stator_inner_d_mm"); }, "stator_inner_d_mm"},
      {"record key a text", [](Json& j) { j["geometry"]["slots"] = "many"; }, "slots"},
      {"slot count past 32 bits", [](Json& j) { j["geometry"]["slots"] = 5'000'000'000LL; }, "slots"},
      {"steel density missing", [](Json& j) { j["stator_steel"].erase("density_kg_m3"); }, "density_kg_m3"},
      {"remanence a text", [](Json& j) { j["magnet"]["br20_t"] = "strong"; }, "br20_t"},
      {"resistivity missing", [](Json& j) { j["conductor"].erase("resistivity20_ohm_m"); }, "resistivity20_ohm_m"},
      {"B-H table missing", [](Json& j) { j["rotor_steel"].erase("bh_curve"); }, "bh_curve"},
      {"B-H point not a pair", [](Json& j) { j["stator_steel"]["bh_curve"][0] = Json::array({1.0}); }, "bh_curve"},
      {"B-H value a text", [](Json& j) { j["stator_steel"]["bh_curve"][0][1] = "x"; }, "bh_curve"},
      {"loss tables missing", [](Json& j) { j["stator_steel"].erase("loss_curves"); }, "loss_curves"},
      {"loss table without points",
       [](Json& j) { j["stator_steel"]["loss_curves"] = Json::array({Json::array({50})}); }, "loss_curves"},
      {"loss frequency past 32 bits",
       [](Json& j) {
         // 5,000,000,000 exceeds 2^32 = 4,294,967,296; cut to 32 bits it would become 705,032,704
         // and pass for a frequency.
         j["stator_steel"]["loss_curves"] = Json::array({Json::array({5'000'000'000LL, Json::array()})});
       },
       "loss_curves"},
  };
  for (const Case& c : cases) {
    // Each case spoils its own copy, so one fault cannot hide behind that of an earlier case.
    Json j = good;
    c.spoil(j);
    try {
      (void)RunInput::fromJson(j);
      // Reached only if fromJson accepted the spoiled input; the failure is recorded and the
      // remaining cases still run.
      ADD_FAILURE() << c.what << ": read";
    } catch (const JsonTypeError& e) {
      EXPECT_EQ(e.key(), c.key) << c.what << ": " << e.what();
    }
  }
  // With a list at the root there is no key to name, so just the exception type is checked.
  EXPECT_THROW((void)RunInput::fromJson(Json::array()), JsonTypeError);
}

// In phase-advance mode the operating point's iqA is the amplitude A and the
// advance beta gives id = A sin(beta), iq = A cos(beta).
TEST(RunInput, PhaseAdvanceCurrents) {
  const struct Case {
    double amplitudeA, advanceDeg, idA, iqA;
  } cases[] = {
      {20, 0, 0, 20},
      {20, 90, 20, 0},
      {20, 30, 10, 20 * std::sqrt(3.0) / 2},
      {20, -45, -20 / std::sqrt(2.0), 20 / std::sqrt(2.0)},
      {-10, 60, -10 * std::sqrt(3.0) / 2, -5},
  };
  for (const Case& c : cases) {
    RunDesign d;
    d.operatingPoint.currentMode = CurrentMode::phaseAdvance;
    d.operatingPoint.idA = 99;  // ignored in this mode
    d.operatingPoint.iqA = c.amplitudeA;
    d.operatingPoint.phaseAdvanceDeg = c.advanceDeg;
    const FeaInputData f = RunInput::of(d).fea;
    // The tolerance absorbs trigonometric rounding: in doubles the cosine of 90 degrees is about
    // 6e-17, not 0.
    EXPECT_NEAR(f.idA, c.idA, 1e-12) << c.amplitudeA << " A at " << c.advanceDeg << " deg";
    EXPECT_NEAR(f.iqA, c.iqA, 1e-12) << c.amplitudeA << " A at " << c.advanceDeg << " deg";
    // The amplitude loses its sign, -10 A giving 10, and must match exactly; recomputing it from
    // the rounded id and iq could miss by the last bit.
    EXPECT_EQ(f.currentA, std::fabs(c.amplitudeA));
  }
  // At open circuit no current flows, whatever the point holds.
  RunDesign open;
  open.operatingPoint.studyType = StudyType::openCircuit;
  open.operatingPoint.iqA = 20;
  const RunInput in = RunInput::of(open);
  EXPECT_TRUE(in.openCircuit());
  EXPECT_EQ(in.fea.currentA, 0.0);
  EXPECT_EQ(in.fea.iqA, 0.0);
}

// A changed B-H table reaches the input only through its wire form: the
// library's grades are fixed.
RunInput withStatorBh(const RunInput& in, double factor) {
  Json j = in.toJson();
  // `point` refers into `j`, so the second number of each pair is scaled in place. The grade's key
  // stays as it was, which leaves two inputs with the same steel key but different tables.
  for (Json& point : j["stator_steel"]["bh_curve"]) point[1] = point[1].get<double>() * factor;
  return RunInput::fromJson(j);
}

TEST(RunInput, SameFieldOnlyForWhatLeavesTheFieldAlone) {
  const RunDesign base;
  const RunInput a = RunInput::of(base);
  const struct Case {
    const char* what;
    std::function<void(RunDesign&)> change;
    // What sameField must answer for the base design and the changed one, although the two inputs
    // are unequal in either case.
    bool same;
  } cases[] = {
      {"speed", [](RunDesign& d) { d.operatingPoint.speedRpm = 9000; }, true},
      {"bearing temperature", [](RunDesign& d) { d.operatingPoint.bearingTempC = 90; }, true},
      {"bus voltage", [](RunDesign& d) { d.operatingPoint.dcBusVoltageV = 48; }, true},
      {"windage multiplier", [](RunDesign& d) { d.losses.windageLossMultiplier = 3; }, true},
      {"end-effects torque multiplier", [](RunDesign& d) { d.emSolve.endEffectsTorqueMultiplier = 0.9; }, true},
      {"end-winding length", [](RunDesign& d) { d.emSolve.endWindingLengthMultiplier = 1.3; }, true},
      {"slots", [](RunDesign& d) { d.geometry.slots = 36; }, false},
      {"airgap", [](RunDesign& d) { d.geometry.airgapMm += 0.1; }, false},
      {"stack length", [](RunDesign& d) { d.geometry.stackLengthMm += 1; }, false},
      {"q-axis current", [](RunDesign& d) { d.operatingPoint.iqA += 1; }, false},
      {"magnet temperature", [](RunDesign& d) { d.operatingPoint.magnetTempC = 120; }, false},
      {"winding temperature", [](RunDesign& d) { d.operatingPoint.windingTempC = 120; }, false},
      {"turns per coil", [](RunDesign& d) { d.coil.turnsPerCoil += 1; }, false},
      {"rotor steps", [](RunDesign& d) { d.mesh.rotorSteps = 20; }, false},
      {"stacking factor", [](RunDesign& d) { d.emSolve.stackingFactor = 0.9; }, false},
      {"magnet grade", [](RunDesign& d) { d.materials.magnetKey = magnetGrades().front().key; }, false},
  };
  for (const Case& c : cases) {
    RunDesign d = base;
    c.change(d);
    const RunInput b = RunInput::of(d);
    // Guards the table against a change that sets a value the default already has; such a case
    // would expect `true` and pass without testing anything.
    ASSERT_FALSE(b == a) << c.what << ": the case changes nothing";
    EXPECT_EQ(sameField(a, b), c.same) << c.what;
  }
  EXPECT_TRUE(sameField(a, a));
  // Only the stator table differs, by 1 %, so comparing grade keys alone would wrongly call the
  // fields equal.
  EXPECT_FALSE(sameField(a, withStatorBh(a, 1.01)));
}

TEST(RunInput, ResultKeepsItsInputOrNone) {
  SimulationResult r;
  EXPECT_EQ(runInputOf(r), nullptr);
  const auto in = std::make_shared<const RunInput>(RunInput::of({}));
  r.runInput = in;
  // Comparing shared pointers compares addresses: the result has to hand back this very object,
  // not an equal copy.
  EXPECT_EQ(runInputOf(r), in);
}

}  // namespace
}  // namespace corvane
