/*
 * Tests when resultNotices warns about a solved point and what the warnings say. The first test
 * starts each row from the same figures, placed exactly on the thresholds, applies one edit and
 * compares the kinds returned; the second reads the texts. Three conditions are covered: voltage,
 * core loss beyond its table and current density.
 */
#include "logic/result_notices.h"

#include <cmath>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A loaded point near every threshold, each row moving one figure across it.
NoticeFigures nearLimits() {
  // Each pair sits on its limit: 380 V of 380 V, 50 W of 100 W core loss, 5.0 of 5.0 A/mm2. Since
  // these give no notice, the comparisons are strict, and a small step up is enough to raise one.
  // Changing a figure here shifts the meaning of every row.
  NoticeFigures f;
  f.neededPeakLineV = 380;
  f.usablePeakLineV = 380;
  f.dcBusV = 400;
  f.coreLossW = 100;
  f.coreLossAboveTableW = 50;
  f.coreLossTableTopT = 1.7;
  f.peakStatorT = 2.9;
  f.currentDensityAmm2 = 5.0;
  f.currentDensityLimitAmm2 = 5.0;
  return f;
}

TEST(ResultNotices, ThresholdsAndOpenCircuit) {
  using K = NoticeKind;
  // The edits are plain function pointers, so a row's lambda cannot capture anything.
  struct Row {
    const char* name;
    void (*edit)(NoticeFigures&);
    std::vector<K> kinds;
  };
  const Row rows[] = {
      {"all at their limits", [](NoticeFigures&) {}, {}},
      {"needs 421 V of 380 V", [](NoticeFigures& f) { f.neededPeakLineV = 421; }, {K::voltageLimit}},
      {"needs 380.01 V", [](NoticeFigures& f) { f.neededPeakLineV = 380.01; }, {K::voltageLimit}},
      {"no usable voltage known",
       [](NoticeFigures& f) {
         // A usable voltage of 0 means unknown and switches the check off; read as a limit, it
         // would make every loaded point fail.
         f.usablePeakLineV = 0;
         f.neededPeakLineV = 421;
       },
       {}},
      {"needed voltage NaN", [](NoticeFigures& f) { f.neededPeakLineV = NAN; }, {}},
      {"95 % extrapolated", [](NoticeFigures& f) { f.coreLossAboveTableW = 95; }, {K::coreLossExtrapolated}},
      {"51 % extrapolated", [](NoticeFigures& f) { f.coreLossAboveTableW = 51; }, {K::coreLossExtrapolated}},
      {"no table top known",
       [](NoticeFigures& f) {
         // 95 W of 100 W would raise the notice, but without a table top there is no flux density
         // to name.
         f.coreLossAboveTableW = 95;
         f.coreLossTableTopT = 0;
       },
       {}},
      {"no core loss",
       [](NoticeFigures& f) {
         // With no core loss there is no share to compute, so the 95 W above the table must not
         // count.
         f.coreLossW = 0;
         f.coreLossAboveTableW = 95;
       },
       {}},
      {"43.4 A/mm2 over 5", [](NoticeFigures& f) { f.currentDensityAmm2 = 43.4; }, {K::currentDensity}},
      {"5.01 A/mm2 over 5", [](NoticeFigures& f) { f.currentDensityAmm2 = 5.01; }, {K::currentDensity}},
      {"a liquid-cooled limit",
       [](NoticeFigures& f) {
         // 12 A/mm2 is over the usual 5 of these rows but below this row's 15: the limit is read
         // from the figures, not built in.
         f.currentDensityAmm2 = 12;
         f.currentDensityLimitAmm2 = 15;
       },
       {}},
      {"no current density", [](NoticeFigures& f) { f.currentDensityAmm2.reset(); }, {}},
      {"all three, in order",
       [](NoticeFigures& f) {
         f.neededPeakLineV = 421;
         f.coreLossAboveTableW = 95;
         f.currentDensityAmm2 = 43.4;
       },
       {K::voltageLimit, K::coreLossExtrapolated, K::currentDensity}},
      // No current and no terminal voltage on an open circuit: only the
      // core loss can run past its data.
      {"open circuit",
       [](NoticeFigures& f) {
         // The same three excesses as in the row before; the flag alone removes the voltage and
         // current density notices.
         f.openCircuit = true;
         f.neededPeakLineV = 421;
         f.coreLossAboveTableW = 95;
         f.currentDensityAmm2 = 43.4;
       },
       {K::coreLossExtrapolated}},
      {"open circuit within the table",
       [](NoticeFigures& f) {
         f.openCircuit = true;
         f.neededPeakLineV = 421;
       },
       {}},
  };
  for (const Row& r : rows) {
    // A fresh copy for each row keeps one edit from carrying over into the next.
    NoticeFigures f = nearLimits();
    r.edit(f);
    std::vector<K> kinds;
    for (const ResultNotice& n : resultNotices(f)) kinds.push_back(n.kind);
    // Comparing the whole list also catches a wrong order, a duplicate or an extra notice.
    EXPECT_EQ(kinds, r.kinds) << r.name;
  }
}

// The notices give both figures, so a reader needs no other page.
TEST(ResultNotices, TextsCarryBothFigures) {
  NoticeFigures f = nearLimits();
  f.neededPeakLineV = 421.2;
  f.coreLossAboveTableW = 95;
  f.currentDensityAmm2 = 43.4;
  const std::vector<ResultNotice> n = resultNotices(f);
  // The indexing below relies on the fixed order voltage, core loss, current density, so a wrong
  // count has to stop the test first.
  ASSERT_EQ(n.size(), 3u);
  // Voltages are rounded to whole volts, 421.2 to 421, while current densities keep one decimal,
  // as in 5.0.
  EXPECT_NE(n[0].text.find("421 V"), std::string::npos) << n[0].text;
  EXPECT_NE(n[0].text.find("380 V"), std::string::npos) << n[0].text;
  EXPECT_NE(n[0].text.find("400 V bus"), std::string::npos) << n[0].text;
  EXPECT_NE(n[1].text.find("95 %"), std::string::npos) << n[1].text;
  EXPECT_NE(n[1].text.find("1.7 T"), std::string::npos) << n[1].text;
  EXPECT_NE(n[1].text.find("2.9 T"), std::string::npos) << n[1].text;
  EXPECT_NE(n[2].text.find("43.4 A/mm"), std::string::npos) << n[2].text;
  EXPECT_NE(n[2].text.find("5.0 A/mm"), std::string::npos) << n[2].text;
}

}  // namespace
}  // namespace corvane
