#include "logic/waveform_logic.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "models/numeric.h"

namespace corvane {
namespace {

const double kShift = 2.0 * kPi / 3.0;

std::vector<double> sampled(int n, const std::function<double(double)>& f) {
  std::vector<double> x;
  for (int i = 0; i < n; ++i) x.push_back(f(2 * kPi * i / n));
  return x;
}

std::vector<double> stepAngles(int n) {
  return sampled(n, [](double t) { return t; });
}

TEST(ParkTransform, Examples) {
  const DqPair p = parkFlux(1, -0.5, -0.5, 0);
  EXPECT_NEAR(p.d, 1.0, 1e-15);
  EXPECT_NEAR(p.q, 0.0, 1e-15);
  EXPECT_NEAR(parkGammaFromPhaseFlux(0, std::sqrt(3.0) / 2, -std::sqrt(3.0) / 2), kPi / 2, 1e-12);
  EXPECT_EQ(averageParkFlux({}, {}, {}, {}, 0.3), DqPair{});
}

// A balanced set psi_x = Psi*cos(theta - gamma - shift_x) is a constant vector
// in the frame that turns with it: every step gives the same (d, q).
TEST(ParkTransform, BalancedThreePhaseSetIsConstantInDq) {
  const double psi = 0.08;
  const double lag = 0.4;    // the vector's angle in the dq frame
  const double gamma = 0.7;  // Park offset of the result
  const std::vector<double> angles = stepAngles(40);
  std::vector<double> a, b, c;
  for (const double t : angles) {
    const double theta = t + gamma;
    a.push_back(psi * std::cos(theta + lag));
    b.push_back(psi * std::cos(theta - kShift + lag));
    c.push_back(psi * std::cos(theta + kShift + lag));
  }
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const DqPair p = parkFlux(a[i], b[i], c[i], angles[i] + gamma);
    EXPECT_NEAR(p.d, psi * std::cos(lag), 1e-15);
    EXPECT_NEAR(p.q, psi * std::sin(lag), 1e-15);
  }
  const DqPair mean = averageParkFlux(angles, a, b, c, gamma);
  EXPECT_NEAR(mean.d, psi * std::cos(lag), 1e-15);
  EXPECT_NEAR(mean.q, psi * std::sin(lag), 1e-15);
}

// The phase-current rule i = -iq*sin - id*cos and the Park transform with its
// minus on q belong together: the currents of (id, iq) transform to
// (-id, iq), so a positive id opposes the magnet's d-axis flux.
TEST(ParkTransform, InverseCurrentsRoundTrip) {
  const std::vector<double> angles = stepAngles(24);
  const double offset = -0.3;
  const PhaseWaveforms i = inverseParkPhaseCurrents(angles, 3.0, 7.0, offset);
  ASSERT_EQ(i.a.size(), 24u);
  for (std::size_t k = 0; k < angles.size(); ++k) {
    const DqPair p = parkFlux(i.a[k], i.b[k], i.c[k], angles[k] + offset);
    EXPECT_NEAR(p.d, -3.0, 1e-12);
    EXPECT_NEAR(p.q, 7.0, 1e-12);
    EXPECT_NEAR(i.a[k] + i.b[k] + i.c[k], 0.0, 1e-12);
  }
  EXPECT_NEAR(i.a[0], -7.0 * std::sin(offset) - 3.0 * std::cos(offset), 1e-15);
}

TEST(OperatingCurrents, ModesAndFallbacks) {
  const OperatingPoint idiq = OperatingPoint{}.copyWith({.idA = -4.0, .iqA = 12.0});
  const OperatingPoint advance = OperatingPoint{}.copyWith(
      {.currentMode = CurrentMode::phaseAdvance, .idA = 99.0, .iqA = 10.0, .phaseAdvanceDeg = 30.0});
  const OperatingPoint open = idiq.copyWith({.studyType = StudyType::openCircuit});

  EXPECT_EQ(operatingDqA(idiq), (DqCurrents{-4.0, 12.0}));
  // An advance turns the current towards +d, as the sweep and the solver input do.
  const DqCurrents adv = operatingDqA(advance);
  EXPECT_NEAR(adv.idA, 5.0, 1e-12);
  EXPECT_NEAR(adv.iqA, 8.660254037844386, 1e-12);
  EXPECT_NEAR(peakPhaseCurrentA(advance), 10.0, 1e-12);
  EXPECT_EQ(operatingDqA(open), DqCurrents{});
  EXPECT_EQ(peakPhaseCurrentA(open), 0.0);

  SimulationSummary solved;
  solved.peakCurrentA = 20.0;
  solved.idA = 1.0;
  solved.iqA = 2.0;
  EXPECT_EQ(simulationDqA(solved, idiq), (DqCurrents{1.0, 2.0}));
  EXPECT_EQ(simulationDqA(SimulationSummary{}, idiq), (DqCurrents{-4.0, 12.0}));  // peak 0: the operating point
  EXPECT_EQ(simulationDqA(solved, open), DqCurrents{});
}

TEST(EndWindingFlux, AddsInductanceTimesCurrent) {
  const std::vector<double> angles = stepAngles(12);
  const std::vector<double> a(12, 0.1), b(12, 0.2), c(12, 0.3);
  EXPECT_EQ(applyEndWindingFluxLinkage(angles, a, b, c, 0.0, 5, 10, 0.2), (PhaseWaveforms{a, b, c}));
  EXPECT_EQ(applyEndWindingFluxLinkage(angles, a, b, c, -1.0, 5, 10, 0.2), (PhaseWaveforms{a, b, c}));

  const PhaseWaveforms out = applyEndWindingFluxLinkage(angles, a, b, c, 0.001, 5, 10, 0.2);
  const PhaseWaveforms i = inverseParkPhaseCurrents(angles, 5, 10, 0.2);
  ASSERT_EQ(out.c.size(), 12u);
  for (std::size_t k = 0; k < 12; ++k) {
    EXPECT_DOUBLE_EQ(out.a[k], 0.1 + i.a[k] * 0.001);
    EXPECT_DOUBLE_EQ(out.c[k], 0.3 + i.c[k] * 0.001);
  }
  // A flux list longer than the angles would need currents that do not exist.
  EXPECT_THROW(applyEndWindingFluxLinkage(stepAngles(6), a, b, c, 0.001, 5, 10, 0), std::invalid_argument);
}

TEST(DifferentialInductance, Examples) {
  EXPECT_NEAR(differentialInductanceH(0.001, 0, 0.002, 0.010), 0.006, 1e-15);
  EXPECT_EQ(differentialInductanceH(0.001, 0.002, 0.002, 0.010), 0.0);
  EXPECT_NEAR(differentialInductanceH(0.001, 0.005, 0.002, 0.010), 0.002, 1e-15);
}

TEST(WaveformMeasures, HarmonicPeakRmsAndThd) {
  EXPECT_NEAR(detail::harmonicPeak({1, -1, 1, -1}, 2), 1.0, 1e-15);  // Nyquist order: factor 1/n
  EXPECT_EQ(detail::harmonicPeak({}, 1), 0.0);

  struct Case {
    const char* name;
    std::vector<double> x;
    double fundPeak, thdPct;
  };
  const Case cases[] = {
      {.name = "pure sine",
       .x = sampled(8, [](double t) { return 2 * std::sin(t + 0.3); }),
       .fundPeak = 2.0,
       .thdPct = 0.0},
      {.name = "square wave", .x = {1, 1, 1, 1, -1, -1, -1, -1}, .fundPeak = 1.30656, .thdPct = 41.42},
      {.name = "third harmonic 10 %",
       .x = sampled(40, [](double t) { return std::cos(t) + 0.1 * std::cos(3 * t); }),
       .fundPeak = 1.0,
       .thdPct = 10.0},
      {.name = "fifth and seventh",
       .x = sampled(64, [](double t) { return 3 * std::sin(t) + 0.3 * std::sin(5 * t) + 0.4 * std::cos(7 * t); }),
       .fundPeak = 3.0,
       .thdPct = 100.0 * 0.5 / 3.0},
      {.name = "three samples", .x = {1, 2, 3}, .fundPeak = 0.0, .thdPct = 0.0},
      {.name = "no fundamental",
       .x = sampled(16, [](double t) { return std::cos(2 * t); }),
       .fundPeak = 0.0,
       .thdPct = 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FundamentalMetrics f = fundamentalMetrics(c.x);
    EXPECT_NEAR(f.peak, c.fundPeak, 1e-5);
    EXPECT_NEAR(f.rms, c.fundPeak / std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(computeThdPct(c.x), c.thdPct, 0.01);
  }

  const std::vector<double> wave = sampled(40, [](double t) { return 3 * std::sin(t) + 1 * std::sin(3 * t); });
  EXPECT_NEAR(waveformRms(wave), std::sqrt((9.0 + 1.0) / 2.0), 1e-12);
  EXPECT_EQ(waveformRms({}), 0.0);
  EXPECT_EQ(waveformPeak({}), 0.0);
  EXPECT_EQ(waveformPeak({-3.0, std::nan(""), 2.0}), 3.0);
}

TEST(TerminalVoltage, ResistiveDrop) {
  EXPECT_EQ(terminalWaveform({1, 2}, {10, 20}, 0.5), (std::vector<double>{9.5, 19.0}));
  EXPECT_THROW(terminalWaveform({1}, {10, 20}, 0.5), std::invalid_argument);
  const std::vector<double> angles = stepAngles(8);
  const std::vector<double> e(8, 1.0);
  const PhaseWaveforms v = terminalPhaseVoltages(angles, e, e, e, 2.0, 5.0, 0.1, 0.2);
  const PhaseWaveforms i = inverseParkPhaseCurrents(angles, 2.0, 5.0, 0.1);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(v.b[k], 1.0 - i.b[k] * 0.2);
}

// Phase EMFs with a third harmonic: the triplen cancels in A - B, so the
// chart's measured line RMS is below sqrt(3) times the phase RMS that the
// solution's record reports.
TEST(VoltageMetrics, SolutionAndChartRecordsDifferOnTriplens) {
  const int n = 36;
  const std::vector<double> angles = stepAngles(n);
  auto phase = [&](double shift) {
    return sampled(n, [shift](double t) { return 100 * std::sin(t - shift) + 20 * std::sin(3 * (t - shift)); });
  };
  const std::vector<double> eA = phase(0), eB = phase(kShift), eC = phase(-kShift);
  const OperatingPoint open = OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit});

  const VoltageMetrics solution = computeVoltageMetrics(angles, eA, eB, eC, true, 0, 0, 0, 0);
  const VoltageMetrics chart = computeChartVoltageMetrics(angles, eA, eB, std::nullopt, std::nullopt, open, 0, 0);
  EXPECT_NEAR(solution.rmsPhaseV, std::sqrt((100.0 * 100 + 20.0 * 20) / 2), 1e-9);
  EXPECT_NEAR(solution.rmsLineV, std::sqrt(3.0) * solution.rmsPhaseV, 1e-9);
  EXPECT_NEAR(chart.rmsLineV, std::sqrt(3.0) * 100 / std::sqrt(2.0), 1e-9);
  EXPECT_LT(chart.rmsLineV, solution.rmsLineV - 1.0);
  EXPECT_NEAR(solution.fundPeakPhaseV, 100.0, 1e-9);
  EXPECT_NEAR(solution.fundPeakLineV, 100.0 * std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(chart.fundPeakLineV, 100.0 * std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(solution.thdPhasePct, 20.0, 1e-9);
  EXPECT_NEAR(solution.thdLinePct, 0.0, 1e-9);  // measured on A - B
  EXPECT_EQ(chart.thdPhasePct, solution.thdPhasePct);
}

TEST(VoltageMetrics, LoadUsesTerminalVoltages) {
  const int n = 24;
  const std::vector<double> angles = stepAngles(n);
  const std::vector<double> eA = sampled(n, [](double t) { return 50 * std::cos(t); });
  const std::vector<double> eB = sampled(n, [](double t) { return 50 * std::cos(t - 2 * kPi / 3); });
  const std::vector<double> eC = sampled(n, [](double t) { return 50 * std::cos(t + 2 * kPi / 3); });
  const double r = 0.5;
  const PhaseWaveforms v = terminalPhaseVoltages(angles, eA, eB, eC, -2.0, 10.0, 0.1, r);

  const VoltageMetrics solution = computeVoltageMetrics(angles, eA, eB, eC, false, -2.0, 10.0, 0.1, r);
  EXPECT_NEAR(solution.peakPhaseV, waveformPeak(v.a), 1e-12);
  EXPECT_NEAR(solution.peakLineV, std::sqrt(3.0) * waveformPeak(v.a), 1e-12);

  const OperatingPoint op = OperatingPoint{}.copyWith({.idA = -2.0, .iqA = 10.0});
  const VoltageMetrics given = computeChartVoltageMetrics(angles, eA, eB, -2.0, 10.0, OperatingPoint{}, 0.1, r);
  const VoltageMetrics fromOp = computeChartVoltageMetrics(angles, eA, eB, std::nullopt, 10.0, op, 0.1, r);
  EXPECT_EQ(given, fromOp);  // a missing current takes both from the operating point
  EXPECT_NEAR(given.rmsPhaseV, waveformRms(v.a), 1e-12);
  EXPECT_NE(given, computeChartVoltageMetrics(angles, eA, eB, 0.0, 0.0, op, 0.1, r));

  EXPECT_THROW(computeVoltageMetrics(stepAngles(3), eA, eB, eC, false, 0, 1, 0, r), std::invalid_argument);
  EXPECT_THROW(computeChartVoltageMetrics(angles, eA, {1.0}, 0, 1, op, 0, r), std::invalid_argument);
}

// A waveform closed by a repeat of its first sample (as the charts draw it)
// measures as the open period: the repeat counted again would add a false
// second harmonic and shift the means.
TEST(ClosingSample, LeftOutOfEveryPeriodMeasure) {
  const int n = 40;
  std::vector<double> open = stepAngles(n), closed = open;
  closed.push_back(2 * kPi);
  auto close = [](std::vector<double> v) {
    v.push_back(v.front());
    return v;
  };
  auto wave = [&](double shift) {
    return sampled(n, [shift](double t) { return 100 * std::cos(t - shift) + 5 * std::cos(5 * (t - shift)); });
  };
  const std::vector<double> eA = wave(0), eB = wave(kShift), eC = wave(-kShift);
  const OperatingPoint load = OperatingPoint{}.copyWith({.idA = -2.0, .iqA = 10.0});
  const OperatingPoint oc = OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit});
  for (const bool openCircuit : {true, false}) {
    SCOPED_TRACE(openCircuit);
    const VoltageMetrics a = computeVoltageMetrics(open, eA, eB, eC, openCircuit, -2.0, 10.0, 0.1, 0.5);
    const VoltageMetrics b =
        computeVoltageMetrics(closed, close(eA), close(eB), close(eC), openCircuit, -2.0, 10.0, 0.1, 0.5);
    EXPECT_EQ(a, b);
    const OperatingPoint& op = openCircuit ? oc : load;
    EXPECT_EQ(computeChartVoltageMetrics(open, eA, eB, -2.0, 10.0, op, 0.1, 0.5),
              computeChartVoltageMetrics(closed, close(eA), close(eB), -2.0, 10.0, op, 0.1, 0.5));
  }
  EXPECT_NEAR(computeVoltageMetrics(closed, close(eA), close(eB), close(eC), true, 0, 0, 0, 0).thdPhasePct, 5.0, 1e-9);
  // The mean d/q flux of a balanced set is its amplitude on one axis.
  const DqPair dq = averageParkFlux(closed, close(eA), close(eB), close(eC), 0.0);
  EXPECT_EQ(dq, averageParkFlux(open, eA, eB, eC, 0.0));

  struct Case {
    const char* name;
    std::vector<double> angles;
    std::size_t count;
  };
  const Case cases[] = {
      {"open period", {0, 90, 180, 270}, 4},
      {"closed period", {0, 90, 180, 270, 360}, 4},
      {"shifted and closed", {10, 100, 190, 280, 370}, 4},
      {"longer than a period", {0, 100, 200, 300, 400}, 5},
      {"two samples", {0, 360}, 2},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(openPeriodCount(c.angles, 360.0), c.count) << c.name;
  // Only values that run beside the angles lose their last one.
  EXPECT_EQ(withoutClosingSample({0, 180, 360}, {1, 2, 1}, 360.0), (std::vector<double>{1, 2}));
  EXPECT_EQ(withoutClosingSample({0, 180, 360}, {1, 2}, 360.0), (std::vector<double>{1, 2}));
  EXPECT_EQ(withoutClosingSample({}, {3, 5}, 360.0), (std::vector<double>{3, 5}));
}

TEST(AirgapSamples, AveragingByRoundedAngle) {
  const AirgapSamples a = averageAirgapByAngle({0.004, 0.001, 10.0}, {1, 3, 5}, {0, 2, 4});
  EXPECT_EQ(a, (AirgapSamples{{0.0, 10.0}, {2.0, 5.0}, {1.0, 4.0}}));
  EXPECT_EQ(averageAirgapByAngle({0.125}, {1}, {1}).angleDeg, std::vector<double>{0.13});
  EXPECT_EQ(averageAirgapByAngle({}, {}, {}), AirgapSamples{});
  // A NaN angle has no place in the order; it is dropped.
  EXPECT_EQ(averageAirgapByAngle({std::nan(""), 5.0, 1.0}, {9, 1, 2}, {9, 3, 4}),
            (AirgapSamples{{1.0, 5.0}, {2.0, 1.0}, {4.0, 3.0}}));
  EXPECT_THROW(averageAirgapByAngle({1.0, 2.0}, {1}, {1, 2}), std::invalid_argument);
}

TEST(AirgapSamples, ExpansionToOneElectricalPeriod) {
  // 24 slots, 2 pole pairs: sector of 90 mechanical degrees, two copies, the
  // second with the opposite sign. The copy keeps radial as radial and
  // tangential as tangential.
  const AirgapSamples e = expandAirgapToElecPeriod({1, 1, 1}, {0, 0, 0}, {10, 45, 80}, 2, 24);
  ASSERT_EQ(e.angleDeg.size(), 4u);
  const double angles[] = {20, 90, 270, 340};
  const double br[] = {1, 1, -1, -1};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(angles[i]);
    EXPECT_NEAR(e.angleDeg[i], angles[i], 1e-9);
    EXPECT_EQ(e.brT[i], br[i]);
    EXPECT_EQ(e.btT[i], 0.0);
  }
  const AirgapSamples tangential = expandAirgapToElecPeriod({0.2, 0.2}, {0.5, 0.5}, {20, 60}, 2, 24);
  ASSERT_EQ(tangential.angleDeg.size(), 2u);
  EXPECT_EQ(tangential.brT, (std::vector<double>{0.2, -0.2}));
  EXPECT_EQ(tangential.btT, (std::vector<double>{0.5, -0.5}));

  // A single sample yields nothing when two copies are made.
  EXPECT_TRUE(expandAirgapToElecPeriod({1}, {0}, {30}, 2, 24).angleDeg.empty());
  // 12 slots, 5 pole pairs: one copy; 360 / 5 / 180 rounds to 0, at least 1.
  const AirgapSamples single = expandAirgapToElecPeriod({1, 2, 3}, {0, 0, 0}, {10, 40, 80}, 5, 12);
  EXPECT_EQ(single.angleDeg.size(), 2u);  // 80 deg -> 400 elec deg lies beyond the period
  EXPECT_NEAR(single.angleDeg[1], 200.0, 1e-9);
  EXPECT_EQ(single.brT, (std::vector<double>{1, 2}));
  // Samples come out by ascending electrical angle.
  const AirgapSamples unordered = expandAirgapToElecPeriod({3, 1, 2}, {0, 0, 0}, {60, 10, 30}, 1, 3);
  EXPECT_EQ(unordered.brT, (std::vector<double>{1, 2, 3}));

  EXPECT_EQ(expandAirgapToElecPeriod({}, {}, {}, 2, 24), AirgapSamples{});
  // Degenerate counts and NaN angles neither crash nor hang.
  EXPECT_NO_THROW(expandAirgapToElecPeriod({1, 1}, {0, 0}, {std::nan(""), 10}, 0, 0));
  EXPECT_NO_THROW(expandAirgapToElecPeriod({1, 1}, {0, 0}, {5, 10}, 2147483647, -2147483647 - 1));
  EXPECT_THROW(expandAirgapToElecPeriod({1}, {0, 0}, {5, 10}, 2, 24), std::invalid_argument);
}

}  // namespace
}  // namespace corvane
