// Polygons with rounded corners: each rounding limited to half of its shorter
// edge, and empty or repeated points.
#include <vector>

#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/rounded_poly.h"

namespace rounded_poly_test {
namespace {

using namespace corvane;

class RoundedPolyTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void roundedPolyLimits() {
    // A 10 x 10 square.
    const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
      double radius;
      QPointF start;  // where corner 0 starts, on the edge from corner 3
    };
    for (const Case& c : {Case{0, {0, 0}}, Case{2, {0, 2}}, Case{5, {0, 5}}, Case{100, {0, 5}}}) {
      const QPainterPath path = roundedPoly(square, {c.radius, c.radius, c.radius, c.radius});
      QCOMPARE(QPointF(path.elementAt(0)), c.start);
      // Never past the middle of any edge: the path stays inside the square
      // and passes through the edge midpoints when limited.
      QVERIFY(QRectF(0, 0, 10, 10).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(path.boundingRect()));
      if (c.radius >= 5) {
        for (QPointF mid : {QPointF(5, 0), QPointF(10, 5), QPointF(5, 10), QPointF(0, 5)}) {
          bool found = false;
          for (int i = 0; i < path.elementCount(); ++i)
            found = found || QLineF(QPointF(path.elementAt(i)), mid).length() < 1e-9;
          QVERIFY(found);
        }
      }
    }
    // A long and a short edge: each rounding limited by its own edges.
    const std::vector<QPointF> thin = {{0, 0}, {100, 0}, {100, 4}, {0, 4}};
    const QPainterPath path = roundedPoly(thin, {10, 10, 10, 10});
    QCOMPARE(QPointF(path.elementAt(0)), QPointF(0, 2));  // half of the 4-px edge
    // Degenerate: no points, repeated points, missing radii.
    QVERIFY(roundedPoly({}, {}).isEmpty());
    // Corner 1 repeats corner 0: its incoming edge is too short to round.
    const QPainterPath dup = roundedPoly({{1, 1}, {1, 1}, {5, 1}}, {0, 3});
    QCOMPARE(dup.elementCount(), 1 + 1 + 2 + 1 + 1);  // move, line, quad (2), line, close
    QCOMPARE(QPointF(dup.elementAt(1)), QPointF(1, 1));
    QCOMPARE(QPointF(dup.elementAt(3)), QPointF(3, 1));
  }
};

CORVANE_TEST_CLASS(RoundedPolyTest)

}  // namespace
}  // namespace rounded_poly_test
#include "rounded_poly_test.moc"
