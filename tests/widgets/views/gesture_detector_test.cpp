// The gesture layer's reports: a tap within the slop, a one-pointer scale
// gesture beyond it, hover, exit and scroll.
#include <vector>

#include <QMouseEvent>
#include <QTest>

#include "support/test_class.h"
#include "widgets/views/gesture_detector.h"
#include "support/pointer_events.h"

namespace gesture_detector_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// All callbacks write to one log that is compared as a whole, so a missing, extra or misplaced
// report fails the test.
class GestureDetectorTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void gestureLayerReports() {
    QWidget w;
    w.resize(200, 200);
    GestureDetector* g = new GestureDetector(&w);
    std::vector<QString> log;
    // Only x is logged, so the positions used below differ in x wherever it matters.
    g->onTapDown = [&](const TapDetails& t) { log.push_back(QStringLiteral("down %1").arg(t.position.x())); };
    g->onTapUp = [&](const TapDetails& t) { log.push_back(QStringLiteral("up %1").arg(t.position.x())); };
    g->onTapCancel = [&] { log.push_back(QStringLiteral("cancel")); };
    g->onScaleStart = [&](const ScaleStartDetails& s) {
      log.push_back(QStringLiteral("start %1").arg(s.pointerCount));
    };
    g->onScaleUpdate = [&](const ScaleUpdateDetails& s) {
      log.push_back(QStringLiteral("update %1 %2 %3").arg(s.focalPointDelta.x()).arg(s.scale).arg(s.pointerCount));
    };
    g->onScaleEnd = [&] { log.push_back(QStringLiteral("end")); };
    g->onHover = [&](QPointF p) { log.push_back(QStringLiteral("hover %1").arg(p.x())); };
    g->onExit = [&] { log.push_back(QStringLiteral("exit")); };
    g->onScroll = [&](const ScrollDetails& s) { log.push_back(QStringLiteral("scroll %1").arg(s.angleDelta.y())); };

    // A press that moves less than the slop is a tap.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
    // 2 px stay within the slop, so the move itself reports nothing; the tap then ends at the
    // release point, 12, not at the press.
    QTest::mouseMove(&w, QPoint(12, 10));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(12, 10));
    // Beyond it, a one-pointer scale gesture.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 50));
    // Crossing the slop reports three things in order: the tap is cancelled, the gesture starts,
    // and an update carries the full 20 px since the press, so no movement is lost.
    QTest::mouseMove(&w, QPoint(70, 50));
    // Deltas run from the previous move: 5, not 25. With one pointer the scale stays 1.
    QTest::mouseMove(&w, QPoint(75, 50));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(75, 50));
    // Built by hand to hold no button at all, which makes the move a hover rather than part of a
    // drag.
    QMouseEvent hover(QEvent::MouseMove, QPointF(33, 5), w.mapToGlobal(QPointF(33, 5)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &hover);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &leave);
    // Two notches towards the user, passed on as the raw angle.
    wheel(&w, QPointF(5, 5), -240);
    const std::vector<QString> expected = {
        QStringLiteral("down 10"),      QStringLiteral("up 12"),      QStringLiteral("down 50"),
        QStringLiteral("cancel"),       QStringLiteral("start 1"),    QStringLiteral("update 20 1 1"),
        QStringLiteral("update 5 1 1"), QStringLiteral("end"),        QStringLiteral("hover 33"),
        QStringLiteral("exit"),         QStringLiteral("scroll -240")};
    QCOMPARE(log, expected);
  }
};

CORVANE_TEST_CLASS(GestureDetectorTest)

}  // namespace
}  // namespace gesture_detector_test
#include "gesture_detector_test.moc"
