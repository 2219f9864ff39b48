// The winding screen's edits on the stored record: layers, path count, chips,
// and where the list steppers stand.
#include <QTest>

#include "logic/winding_logic.h"
#include "screens/winding_edits.h"
#include "support/test_class.h"

// Checks the edit functions behind the winding screen without any window: each takes a winding
// record and returns a changed one, which is compared field by field. Most tests are tables, where
// a _data slot lists the rows and its partner runs once for each. This declaration lets
// OrderedIntSet travel through those table columns. It has to stand outside the namespaces and
// ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(corvane::OrderedIntSet)

namespace winding_edits_test {
namespace {

using namespace corvane;

// Builds a record that differs from the defaults only in path count and shown paths, so a row's
// result depends on nothing else.
WindingConfig paths(int count, OrderedIntSet shown) {
  return WindingConfig{}.copyWith({.parallelPaths = count, .visibleParallelPaths = std::move(shown)});
}

class WindingEditsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pathCount_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<OrderedIntSet>("shown");
    QTest::addColumn<int>("newCount");
    QTest::addColumn<OrderedIntSet>("expected");
    QTest::newRow("2 {1} -> 4 shows the new paths") << 2 << OrderedIntSet{1} << 4 << OrderedIntSet{1, 2, 3};
    // Path 0 is the only one left and it was hidden, so no shown path survives and the set becomes
    // empty.
    QTest::newRow("4 {1,2,3} -> 1 leaves none (all)") << 4 << OrderedIntSet{1, 2, 3} << 1 << OrderedIntSet{};
    // The empty set is first read as {0, 1}; the new path 2 then joins it.
    QTest::newRow("empty set means every old path") << 2 << OrderedIntSet{} << 3 << OrderedIntSet{0, 1, 2};
    QTest::newRow("shrinking drops high paths") << 4 << OrderedIntSet{3, 0} << 2 << OrderedIntSet{0};
    // Index 7 does not exist among 2 paths and is dropped, while the new path 2 is added.
    QTest::newRow("indices beyond the count from a project") << 2 << OrderedIntSet{7, 1} << 3 << OrderedIntSet{1, 2};
  }
  void pathCount() {
    QFETCH(int, count);
    QFETCH(OrderedIntSet, shown);
    QFETCH(int, newCount);
    QFETCH(OrderedIntSet, expected);
    const WindingConfig c = windingWithPaths(paths(count, shown), newCount);
    QCOMPARE(c.parallelPaths, newCount);
    QCOMPARE(c.visibleParallelPaths, expected);
  }

  void pathChips() {
    // Switching off the only shown path empties the set: every path is shown.
    QCOMPARE(windingWithPathToggled(paths(2, {1}), 1, 2).visibleParallelPaths, OrderedIntSet{});
    // The empty set counts as {0, 1} here, so a click on path 0 hides it and leaves 1.
    QCOMPARE(windingWithPathToggled(paths(2, {}), 0, 2).visibleParallelPaths, OrderedIntSet{1});
    QCOMPARE(windingWithPathToggled(paths(3, {2}), 0, 3).visibleParallelPaths, (OrderedIntSet{2, 0}));
    // Phases: all three may go.
    WindingConfig c;
    for (int ph : {0, 1, 2}) c = windingWithPhaseToggled(c, ph);
    // For phases an empty set really means none, unlike for paths.
    QCOMPARE(c.visiblePhases, OrderedIntSet{});
    // So a click on phase 1 now shows that phase alone, where the path rule would have hidden it.
    QCOMPARE(windingWithPhaseToggled(c, 1).visiblePhases, OrderedIntSet{1});
  }

  void layers_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<OrderedIntSet>("shown");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<OrderedIntSet>("expectedShown");
    // 12 slots, 2 pole pairs: double layer carries 1, 2, 4 paths, single 1, 2.
    QTest::newRow("4 -> largest below") << 4 << OrderedIntSet{1, 3} << 2 << OrderedIntSet{1};
    // Empty is read as all four old paths, of which 0 and 1 remain. They are written out and not
    // folded back into the empty set.
    QTest::newRow("all shown becomes the kept paths") << 4 << OrderedIntSet{} << 2 << OrderedIntSet{0, 1};
    QTest::newRow("feasible count stays") << 2 << OrderedIntSet{1} << 2 << OrderedIntSet{1};
    // No option lies at or below 0, so the smallest one, 1, is taken.
    QTest::newRow("below every option: the smallest") << 0 << OrderedIntSet{} << 1 << OrderedIntSet{};
  }
  void layers() {
    QFETCH(int, count);
    QFETCH(OrderedIntSet, shown);
    QFETCH(int, expectedCount);
    QFETCH(OrderedIntSet, expectedShown);
    // The rows rely on this list; if it changed, their expected counts would no longer make sense.
    QCOMPARE(feasibleParallelPaths(12, 2, WindingLayers::single), (std::vector<int>{1, 2}));
    const WindingConfig c = windingWithLayers(paths(count, shown), WindingLayers::single, 12, 2);
    QCOMPARE(c.layers, WindingLayers::single);
    QCOMPARE(c.parallelPaths, expectedCount);
    QCOMPARE(c.visibleParallelPaths, expectedShown);
  }

  void layersSetThePitch() {
    const WindingConfig start = WindingConfig{}.copyWith({.coilPitch = 5});
    const WindingConfig single = windingWithLayers(start, WindingLayers::single, 24, 2);
    QCOMPARE(single.coilPitch, singleLayerPitch(24, 4));
    // The record holds a single pitch, so going back to a double layer keeps what the single layer
    // set. The 5 it started from is not remembered.
    const WindingConfig back = windingWithLayers(single, WindingLayers::double_, 24, 2);
    QCOMPARE(back.coilPitch, single.coilPitch);
  }

  void listSteppers_data() {
    QTest::addColumn<std::vector<int>>("options");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("index");
    QTest::newRow("exact") << std::vector<int>{1, 3, 5} << 3 << 1;
    QTest::newRow("between: the lower") << std::vector<int>{1, 3, 5} << 4 << 1;
    QTest::newRow("below all: the first") << std::vector<int>{1, 3, 5} << 0 << 0;
    QTest::newRow("above all: the last") << std::vector<int>{1, 3, 5} << 9 << 2;
  }
  void listSteppers() {
    QFETCH(std::vector<int>, options);
    QFETCH(int, value);
    QFETCH(int, index);
    // The result is a position in the list, not a value: 4 in {1, 3, 5} gives index 1, which
    // stands for 3.
    QCOMPARE(listedStepperIndex(options, value), index);
  }

  void doublePitchBounds() {
    // Half the slots, held between 1 and 96: 12 gives 6, 400 would give 200 and is cut to 96, and
    // 1 or a negative count gives 1.
    QCOMPARE(doubleLayerPitchMax(12), 6);
    QCOMPARE(doubleLayerPitchMax(1), 1);
    QCOMPARE(doubleLayerPitchMax(400), 96);
    QCOMPARE(doubleLayerPitchMax(-3), 1);
  }
};

CORVANE_TEST_CLASS(WindingEditsTest)

}  // namespace
}  // namespace winding_edits_test
#include "winding_edits_test.moc"
