// The snack bar: shown in the installed host above its bottom bar, as plain
// text, one at a time, hidden after its time, and held by the window when no
// host is installed.
#include <QLabel>
#include <QTest>

#include "support/test_class.h"
#include "widgets/chrome/snack_bar.h"

namespace snack_bar_test {
namespace {

using namespace corvane;

class SnackBarTest : public QObject {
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

  // A page pushed over a host hides it; a message sent from the hidden page
  // (a window key that acts on it) shows on the page the user sees.
  void aMessageFromACoveredHostShowsOnTheShownOne() {
    QWidget window;
    window.resize(600, 400);
    auto* covered = new QWidget(&window);
    SnackBar::installHost(covered);
    auto* inCovered = new QLabel(covered);
    auto* top = new QWidget(&window);
    SnackBar::installHost(top);
    window.show();
    covered->hide();
    SnackBar::show(inCovered, QStringLiteral("New project started"));
    QVERIFY(SnackBar::current(top));
    QCOMPARE(SnackBar::current(top)->text(), QStringLiteral("New project started"));
    QCOMPARE(covered->findChildren<SnackBarView*>().size(), 0);
    // Uncovered again, the page answers for itself.
    covered->show();
    top->hide();
    SnackBar::show(inCovered, QStringLiteral("Saved"));
    QCOMPARE(SnackBar::current(covered)->text(), QStringLiteral("Saved"));
  }
};

CORVANE_TEST_CLASS(SnackBarTest)

}  // namespace
}  // namespace snack_bar_test
#include "snack_bar_test.moc"
