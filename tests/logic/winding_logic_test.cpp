#include "logic/winding_logic.h"

#include <climits>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(PhaseAssignment, TwelveSlotsTenPolesFollowTheBelts) {
  const PhaseSigns ps = phaseAssignment(12, 5);
  // slot: phase, sign
  const int phase[12] = {0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0};
  const int sign[12] = {+1, +1, -1, -1, +1, +1, -1, -1, +1, +1, -1, -1};
  ASSERT_EQ(ps.phase.size(), 12u);
  ASSERT_EQ(ps.sign.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ps.phase[i], phase[i]);
    EXPECT_EQ(ps.sign[i], sign[i]);
  }
}

TEST(PhaseAssignment, BeltEqualsTheIntegerFormula) {
  const int belts[6][2] = {{0, 1}, {2, -1}, {1, 1}, {0, -1}, {2, 1}, {1, -1}};
  for (int q : {3, 9, 12, 24, 27, 36, 48, 51, 72, 97}) {
    for (int p : {1, 2, 4, 5, 7, 8, 11, 23, 40, -3}) {
      SCOPED_TRACE(testing::Message() << q << " slots, " << p << " pole pairs");
      const PhaseSigns ps = phaseAssignment(q, p);
      for (int i = 0; i < q; ++i) {
        long long k = (6LL * p * i) / q;
        if ((6LL * p * i) % q != 0 && 6LL * p * i < 0) --k;  // floor for negatives
        const int belt = static_cast<int>(((k % 6) + 6) % 6);
        ASSERT_EQ(ps.phase[i], belts[belt][0]) << "slot " << i;
        ASSERT_EQ(ps.sign[i], belts[belt][1]) << "slot " << i;
      }
    }
  }
}

TEST(ComputeWinding, TwelveSlotsTenPoles) {
  const WindingLayout w = computeWinding(12, 5, 1, WindingLayers::double_, 2);
  EXPECT_EQ(w.slots, 12);
  EXPECT_EQ(w.poles, 10);
  EXPECT_EQ(w.coilPitch, 1);
  EXPECT_EQ(w.parallelPaths, 2);
  EXPECT_TRUE(w.feasible);
  EXPECT_NEAR(distributionFactor(12, 5, w.phase, w.sign, 1), 0.9659, 1e-4);
  EXPECT_NEAR(w.kw.at(1), 0.9330, 1e-4);
  EXPECT_EQ(w.qLabel(), "2/5");
  EXPECT_EQ(feasibleParallelPaths(12, 5, WindingLayers::double_), (std::vector<int>{1, 2}));
  EXPECT_EQ(feasibleParallelPaths(12, 5, WindingLayers::single), (std::vector<int>{1, 2}));
  // Phase A: slots 0, 5, 6, 11 on paths 0, 0, 1, 1.
  EXPECT_EQ(w.path[0], 0);
  EXPECT_EQ(w.path[5], 0);
  EXPECT_EQ(w.path[6], 1);
  EXPECT_EQ(w.path[11], 1);
  ASSERT_EQ(w.kw.size(), 30u);
  int n = 1;
  for (const auto& [h, kw] : w.kw) {
    EXPECT_EQ(h, n++);
    EXPECT_GE(kw, 0.0);
    EXPECT_LE(kw, 1.0 + 1e-12);
  }
}

// Fundamental winding factors of common double-layer concentrated windings
// (coil pitch one slot) and of the distributed default.
TEST(ComputeWinding, FundamentalFactorsMatchPublishedValues) {
  struct Case {
    int slots, polePairs, pitch;
    double kw1;
  };
  const Case cases[] = {
      {.slots = 9, .polePairs = 4, .pitch = 1, .kw1 = 0.945},   {.slots = 12, .polePairs = 5, .pitch = 1, .kw1 = 0.933},
      {.slots = 12, .polePairs = 7, .pitch = 1, .kw1 = 0.933},  {.slots = 18, .polePairs = 8, .pitch = 1, .kw1 = 0.945},
      {.slots = 24, .polePairs = 11, .pitch = 1, .kw1 = 0.949}, {.slots = 24, .polePairs = 2, .pitch = 6, .kw1 = 0.966},
      {.slots = 36, .polePairs = 2, .pitch = 9, .kw1 = 0.960},  {.slots = 6, .polePairs = 2, .pitch = 1, .kw1 = 0.866},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << "/" << 2 * c.polePairs);
    const WindingLayout w = computeWinding(c.slots, c.polePairs, c.pitch, WindingLayers::double_, 1);
    EXPECT_TRUE(w.feasible);
    EXPECT_NEAR(w.kw.at(1), c.kw1, 1.5e-3);
    // The three-phase MMF's fundamental (order p) is the winding factor.
    EXPECT_NEAR(w.mmfPu.at(c.polePairs), w.kw.at(1), 1e-12);
  }
}

// Winding factors of the coil sides as laid, worked out by hand from the
// sides' phasors. A single layer has one coil per pole pair and phase in the
// even slots, all in phase for an integral q = 2, so kw = kp = sin(75 deg)
// for the fundamental and sin(15 deg) for the 5th and 7th; 12 slots / 10
// poles (pitch 1) lays A+ 0, A- 1, A- 6, A+ 7 at 150 deg a slot: |2 + 2
// e^(-j30)| / 4 = cos 15 deg. The same slot counts on a double layer keep
// kd kp (36/6 pitch 5: 0.9659 x 0.9659; 5th 0.2588 x 0.2588).
TEST(ComputeWinding, FactorsOfTheCoilSidesAsLaid) {
  struct Case {
    int slots, polePairs, pitch;
    WindingLayers layers;
    double kw1, kw5, kw7;
  };
  const double s75 = std::sin(75.0 * M_PI / 180.0);
  const double s15 = std::sin(15.0 * M_PI / 180.0);
  const Case cases[] = {
      {36, 3, 5, WindingLayers::single, s75, s15, s15},
      {24, 2, 5, WindingLayers::single, s75, s15, s15},
      {48, 4, 5, WindingLayers::single, s75, s15, s15},
      {12, 5, 1, WindingLayers::single, s75, s15, s15},
      {36, 3, 5, WindingLayers::double_, s75 * s75, s15 * s15, s15 * s15},
      {24, 2, 5, WindingLayers::double_, s75 * s75, s15 * s15, s15 * s15},
      {12, 5, 1, WindingLayers::double_, s75 * s75, s15 * s15, s15 * s15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << "/" << 2 * c.polePairs << " pitch " << c.pitch
                                    << (c.layers == WindingLayers::single ? " single" : " double"));
    const WindingLayout w = computeWinding(c.slots, c.polePairs, c.pitch, c.layers, 1);
    EXPECT_NEAR(w.kw.at(1), c.kw1, 1e-12);
    EXPECT_NEAR(w.kw.at(5), c.kw5, 1e-12);
    EXPECT_NEAR(w.kw.at(7), c.kw7, 1e-12);
    // The three-phase MMF's fundamental is the winding factor for both layer kinds.
    EXPECT_NEAR(w.mmfPu.at(c.polePairs), c.kw1, 1e-12);
    if (c.layers == WindingLayers::single) {
      // The layout shows the sides as laid: its phase A sides' phasor sum
      // is the factor, and each slot's sign is the opposite of its coil's
      // other side, so what the diagrams and the pattern export show is
      // what the solver winds.
      for (int n = 1; n <= kWindingHarmonics; ++n)
        EXPECT_NEAR(distributionFactor(c.slots, c.polePairs, w.phase, w.sign, n), w.kw.at(n), 1e-12) << n;
      for (int s = 0; s < c.slots; s += 2) {
        const int r = (s + c.pitch) % c.slots;
        EXPECT_EQ(w.phase[r], w.phase[s]) << s;
        EXPECT_EQ(w.sign[r], -w.sign[s]) << s;
      }
    } else {
      // A double layer's figures are kd kp, bit for bit.
      const PhaseSigns ps = phaseAssignment(c.slots, c.polePairs);
      for (int n = 1; n <= kWindingHarmonics; ++n) {
        const double kw = distributionFactor(c.slots, c.polePairs, ps.phase, ps.sign, n) *
                          pitchFactor(c.slots, 2 * c.polePairs, c.pitch, n);
        EXPECT_EQ(w.kw.at(n), kw) << n;
      }
    }
  }
  // 36/6 single layer, 3rd harmonic: the go sides stay in phase, kp3 = |sin 225 deg|.
  EXPECT_NEAR(computeWinding(36, 3, 5, WindingLayers::single, 1).kw.at(3), std::sqrt(0.5), 1e-12);
}

TEST(ComputeWinding, FeasibilityOfSlotPoleCombinations) {
  struct Case {
    int slots, polePairs;
    bool feasible;
  };
  const Case cases[] = {
      {12, 5, true},   {12, 4, true},   {12, 6, false}, {24, 2, true},   {9, 4, true},
      {12, 12, false}, {12, 13, false}, {10, 4, false}, {14, 6, false},  {3, 1, true},
      {0, 2, false},   {-12, 5, false}, {12, 0, false}, {12, -5, false}, {INT_MAX - 1, 2, false},
      {18, 3, true},   {27, 3, true},   {36, 2, true},  {6, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << " slots, " << c.polePairs << " pole pairs");
    EXPECT_EQ(isWindingFeasible(c.slots, c.polePairs), c.feasible);
    const WindingLayout w = computeWinding(c.slots, c.polePairs, 1, WindingLayers::double_, 1);
    EXPECT_EQ(w.feasible, c.feasible);
    if (c.slots >= 1 && c.slots <= kMaxWindingSlots) {
      EXPECT_EQ(w.phase.size(), static_cast<std::size_t>(c.slots));
      EXPECT_EQ(w.sign.size(), static_cast<std::size_t>(c.slots));
      EXPECT_EQ(w.path.size(), static_cast<std::size_t>(c.slots));
    }
    EXPECT_EQ(w.kw.size(), 30u);
    for (const auto& [n, kw] : w.kw) EXPECT_TRUE(std::isfinite(kw)) << n;
    for (const auto& [n, m] : w.mmfPu) EXPECT_TRUE(std::isfinite(m)) << n;
  }
}

TEST(ComputeWinding, TwelveSlotsEightPolesHaveOnlyPositiveSides) {
  const WindingLayout w = computeWinding(12, 4, 1, WindingLayers::double_, 1);
  EXPECT_TRUE(w.feasible);
  for (int s : w.sign) EXPECT_EQ(s, +1);
  EXPECT_DOUBLE_EQ(distributionFactor(12, 4, w.phase, w.sign, 1), 1.0);
}

TEST(ComputeWinding, NoPhaseASlotGivesZeroFactors) {
  for (int q : {0, -6}) {
    const WindingLayout w = computeWinding(q, 2, 6, WindingLayers::double_, 1);
    EXPECT_FALSE(w.feasible);
    EXPECT_TRUE(w.phase.empty());
    for (int n = 1; n <= 30; ++n) EXPECT_EQ(w.kw.at(n), 0.0);
    EXPECT_TRUE(w.mmfPu.empty());
  }
}

TEST(ComputeWinding, OneOrZeroPathsPutEverySlotOnPathZero) {
  for (int paths : {1, 0, -3}) {
    for (WindingLayers layers : {WindingLayers::double_, WindingLayers::single}) {
      const WindingLayout w = computeWinding(24, 2, 5, layers, paths);
      for (int d : w.path) EXPECT_EQ(d, 0);
    }
  }
}

TEST(ComputeWinding, PathsSplitEachPhaseInSlotOrder) {
  const WindingLayout w = computeWinding(24, 2, 6, WindingLayers::double_, 2);
  // Phase A of 24 slots / 4 poles: slots 0, 1, 6, 7 on path 0, then 12, 13, 18, 19 on path 1.
  const int slots[] = {0, 1, 6, 7, 12, 13, 18, 19};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(w.phase[slots[k]], 0);
    EXPECT_EQ(w.path[slots[k]], k < 4 ? 0 : 1) << "slot " << slots[k];
  }
}

TEST(ComputeWinding, SingleLayerReturnSidesTakeTheirCoilsPath) {
  const int pitch = 5;
  const WindingLayout w = computeWinding(24, 2, pitch, WindingLayers::single, 2);
  EXPECT_TRUE(w.singleLayerPitchOk);
  for (int s = 0; s < 24; s += 2) {
    SCOPED_TRACE(s);
    EXPECT_EQ(w.path[(s + pitch) % 24], w.path[s]);
  }
  // A negative pitch wraps round the stator without leaving the list.
  const WindingLayout back = computeWinding(24, 2, -5, WindingLayers::single, 2);
  EXPECT_EQ(back.path.size(), 24u);
  const WindingLayout huge = computeWinding(24, 2, INT_MAX, WindingLayers::single, 2);
  EXPECT_EQ(huge.path.size(), 24u);
}

TEST(SingleLayerPitch, FeasibilityDependsOnSlotParityAndPitch) {
  struct Case {
    int slots, polePairs, pitch;
    bool ok;
  };
  const Case cases[] = {
      {.slots = 24, .polePairs = 2, .pitch = 5, .ok = true},   {.slots = 24, .polePairs = 2, .pitch = 7, .ok = true},
      {.slots = 24, .polePairs = 2, .pitch = 6, .ok = false},  {.slots = 24, .polePairs = 2, .pitch = 0, .ok = false},
      {.slots = 24, .polePairs = 2, .pitch = -5, .ok = false}, {.slots = 27, .polePairs = 2, .pitch = 5, .ok = false},
      {.slots = 12, .polePairs = 5, .pitch = 1, .ok = true},   {.slots = 12, .polePairs = 5, .pitch = 3, .ok = true},
      {.slots = 12, .polePairs = 5, .pitch = 2, .ok = false},  {.slots = 0, .polePairs = 2, .pitch = 1, .ok = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << " " << c.polePairs << " " << c.pitch);
    EXPECT_EQ(singleLayerPitchFeasible(c.slots, c.polePairs, c.pitch), c.ok);
  }
  // An infeasible combination never reports a usable single-layer pitch.
  EXPECT_FALSE(computeWinding(12, 6, 1, WindingLayers::single, 1).singleLayerPitchOk);
}

TEST(SingleLayerPitch, OptionsAndFullPitch) {
  EXPECT_EQ(singleLayerPitchOptions(12, 5), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(singleLayerPitchOptions(24, 2), (std::vector<int>{1, 3, 5, 7, 9, 11}));
  EXPECT_EQ(singleLayerPitchOptions(27, 2), (std::vector<int>{7}));  // odd Q: the odd full pitch
  EXPECT_EQ(singleLayerPitchOptions(0, 2), (std::vector<int>{1}));
  EXPECT_EQ(singleLayerPitchOptions(600, 1).size(), 48u);  // capped at pitch 96

  struct Case {
    int slots, poles, full, oddFull;
  };
  const Case cases[] = {
      {.slots = 12, .poles = 10, .full = 1, .oddFull = 1}, {.slots = 15, .poles = 10, .full = 2, .oddFull = 1},
      {.slots = 3, .poles = 10, .full = 1, .oddFull = 1},  {.slots = 24, .poles = 4, .full = 6, .oddFull = 5},
      {.slots = 36, .poles = 4, .full = 9, .oddFull = 9},  {.slots = 24, .poles = 0, .full = 1, .oddFull = 1},
      {.slots = 0, .poles = 0, .full = 1, .oddFull = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << "/" << c.poles);
    EXPECT_EQ(fullPitchSlots(c.slots, c.poles), c.full);
    EXPECT_EQ(oddFullPitchSlots(c.slots, c.poles), c.oddFull);
  }
  EXPECT_EQ(singleLayerPitch(24, 4), 5);
  EXPECT_EQ(singleLayerPitch(36, 4), 9);
  EXPECT_EQ(singleLayerPitch(12, 10), 1);
}

TEST(ParallelPaths, DivisorsOfTheCoilAndPoleUnit) {
  struct Case {
    int slots, polePairs;
    WindingLayers layers;
    std::vector<int> paths;
  };
  const Case cases[] = {
      {.slots = 24, .polePairs = 2, .layers = WindingLayers::double_, .paths = {1, 2, 4}},
      {.slots = 24, .polePairs = 2, .layers = WindingLayers::single, .paths = {1, 2, 4}},
      {.slots = 48, .polePairs = 4, .layers = WindingLayers::double_, .paths = {1, 2, 4, 8}},
      {.slots = 36, .polePairs = 3, .layers = WindingLayers::double_, .paths = {1, 2, 3, 6}},
      {.slots = 12, .polePairs = 4, .layers = WindingLayers::double_, .paths = {1, 2, 4}},
      {.slots = 9, .polePairs = 4, .layers = WindingLayers::double_, .paths = {1}},
      {.slots = 2, .polePairs = 1, .layers = WindingLayers::double_, .paths = {1}},
      {.slots = 3, .polePairs = 1, .layers = WindingLayers::single, .paths = {1}},
      {.slots = 0, .polePairs = 2, .layers = WindingLayers::double_, .paths = {1}},
      {.slots = -24, .polePairs = 2, .layers = WindingLayers::double_, .paths = {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << " slots, " << c.polePairs << " pole pairs");
    EXPECT_EQ(feasibleParallelPaths(c.slots, c.polePairs, c.layers), c.paths);
  }
  EXPECT_EQ(parallelPathUnit(24, 2), 4);
  EXPECT_EQ(parallelPathUnit(12, 5), 2);
  // Huge counts stay quick and exact.
  const auto huge = feasibleParallelPaths(INT_MAX - 1, INT_MAX / 2, WindingLayers::double_);
  EXPECT_EQ(huge.front(), 1);
}

TEST(WindingHelpers, GcdAndLabel) {
  EXPECT_EQ(_gcd(12, 10), 2);
  EXPECT_EQ(_gcd(-12, 10), 2);
  EXPECT_EQ(_gcd(7, 0), 7);
  EXPECT_EQ(_gcd(0, 0), 0);
  EXPECT_EQ(_gcd(INT_MIN, 6), 2);
  EXPECT_EQ(computeWinding(18, 3, 3, WindingLayers::double_, 1).qLabel(), "1/1");
  EXPECT_EQ(computeWinding(24, 2, 6, WindingLayers::double_, 1).qLabel(), "2/1");
  EXPECT_EQ(computeWinding(0, 0, 1, WindingLayers::double_, 1).qLabel(), "0/0");
}

TEST(WindingHelpers, PitchFactorIsZeroWithoutSlotsOrPoles) {
  EXPECT_EQ(pitchFactor(0, 4, 6, 1), 0.0);
  EXPECT_EQ(pitchFactor(24, 0, 6, 1), 0.0);
  EXPECT_FALSE(std::signbit(pitchFactor(24, 4, 12, 2)));  // sin(2 pi) rounds to +-tiny or 0
  EXPECT_DOUBLE_EQ(pitchFactor(24, 4, 0, 1), pitchFactor(24, 4, 1, 1));
}

// The three-phase MMF against a sum over the three phases' coil sides done
// apart from the code: double-layer tooth coils, coil k going in at slot k
// and back at slot k + 1, its phase and direction from the 60-degree belts of
// the star of coil EMFs, fed by balanced currents; each mechanical order's
// forward and backward waves over those of a full-pitch winding with as many
// sides. 12/10 also by the closed form kd kp p / nu with kd = kp =
// sin(nu 15 deg): the sub-harmonic nu = 1 reads 0.3349. Triplen orders
// (0.21 at order 3 of a 24/22 winding in the one-phase figure) and even
// orders are absent.
TEST(ThreePhaseMmf, MatchesTheHandSumOverTheCoilSides) {
  struct Case {
    int slots, polePairs;
    std::map<int, double> expected;  // mechanical order -> PU; orders not listed read under 1e-9
  };
  const Case cases[] = {
      {12, 5, {{1, 0.33494}, {5, 0.93301}, {7, 0.66644}, {11, 0.03045}, {13, 0.02576}, {17, 0.27442}, {19, 0.24553}}},
      {24,
       11,
       {{1, 0.18102},
        {5, 0.21101},
        {7, 0.25599},
        {11, 0.94947},
        {13, 0.80340},
        {17, 0.10541},
        {19, 0.05553},
        {23, 0.00787},
        {25, 0.00724},
        {29, 0.03638},
        {31, 0.05780},
        {35, 0.29840},
        {37, 0.28227},
        {41, 0.04371},
        {43, 0.02454}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots << "/" << 2 * c.polePairs);
    const WindingLayout w = computeWinding(c.slots, c.polePairs, 1, WindingLayers::double_, 1);
    const std::map<int, double> all = threePhaseMmfPu(w, 4 * c.polePairs);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(4 * c.polePairs));
    for (const auto& [order, pu] : all) {
      const auto it = c.expected.find(order);
      EXPECT_NEAR(pu, it == c.expected.end() ? 0.0 : it->second, it == c.expected.end() ? 1e-9 : 5e-5) << order;
    }
    // The layout lists the orders of at least 1 % of the fundamental.
    for (const auto& [order, pu] : c.expected) {
      if (order > mmfHighestOrder(c.slots, c.polePairs)) continue;
      EXPECT_EQ(w.mmfPu.count(order), pu >= kMmfShownShare ? 1u : 0u) << order;
    }
  }
  // The range reaches the first slot-harmonic pair and at least the 6th of the fundamental.
  EXPECT_EQ(mmfHighestOrder(24, 11), 66);
  EXPECT_EQ(mmfHighestOrder(48, 4), 52);
  EXPECT_EQ(mmfHighestOrder(10000, 5000), kMaxMmfOrder);
}

}  // namespace
}  // namespace corvane
