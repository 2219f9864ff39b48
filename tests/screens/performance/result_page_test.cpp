// The Performance screen's Map page: empty before a sweep, then the map
// and its caption, another output chosen, and the switch to it when a sweep
// is done.
#include <QLabel>
#include <QTest>

#include "support/performance_fixture.h"
#include "screens/performance/result_page.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/charts/contour_map.h"

namespace result_page_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using Fixture = PerformanceFixture;

class ResultPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void mapPageFollowsTheSweep() {
    Fixture f;
    ResultPage& map = *f.screen->resultPage();
    QVERIFY(map.caption()->isHidden());
    QVERIFY(map.map()->painter()->points()->empty());  // the empty-map text

    f.run().set(doneWith(smallMap(), 7));
    QCOMPARE(f.screen->page(), PerformancePage::result);
    QCOMPARE(map.caption()->text(),
             QStringLiteral("20 envelope points (least current per torque, all advances) \u00b7 7 pre-filtered"));
    QCOMPARE(map.map()->painter()->points()->size(), std::size_t(20));
    // What the sweep solved past its limits is counted and handed to the map.
    PerformanceRunState past = doneWith(smallMap(), 7);
    past.strategy = ControlStrategy::maxEfficiency;
    past.pastLimit = {
        {6000, 20, SweepLimit::voltage}, {6000, 25, SweepLimit::voltage}, {5000, 30, SweepLimit::dcCurrent}};
    f.run().set(past);
    QCOMPARE(map.caption()->text(), QStringLiteral("20 envelope points (least loss per torque, all advances) \u00b7 7 "
                                                   "pre-filtered \u00b7 2 past the voltage limit \u00b7 1 past the DC "
                                                   "current limit"));
    QCOMPARE(map.map()->painter()->pastLimit()->size(), std::size_t(3));
    f.run().set(doneWith(smallMap(), 7));
    QCOMPARE(map.map()->painter()->unit(), QStringLiteral("%"));

    // Another output: the cell and the map's unit follow.
    chooseEntry(map.output(), 10);
    QCOMPARE(f.state.run.performance.performanceMapFieldProvider.value(), PerformanceMapField::totalLoss);
    QCOMPARE(map.map()->painter()->field(), PerformanceMapField::totalLoss);
    QCOMPARE(map.map()->painter()->unit(), QStringLiteral("W"));
    QCOMPARE(map.output()->button()->shownText(), QStringLiteral("Total loss (W)"));

    // Back to Drive by hand; a second done state after done does not switch.
    clickSegment(f.screen->pageToggle(), 0);
    QCOMPARE(f.screen->page(), PerformancePage::drive);
    f.run().set(doneWith(smallMap(), 1));
    QCOMPARE(f.screen->page(), PerformancePage::drive);
  }
};

CORVANE_TEST_CLASS(ResultPageTest)

}  // namespace
}  // namespace result_page_test
#include "result_page_test.moc"
