// The pan-and-zoom arithmetic: the point under the pointer stays put, the
// scale within its limits and bad factors ignored, and the content's edges
// never inside the view (past them only by the margin).
#include <cmath>

#include <QTest>

#include "support/test_class.h"
#include "widgets/views/viewport_transform.h"
#include "support/pointer_events.h"

namespace viewport_transform_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class ViewportTransformTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void zoomKeepsThePointUnderThePointer() {
    ViewportTransform t;
    t.setViewSize(QSizeF(400, 300));
    const QPointF p(100, 50);
    const QPointF content = t.toContent(p);
    t.zoomAbout(p, 2);
    QCOMPARE(t.scale(), 2.0);
    QVERIFY(near(t.toView(content), p));
    t.zoomAbout(p, 100);  // clamped to the maximum
    QCOMPARE(t.scale(), 6.0);
    QVERIFY(near(t.toView(content), p));
    t.zoomAbout(p, 0.0001);  // and to the minimum: back to the whole picture
    QCOMPARE(t.scale(), 1.0);
    QVERIFY(t.isIdentity());
    for (double bad : {0.0, -2.0, std::nan(""), static_cast<double>(INFINITY)}) {
      t.zoomAbout(p, bad);
      QVERIFY(t.isIdentity());
    }
  }

  void panStaysInsideTheContent() {
    struct Case {
      double scale;
      QPointF pan;
      QPointF translation;
    };
    // View 400 x 300; content edges never come inside the view.
    const Case cases[] = {{1, {50, 50}, {0, 0}},
                          {2, {50, 30}, {0, 0}},              // zoomed about the origin: left/top edge already at 0
                          {2, {-1000, -1000}, {-400, -300}},  // right/bottom edge at the view's
                          {2, {-100, -20}, {-100, -20}}};
    for (const Case& c : cases) {
      ViewportTransform t;
      t.setViewSize(QSizeF(400, 300));
      t.setScaleAbout(QPointF(0, 0), c.scale);
      t.panBy(c.pan);
      QVERIFY(near(t.translation(), c.translation));
    }
    // A margin lets the content go that far past the edges.
    ViewportSettings s;
    s.boundaryMargin = 20;
    ViewportTransform t(s);
    t.setViewSize(QSizeF(400, 300));
    t.panBy({100, -100});
    QVERIFY(near(t.translation(), QPointF(20, -20)));
  }
};

CORVANE_TEST_CLASS(ViewportTransformTest)

}  // namespace
}  // namespace viewport_transform_test
#include "viewport_transform_test.moc"
