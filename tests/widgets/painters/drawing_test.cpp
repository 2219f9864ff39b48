// Hit tests of the rail and the bottom bar and the rail brand's measures:
// these cases belong with their sources' own tests under chrome/.
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include "theme/app_theme.h"
#include "widgets/chrome/bottom_nav_bar.h"
#include "widgets/chrome/nav_rail.h"
#include "widgets/chrome/rail_brand.h"

using namespace corvane;

namespace {

// Both widgets get the same three entries, so the valid indices in the tests below are 0 to 2.
std::vector<NavDestination> threeDestinations() {
  return {{IconGlyph::architecture, IconGlyph::architecture, QStringLiteral("A")},
          {IconGlyph::cable, IconGlyph::cable, QStringLiteral("B")},
          {IconGlyph::mapOutlined, IconGlyph::mapFilled, QStringLiteral("C")}};
}

}  // namespace

class DrawingTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void railHitTestsAndGrouping() {
    NavRail rail(threeDestinations(), [] { return AppTheme::current().navRail; });
    rail.setMinWidth(76);
    rail.setLeading(new RailBrand(false));
    rail.resize(76, 600);
    // The brand's height is read from the laid-out rail, so the positions below hold whatever
    // height the brand takes.
    const int leadH = rail.leading()->height();
    QVERIFY(leadH > RailBrand::kBox);
    rail.setGroupAlignment(-1);
    QCOMPARE(rail.destinationRect(0).top(), leadH);
    rail.setGroupAlignment(1);
    // QRect::bottom() is top + height - 1, so a last item flush with the end of a 600 px rail
    // gives 599.
    QCOMPARE(rail.destinationRect(2).bottom(), 599);
    rail.setGroupAlignment(-0.85);
    // Alignment runs from -1 (top) to 1 (bottom), and the share of free space above the group is
    // (alignment + 1) / 2: for -0.85 that is 0.15 / 2 = 0.075.
    const int free = 600 - leadH - 3 * NavRail::kCompactItemHeight;
    QCOMPARE(rail.destinationRect(0).top(), leadH + qRound(free * 0.075));
    // Index 3 is one past the last destination and yields a null rectangle.
    QVERIFY(rail.destinationRect(3).isNull());

    QSignalSpy chosen(&rail, &NavRail::destinationSelected);
    QTest::mouseClick(&rail, Qt::LeftButton, {}, rail.destinationRect(1).center());
    QTest::mouseClick(&rail, Qt::LeftButton, {}, QPoint(10, 5));  // on the brand: nothing
    // Two clicks but one signal: the count proves that the click on the brand emitted nothing.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 1);

    rail.setExtended(true);
    QCOMPARE(rail.sizeHint().width(), NavRail::kExtendedWidth);
  }

  void brandBlockMeasures() {
    RailBrand compact(false), extended(true);
    // QCOMPARE needs both sides of one type, hence the cast to double.
    QCOMPARE(compact.ruleRect(76).width(), double(RailBrand::kCompactRule));
    QVERIFY(compact.wordRect(76).isEmpty());
    QCOMPARE(extended.ruleRect(256).width(), 256.0 - 32.0);
    QVERIFY(extended.sizeHint().height() > compact.sizeHint().height());
    // The 40 px box is centred: (256 - 40) / 2 = 108.
    QCOMPARE(extended.boxRect(256), QRectF(108, 14, 40, 40));
  }

  void bottomBarSplitsItsWidth() {
    BottomNavBar bar(threeDestinations());
    bar.resize(300, 58);
    QCOMPARE(bar.height(), 58);
    QCOMPARE(bar.destinationRect(0), QRect(0, 0, 100, 58));
    QCOMPARE(bar.destinationRect(2), QRect(200, 0, 100, 58));
    QSignalSpy chosen(&bar, &BottomNavBar::destinationSelected);
    // Each item is 300 / 3 = 100 px wide, so x = 250 falls in the third, index 2.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(250, 30));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 2);
  }
};

QTEST_MAIN(DrawingTest)
#include "drawing_test.moc"
