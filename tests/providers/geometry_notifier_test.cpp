// The geometry owner's coil-pitch rule: a new slot or pole count re-derives
// the pitch, every other edit leaves the winding cell alone, and an
// unchanged pitch is not assigned again.
#include <QSignalSpy>
#include <QTest>

#include "logic/design_calculations.h"
#include "providers/design_state.h"
#include "support/test_class.h"

namespace geometry_notifier_test {
namespace {

using namespace corvane;

struct Cells {
  WindingConfigNotifier winding{WindingConfig{}};
  GeometryNotifier geometry{winding};
};

class DesignProvidersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void coilPitchFollowsSlotsAndPoles() {
    struct Case {
      const char* name;
      GeometryChanges change;
      WindingLayers layers;
      int pitch;
    };
    const Case cases[] = {
        {.name = "36 slots", .change = {.slots = 36}, .layers = WindingLayers::double_, .pitch = 9},
        {.name = "5 pole pairs", .change = {.polePairs = 5}, .layers = WindingLayers::double_, .pitch = 2},
        {.name = "single layer 36/2",
         .change = {.slots = 36},
         .layers = WindingLayers::single,
         .pitch = singleLayerPitch(36, 4)},
    };
    for (const auto& c : cases) {
      Cells f;
      f.winding.set(WindingConfig{}.copyWith({.layers = c.layers}));
      f.geometry.update(f.geometry.value().copyWith(c.change));
      QVERIFY2(f.winding.value().coilPitch == c.pitch, c.name);
      QVERIFY2(f.geometry.value() == Geometry{}.copyWith(c.change), c.name);
    }
  }

  void otherEditsLeaveTheWindingAlone() {
    Cells f;
    f.winding.set(WindingConfig{}.copyWith({.coilPitch = 5}));
    QSignalSpy spy(&f.winding, &Cell::changed);
    QSignalSpy geometrySpy(&f.geometry, &Cell::changed);
    f.geometry.update(f.geometry.value().copyWith({.statorOuterDmm = 110.0}));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(geometrySpy.count(), 1);
    QCOMPARE(f.winding.value().coilPitch, 5);
    // Same derived pitch: the winding cell is not assigned.
    f.winding.set(WindingConfig{});
    spy.clear();
    f.geometry.update(f.geometry.value().copyWith({.slots = 24, .polePairs = 2}));
    f.geometry.update(f.geometry.value().copyWith({.slots = 36}));
    f.geometry.update(f.geometry.value().copyWith({.slots = 24}));
    QCOMPARE(spy.count(), 2);  // 6 -> 9 -> 6
  }

  // The geometry is set before the winding, within one call: a watcher of
  // the winding already sees the new slot count.
  void geometryIsSetFirst() {
    Cells f;
    int slotsSeen = 0;
    QObject::connect(&f.winding, &Cell::changed, [&] { slotsSeen = f.geometry.value().slots; });
    f.geometry.update(f.geometry.value().copyWith({.slots = 36}));
    QCOMPARE(slotsSeen, 36);
  }
};

CORVANE_GUILESS_TEST_CLASS(DesignProvidersTest)

}  // namespace
}  // namespace geometry_notifier_test
#include "geometry_notifier_test.moc"
