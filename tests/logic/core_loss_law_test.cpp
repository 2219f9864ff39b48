#include "logic/core_loss_law.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/material_db.h"

using namespace corvane;

namespace {

// Every table point of every grade with loss data. The 400 Hz columns of most
// grades grow faster with frequency than a non-negative two-term law can
// follow, so the fit matches the large (high-frequency) losses closely and
// the 50/60 Hz points of those grades only roughly; the rms error over a
// grade's points, relative to its rms loss, stays within 3 %.
TEST(CoreLossLaw, FitsEveryTablePointOfEveryGrade) {
  int grades = 0;
  for (const SteelGrade& grade : steelGrades()) {
    const CoreLossLaw law = fitCoreLossLaw(grade.lossCurves);
    if (grade.lossCurves.empty()) {
      EXPECT_TRUE(law.empty()) << grade.key;
      continue;
    }
    ++grades;
    ASSERT_FALSE(law.empty()) << grade.key;
    double err2 = 0, p2 = 0;
    for (const auto& [freq, points] : grade.lossCurves) {
      for (const LossPoint& pt : points) {
        const double fit = law.specificLossWkg(pt.b, freq);
        err2 += (fit - pt.p) * (fit - pt.p);
        p2 += pt.p * pt.p;
        if (freq == 400) {
          EXPECT_NEAR(fit, pt.p, 0.01 * pt.p) << grade.key << " at " << pt.b << " T";
        }
        if (grade.key == "M19_29G") {
          EXPECT_NEAR(fit, pt.p, 0.2 * pt.p) << freq << " Hz, " << pt.b << " T";
        }
      }
    }
    EXPECT_LT(std::sqrt(err2 / p2), 0.03) << grade.key;
  }
  EXPECT_EQ(grades, 14);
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
