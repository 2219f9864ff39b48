// The Performance screen's Drive page by clicks and keys: ranges as a
// project file can hold them, the fields the strategy and sweep mode show,
// the inverter card, when Solve may start and what a running sweep shows,
// and a sweep left without points.
#include <limits>

#include <QLabel>
#include <QTest>

#include "support/performance_fixture.h"
#include "screens/performance/action_button.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/linear_progress.h"
#include "screens/performance/range_fields.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"

namespace drive_page_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using Fixture = PerformanceFixture;

class DrivePageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // Ranges as a project file can hold them: hints and counts, no crash, no
  // freeze.
  void rangesFromAProject() {
    Fixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    f.state.run.performance.performanceConfigProvider.set(
        PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{nan, 80, 4},
                                      .phaseAdvanceRange = SweepRange{60, 0, std::numeric_limits<int>::max()},
                                      .speedRange = SweepRange{1e308, -1e308, -7}}));
    DrivePage& d = f.drive();
    QCOMPARE(d.peakCurrentRange()->hintLabel()->text(), QStringLiteral("Step size: NaN A"));
    QVERIFY(d.phaseAdvanceRange()->hintLabel()->text().startsWith(QStringLiteral("Step size: 0.0")));
    QCOMPARE(d.speedRange()->hintLabel()->text(), QStringLiteral("Step size: single point"));
    QCOMPARE(d.speedRange()->minField()->shownText(), NumberField::format(1e308, 0));
    QVERIFY(!d.pointCount()->value().isEmpty());
    QTest::mouseClick(d.solveButton(), Qt::LeftButton);
    QVERIFY(f.run().value().phase == PerfRunPhase::running || f.run().value().phase == PerfRunPhase::error);
  }

  void strategyAndSweepModeChooseTheFields() {
    Fixture f;
    DrivePage& d = f.drive();
    const auto shown = [](QWidget* w) { return !w->isHidden(); };
    // MTPA, Peak / beta: both peak ranges, no single advance.
    QVERIFY(shown(d.sweepMode()) && shown(d.peakCurrentRange()) && shown(d.phaseAdvanceRange()));
    QVERIFY(!shown(d.constantAdvanceField()) && !shown(d.idRange()) && !shown(d.iqRange()));

    // Id / Iq with MTPA: the Id and Iq ranges only.
    clickSegment(d.sweepMode(), 1);
    QCOMPARE(f.config().sweepMode, SweepCurrentMode::idIq);
    QVERIFY(shown(d.idRange()) && shown(d.iqRange()));
    QVERIFY(!shown(d.peakCurrentRange()) && !shown(d.phaseAdvanceRange()));

    // Constant phase advance: no toggle, no advance range, the single advance
    // and always the peak range, whatever the stored sweep mode.
    chooseEntry(d.strategy(), 1);
    QCOMPARE(f.config().strategy, ControlStrategy::constantPhaseAdvance);
    QCOMPARE(f.config().sweepMode, SweepCurrentMode::idIq);
    QVERIFY(!shown(d.sweepMode()) && !shown(d.phaseAdvanceRange()) && !shown(d.idRange()) && !shown(d.iqRange()));
    QVERIFY(shown(d.constantAdvanceField()) && shown(d.peakCurrentRange()));
    type(d.constantAdvanceField(), QStringLiteral("42.5"));
    QCOMPARE(f.config().constantPhaseAdvanceDeg, 42.5);

    chooseEntry(d.strategy(), 2);
    QCOMPARE(f.config().strategy, ControlStrategy::maxEfficiency);
    QVERIFY(shown(d.sweepMode()) && shown(d.idRange()) && !shown(d.constantAdvanceField()));
  }

  void inverterCardFollowsTheCells() {
    Fixture f;
    DrivePage& d = f.drive();
    QCOMPARE(d.maxLineVoltage()->value(), QStringLiteral("380 V"));  // 400 V x 95 %
    QCOMPARE(d.dcBusVoltage()->value(), QStringLiteral("400 V"));
    QCOMPARE(d.voltageNote()->text(), QString::fromUtf8(PwmTypeApi::voltageNote(PwmType::spaceVector)));
    chooseEntry(d.pwmType(), 1);
    QCOMPARE(f.config().pwmType, PwmType::sineTriangle);
    QCOMPARE(d.maxLineVoltage()->value(), QStringLiteral("329 V"));
    QCOMPARE(d.voltageNote()->text(), QString::fromUtf8(PwmTypeApi::voltageNote(PwmType::sineTriangle)));
    type(d.marginField(), QStringLiteral("50"));
    QCOMPARE(d.maxLineVoltage()->value(), QStringLiteral("173 V"));
    f.state.design.operatingProvider.set(f.state.design.operatingProvider.value().copyWith({.dcBusVoltageV = 800}));
    QCOMPARE(d.dcBusVoltage()->value(), QStringLiteral("800 V"));
    type(d.maxDcCurrentField(), QStringLiteral("120"));
    QCOMPARE(f.config().maxDcCurrentA, 120.0);
    clickSegment(d.quadrant(), 2);
    QCOMPARE(f.config().quadrant, QuadrantMode::both);
    // The point count follows every edit: 4 currents x 4 advances x 6 speeds
    // in both quadrants.
    QCOMPARE(d.pointCount()->value(), QString::number(f.state.run.performance.performancePointCountProvider.value()));
    type(d.speedRange()->stepsField(), QStringLiteral("2"));
    QCOMPARE(d.pointCount()->value(), QString::number(f.state.run.performance.performancePointCountProvider.value()));
  }

  void solveNeedsAFeasibleWindingAndNoSweep() {
    Fixture f;
    ActionButton* solve = f.drive().solveButton();
    QVERIFY(solve->isEnabled());
    QCOMPARE(solve->text(), QStringLiteral("Solve"));
    QVERIFY(f.drive().cancelButton()->isHidden());

    // A geometry that cannot be built keeps Solve; the press is refused with
    // the reason under the button, no point solved.
    Geometry bad = f.state.design.geometryProvider.value();
    bad.statorInnerDmm = bad.statorOuterDmm + 10;
    f.state.design.geometryProvider.set(bad);
    QVERIFY(solve->isEnabled());
    QTest::mouseClick(solve, Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::error);
    QCOMPARE(f.runner->runs, 0);
    QVERIFY(f.run().value().error->startsWith(QStringLiteral("The geometry cannot be built: ")));
    f.state.design.geometryProvider.set(Geometry{});
    QVERIFY(solve->isEnabled());
    f.state.design.geometryProvider.update(Geometry{}.copyWith({.slots = 25}));  // 25 slots, 2 pole pairs: infeasible
    QVERIFY(!f.state.design.windingLayoutProvider.value().feasible);
    QVERIFY(!solve->isEnabled());
    f.state.design.geometryProvider.update(Geometry{});

    QTest::mouseClick(solve, Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::running);
    QVERIFY(!solve->isEnabled());
    QCOMPARE(solve->text(), QStringLiteral("Solving\u2026"));
    QVERIFY(solve->isSpinning());
    QVERIFY(!f.drive().cancelButton()->isHidden());
    QVERIFY(!f.drive().progress()->isHidden());
    const PerformanceRunState& s = f.run().value();
    QCOMPARE(f.drive().countsLabel()->text(), QStringLiteral("FEA 0/%1 \u00b7 skipped %2").arg(s.total).arg(s.skipped));
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>());
    QCOMPARE(f.drive().countsLabel()->text(), QStringLiteral("FEA 1/%1 \u00b7 skipped %2").arg(s.total).arg(s.skipped));
    QCOMPARE(f.drive().progress()->value(), std::optional<double>(1.0 / s.total));
  }

  void noPointsAfterThePreFilterShowsTheError() {
    Fixture f;
    // A DC current limit of 0 A leaves no point.
    type(f.drive().maxDcCurrentField(), QStringLiteral("0"));
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::error);
    QLabel* outcome = f.drive().outcomeLabel();
    QVERIFY(!outcome->isHidden());
    QCOMPARE(outcome->text(), kNoSweepPointsText);
    QCOMPARE(outcome->palette().color(QPalette::WindowText), AppColors::danger());
    QVERIFY(f.drive().solveButton()->isEnabled());
  }
};

CORVANE_TEST_CLASS(DrivePageTest)

}  // namespace
}  // namespace drive_page_test
#include "drive_page_test.moc"
