// The shared interaction layer: the pan-and-zoom arithmetic and its bounds,
// ZoomableView driven by wheel, drag, pinch, double click and keys, clicks
// handed to the child in content coordinates, the gesture layer's tap/drag/
// hover reports, snack bars and the flow layout.
#include <cmath>

#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include "widgets/forms/flow_layout.h"
#include "widgets/views/gesture_detector.h"
#include "widgets/painters/painter_host.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/views/zoomable_view.h"

using namespace corvane;

namespace {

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

void wheel(QWidget* w, QPointF pos, int angleY, Qt::ScrollPhase phase = Qt::NoScrollPhase, QPoint pixel = {}) {
  QWheelEvent e(pos, w->mapToGlobal(pos), pixel, QPoint(0, angleY), Qt::NoButton, Qt::NoModifier, phase, false);
  QCoreApplication::sendEvent(w, &e);
}

void pinch(QWidget* w, Qt::NativeGestureType type, QPointF pos, double value) {
  QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, w->mapToGlobal(pos), value,
                        QPointF());
  QCoreApplication::sendEvent(w, &e);
}

bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; }

}  // namespace

class ViewportTest : public QObject {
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

  void gestureLayerReports() {
    QWidget w;
    w.resize(200, 200);
    GestureDetector* g = new GestureDetector(&w);
    std::vector<QString> log;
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
    QTest::mouseMove(&w, QPoint(12, 10));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(12, 10));
    // Beyond it, a one-pointer scale gesture.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&w, QPoint(70, 50));
    QTest::mouseMove(&w, QPoint(75, 50));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(75, 50));
    QMouseEvent hover(QEvent::MouseMove, QPointF(33, 5), w.mapToGlobal(QPointF(33, 5)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &hover);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &leave);
    wheel(&w, QPointF(5, 5), -240);
    const std::vector<QString> expected = {
        QStringLiteral("down 10"),      QStringLiteral("up 12"),      QStringLiteral("down 50"),
        QStringLiteral("cancel"),       QStringLiteral("start 1"),    QStringLiteral("update 20 1 1"),
        QStringLiteral("update 5 1 1"), QStringLiteral("end"),        QStringLiteral("hover 33"),
        QStringLiteral("exit"),         QStringLiteral("scroll -240")};
    QCOMPARE(log, expected);
  }

  void snackBars() {
    QWidget window;
    window.resize(600, 400);
    auto* host = new QWidget(&window);
    host->setGeometry(0, 0, 600, 400);
    SnackBar::installHost(host, [] { return 58; });
    auto* deep = new QLabel(host);
    window.show();
    QVERIFY(!SnackBar::current(deep));
    SnackBar::show(deep, QStringLiteral("<b>Saved</b>"));
    SnackBarView* bar = SnackBar::current(deep);
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), host);
    QCOMPARE(bar->text(), QStringLiteral("<b>Saved</b>"));
    QCOMPARE(bar->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    QVERIFY(bar->geometry().bottom() < 400 - 58);  // above the bottom bar
    // A new message replaces the shown one; a short time hides it.
    const SnackBarMessenger messenger = SnackBar::of(deep);
    delete deep;  // the caller may be gone after its wait
    messenger.show(QStringLiteral("CSV exported"), 50);
    QCOMPARE(host->findChildren<SnackBarView*>().size(), 1);
    QCOMPARE(SnackBar::current(host)->text(), QStringLiteral("CSV exported"));
    QTRY_VERIFY_WITH_TIMEOUT(!SnackBar::current(host), 60000);
    // Without an installed host, the window holds the bar.
    QWidget lone;
    auto* child = new QWidget(&lone);
    lone.show();
    SnackBar::show(child, QStringLiteral("x"));
    QCOMPARE(SnackBar::current(child)->parentWidget(), &lone);
  }

  void flowLayoutWraps() {
    QWidget box;
    auto* flow = new FlowLayout(&box, 12, 8);
    for (int i = 0; i < 3; ++i) {
      auto* w = new QWidget;
      w->setFixedSize(100, 30);
      flow->addWidget(w);
    }
    struct Case {
      int width, height;
    };
    for (const Case& c : {Case{400, 30}, Case{250, 68}, Case{100, 106}, Case{50, 106}})
      QCOMPARE(flow->heightForWidth(c.width), c.height);
    box.resize(250, 68);
    flow->setGeometry(QRect(0, 0, 250, 68));
    QCOMPARE(flow->itemAt(1)->geometry().topLeft(), QPoint(112, 0));
    QCOMPARE(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 38));
  }
};

QTEST_MAIN(ViewportTest)
#include "viewport_test.moc"
