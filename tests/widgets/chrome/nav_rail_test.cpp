// The navigation rail: where its destinations sit below the leading block
// for each group alignment, which clicks choose one, and its extended width.
#include <QSignalSpy>
#include <QTest>

#include "support/nav_destinations.h"
#include "support/test_class.h"
#include "theme/app_theme.h"
#include "widgets/chrome/nav_rail.h"
#include "widgets/chrome/rail_brand.h"

namespace nav_rail_test {
namespace {

using namespace corvane;
using corvane::testing::threeDestinations;

// Lays one 76 by 600 rail out at three group alignments and checks where its destinations land
// below the leading block, then clicks it and at last extends it. The steps share that rail, so
// the clicks meet the layout left by the last alignment, -0.85.
class NavRailTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void railHitTestsAndGrouping() {
    NavRail rail(threeDestinations(), [] { return AppTheme::current().navRail; });
    rail.setMinWidth(76);
    rail.setLeading(new RailBrand(false));
    rail.resize(76, 600);
    const int leadH = rail.leading()->height();
    QVERIFY(leadH > RailBrand::kBox);
    rail.setGroupAlignment(-1);
    QCOMPARE(rail.destinationRect(0).top(), leadH);
    rail.setGroupAlignment(1);
    // QRect::bottom() is top + height - 1, so a rail 600 high ends at 599.
    QCOMPARE(rail.destinationRect(2).bottom(), 599);
    rail.setGroupAlignment(-0.85);
    // Alignment runs from -1 (top) to 1 (bottom), so -0.85 puts (-0.85 + 1) / 2 = 0.075 of the
    // free room above the first destination.
    const int free = 600 - leadH - 3 * NavRail::kCompactItemHeight;
    QCOMPARE(rail.destinationRect(0).top(), leadH + qRound(free * 0.075));
    QVERIFY(rail.destinationRect(3).isNull());

    QSignalSpy chosen(&rail, &NavRail::destinationSelected);
    QTest::mouseClick(&rail, Qt::LeftButton, {}, rail.destinationRect(1).center());
    QTest::mouseClick(&rail, Qt::LeftButton, {}, QPoint(10, 5));  // on the brand: nothing
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 1);

    rail.setExtended(true);
    QCOMPARE(rail.sizeHint().width(), NavRail::kExtendedWidth);
  }
};

CORVANE_TEST_CLASS(NavRailTest)

}  // namespace
}  // namespace nav_rail_test
#include "nav_rail_test.moc"
