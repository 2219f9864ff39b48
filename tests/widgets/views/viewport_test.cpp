// The snack bars and the flow layout: these cases belong with their sources'
// own tests under chrome/ and forms/.
#include <QLabel>
#include <QTest>

#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/flow_layout.h"

using namespace corvane;

class ViewportTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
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
