#include "logic/core_loss_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "models/material_db.h"

using namespace corvane;

namespace {

// Every grade's rating columns (50 and 60 Hz) are met within 2 % at every
// tabulated flux density, and its 400 Hz column wherever the law follows
// it; which grades' 400 Hz columns are followed is the rule's own table.
TEST(CoreLossLaw, MeetsEveryGradesTable) {
  struct Case {
    const char* grade;
    bool follows400;
  };
  // Two grades grow 8 to 11 x from 50 to 400 Hz; the others about 112 x,
  // beyond the 64 x of pure eddy-current loss.
  const Case cases[] = {
      {"M15_29G", false},  {"M19_29G", true},   {"M27_29G", false},  {"M36_29G", false},  {"M43_26G", false},
      {"M47_26G", false},  {"M235_35A", false}, {"M250_50A", false}, {"M270_35A", true},  {"M330_35A", false},
      {"M330_50A", false}, {"M400_50A", false}, {"M470_50A", false}, {"M800_50A", false},
  };
  int graded = 0;
  for (const SteelGrade& grade : steelGrades()) graded += grade.lossCurves.empty() ? 0 : 1;
  EXPECT_EQ(graded, static_cast<int>(std::size(cases)));
  for (const Case& c : cases) {
    const SteelGrade& grade = steelByKey(c.grade);
    ASSERT_EQ(grade.key, c.grade);
    const CoreLossLaw law = fitCoreLossLaw(grade.lossCurves);
    ASSERT_FALSE(law.empty()) << c.grade;
    EXPECT_EQ(law.unusedColumnsHz, c.follows400 ? std::vector<int>{} : std::vector<int>{400}) << c.grade;
    for (const auto& [freq, points] : grade.lossCurves) {
      if (freq == 400 && !c.follows400) continue;
      for (const LossPoint& pt : points)
        EXPECT_NEAR(law.specificLossWkg(pt.b, freq), pt.p, 0.02 * pt.p)
            << c.grade << ", " << freq << " Hz, " << pt.b << " T";
    }
    // Above the highest column followed the law grows as a f + b f^2 with
    // non-negative terms: between f and f^2.
    const double top = c.follows400 ? 400.0 : 60.0;
    for (const LossPoint& pt : grade.lossCurves[0].second) {
      const double ratio = law.specificLossWkg(pt.b, 2 * top) / law.specificLossWkg(pt.b, top);
      EXPECT_GE(ratio, 2.0 - 1e-12) << c.grade << " at " << pt.b << " T";
      EXPECT_LE(ratio, 4.0 + 1e-12) << c.grade << " at " << pt.b << " T";
    }
  }
  // The rating the law was once 1.75 x: M800-50A at 1.5 T and 50 Hz.
  EXPECT_NEAR(fitCoreLossLaw(steelByKey("M800_50A").lossCurves).specificLossWkg(1.5, 50), 8.0, 1e-9);
}

// The possibility test on its own: the eddy-current limit (f / f0)^2 is the
// bound, point by point.
TEST(CoreLossLaw, ColumnPossibleUpToTheEddyCurrentLimit) {
  struct Case {
    const char* name;
    std::vector<double> column;
    double hz;
    bool possible;
  };
  const std::vector<double> lowest{1.0, 2.0};  // at 50 Hz
  const Case cases[] = {
      {"pure eddy current at 400 Hz", {64.0, 128.0}, 400, true},      {"one point past it", {64.0, 128.5}, 400, false},
      {"below hysteresis growth (rounding)", {6.0, 12.0}, 400, true}, {"lengths differ", {64.0}, 400, false},
      {"not above the lowest frequency", {1.0, 2.0}, 50, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lossColumnPossible(lowest, 50, c.column, c.hz), c.possible) << c.name;
}

TEST(CoreLossLaw, CarriesTheCurvePastItsEnds) {
  const CoreLossLaw law = fitCoreLossLaw(steelByKey("M19_29G").lossCurves);
  const double f = 200;
  const double first = law.specificLossWkg(0.3, f);
  // Below the first point: B^2.
  EXPECT_NEAR(law.specificLossWkg(0.15, f), first / 4, 1e-12 * first);
  // Above the last point: the last segment's log-log slope goes on.
  const double p16 = law.specificLossWkg(1.6, f), p17 = law.specificLossWkg(1.7, f);
  const double n = std::log(p17 / p16) / std::log(1.7 / 1.6);
  EXPECT_NEAR(law.specificLossWkg(2.0, f), p17 * std::pow(2.0 / 1.7, n), 1e-9 * p17);
  // Between two points: log-log, so monotone and between them.
  const double mid = law.specificLossWkg(1.25, f);
  EXPECT_GT(mid, law.specificLossWkg(1.2, f));
  EXPECT_LT(mid, law.specificLossWkg(1.4, f));
}

TEST(CoreLossLaw, NothingWithoutDataOrDrive) {
  struct Case {
    double b, f;
  };
  const CoreLossLaw law = fitCoreLossLaw(steelByKey("M19_29G").lossCurves);
  for (const Case c : {Case{0, 50}, Case{1, 0}, Case{-1, 50}, Case{1, -50}, Case{NAN, 50}, Case{1, INFINITY}})
    EXPECT_EQ(law.specificLossWkg(c.b, c.f), 0.0) << c.b << " T, " << c.f << " Hz";
  const CoreLossLaw none = fitCoreLossLaw(steelByKey("Hiperco50").lossCurves);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.specificLossWkg(1.5, 400), 0.0);
  // A broken table (falling B) gives no law rather than a wrong one.
  EXPECT_TRUE(fitCoreLossLaw({{50, {{1.0, 1.0}, {0.5, 0.5}}}}).empty());
}

}  // namespace
