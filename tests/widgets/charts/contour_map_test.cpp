// The contour map widget keeps a tapped point through a change of unit alone
// and clears it for a new point list or field; without points a click selects
// nothing.
#include <optional>

#include <QTest>

#include "support/map_points.h"
#include "support/test_class.h"
#include "widgets/charts/contour_map.h"

namespace contour_map_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class ContourMapTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void widgetKeepsTheSelectionUntilNewDataOrField() {
    ContourMap map;
    map.resize(500, 400);
    const MapPointList points = lattice();
    map.setData(points, PerformanceMapField::efficiency, QStringLiteral("%"));
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(120, 90));
    QCOMPARE(map.tapPosition(), std::optional<QPointF>(QPointF(120, 90)));
    map.setData(points, PerformanceMapField::efficiency, QStringLiteral("per cent"));  // the unit alone keeps it
    QVERIFY(map.tapPosition().has_value());
    map.setData(points, PerformanceMapField::totalLoss, QStringLiteral("W"));
    QVERIFY(!map.tapPosition().has_value());
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(300, 200));
    QVERIFY(map.tapPosition().has_value());
    map.setData(list(*points), PerformanceMapField::totalLoss, QStringLiteral("W"));  // a new list
    QVERIFY(!map.tapPosition().has_value());
    // Without points a click selects nothing.
    map.setData(list({}), PerformanceMapField::totalLoss, QStringLiteral("W"));
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(300, 200));
    QVERIFY(!map.tapPosition().has_value());
  }
};

CORVANE_TEST_CLASS(ContourMapTest)

}  // namespace
}  // namespace contour_map_test
#include "contour_map_test.moc"
