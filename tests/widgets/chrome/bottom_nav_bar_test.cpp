// The bottom bar: its width split evenly between the destinations and a
// click choosing the one under it.
#include <QSignalSpy>
#include <QTest>

#include "support/nav_destinations.h"
#include "support/test_class.h"
#include "widgets/chrome/bottom_nav_bar.h"

namespace bottom_nav_bar_test {
namespace {

using namespace corvane;
using corvane::testing::threeDestinations;

class BottomNavBarTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void bottomBarSplitsItsWidth() {
    BottomNavBar bar(threeDestinations());
    bar.resize(300, 58);
    QCOMPARE(bar.height(), 58);
    QCOMPARE(bar.destinationRect(0), QRect(0, 0, 100, 58));
    QCOMPARE(bar.destinationRect(2), QRect(200, 0, 100, 58));
    QSignalSpy chosen(&bar, &BottomNavBar::destinationSelected);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(250, 30));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 2);
  }
};

CORVANE_TEST_CLASS(BottomNavBarTest)

}  // namespace
}  // namespace bottom_nav_bar_test
#include "bottom_nav_bar_test.moc"
