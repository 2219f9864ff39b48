// The design's edit history on the cells alone: Undo and Redo over a
// sequence of edits of every record, what makes one step (one turn of the
// event loop, one gesture), its depth, and a restart.
#include <cstdint>
#include <functional>
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include "providers/design_history.h"
#include "providers/design_state.h"
#include "support/test_class.h"

namespace design_history_test {
namespace {

using namespace corvane;

struct Fixture {
  DesignState design;
  StateCell<PerformanceConfig> performance{PerformanceConfig{}};
  DesignHistory history;
  explicit Fixture(std::size_t depth = DesignHistory::kDefaultDepth) : history(design, performance, depth) {}
  // Ends the turn of the event loop the edits were made in.
  static void turn() { QCoreApplication::processEvents(); }
  void airgap(double mm) { design.geometryProvider.update(design.geometryProvider.value().copyWith({.airgapMm = mm})); }
};

using Edit = std::function<void(Fixture&)>;

class DesignHistoryTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // One edit of each record, then back to the start and forward again, each
  // step's records as they were after it; one more at either end does nothing.
  void undoAndRedoRetraceEveryRecord() {
    const Edit edits[] = {
        [](Fixture& f) { f.airgap(1.25); },
        [](Fixture& f) {
          f.design.windingConfigProvider.set(f.design.windingConfigProvider.value().copyWith({.coilPitch = 2}));
        },
        [](Fixture& f) {
          f.design.coilConfigProvider.set(f.design.coilConfigProvider.value().copyWith({.turnsPerCoil = 8}));
        },
        [](Fixture& f) {
          MachineMaterials m = f.design.machineMaterialsProvider.value();
          m.windingKey = "aluminium";
          f.design.machineMaterialsProvider.set(m);
        },
        [](Fixture& f) {
          OperatingPoint o = f.design.operatingProvider.value();
          o.speedRpm = 3210;
          f.design.operatingProvider.set(o);
        },
        [](Fixture& f) {
          MeshOptions m = f.design.meshProvider.value();
          m.rotorSteps += 12;
          f.design.meshProvider.set(m);
        },
        [](Fixture& f) {
          EmSolveSettings e = f.design.emSolveProvider.value();
          e.stackingFactor = 0.93;
          f.design.emSolveProvider.set(e);
        },
        [](Fixture& f) {
          LossesSettings l = f.design.lossesProvider.value();
          l.windageLossEnable = !l.windageLossEnable;
          f.design.lossesProvider.set(l);
        },
        [](Fixture& f) {
          PerformanceConfig p = f.performance.value();
          p.dcBusMarginPct = 90.0;
          f.performance.set(p);
        },
        [](Fixture& f) { f.airgap(0.9); },  // the same record again: a step of its own
    };
    Fixture f;
    std::vector<DesignRecords> after = {f.history.records()};
    for (const Edit& e : edits) {
      e(f);
      Fixture::turn();
      QVERIFY(!(f.history.records() == after.back()));  // every edit changed something
      after.push_back(f.history.records());
    }
    QCOMPARE(f.history.undoCount(), std::size(edits));
    for (std::size_t k = after.size() - 1; k-- > 0;) {
      f.history.undo();
      QVERIFY2(f.history.records() == after[k], qPrintable(QString::number(k)));
    }
    QVERIFY(!f.history.statusProvider.value().canUndo);
    f.history.undo();
    QVERIFY(f.history.records() == after.front());
    for (std::size_t k = 1; k < after.size(); ++k) {
      f.history.redo();
      QVERIFY2(f.history.records() == after[k], qPrintable(QString::number(k)));
    }
    QVERIFY(!f.history.statusProvider.value().canRedo);
    f.history.redo();
    QVERIFY(f.history.records() == after.back());
    // Undone, then edited: the undone steps are gone.
    f.history.undo();
    f.history.undo();
    QVERIFY(f.history.statusProvider.value().canRedo);
    f.airgap(2.0);
    Fixture::turn();
    QVERIFY(!f.history.statusProvider.value().canRedo);
    f.history.undo();
    QVERIFY(f.history.records() == after[after.size() - 3]);
  }

  // What the history writes back is what the cells then hold, and the cells
  // notify as for any edit (the screens follow); its own writes are no step.
  void undoWritesTheCellsWithoutAStep() {
    Fixture f;
    f.airgap(1.5);
    Fixture::turn();
    QSignalSpy geometry(&f.design.geometryProvider, &Cell::changed);
    QSignalSpy winding(&f.design.windingConfigProvider, &Cell::changed);
    f.history.undo();
    Fixture::turn();
    QCOMPARE(geometry.count(), 1);
    QCOMPARE(winding.count(), 0);  // unchanged: not assigned
    QCOMPARE(f.design.geometryProvider.value().airgapMm, Geometry{}.airgapMm);
    QCOMPARE(f.history.undoCount(), 0u);
    QCOMPARE(f.history.redoCount(), 1u);
  }

  // What one step holds: the edits of one turn (a slot count and the coil
  // pitch it re-derives), the moves of one gesture of the same record; an
  // assignment of the value already held is none.
  void whatMakesOneStep() {
    struct Case {
      const char* name;
      std::vector<std::uint64_t> gestures;  // one edit per entry, each in a turn of its own
      bool sameRecord;
      std::size_t steps;
    };
    const Case cases[] = {
        {"keys: a step each", {0, 0, 0}, true, 3},
        {"one drag", {7, 7, 7, 7}, true, 1},
        {"two drags", {7, 7, 8, 8}, true, 2},
        {"a drag over two records", {7, 7}, false, 2},
    };
    for (const Case& c : cases) {
      Fixture f;
      std::uint64_t gesture = 0;
      f.history.setGestureKey([&gesture] { return gesture; });
      for (std::size_t k = 0; k < c.gestures.size(); ++k) {
        gesture = c.gestures[k];
        if (c.sameRecord || k % 2 == 0) {
          f.airgap(1.0 + 0.1 * static_cast<double>(k));
        } else {
          f.design.coilConfigProvider.set(
              f.design.coilConfigProvider.value().copyWith({.turnsPerCoil = 5 + static_cast<int>(k)}));
        }
        Fixture::turn();
      }
      QVERIFY2(f.history.undoCount() == c.steps, c.name);
      while (f.history.statusProvider.value().canUndo) f.history.undo();
      QVERIFY2(f.history.records() == DesignRecords{}, c.name);
    }

    Fixture f;
    f.design.geometryProvider.update(f.design.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3}));
    Fixture::turn();
    QCOMPARE(f.history.undoCount(), 1u);
    f.history.undo();
    QCOMPARE(f.design.geometryProvider.value().slots, Geometry{}.slots);
    QCOMPARE(f.design.windingConfigProvider.value().coilPitch, WindingConfig{}.coilPitch);
    f.design.lossesProvider.set(f.design.lossesProvider.value());
    Fixture::turn();
    QCOMPARE(f.history.undoCount(), 0u);
    QCOMPARE(f.history.redoCount(), 1u);  // nothing changed: the redo stays
    // An edit not yet taken as a step (same turn) is undone at once.
    f.history.redo();
    f.airgap(3.0);
    f.history.undo();
    QCOMPARE(f.design.geometryProvider.value().slots, 36);
    QCOMPARE(f.design.geometryProvider.value().airgapMm, Geometry{}.airgapMm);
  }

  // At least a hundred steps back; past the depth the oldest go first.
  void depthKeepsTheNewestSteps() {
    struct Case {
      std::size_t depth, edits, kept;
    };
    for (const Case& c : {Case{DesignHistory::kDefaultDepth, 150, 150}, Case{5, 12, 5}}) {
      Fixture f(c.depth);
      for (std::size_t k = 1; k <= c.edits; ++k) {
        f.airgap(0.5 + 0.01 * static_cast<double>(k));
        Fixture::turn();
      }
      QCOMPARE(f.history.undoCount(), c.kept);
      while (f.history.statusProvider.value().canUndo) f.history.undo();
      QCOMPARE(f.design.geometryProvider.value().airgapMm,
               c.kept == c.edits ? Geometry{}.airgapMm : 0.5 + 0.01 * static_cast<double>(c.edits - c.kept));
    }
    QVERIFY(DesignHistory::kDefaultDepth >= 100);
  }

  // A restart (a new or an opened design) empties both directions and
  // begins at the records then in the cells, an edit pending or not.
  void restartBeginsAgain() {
    Fixture f;
    f.airgap(1.1);
    Fixture::turn();
    f.airgap(1.2);
    Fixture::turn();
    f.history.undo();
    f.airgap(1.3);  // pending
    f.history.restart();
    Fixture::turn();
    QCOMPARE(f.history.undoCount(), 0u);
    QCOMPARE(f.history.redoCount(), 0u);
    QCOMPARE(f.history.statusProvider.value(), HistoryStatus{});
    f.history.undo();
    QCOMPARE(f.design.geometryProvider.value().airgapMm, 1.3);
  }
};

CORVANE_GUILESS_TEST_CLASS(DesignHistoryTest)

}  // namespace
}  // namespace design_history_test
#include "design_history_test.moc"
