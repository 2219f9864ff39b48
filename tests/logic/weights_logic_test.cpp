#include "logic/weights_logic.h"

#include <cmath>

#include <gtest/gtest.h>

#include "logic/run_input.h"
#include "logic/slot_outline.h"
#include "models/numeric.h"

namespace corvane {
namespace {

WeightResult weightsOf(const Geometry& g = {}, const MachineMaterials& m = {}, double stacking = 0.97) {
  const CoilConfig coil;
  const WindingConfig w;
  const CoilResult cr = computeCoil(coil, conductorByKey(m.windingKey), g, w, 1.0, 25.0);
  return computeWeights(cr, g, m, w, coil.bareDiaMm(), stacking);
}

TEST(Weights, FourComponentsSummingToTheTotal) {
  for (const Geometry& g : {Geometry{}, Geometry{}.copyWith({.topology = MotorTopology::outerRotor})}) {
    SCOPED_TRACE(topologyName(g.topology));
    const WeightResult w = weightsOf(g);
    ASSERT_EQ(w.components.size(), 4u);
    const char* names[] = {"Stator core", "Rotor core", "Magnets", "Winding"};
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(w.components[i].name, names[i]);
      EXPECT_GT(w.components[i].massKg, 0.0);
      sum += w.components[i].massKg;
    }
    EXPECT_EQ(w.totalKg(), sum);
  }
  EXPECT_EQ(WeightResult{}.totalKg(), 0.0);
}

// The stator is its ring less the drawn slots (slot_readers_test counts
// those apart); the winding is every phase's wire of one mean turn, the turn
// the resistance reads: 3 phases x 8 coils x 24 turns x (2 x 50 mm + the end
// windings) of AWG 22 copper at 8960 kg/m^3.
TEST(Weights, DefaultStatorCoreAndWinding) {
  const Geometry g;
  const WeightResult w = weightsOf(g);
  const double lm = 0.05;
  const double iron = kPi * (50.0 * 50.0 - 27.5 * 27.5) - 24 * slotOutline(g).holeAreaMm2();
  EXPECT_NEAR(w.components[0].massKg, iron * 1e-6 * lm * 0.97 * 7650, 1e-12);
  const double d = CoilConfig{}.bareDiaMm();
  const double meanTurnM = (2 * 50.0 + g.endWindingLengthPerTurnMm(6, 1.0)) * 1e-3;
  const double copper = 3 * 8 * 24 * meanTurnM * kPi / 4 * d * d * 1e-6 * 8960;
  EXPECT_NEAR(w.components[3].massKg, copper, 1e-12);
}

// The stator iron by topology, through the radii, the validation and the
// stator mass: an inner rotor's yoke lies outside its slot bottoms, an outer
// rotor's inside them, down to the shaft. Each mass is worked out here from
// the drawing: the stator's ring less its Q drawn slots, M19 at 7650 kg/m^3,
// stacked at 0.97. The solver is handed the same inner edge.
TEST(Weights, StatorIronByTopology) {
  const Geometry outer = Geometry{}.copyWith({.topology = MotorTopology::outerRotor});
  // A 12-slot hub motor: bore 120 mm, teeth 18 deep and 10 wide, shaft 40 mm.
  const Geometry hub = outer.copyWith({.statorInnerDmm = 84.0,
                                       .slots = 12,
                                       .toothWidthMm = 10.0,
                                       .toothDepthMm = 18.0,
                                       .rotorInnerDmm = 40.0,
                                       .rotorOuterDmm = 150.0,
                                       .polePairs = 5,
                                       .stackLengthMm = 30.0});
  const struct {
    const char* name;
    Geometry g;
    double shaft, ironIn, slotBottom, bore, statorKg;
  } cases[] = {
      {"inner rotor", Geometry{}, 8.0, 27.5, 41.5, 27.5,
       (kPi * (50.0 * 50.0 - 27.5 * 27.5) - 24 * slotOutline(Geometry{}).holeAreaMm2()) * 1e-6 * 0.05 * 0.97 * 7650},
      {"outer rotor", outer, 8.0, 8.0, 27.5, 41.5,
       (kPi * (41.5 * 41.5 - 8.0 * 8.0) - 24 * slotOutline(outer).holeAreaMm2()) * 1e-6 * 0.05 * 0.97 * 7650},
      {"hub motor", hub, 20.0, 20.0, 42.0, 60.0,
       (kPi * (60.0 * 60.0 - 20.0 * 20.0) - 12 * slotOutline(hub).holeAreaMm2()) * 1e-6 * 0.03 * 0.97 * 7650},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.g.validationError().has_value());
    EXPECT_DOUBLE_EQ(c.g.rShaft(), c.shaft);
    EXPECT_DOUBLE_EQ(c.g.rStatorIronIn(), c.ironIn);
    EXPECT_DOUBLE_EQ(c.g.rStatorYokeIn(), c.slotBottom);
    EXPECT_DOUBLE_EQ(c.g.rBore(), c.bore);
    EXPECT_NEAR(weightsOf(c.g).components[0].massKg, c.statorKg, 1e-12);
    // The solver meshes the same stator iron: from its inner edge to the slot bottoms.
    RunDesign design;
    design.geometry = c.g;
    EXPECT_DOUBLE_EQ(RunInput::of(design).fea.statorInnerDm, 2.0 * c.ironIn * 1e-3);
  }
  // The outer rotor's yoke is 1 mm thin at the least; a shaft that leaves
  // less is refused, and the file's shaft field is the one read.
  EXPECT_FALSE(hub.copyWith({.rotorInnerDmm = 82.0}).validationError().has_value());
  EXPECT_EQ(hub.copyWith({.rotorInnerDmm = 82.01}).validationError(), "Shaft too large for the stator yoke");
  EXPECT_EQ(hub.copyWith({.rotorInnerDmm = 90.0}).validationError(), "Shaft too large for the stator yoke");
  EXPECT_FALSE(hub.copyWith({.rotorInnerDmm = std::nan("")}).validationError().has_value());
  // An inner rotor's shaft is its own and never the stator's.
  EXPECT_FALSE(Geometry{}.copyWith({.rotorInnerDmm = 40.0}).validationError().has_value());
}

TEST(Weights, StackingFactorScalesOnlyTheCores) {
  const WeightResult a = weightsOf({}, {}, 0.97);
  const WeightResult b = weightsOf({}, {}, 0.5);
  EXPECT_NEAR(b.components[0].massKg, a.components[0].massKg * 0.5 / 0.97, 1e-12);
  EXPECT_NEAR(b.components[1].massKg, a.components[1].massKg * 0.5 / 0.97, 1e-12);
  EXPECT_EQ(b.components[2].massKg, a.components[2].massKg);
  EXPECT_EQ(b.components[3].massKg, a.components[3].massKg);
}

TEST(Weights, DensitiesComeFromTheMaterialKeys) {
  const WeightResult cu = weightsOf();
  MachineMaterials al;
  al.windingKey = "aluminum";
  EXPECT_NEAR(weightsOf({}, al).components[3].massKg / cu.components[3].massKg, 2700.0 / 8960.0, 1e-12);
  for (const MagnetGrade& m : magnetGrades()) {
    MachineMaterials mm;
    mm.magnetKey = m.key;
    EXPECT_EQ(weightsOf({}, mm).components[2].massKg, cu.components[2].massKg) << m.key;
  }
  MachineMaterials steel;
  steel.statorSteelKey = "Hiperco50";
  steel.rotorSteelKey = "no such grade";  // falls back to M15_29G, 7650 like M19
  const WeightResult s = weightsOf({}, steel);
  EXPECT_NEAR(s.components[0].massKg / cu.components[0].massKg, 8120.0 / 7650.0, 1e-12);
  EXPECT_EQ(s.components[1].massKg, cu.components[1].massKg);
}

// A mass that would overflow has no value (NaN, shown as a dash), and neither
// has the total; the other masses keep theirs. No mass is ever infinite. A
// winding without a stack or without slots has no mass either.
TEST(Weights, MassesWithoutAValueAreNothing) {
  struct Case {
    const char* what;
    Geometry g;
    bool nothing[4];  // stator core, rotor core, magnets, winding
  };
  const Case cases[] = {
      {"default", Geometry{}, {false, false, false, false}},
      {"stack 0", Geometry{}.copyWith({.stackLengthMm = 0.0}), {false, false, false, true}},
      {"stack -0.0", Geometry{}.copyWith({.stackLengthMm = -0.0}), {false, false, false, true}},
      {"no slots", Geometry{}.copyWith({.slots = 0}), {false, false, false, true}},
      {"bore 1e300", Geometry{}.copyWith({.statorInnerDmm = 1e300}), {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WeightResult w = weightsOf(c.g);
    ASSERT_EQ(w.components.size(), 4u);
    bool any = false;
    for (std::size_t i = 0; i < 4; ++i) {
      const double kg = w.components[i].massKg;
      EXPECT_EQ(std::isnan(kg), c.nothing[i]) << w.components[i].name << " " << kg;
      EXPECT_FALSE(std::isinf(kg)) << w.components[i].name;
      any = any || c.nothing[i];
    }
    EXPECT_EQ(std::isnan(w.totalKg()), any);
  }
}

}  // namespace
}  // namespace corvane
