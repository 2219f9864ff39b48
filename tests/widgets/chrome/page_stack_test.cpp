// The page stack: pages pushed over the base leave by pop, popTop, Esc or a
// new base, each page's `closed` callback runs exactly once, a page may pop
// itself from inside its own handler, and `of` finds the stack of a widget.
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include "support/test_class.h"
#include "widgets/chrome/page_stack.h"

namespace page_stack_test {
namespace {

using namespace corvane;

// A stack with a base page, shown, and the callbacks that ran.
struct Stack {
  PageStack stack;
  QWidget* base = new QWidget;
  QStringList closed;
  Stack() {
    stack.setBase(base);
    stack.resize(400, 300);
    stack.show();
  }
  QWidget* push(const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    stack.push(page, [this, name] { closed.append(name); });
    return page;
  }
};

void deleteDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class PageStackTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void popsCloseEachPageOnce() {
    Stack s;
    QWidget* a = s.push(QStringLiteral("a"));
    QWidget* b = s.push(QStringLiteral("b"));
    QCOMPARE(s.stack.pushed(), (std::vector<QWidget*>{a, b}));
    QCOMPARE(s.stack.currentWidget(), b);
    // A page below the top leaves without uncovering anything.
    const QPointer<QWidget> gone(a);
    QVERIFY(s.stack.pop(a));
    QCOMPARE(s.stack.currentWidget(), b);
    QVERIFY(!s.stack.pop(a));  // a second pop
    deleteDeferred();
    QVERIFY(gone.isNull());
    QVERIFY(s.stack.popTop());
    QCOMPARE(s.stack.currentWidget(), s.base);
    QVERIFY(!s.stack.popTop());
    QCOMPARE(s.closed, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(s.stack.pushed().empty());
  }

  void aPageMayPopItselfFromItsOwnHandler() {
    Stack s;
    auto* page = new QPushButton(QStringLiteral("Back"));
    s.stack.push(page, [&] { s.closed.append(QStringLiteral("page")); });
    QObject::connect(page, &QPushButton::clicked, page, [&s, page] { s.stack.pop(page); });
    QTest::mouseClick(page, Qt::LeftButton);
    QCOMPARE(s.closed, QStringList{QStringLiteral("page")});
    QCOMPARE(s.stack.currentWidget(), s.base);
    deleteDeferred();
    QVERIFY(s.stack.pushed().empty());
  }

  void escapeLeavesTheTopPageOnly() {
    Stack s;
    s.push(QStringLiteral("a"));
    QWidget* b = s.push(QStringLiteral("b"));
    QTest::keyClick(b, Qt::Key_Escape, Qt::ShiftModifier);  // not plain Esc
    QVERIFY(s.closed.isEmpty());
    QTest::keyClick(b, Qt::Key_Escape);  // the page takes no keys: it reaches the stack
    QCOMPARE(s.closed, QStringList{QStringLiteral("b")});
    QTest::keyClick(&s.stack, Qt::Key_Escape);
    QTest::keyClick(&s.stack, Qt::Key_Escape);  // nothing left to leave
    QCOMPARE(s.closed, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(s.stack.currentWidget(), s.base);
  }

  void aNewBaseClosesEveryPushedPageTopFirst() {
    Stack s;
    s.push(QStringLiteral("a"));
    s.push(QStringLiteral("b"));
    const QPointer<QWidget> oldBase(s.base);
    auto* next = new QWidget;
    s.stack.setBase(next);
    QCOMPARE(s.closed, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(s.stack.base(), next);
    QCOMPARE(s.stack.currentWidget(), next);
    deleteDeferred();
    QVERIFY(oldBase.isNull());
  }

  void ofFindsTheNearestStack() {
    Stack s;
    QWidget* page = s.push(QStringLiteral("a"));
    auto* deep = new QWidget(new QWidget(page));
    QCOMPARE(PageStack::of(deep), &s.stack);
    QCOMPARE(PageStack::of(&s.stack), &s.stack);
    QWidget lone;
    QCOMPARE(PageStack::of(&lone), nullptr);
    QCOMPARE(PageStack::of(nullptr), nullptr);
  }
};

CORVANE_TEST_CLASS(PageStackTest)

}  // namespace
}  // namespace page_stack_test
#include "page_stack_test.moc"
