// The Setup screen's losses page: the loss curves against the calculations
// they come from, its switches and multipliers and its sub-page.
#include "support/setup_fixture.h"
#include "support/test_class.h"

namespace losses_page_test {
namespace {

using namespace corvane;
using namespace corvane::setup_test;

// Expected curves are computed here with the same loss functions and inputs the page should use,
// then compared with the series in the charts. The sub-page toggle picks the bearing charts with
// segment 1 and the windage chart with segment 2. Settings are changed through the design's
// providers, and settle() must follow before a chart is read again.
class LossesPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void bearingCurves() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 1);
    auto* front = f.find<InteractiveLineChart>("frontBearingChart");
    QVERIFY(front && front->isVisibleTo(&f.setup()));
    const Geometry& g = f.state.design.geometryProvider.value();
    const LossesSettings& l = f.state.design.lossesProvider.value();
    const std::vector<double> speeds = speedSamples(l.bearingGraphMaxSpeedRpm);
    // The order is that of the chart's series, so series 3 is the curve for 10.
    const double fractions[4] = {0, 2.5, 5, 10};
    for (int i = 0; i < 4; ++i) {
      // The lever argument is 1.8 times the rotor's inner diameter but at least 25, so the floor
      // applies below a diameter of about 13.9. The shaft radius is scaled by 0.001 for the call.
      // The vectors are compared with ==, so the inputs have to match exactly, not just closely.
      const std::vector<double> expected = bearingLossCurveW(
          l.bearingType, speeds, g.rotorInnerDmm, l.bearingLoadMultiplierFront, std::max(1.8 * g.rotorInnerDmm, 25.0),
          g.rShaft() * 0.001, f.op().bearingTempC, fractions[i]);
      QCOMPARE(front->config().series[i].ys, expected);
    }
    // No result is held yet, so the readout shows its fallback torque.
    QCOMPARE(f.find<ReadoutField>("referenceTorque")->value(), QStringLiteral("10.00 N·m"));

    // A held result sets the reference torque by magnitude.
    SimulationResult result = SimulationResult::fromJson(corvane::testing::validResultJson());
    // The negative sign matters: a readout that copied the average would show -12.30.
    result.summary.avgTorqueNm = -12.3;
    // The run is started first because the result is delivered through the runner's last run.
    f.state.run.simulationController.run();
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>(result));
    f.settle();
    QCOMPARE(f.find<ReadoutField>("referenceTorque")->value(), QStringLiteral("12.30 N·m"));
  }

  void bearingSwitchesAndMultipliers() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 1);
    f.state.design.lossesProvider.set(
        f.state.design.lossesProvider.value().copyWith({.bearingLossFront = false, .bearingLossRear = false}));
    f.settle();
    auto* front = f.find<InteractiveLineChart>("frontBearingChart");
    auto* rear = f.find<InteractiveLineChart>("rearBearingChart");
    QVERIFY(!front->isVisibleTo(&f.setup()) && !rear->isVisibleTo(&f.setup()));
    // One switch at a time goes back on, which shows that each chart follows its own switch.
    f.state.design.lossesProvider.set(f.state.design.lossesProvider.value().copyWith({.bearingLossRear = true}));
    f.settle();
    QVERIFY(!front->isVisibleTo(&f.setup()) && rear->isVisibleTo(&f.setup()));
    f.state.design.lossesProvider.set(f.state.design.lossesProvider.value().copyWith({.bearingLossFront = true}));
    f.settle();
    // This is a copy, so it still holds the old curves after the chart takes new ones.
    const auto rearBefore = rear->config().series;
    f.state.design.lossesProvider.set(
        f.state.design.lossesProvider.value().copyWith({.bearingLoadMultiplierFront = 2.0}));
    f.settle();
    // The changed multiplier belongs to the front bearing, so the rear curves must stay exactly as
    // they were.
    QCOMPARE(rear->config().series, rearBefore);
    QVERIFY(front->config().series != rearBefore);
    // A maximum speed of 0: one point per series.
    f.state.design.lossesProvider.set(f.state.design.lossesProvider.value().copyWith({.bearingGraphMaxSpeedRpm = 0}));
    f.settle();
    for (const LineSeries& s : front->config().series) QCOMPARE(int(s.xs.size()), 1);
  }

  void leverRadiusAndBearingSize() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 1);
    Geometry g = f.state.design.geometryProvider.value();
    // 1.8 times 10 is 18, which is under the floor, so the expected lever below is 25. The other
    // literals are the front load multiplier the settings start with, 1.0, and the fraction of the
    // last series, 10.
    g.rotorInnerDmm = 10;
    f.state.design.geometryProvider.set(g);
    f.settle();
    auto* front = f.find<InteractiveLineChart>("frontBearingChart");
    const LossesSettings& l = f.state.design.lossesProvider.value();
    const std::vector<double> speeds = speedSamples(l.bearingGraphMaxSpeedRpm);
    QCOMPARE(front->config().series[3].ys,
             bearingLossCurveW(l.bearingType, speeds, 10, 1.0, 25, g.rShaft() * 0.001, f.op().bearingTempC, 10));
  }

  void windageCurves() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 2);
    auto* chart = f.find<InteractiveLineChart>("windageChart");
    QVERIFY(chart->isVisibleTo(&f.setup()));  // whatever the enable switch says
    QCOMPARE(int(chart->config().series.size()), 4);
    const auto before = chart->config().series;
    f.state.design.lossesProvider.set(f.state.design.lossesProvider.value().copyWith({.windageLossMultiplier = 2.0}));
    f.settle();
    // Twice the old curve is the right answer because the multiplier starts at 1. The loss scales
    // with it at each speed, and points at zero stay zero.
    for (int i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < before[i].ys.size(); ++j)
        QCOMPARE(chart->config().series[i].ys[j], before[i].ys[j] * 2.0);
    f.state.design.operatingProvider.set(f.op().copyWith({.bearingTempC = 25}));
    f.settle();
    // A bearing temperature of 25 coincides with another series of the chart. Both keep their
    // place and carry the same label; they are not merged.
    QCOMPARE(chart->config().series[1].label, QStringLiteral("25 °C"));
    QCOMPARE(chart->config().series[2].label, QStringLiteral("25 °C"));
  }

  void subPageResetsWhenLeft() {
    Fixture f;
    f.page(SetupPage::losses);
    // Leaving from sub-page 2 gives the final check its meaning, since index 0 can then come only
    // from a reset.
    clickSegment(f.find<QWidget>("lossSubPage"), 2);
    f.page(SetupPage::weight);
    f.page(SetupPage::losses);
    QCOMPARE(qobject_cast<SegmentedToggleBase*>(f.find<QWidget>("lossSubPage"))->selectedIndex(), 0);
  }
};

CORVANE_TEST_CLASS(LossesPageTest)

}  // namespace
}  // namespace losses_page_test
#include "losses_page_test.moc"
