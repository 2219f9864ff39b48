// The design cells: the layout's effective path count, the current density
// and the derived cells' updates (the geometry owner's coil-pitch rule is in
// geometry_notifier_test).
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "models/numeric.h"
#include "logic/run_input.h"
#include "providers/app_state.h"
#include "providers/coil_mass_cells.h"
#include "services/local_engine.h"
#include "support/test_class.h"

namespace app_state_test {
namespace {

using namespace corvane;

// Members are built in declaration order and destroyed in reverse: `prefs` needs the folder's path
// and `app` takes `prefs`, so reordering them would break construction.
struct Fixture {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath("prefs.ini")};
  AppState app{prefs, std::make_shared<LocalEngine>()};
};

class AppStateTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void layoutUsesAFeasiblePathCount() {
    struct Case {
      int requested;
      int effective;
    };
    // A request falls to the nearest lower of 1, 2 and 4: 3 gives 2, 7 gives 4; 0 is raised to 1.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {0, 1}, {7, 4}};
    for (const auto& c : cases) {
      Fixture f;
      f.app.design.windingConfigProvider.set(WindingConfig{}.copyWith({.parallelPaths = c.requested}));
      QCOMPARE(f.app.design.windingLayoutProvider.value().parallelPaths, c.effective);
      // The config keeps the number asked for; only the derived layout carries the reduced one.
      QCOMPARE(f.app.design.windingConfigProvider.value().parallelPaths, c.requested);
    }
  }

  void currentDensity() {
    Fixture f;
    const double d = CoilConfig{}.bareDiaMm();
    const auto j = f.app.design.currentDensityProvider.value();
    QVERIFY(j.has_value());
    // Peak 20 becomes RMS (about 14.14), then is divided by the round wire's area. The comparison
    // is relative, as rounding may differ.
    QVERIFY(qFuzzyCompare(*j, 20.0 / std::sqrt(2.0) / (d * d * kPi / 4.0)));
    f.app.design.operatingProvider.set(OperatingPoint{}.copyWith({.studyType = StudyType::openCircuit}));
    QCOMPARE(*f.app.design.currentDensityProvider.value(), 0.0);
    // Back to the default load, so the empty result below can come only from the zero
    // sub-conductors, not from open circuit, which gives a present 0.0.
    f.app.design.operatingProvider.set(OperatingPoint{});
    f.app.design.coilConfigProvider.set(CoilConfig{}.copyWith({.subConductors = 0}));
    QVERIFY(!f.app.design.currentDensityProvider.value().has_value());
  }

  void derivedCellsFollowEdits() {
    Fixture f;
    // Attached before the first read, so the count of 1 also shows that reading the cell emits no
    // change.
    QSignalSpy inputSpy(&f.app.run.runInputProvider, &Cell::changed);
    QCOMPARE(f.app.run.runInputProvider.value()->fea.rotorSteps, 40);
    f.app.design.meshProvider.set(MeshOptions{}.copyWith({.rotorSteps = 12}));
    QCOMPARE(inputSpy.count(), 1);
    QCOMPARE(f.app.run.runInputProvider.value()->fea.rotorSteps, 12);
    // Taken before the edit; only the direction of the change is checked, not a mass.
    const double massBefore = f.app.design.coilMass().weightsProvider.value().totalKg();
    f.app.design.geometryProvider.update(f.app.design.geometryProvider.value().copyWith({.stackLengthMm = 100.0}));
    QVERIFY(f.app.design.coilMass().weightsProvider.value().totalKg() > massBefore);
  }
};

CORVANE_GUILESS_TEST_CLASS(AppStateTest)

}  // namespace
}  // namespace app_state_test
#include "app_state_test.moc"
