// The zoomable view driven by wheel, drag, pinch, double click and keys;
// clicks handed to the child in content coordinates, a click the child ignores
// ending there, and the zoom kept over a new painter.
#include <memory>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "support/test_class.h"
#include "widgets/painters/painter_host.h"
#include "widgets/views/gesture_detector.h"
#include "widgets/views/zoomable_view.h"
#include "support/pointer_events.h"

namespace zoomable_view_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class FillPainter : public Painter {
 public:
  void paint(QPainter& p, const QSizeF& size) const override { p.fillRect(QRectF(QPointF(), size), Qt::red); }
};

// Remembers where it was clicked.
class ClickTarget : public PainterHost {
 public:
  ClickTarget() : PainterHost(std::make_shared<FillPainter>()) {}
  std::vector<QPointF> presses, releases;

 protected:
  void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position()); }
  void mouseReleaseEvent(QMouseEvent* e) override { releases.push_back(e->position()); }
};

class ZoomableViewTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void viewerByWheelDragPinchAndKeys() {
    auto* child = new ClickTarget;
    ZoomableView view(child);
    view.resize(400, 400);
    view.show();
    QCOMPARE(child->size(), QSize(400, 400));
    wheel(&view, QPointF(100, 100), 120);
    QCOMPARE(view.viewport().scale(), 1.2);
    QVERIFY(near(view.viewport().toContent(QPointF(100, 100)), QPointF(100, 100)));
    for (int i = 0; i < 30; ++i) wheel(&view, QPointF(100, 100), 120);
    QCOMPARE(view.viewport().scale(), 6.0);

    // Drag pans.
    const QPointF before = view.viewport().translation();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(&view, QPoint(230, 210));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(230, 210));
    QVERIFY(near(view.viewport().translation(), before + QPointF(30, 10)));
    QVERIFY(child->releases.empty());  // a drag is no click

    // Double click resets.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(view.viewport().isIdentity());

    // A touchpad pinch: the product of the steps.
    pinch(&view, Qt::BeginNativeGesture, QPointF(200, 200), 0);
    pinch(&view, Qt::ZoomNativeGesture, QPointF(200, 200), 0.5);
    pinch(&view, Qt::ZoomNativeGesture, QPointF(200, 200), 1.0);
    pinch(&view, Qt::EndNativeGesture, QPointF(200, 200), 0);
    QCOMPARE(view.viewport().scale(), 3.0);

    // Keys.
    QTest::keyClick(&view, Qt::Key_0);
    QVERIFY(view.viewport().isIdentity());
    QTest::keyClick(&view, Qt::Key_Plus);
    QCOMPARE(view.viewport().scale(), 1.25);
    QTest::keyClick(&view, Qt::Key_Minus);
    QCOMPARE(view.viewport().scale(), 1.0);
  }

  void clicksReachTheChildInItsCoordinates() {
    auto* child = new ClickTarget;
    ZoomableView view(child);
    view.resize(400, 400);
    view.show();
    view.viewport().setScaleAbout(QPointF(0, 0), 2);  // content (x, y) shows at (2x, 2y)
    child->releases.clear();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 60));
    QCOMPARE(child->presses.size(), std::size_t(1));
    QCOMPARE(child->releases.size(), std::size_t(1));
    QVERIFY(near(child->releases[0], QPointF(50, 30)));
  }

  // A drawing that takes no clicks (a plain PainterHost, as the machine
  // sections are) gets each press and release once; what it ignores goes
  // no further, not back to the view as another tap.
  void anIgnoredClickEndsAtTheChild() {
    struct Counts : QObject {
      int presses = 0, releases = 0, viewTaps = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        if (e->type() == QEvent::MouseButtonRelease) ++releases;
        return false;
      }
    } counts;
    auto* host = new PainterHost(std::make_shared<FillPainter>());
    host->installEventFilter(&counts);
    ZoomableView view(host);
    view.resize(300, 300);
    view.show();
    const auto previous = view.gestures()->onTapUp;
    view.gestures()->onTapUp = [&](const TapDetails& t) {
      ++counts.viewTaps;
      previous(t);
    };
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 150));
    QCOMPARE(counts.presses, 1);
    QCOMPARE(counts.releases, 1);
    QCOMPARE(counts.viewTaps, 1);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(150, 150));
    QCOMPARE(counts.releases, counts.presses);
    QCOMPARE(counts.viewTaps, counts.presses);
  }

  void zoomSurvivesANewPainter() {
    auto* child = new ClickTarget;
    ZoomableView view(child);
    view.resize(300, 300);
    view.viewport().zoomAbout(QPointF(10, 10), 2);
    child->setPainter(std::make_shared<FillPainter>());
    QCOMPARE(view.viewport().scale(), 2.0);
  }
};

CORVANE_TEST_CLASS(ZoomableViewTest)

}  // namespace
}  // namespace zoomable_view_test
#include "zoomable_view_test.moc"
