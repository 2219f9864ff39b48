/*
 * Checks the winding calculation end to end: a coil, a conductor grade, a geometry and a winding
 * go into computeCoil, and the wire count, packing, fills, lengths and phase resistance that come
 * out are compared with closed formulas recomputed in the tests. Most tests go through coilOf,
 * which fills in defaults so that a test names just what it varies. Later tests feed the same
 * designs through RunInput and phaseResistanceOf, so that the coil and the run agree on one
 * resistance. Extreme inputs check that results stay finite or become NaN. No state is shared
 * between tests.
 */
#include "logic/coil_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "logic/run_input.h"
#include "logic/slot_outline.h"
#include "models/awg.h"
#include "models/numeric.h"

namespace corvane {
namespace {

const ConductorGrade& copper() { return conductorByKey("copper"); }

// Fixes the end-winding multiplier at 1.0 and the conductor at copper; a test that needs another
// multiplier or material calls computeCoil itself. The 25 degC default is why resistances here
// carry a factor for 5 K above the 20 degC reference.
CoilResult coilOf(const CoilConfig& coil = {}, const Geometry& g = {}, const WindingConfig& w = {},
                  double tempC = 25.0) {
  return computeCoil(coil, copper(), g, w, 1.0, tempC);
}

// Published bare diameters of the American wire gauge (mm).
TEST(WireGauge, MatchesTheStandardDiameters) {
  struct Case {
    int gauge;
    double mm;
  };
  // Gauge -3 is the size written 4/0, so the conversion has to accept negative gauges and not stop
  // at 0.
  const Case cases[] = {{-3, 11.684}, {0, 8.2515},  {10, 2.5882}, {14, 1.6281}, {18, 1.0237},
                        {22, 0.6438}, {26, 0.4049}, {30, 0.2546}, {36, 0.127},  {40, 0.0799}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gauge);
    // The tolerance is relative, 0.05 % of the diameter: about 0.006 mm at gauge -3 but 0.00004 mm
    // at gauge 40, where a fixed tolerance would be too loose.
    EXPECT_NEAR(awgToMm(c.gauge), c.mm, c.mm * 5e-4);
  }
}

TEST(ComputeCoil, DefaultDesign) {
  const CoilResult r = coilOf();
  // Two layers of 24 turns each put 48 conductors in a slot. The 24 slots hold 24 coils, 8 per
  // phase, hence 8 * 24 = 192 turns per phase below.
  EXPECT_EQ(r.conductorsPerSlot, 48);
  // The size checks are ASSERTs because regions[0] and packs[0] are indexed afterwards; a plain
  // EXPECT would go on and read past the end of an empty vector.
  ASSERT_EQ(r.regions.size(), 1u);
  ASSERT_EQ(r.packs.size(), 1u);
  EXPECT_EQ(r.packs[0].centres.size(), 48u);
  EXPECT_TRUE(r.allFit);
  EXPECT_EQ(r.outline, slotHoleOutline(Geometry{}));
  EXPECT_EQ(r.metrics.turnsPerPhase, 192);
  EXPECT_EQ(r.metrics.activeLengthPerTurnMm, 100.0);
  EXPECT_DOUBLE_EQ(r.metrics.endWindingLengthPerTurnMm, Geometry{}.endWindingLengthPerTurnMm(6, 1.0));
  EXPECT_DOUBLE_EQ(r.metrics.meanTurnLengthMm, 100.0 + r.metrics.endWindingLengthPerTurnMm);
  EXPECT_NEAR(r.metrics.totalWireLengthM, 192 * r.metrics.meanTurnLengthMm / 1000, 1e-9);

  // R = rho(T) * length / area of one path, here a single path.
  const double d = awgToMm(22);
  // The factor 1e-6 turns mm² into m², which the resistivity in Ohm m needs; the metric checked
  // below is in mm² and so multiplies it back.
  const double area = kPi / 4 * d * d * 1e-6;
  const double rho = 1.72e-8 * (1 + 0.003862 * 5);
  EXPECT_NEAR(r.phaseResistance, rho * r.metrics.totalWireLengthM / area, 1e-12);
  EXPECT_NEAR(r.metrics.phaseConductorAreaMm2, area * 1e6, 1e-15);

  const Region slot = r.regions[0];
  // Fills are measured against the slot less a strip 0.2 mm wide along its perimeter, not against
  // the bare slot area. Copper fill then counts the bare diameter d, wire fill the diameter with
  // 0.08 mm of insulation added in total.
  const double usable = slot.area() - _perimeter(slot) * 0.2;
  EXPECT_NEAR(r.copperFill, 48 * kPi / 4 * d * d / usable, 1e-12);
  EXPECT_NEAR(r.wireFill, 48 * kPi / 4 * (d + 0.08) * (d + 0.08) / usable, 1e-12);
}

// An outer rotor's slot runs inward from its bore and narrows towards its
// bottom. The 12-slot hub motor (bore 120 mm, teeth 18 mm deep with 1.5 mm
// tips and 10 mm wide): the drawn slot is widest where the chamfer ends,
// 2 pi r / 12 - 10 there, and narrower at its bottom; the same teeth on an
// inner rotor give a slot that widens towards its bottom. Its corners as
// drawn: 0 and 17 at the opening, 1 and 16 where the chamfer ends, 8 and 9
// where the bottom's fillets end.
TEST(ComputeCoil, OuterRotorSlotNarrowsTowardsItsBottom) {
  const Geometry hub = Geometry{}.copyWith({.topology = MotorTopology::outerRotor,
                                            .statorInnerDmm = 84.0,
                                            .slots = 12,
                                            .toothWidthMm = 10.0,
                                            .toothDepthMm = 18.0,
                                            .slotOpeningMm = 3.0,
                                            .toothTipDepthMm = 1.5,
                                            .rotorInnerDmm = 40.0,
                                            .rotorOuterDmm = 140.0,
                                            .polePairs = 5});
  const Geometry inner = Geometry{}.copyWith({.statorOuterDmm = 200.0,
                                              .statorInnerDmm = 120.0,
                                              .slots = 12,
                                              .toothWidthMm = 10.0,
                                              .toothDepthMm = 18.0,
                                              .toothTipDepthMm = 1.5,
                                              .polePairs = 5});
  // 45 turns in each of two layers give the 90 conductors per slot expected below for both
  // topologies.
  const CoilConfig coil =
      CoilConfig{}.copyWith({.turnsPerCoil = 45, .unit = ConductorUnit::metric, .conductorDiaMm = 0.9});
  for (const Geometry& g : {hub, inner}) {
    SCOPED_TRACE(topologyName(g.topology));
    const CoilResult r = coilOf(coil, g, WindingConfig{}.copyWith({.coilPitch = 1}));
    ASSERT_EQ(r.regions.size(), 1u);
    // The 18 points run from one lip of the opening down one side, across the bottom and up the
    // other side, so the points i and 17 - i face each other and the difference of their x is a
    // width. The fixed indices below hold just for this point count, which is why it is asserted
    // first.
    const std::vector<Pt>& slot = r.regions[0].points;
    ASSERT_EQ(slot.size(), 18u);
    const SlotOutline o = slotOutline(g);
    EXPECT_NEAR(slot[17].x - slot[0].x, g.slotOpeningMm, 1e-3);  // at the opening
    // Its corners lie on the arc of their radius: a chord across the slot.
    EXPECT_NEAR(slot[16].x - slot[1].x, 2 * o.rWedge * std::sin(o.halfWedge / o.rWedge), 1e-9);
    EXPECT_NEAR(o.halfWedge, slotWidthAt(o.rWedge, 12, 10.0) / 2, 1e-12);
    // The fillets cut the flat bottom short at both ends, so adding two fillet radii restores the
    // full width. With the depth counted from the 60 mm bore radius, the hub's bottom lies at 42
    // mm and is about 2 pi 42 / 12 - 10 = 12.0 mm wide; the inner rotor's lies at 78 mm and is
    // about 30.8 mm wide. The 5 mm margin below therefore tells the two directions apart clearly.
    const double bottom = slot[9].x - slot[8].x + 2 * g.slotFilletMm;
    if (g.isOuterRotor()) {
      EXPECT_LT(bottom, slot[16].x - slot[1].x - 5);
    } else {
      EXPECT_GT(bottom, slot[16].x - slot[1].x + 5);
    }
    EXPECT_EQ(r.conductorsPerSlot, 90);
    EXPECT_TRUE(r.allFit);
    // The drawn outline opens towards the bore (y < 0) by the opening.
    EXPECT_NEAR(r.outline.front().y, -g.toothTipDepthMm, 0.05);  // to the bore's chord
    EXPECT_NEAR(r.outline.back().x - r.outline.front().x, g.slotOpeningMm, 1e-3);
  }
}

TEST(ComputeCoil, CoilsPerPhaseByLayers) {
  struct Case {
    int slots;
    WindingLayers layers;
    int turnsPerPhase;
  };
  // Coils per phase round down to whole coils: a double layer has one coil per slot, a single
  // layer one per two slots. With 25 slots in a single layer that is 4 coils of 24 turns, 96; 36
  // slots in a double layer give 12 * 24 = 288; 2 slots give no coil. Zero and negative slot
  // counts also give 0, not a negative number of turns.
  const Case cases[] = {{24, WindingLayers::double_, 192}, {24, WindingLayers::single, 96},
                        {25, WindingLayers::single, 96},   {36, WindingLayers::double_, 288},
                        {2, WindingLayers::double_, 0},    {0, WindingLayers::double_, 0},
                        {-12, WindingLayers::double_, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    WindingConfig w;
    w.layers = c.layers;
    const CoilResult r = coilOf({}, Geometry{}.copyWith({.slots = c.slots}), w);
    EXPECT_EQ(r.metrics.turnsPerPhase, c.turnsPerPhase);
    // Conductors per slot depend on turns and layers alone, so they stay at 48 or 24 even where
    // the slot count leaves no coil.
    EXPECT_EQ(r.conductorsPerSlot, c.layers == WindingLayers::double_ ? 48 : 24);
    EXPECT_TRUE(std::isfinite(r.phaseResistance));
    EXPECT_GE(r.phaseResistance, 0.0);
  }
}

TEST(ComputeCoil, ParallelPathsTemperatureAndConnection) {
  const double r1 = coilOf().phaseResistance;
  WindingConfig two;
  two.parallelPaths = 2;
  // Two paths halve the turns in series and double the copper area, so the resistance falls to a
  // quarter, while the wire bought for the phase stays the same length.
  EXPECT_NEAR(coilOf({}, {}, two).phaseResistance, r1 / 4, r1 * 1e-12);
  EXPECT_NEAR(coilOf({}, {}, two).metrics.totalWireLengthM, coilOf().metrics.totalWireLengthM, 1e-9);
  // No parallel path at all counts as one; the result stays finite.
  for (int paths : {0, -2}) {
    WindingConfig w;
    w.parallelPaths = paths;
    EXPECT_DOUBLE_EQ(coilOf({}, {}, w).phaseResistance, r1);
  }

  const double at20 = coilOf({}, {}, {}, 20.0).phaseResistance;
  // Taking the ratio to 20 degC cancels length and area and leaves the temperature factor alone: 1
  // + 0.003862 * 100 = 1.3862.
  EXPECT_NEAR(coilOf({}, {}, {}, 120.0).phaseResistance / at20, 1.3862, 1e-12);

  WindingConfig delta;
  delta.connection = WindingConnection::delta;
  const CoilResult d = coilOf({}, {}, delta);
  // Between two terminals of a delta one phase lies in parallel with the other two in series: R *
  // 2R / 3R = 2/3 R. In a star two phases are in series, giving 2 R.
  EXPECT_NEAR(d.metrics.lineResistance, 2.0 / 3.0 * d.phaseResistance, 1e-15);
  EXPECT_NEAR(coilOf().metrics.lineResistance, 2 * r1, 1e-15);
}

// The Winding page's own figures give its resistance: R = rho(T) l_path /
// (a A_path), each path a turns-in-series share of the phase's turns, its
// wire that many mean turns long; with 2 paths the default phase's 192 turns
// are 96 in series per path.
TEST(ComputeCoil, WindingFiguresGiveTheirResistance) {
  struct Case {
    const char* name;
    int paths;
    int strands;
    std::int64_t seriesTurns;
  };
  const Case cases[] = {{"one path", 1, 1, 192}, {"two paths", 2, 1, 96}, {"four paths of three strands", 4, 3, 48}};
  const double rho = 1.72e-8 * (1 + 0.003862 * (60.0 - 20.0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindingConfig w;
    w.parallelPaths = c.paths;
    const CoilResult r = coilOf(CoilConfig{}.copyWith({.subConductors = c.strands}), {}, w, 60.0);
    const WindingMetrics& m = r.metrics;
    EXPECT_EQ(m.parallelPaths, c.paths);
    EXPECT_EQ(m.seriesTurnsPerPath, c.seriesTurns);
    // Holds exactly because 1, 2 and 4 all divide 192; a path count that leaves a remainder would
    // need another check.
    EXPECT_EQ(m.seriesTurnsPerPath * m.parallelPaths, m.turnsPerPhase);
    EXPECT_NEAR(m.pathWireLengthM, c.seriesTurns * m.meanTurnLengthMm / 1000, 1e-9);
    EXPECT_NEAR(m.pathWireLengthM * c.paths, m.totalWireLengthM, 1e-9);
    const double d = awgToMm(22);
    EXPECT_NEAR(m.pathConductorAreaMm2, c.strands * kPi / 4 * d * d, 1e-12);
    EXPECT_NEAR(m.pathConductorAreaMm2 * c.paths, m.phaseConductorAreaMm2, 1e-12);
    // One path's resistance is divided by the number of paths, since they are in parallel. The
    // tolerance is scaled by the result because the cases differ widely in size.
    EXPECT_NEAR(r.phaseResistance, rho * m.pathWireLengthM / (c.paths * m.pathConductorAreaMm2 * 1e-6),
                1e-12 * r.phaseResistance);
  }
}

TEST(ComputeCoil, StrandsCountInAreaAndFillsButNotLength) {
  const CoilResult one = coilOf();
  const CoilResult three = coilOf(CoilConfig{}.copyWith({.subConductors = 3}));
  // Each strand counts as a conductor of its own in the slot: 3 * 48 = 144. The turns stay the
  // same, so wire length does not triple and the resistance drops to a third.
  EXPECT_EQ(three.conductorsPerSlot, 144);
  EXPECT_NEAR(three.metrics.phaseConductorAreaMm2, 3 * one.metrics.phaseConductorAreaMm2, 1e-12);
  EXPECT_NEAR(three.copperFill, 3 * one.copperFill, 1e-12);
  EXPECT_NEAR(three.wireFill, 3 * one.wireFill, 1e-12);
  EXPECT_DOUBLE_EQ(three.metrics.totalWireLengthM, one.metrics.totalWireLengthM);
  EXPECT_NEAR(three.phaseResistance, one.phaseResistance / 3, 1e-12);
}

TEST(ComputeCoil, SeparatorSplitsADoubleLayerSlot) {
  struct Case {
    const char* separator;
    WindingLayers layers;
    std::size_t regions;
    std::size_t wiresPerRegion;
  };
  // A separator takes effect just when there are two layers to part, sharing 48 wires as 24 and
  // 24. A single layer ignores it, and an unknown word such as "diagonal" acts like "none".
  const Case cases[] = {
      {.separator = "vertical", .layers = WindingLayers::double_, .regions = 2, .wiresPerRegion = 24},
      {.separator = "horizontal", .layers = WindingLayers::double_, .regions = 2, .wiresPerRegion = 24},
      {.separator = "none", .layers = WindingLayers::double_, .regions = 1, .wiresPerRegion = 48},
      {.separator = "vertical", .layers = WindingLayers::single, .regions = 1, .wiresPerRegion = 24},
      {.separator = "diagonal", .layers = WindingLayers::double_, .regions = 1, .wiresPerRegion = 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.separator);
    WindingConfig w;
    w.layers = c.layers;
    const CoilResult r = coilOf(CoilConfig{}.copyWith({.separator = c.separator}), {}, w);
    ASSERT_EQ(r.regions.size(), c.regions);
    ASSERT_EQ(r.packs.size(), c.regions);
    for (const PackResult& p : r.packs) {
      EXPECT_TRUE(p.fits);
      EXPECT_EQ(p.centres.size(), c.wiresPerRegion);
    }
    // Fills always refer to the whole slot.
    EXPECT_DOUBLE_EQ(r.copperFill, coilOf(CoilConfig{}, {}, w).copperFill);
  }
}

TEST(ComputeCoil, DegenerateInputsNeverCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The order matters: coils[0] (no turns) and coils[1] (the largest counts) are picked out by
  // index after the loop.
  const CoilConfig coils[] = {
      CoilConfig{}.copyWith({.turnsPerCoil = 0}),
      CoilConfig{}.copyWith(
          {.turnsPerCoil = std::numeric_limits<int>::max(), .subConductors = std::numeric_limits<int>::max()}),
      CoilConfig{}.copyWith(
          {.turnsPerCoil = std::numeric_limits<int>::min(), .subConductors = std::numeric_limits<int>::min()}),
      CoilConfig{}.copyWith({.subConductors = 0}),
      CoilConfig{}.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = -1.0}),
      CoilConfig{}.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = nan}),
      CoilConfig{}.copyWith({.awg = std::numeric_limits<int>::min()}),
      CoilConfig{}.copyWith({.linerMm = 1e9}),
  };
  for (const CoilConfig& c : coils) {
    for (int slots : {0, 3, 24, -24, std::numeric_limits<int>::max()}) {
      const CoilResult r = coilOf(c, Geometry{}.copyWith({.slots = slots}));
      // The one promise checked for every mix of coil and slot count is that each region has its
      // own pack, which code walking both lists in step relies on.
      EXPECT_EQ(r.packs.size(), r.regions.size());
    }
  }
  const CoilResult many = coilOf(coils[1]);
  EXPECT_FALSE(many.allFit);
  // Widened to 64 bits before multiplying, as int arithmetic would overflow. Twice the square of
  // the largest int is 2^63 - 2^33 + 2, which still just fits.
  const std::int64_t maxInt = std::numeric_limits<int>::max();
  EXPECT_EQ(many.conductorsPerSlot, maxInt * maxInt * 2);  // no int overflow
  EXPECT_TRUE(coilOf(coils[0]).allFit);
}

TEST(CopperLoss, ThreePhasesOfTheRmsCurrent) {
  struct Case {
    double current, resistance, loss;
  };
  // The current is an amplitude: 3 (I / sqrt 2)² R = 1.5 I² R, so 10 A and 0.1 Ohm give 15 W, and
  // 2 A and 0.5 Ohm give 3 W. A negative current gives 0 although its square would be positive,
  // and so does a negative resistance.
  const Case cases[] = {{-5, 0.1, 0}, {10, 0, 0}, {10, 0.1, 15}, {0, 1, 0}, {10, -0.1, 0}, {2, 0.5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " A, " << c.resistance << " Ohm");
    EXPECT_NEAR(copperLossW(c.current, c.resistance), c.loss, 1e-12);
  }
  EXPECT_EQ(copperLossW(std::nan(""), 0.1), 0.0);
}

TEST(ResistanceOfRun, AgreesWithTheCoilOfTheSameDesign) {
  // Compared for exact equality, so a default run must lead to the very same number as coilOf with
  // its 25 degC and multiplier 1.0.
  EXPECT_EQ(phaseResistanceOf(RunInput::of({})), coilOf().phaseResistance);

  // A metric wire, two paths, a single layer, an outer rotor, aluminium, 80 degC.
  const Geometry g = Geometry{}.copyWith({.topology = MotorTopology::outerRotor, .slots = 36, .polePairs = 3});
  WindingConfig w;
  w.parallelPaths = 2;
  w.layers = WindingLayers::single;
  w.coilPitch = 5;
  const CoilConfig c =
      CoilConfig{}.copyWith({.turnsPerCoil = 30, .unit = ConductorUnit::metric, .conductorDiaMm = 0.9});
  MachineMaterials m;
  m.windingKey = "aluminum";
  const OperatingPoint op = OperatingPoint{}.copyWith({.windingTempC = 80.0});
  const EmSolveSettings em = EmSolveSettings{}.copyWith({.endWindingLengthMultiplier = 1.3});
  // The braces fill the design by position, so this list has to follow the field order. The
  // multiplier 1.3 and the 80 degC travel inside em and op here, but are separate arguments of
  // computeCoil below.
  const RunInput run = RunInput::of({g, w, c, m, op, MeshOptions{}, em, LossesSettings{}});
  EXPECT_EQ(phaseResistanceOf(run), computeCoil(c, conductorByKey("aluminum"), g, w, 1.3, 80.0).phaseResistance);
}

// A figure whose computation divides by zero or overflows is nothing (NaN,
// shown as a dash); no figure is ever infinite, and the others keep their
// values.
TEST(ComputeCoil, FiguresWithoutAValueAreNothing) {
  // The enumerators index the values array below, so both must keep the same order; count comes
  // last to give the array its length.
  enum Figure { copperFill, wireFill, phaseR, lineR, wireLength, conductorArea, active, endWinding, meanTurn, count };
  struct Case {
    const char* what;
    CoilConfig coil;
    Geometry g;
    double multiplier;
    std::vector<Figure> nothing;
  };
  // Each row lists the figures an overflow reaches. Insulation of 1e308 overflows when the
  // diameter is squared, which spoils wire fill but not copper fill, as that uses the bare
  // diameter. A multiplier of 1e308 spoils the end winding and what is built on it: mean turn,
  // wire length and both resistances. Without slots the wire length must still be 0, although 0
  // times a NaN mean turn would be NaN.
  const Case cases[] = {
      {.what = "default", .coil = CoilConfig{}, .g = Geometry{}, .multiplier = 1.0, .nothing = {}},
      {.what = "insulation 1e308",
       .coil = CoilConfig{}.copyWith({.insulationMm = 1e308}),
       .g = Geometry{},
       .multiplier = 1.0,
       .nothing = {wireFill}},
      {.what = "end-winding multiplier 1e308",
       .coil = CoilConfig{},
       .g = Geometry{},
       .multiplier = 1e308,
       .nothing = {phaseR, lineR, wireLength, endWinding, meanTurn}},
      {.what = "huge slot opening, multiplier 1e308",
       .coil = CoilConfig{},
       .g = Geometry{}.copyWith({.slotOpeningMm = 1e300}),
       .multiplier = 1e308,
       .nothing = {phaseR, lineR, wireLength, endWinding, meanTurn}},
      // No slots: no coils, so no conductor (0 Ohm, 0 m), but the end-winding
      // arc per slot has no length.
      {.what = "no slots",
       .coil = CoilConfig{},
       .g = Geometry{}.copyWith({.slots = 0}),
       .multiplier = 1.0,
       .nothing = {endWinding, meanTurn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CoilResult r = computeCoil(c.coil, copper(), c.g, WindingConfig{}, c.multiplier, 25.0);
    const WindingMetrics& m = r.metrics;
    const double values[count] = {r.copperFill,
                                  r.wireFill,
                                  r.phaseResistance,
                                  m.lineResistance,
                                  m.totalWireLengthM,
                                  m.phaseConductorAreaMm2,
                                  m.activeLengthPerTurnMm,
                                  m.endWindingLengthPerTurnMm,
                                  m.meanTurnLengthMm};
    for (int f = 0; f < count; ++f) {
      const bool nothing = std::find(c.nothing.begin(), c.nothing.end(), f) != c.nothing.end();
      // Comparing the two truth values catches a NaN that is missing as well as one too many. An
      // infinity is not a NaN and would pass here where a value is expected, hence the separate
      // check below.
      EXPECT_EQ(std::isnan(values[f]), nothing) << "figure " << f << " = " << values[f];
      EXPECT_FALSE(std::isinf(values[f])) << "figure " << f;
    }
  }
}

// A resistance without a value reaches the run as "no resistance known".
TEST(ResistanceOfRun, NoValueIsNoResistance) {
  RunDesign d;
  // The same multiplier that makes the phase resistance NaN in the table above; here the run has
  // to receive 0 in place of that NaN.
  d.emSolve = EmSolveSettings{}.copyWith({.endWindingLengthMultiplier = 1e308});
  EXPECT_EQ(phaseResistanceOf(RunInput::of(d)), 0.0);
}

}  // namespace
}  // namespace corvane
