#include <QSignalSpy>
#include <QTest>

#include "providers/state.h"
#include "support/test_class.h"

namespace state_test {
namespace {

using namespace corvane;

class StateTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void stateCellNotifiesOnEveryAssignment() {
    StateCell<int> cell(1);
    QSignalSpy spy(&cell, &Cell::changed);
    cell.set(2);
    cell.set(2);  // an assignment is an event even with an equal value
    QCOMPARE(cell.value(), 2);
    QCOMPARE(spy.count(), 2);
  }

  void derivedCellNotifiesOnlyOnChange() {
    StateCell<int> a(3);
    StateCell<int> b(4);
    int computations = 0;
    DerivedCell<bool> sumIsOdd(
        [&] {
          ++computations;
          return (a.value() + b.value()) % 2 == 1;
        },
        {&a, &b});
    QSignalSpy spy(&sumIsOdd, &Cell::changed);
    QCOMPARE(sumIsOdd.value(), true);
    a.set(5);  // 9: still odd, no notification
    QCOMPARE(spy.count(), 0);
    b.set(5);  // 10: even
    QCOMPARE(spy.count(), 1);
    QCOMPARE(sumIsOdd.value(), false);
    const int before = computations;
    QCOMPARE(sumIsOdd.value(), false);  // reading again does not recompute
    QCOMPARE(computations, before);
  }

  void unwatchedDerivedCellIsLazy() {
    StateCell<int> a(1);
    int computations = 0;
    DerivedCell<int> twice(
        [&] {
          ++computations;
          return 2 * a.value();
        },
        {&a});
    a.set(2);
    a.set(3);
    QCOMPARE(computations, 0);
    QCOMPARE(twice.value(), 6);
    QCOMPARE(computations, 1);
  }

  // A derived cell that reads another does not make it eager: with no
  // watcher outside, the whole chain waits for a read.
  void unwatchedChainStaysLazy() {
    StateCell<int> a(1);
    int inner = 0, outer = 0;
    DerivedCell<int> b(
        [&] {
          ++inner;
          return a.value() + 1;
        },
        {&a});
    DerivedCell<int> c(
        [&] {
          ++outer;
          return b.value() * 10;
        },
        {&a, &b});
    for (int v = 2; v < 6; ++v) a.set(v);
    QCOMPARE(inner, 0);
    QCOMPARE(outer, 0);
    QCOMPARE(c.value(), 60);
    QCOMPARE(inner, 1);
    QCOMPARE(outer, 1);
    // Watched from outside: the chain follows every edit.
    QSignalSpy spy(&c, &Cell::changed);
    a.set(6);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(c.value(), 70);
    QCOMPARE(inner, 2);
  }

  void chainedDerivedCells() {
    StateCell<int> a(1);
    DerivedCell<int> b([&] { return a.value() + 1; }, {&a});
    DerivedCell<int> c([&] { return b.value() * 10; }, {&b});
    QSignalSpy spy(&c, &Cell::changed);
    a.set(4);
    QCOMPARE(c.value(), 50);
    QCOMPARE(spy.count(), 1);
  }
};

CORVANE_GUILESS_TEST_CLASS(StateTest)

}  // namespace
}  // namespace state_test
#include "state_test.moc"
