/*
 * Checks the steel, magnet and conductor tables and the curves computed from them. The table cases
 * cover row order, unique keys and rising curves; the lookup case covers exact matching with a
 * fallback row for each table. The curve cases fetch their grades through those same lookups and
 * compare remanence, demagnetisation, flux density, permeability and loss series with worked
 * values. An unmatched key yields a fallback row and no error, so a renamed grade would show up in
 * the curve cases as wrong figures.
 */
#include "models/material_db.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(MaterialTables, HaveTheirRowsInLibraryOrder) {
  // The sizes are asserted, not just expected, because front, back and indexing below are
  // undefined on a table that is too short.
  ASSERT_EQ(steelGrades().size(), 15u);
  ASSERT_EQ(magnetGrades().size(), 12u);
  ASSERT_EQ(conductorGrades().size(), 2u);
  EXPECT_EQ(steelGrades().front().key, "M15_29G");
  EXPECT_EQ(steelGrades()[1].key, "M19_29G");
  EXPECT_EQ(steelGrades().back().key, "Hiperco50");
  EXPECT_EQ(magnetGrades().front().key, "N35");
  EXPECT_EQ(magnetGrades().back().key, "N42EH");
  EXPECT_EQ(conductorGrades()[1].key, "aluminum");
  EXPECT_EQ(conductorGrades()[1].label, "Aluminium");
}

TEST(MaterialTables, KeysAreUnique) {
  std::set<std::string> steel, magnet;
  // The second member of insert's result is false when the key is already in the set.
  for (const auto& g : steelGrades()) EXPECT_TRUE(steel.insert(g.key).second) << g.key;
  for (const auto& g : magnetGrades()) EXPECT_TRUE(magnet.insert(g.key).second) << g.key;
}

TEST(MaterialTables, EveryBhCurveStartsAtZeroAndRisesStrictly) {
  for (const auto& g : steelGrades()) {
    SCOPED_TRACE(g.key);
    ASSERT_GE(g.bhCurve.size(), 2u);
    EXPECT_EQ(g.bhCurve.front(), (BhPoint{0.0, 0.0}));
    EXPECT_EQ(g.bhCurve.size(), g.key == "Hiperco50" ? 10u : 12u);
    // A strict rise in both columns leaves every segment a non-zero span, so interpolating by
    // field or by flux density has no zero to divide by.
    for (std::size_t i = 1; i < g.bhCurve.size(); ++i) {
      EXPECT_GT(g.bhCurve[i].b, g.bhCurve[i - 1].b) << "point " << i;
      EXPECT_GT(g.bhCurve[i].h, g.bhCurve[i - 1].h) << "point " << i;
    }
    // The saturation value and the end of the curve must agree, because lookups beyond the last
    // point hold its flux density.
    EXPECT_DOUBLE_EQ(g.bhCurve.back().b, g.saturationBT);
  }
}

TEST(MaterialTables, LossCurvesHaveTheirFrequenciesAndRisingLosses) {
  for (const auto& g : steelGrades()) {
    SCOPED_TRACE(g.key);
    // This grade carries no loss data, so an empty list is the right result and the three-curve
    // checks are skipped.
    if (g.key == "Hiperco50") {
      EXPECT_TRUE(g.lossCurves.empty());
      continue;
    }
    ASSERT_EQ(g.lossCurves.size(), 3u);
    const int freqs[] = {50, 60, 400};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(g.lossCurves[k].first, freqs[k]);
      const auto& curve = g.lossCurves[k].second;
      EXPECT_EQ(curve.size(), g.key == "M270_35A" ? 7u : 9u);
      for (std::size_t i = 1; i < curve.size(); ++i) {
        EXPECT_GT(curve[i].b, curve[i - 1].b);
        EXPECT_GT(curve[i].p, curve[i - 1].p);
      }
      // Loss grows with frequency at every flux density.
      if (k > 0) {
        // Points are compared by index, which relies on the curves of one grade having the same
        // number of points.
        for (std::size_t i = 0; i < curve.size(); ++i) EXPECT_GT(curve[i].p, g.lossCurves[k - 1].second[i].p);
      }
    }
  }
}

TEST(MaterialTables, MagnetRowsShareDensityRecoilAndConductivity) {
  for (const auto& m : magnetGrades()) {
    SCOPED_TRACE(m.key);
    EXPECT_EQ(m.densityKgM3, 7500);
    EXPECT_EQ(m.recoilMuR, 1.05);
    EXPECT_EQ(m.conductivitySM, 625000);
    EXPECT_EQ(m.label, "NdFeB " + m.key);
    // A negative coefficient means remanence falls as the magnet heats.
    EXPECT_LT(m.alphaBrPctPerK, 0);
  }
}

TEST(MaterialLookup, ExactKeysOrFallbackRows) {
  struct Case {
    const char* key;
    const char* steel;
    const char* magnet;
    const char* conductor;
  };
  // Each key is tried on all three tables, so a key known to one must land on the fallback row of
  // the others: M15_29G, N42 or copper. The magnet fallback is not the first row, which is N35.
  // Matching is exact, so a change of case, the spelling "aluminium" and a trailing space all
  // miss.
  const Case cases[] = {
      {.key = "M19_29G", .steel = "M19_29G", .magnet = "N42", .conductor = "copper"},
      {.key = "m19_29g", .steel = "M15_29G", .magnet = "N42", .conductor = "copper"},
      {.key = "", .steel = "M15_29G", .magnet = "N42", .conductor = "copper"},
      {.key = "N42UH", .steel = "M15_29G", .magnet = "N42UH", .conductor = "copper"},
      {.key = "n42uh", .steel = "M15_29G", .magnet = "N42", .conductor = "copper"},
      {.key = "aluminum", .steel = "M15_29G", .magnet = "N42", .conductor = "aluminum"},
      {.key = "aluminium", .steel = "M15_29G", .magnet = "N42", .conductor = "copper"},
      {.key = "Hiperco50", .steel = "Hiperco50", .magnet = "N42", .conductor = "copper"},
      {.key = "N42EH ", .steel = "M15_29G", .magnet = "N42", .conductor = "copper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(steelByKey(c.key).key, c.steel);
    EXPECT_EQ(magnetByKey(c.key).key, c.magnet);
    EXPECT_EQ(conductorByKey(c.key).key, c.conductor);
  }
  // Comparing addresses shows that the lookup returns the table's own row and not a copy.
  EXPECT_EQ(&steelByKey("M19_29G"), &steelGrades()[1]);
  EXPECT_EQ(conductorByKey("copper").resistivity20OhmM, 1.72e-8);
  EXPECT_EQ(conductorByKey("aluminum").resistivity20OhmM, 2.82e-8);
}

TEST(MagnetCurves, RemanenceFollowsItsTemperatureCoefficient) {
  const MagnetGrade& uh = magnetByKey("N42UH");
  EXPECT_DOUBLE_EQ(uh.brAt(20), 1.29);
  // The reference temperature is 20 degC. A rise of 100 K takes off a tenth: 1.29 * 0.9 = 1.161.
  EXPECT_NEAR(uh.brAt(120), 1.161, 1e-12);
  EXPECT_NEAR(magnetByKey("N35").brAt(80), 1.2 * (1 - 0.0012 * 60), 1e-12);
}

TEST(MagnetCurves, DemagnetisationCurveEndsAtTheGradeLimit) {
  const MagnetGrade& n42 = magnetByKey("N42");
  // The limit of N42 is 80 degC with half a degree of tolerance: 80.5 still gives a curve, 80.6
  // gives an empty one. NaN must also give an empty curve.
  EXPECT_EQ(n42.demagCurve(80).size(), 121u);
  EXPECT_EQ(n42.demagCurve(80.5).size(), 121u);
  EXPECT_TRUE(n42.demagCurve(80.6).empty());
  EXPECT_TRUE(n42.demagCurve(std::nan("")).empty());
  for (double t : {-40.0, 20.0, 60.0, 80.0}) {
    SCOPED_TRACE(t);
    const auto curve = n42.demagCurve(t);
    const double br = n42.brAt(t);
    // The coercivity loses 0.55 % per kelvin above 20 degC and is held at 1 or more. At 80 degC it
    // is 955 * 0.67 * 1000 = 639850, so the curve ends at h = -1.02 * 639.85 = -652.647, two
    // percent past it.
    const double hcj = std::max(1.0, 955 * (1 - 0.0055 * (t - 20)) * 1000);
    ASSERT_EQ(curve.size(), 121u);
    // With no applied field, b and j both equal the remanence.
    EXPECT_DOUBLE_EQ(curve.front().b, br);
    EXPECT_EQ(curve.front().h, 0.0);
    EXPECT_DOUBLE_EQ(curve.front().j, br);
    EXPECT_DOUBLE_EQ(curve.back().h, -1.02 * hcj / 1000);
    EXPECT_EQ(curve.back().j, 0.0);
    for (std::size_t k = 0; k < curve.size(); ++k) {
      EXPECT_GE(curve[k].b, -2 * br);
      EXPECT_LE(curve[k].b, 1.05 * br);
      if (k > 0) {
        // The field must fall strictly from point to point, while j may stay level, as it can once
        // it has reached zero.
        EXPECT_LT(curve[k].h, curve[k - 1].h);
        EXPECT_LE(curve[k].j, curve[k - 1].j);
      }
    }
  }
}

TEST(MagnetCurves, ChartTemperaturesStopAtTheLimit) {
  // The four grades share one ladder of temperatures, cut off at the limit of each.
  EXPECT_EQ(magnetByKey("N42").chartTempsC(), (std::vector<double>{20, 60, 80}));
  EXPECT_EQ(magnetByKey("N42SH").chartTempsC(), (std::vector<double>{20, 60, 80, 100, 120, 150}));
  EXPECT_EQ(magnetByKey("N42UH").chartTempsC(), (std::vector<double>{20, 60, 80, 100, 120, 150, 180}));
  EXPECT_EQ(magnetByKey("N42EH").chartTempsC(), (std::vector<double>{20, 60, 80, 100, 120, 150, 180, 200}));
}

TEST(SteelCurves, FluxDensityInterpolatesInFieldWithoutExtrapolation) {
  const SteelGrade& m19 = steelByKey("M19_29G");
  struct Case {
    double h, b;
  };
  // A field of 15 lies halfway between 0 and 30, so it gives half of 0.2. Negative fields give 0,
  // and fields past the last point at 80000 hold 2.1.
  const Case cases[] = {{-5, 0}, {0, 0}, {15, 0.1}, {30, 0.2}, {40, 0.35}, {80000, 2.1}, {1e6, 2.1}, {1e300, 2.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    EXPECT_NEAR(steelBAt(m19, c.h), c.b, 1e-12);
  }
}

TEST(SteelCurves, PermeabilityFromFluxDensity) {
  const SteelGrade& m19 = steelByKey("M19_29G");
  // At or near zero flux density the ratio b / h loses its meaning, so the grade's initial
  // permeability is returned.
  EXPECT_EQ(steelMuRAt(m19, 0), 5000);
  EXPECT_EQ(steelMuRAt(m19, 1e-6), 5000);
  EXPECT_NEAR(steelMuRAt(m19, 1.0), 1.0 / (kMu0 * 94), 1e-9);
  EXPECT_NEAR(steelMuRAt(m19, 1.0), 8466, 1);
  // 2.5 lies above the curve's end, so the field is held at 80000 and the permeability comes to
  // about 24.9.
  EXPECT_NEAR(steelMuRAt(m19, 2.5), 2.5 / (kMu0 * 80000), 1e-9);
}

TEST(SteelCurves, LogGridAndSamples) {
  const SteelGrade& m19 = steelByKey("M19_29G");
  const auto grid = steelLogHGrid(m19);
  ASSERT_EQ(grid.size(), 100u);
  // The grid starts at 1 because a logarithmic scale has no zero. The far end is compared with a
  // tolerance, as rounding in the spacing may shift it slightly.
  EXPECT_EQ(grid.front(), 1.0);
  EXPECT_NEAR(grid.back(), 80000, 1e-6);
  for (std::size_t i = 1; i < grid.size(); ++i) EXPECT_GT(grid[i], grid[i - 1]);
  const auto bh = steelBhSamples(m19);
  const auto mu = steelMuRhSamples(m19);
  ASSERT_EQ(bh.size(), 100u);
  ASSERT_EQ(mu.size(), 100u);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    EXPECT_EQ(bh[i].h, grid[i]);
    EXPECT_EQ(bh[i].b, steelBAt(m19, grid[i]));
    EXPECT_EQ(mu[i].h, grid[i]);
    EXPECT_DOUBLE_EQ(mu[i].muR, bh[i].b / (grid[i] * kMu0));
  }
}

TEST(SteelCurves, LossSeriesLabelsColoursAndPoints) {
  const auto series = steelLossSeries(steelByKey("M15_29G"));
  ASSERT_EQ(series.size(), 3u);
  const char* labels[] = {"50 Hz", "60 Hz", "400 Hz"};
  const std::uint32_t colors[] = {0xFF4F8CFF, 0xFF36E0C0, 0xFFF5A524};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(series[i].label, labels[i]);
    EXPECT_EQ(series[i].color, colors[i]);
    EXPECT_EQ(series[i].xs.size(), 9u);
    EXPECT_EQ(series[i].ys.size(), 9u);
  }
  EXPECT_EQ(series[0].xs.front(), 0.3);
  EXPECT_EQ(series[2].ys.back(), 608.2);
  // A steel without loss curves gives no series at all, not three empty ones.
  EXPECT_TRUE(steelLossSeries(steelByKey("Hiperco50")).empty());
  for (const auto& s : steelLossSeries(steelByKey("M270_35A"))) EXPECT_EQ(s.xs.size(), 7u);
}

TEST(SteelCurves, TheTwoM330GradesShareCurvesNotDensityOrPermeability) {
  const SteelGrade& a = steelByKey("M330_35A");
  const SteelGrade& b = steelByKey("M330_50A");
  EXPECT_EQ(steelBhSamples(a), steelBhSamples(b));
  EXPECT_EQ(steelLossSeries(a), steelLossSeries(b));
  EXPECT_EQ(a.densityKgM3, b.densityKgM3);
  EXPECT_NE(a.initialMuR, b.initialMuR);
}

}  // namespace
}  // namespace corvane
