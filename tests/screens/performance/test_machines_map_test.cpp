// The efficiency maps of two machines unlike the default, solved for real on
// a coarse mesh: a 24-slot / 22-pole outer-rotor hub and a 48-slot / 8-pole
// traction motor. Each sweep runs past its voltage limit at its top speeds,
// and one is cancelled within its first speed. The maps must hold only the
// envelope (no solved point that costs more current for less torque), count
// and hatch what they leave out past the limit, and draw a cancelled
// one-speed sweep as the strip it solved; the Map pages are left as images
// in both themes, wide and narrow.
#include <cmath>
#include <optional>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/performance/performance_screen.h"
#include "screens/performance/result_page.h"
#include "services/local_engine.h"
#include "support/dialog_env.h"
#include "support/performance_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/charts/contour_map.h"

namespace test_machines_map_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

struct Machine {
  const char* name;
  Geometry geometry;
  WindingConfig winding;
  CoilConfig coil;
  PerformanceConfig sweep;
};

// 24 slots, 11 pole pairs, outer rotor: a wheel hub of 190 mm.
Machine hub() {
  const Geometry g = Geometry{}.copyWith({.topology = MotorTopology::outerRotor,
                                          .statorInnerDmm = 140.0,
                                          .slots = 24,
                                          .toothWidthMm = 9.0,
                                          .toothDepthMm = 15.0,
                                          .slotOpeningMm = 3.0,
                                          .rotorInnerDmm = 100.0,
                                          .rotorOuterDmm = 190.0,
                                          .rotorYokeWidthMm = 6.0,
                                          .polePairs = 11,
                                          .magnetHeightMm = 3.0,
                                          .airgapMm = 0.8,
                                          .stackLengthMm = 30.0});
  return {"hub", g, WindingConfig{}.copyWith({.coilPitch = 1}), CoilConfig{}.copyWith({.turnsPerCoil = 40}),
          PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{6, 30, 3},
                                        .phaseAdvanceRange = SweepRange{0, 60, 3},
                                        .speedRange = SweepRange{400, 2000, 5}})};
}

// 48 slots, 4 pole pairs, inner rotor: a 200 mm traction motor.
Machine traction() {
  const Geometry g = Geometry{}.copyWith({.statorOuterDmm = 200.0,
                                          .statorInnerDmm = 130.0,
                                          .slots = 48,
                                          .toothWidthMm = 4.5,
                                          .toothDepthMm = 20.0,
                                          .slotOpeningMm = 2.0,
                                          .rotorInnerDmm = 40.0,
                                          .polePairs = 4,
                                          .magnetHeightMm = 5.0,
                                          .airgapMm = 1.0,
                                          .stackLengthMm = 80.0});
  return {"traction", g, WindingConfig{}.copyWith({.coilPitch = 5}), CoilConfig{}.copyWith({.turnsPerCoil = 3}),
          PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{40, 160, 3},
                                        .phaseAdvanceRange = SweepRange{0, 60, 3},
                                        .speedRange = SweepRange{1000, 9000, 5}})};
}

struct Sweep {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  bool fewWorkers = prefs.setString(kSweepWorkersKey, QStringLiteral("3"));  // a shared machine
  ScriptedDialogs dialogs;
  AppState state{prefs, std::make_shared<LocalEngine>(), nullptr, &dialogs};
  PerformanceRunController& run() { return state.run.performance.performanceRunController; }

  explicit Sweep(const Machine& m) {
    DesignState& d = state.design;
    d.geometryProvider.set(m.geometry);
    d.windingConfigProvider.set(m.winding.copyWith({.coilPitch = m.winding.coilPitch}));
    d.coilConfigProvider.set(m.coil);
    d.meshProvider.set(MeshOptions{}.copyWith({.radialLayers = 12, .angularDivisions = 72, .rotorSteps = 6}));
    state.run.performance.performanceConfigProvider.set(m.sweep);
  }
  // Solves until the sweep ends, or until `cancelAfter` points are done:
  // cancelled as the state that counts them is published, since the points
  // of a job of several currents end together.
  bool solve(std::optional<int> cancelAfter = std::nullopt) {
    QMetaObject::Connection watch;
    if (cancelAfter) {
      watch = QObject::connect(&run(), &Cell::changed, [this, n = *cancelAfter] {
        if (run().value().phase == PerfRunPhase::running && run().value().done >= n) run().cancel();
      });
    }
    run().solve();
    const bool ended = waitFor([&] { return run().value().phase != PerfRunPhase::running; }, 600000);
    QObject::disconnect(watch);
    return ended;
  }
};

// Leaves the Map page of `state` as images, both themes, wide and narrow,
// with a read-out clicked near the middle of the map.
void leaveImages(const PerformanceRunState& state, const QString& stem) {
  for (const bool dark : {true, false}) {
    for (const QSize size : {QSize(1280, 800), QSize(780, 700)}) {
      PerformanceEnv env;
      env.state.session.themeModeProvider.set(dark ? ThemeMode::dark : ThemeMode::light);
      CorvaneApp app{env.state};
      app.setAttribute(Qt::WA_DontShowOnScreen);
      app.resize(size);
      app.show();
      app.home()->setTabIndex(HomeScreen::kPerformanceTab);
      QCoreApplication::processEvents();
      auto* screen = qobject_cast<PerformanceScreen*>(app.home()->pages()->widget(HomeScreen::kPerformanceTab));
      QVERIFY(screen);
      env.state.run.performance.performanceRunController.set(state);
      screen->setPage(PerformancePage::result);
      QCoreApplication::processEvents();
      ContourMap* m = screen->resultPage()->map();
      QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(m->width() / 2, m->height() / 2));
      QTest::qWait(100);
      app.grab().save(QDir(artefactDir())
                          .filePath(QStringLiteral("%1_%2x%3_%4.png")
                                        .arg(stem)
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
  }
}

// True when no map point of a speed and quadrant gives less torque for no
// less current than another of them: the map holds the envelope only.
bool onlyTheEnvelope(const std::vector<PerformanceMapPoint>& map) {
  for (const PerformanceMapPoint& p : map)
    for (const PerformanceMapPoint& q : map) {
      if (&p == &q || p.speedRpm != q.speedRpm || (p.torqueNm < 0) != (q.torqueNm < 0)) continue;
      if (std::fabs(q.torqueNm) > std::fabs(p.torqueNm) && q.summary.iRmsA <= p.summary.iRmsA) return false;
    }
  return true;
}

class TestMachinesMapTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void fullSweepsRunPastTheirVoltageLimit_data() {
    QTest::addColumn<int>("machine");
    QTest::newRow("hub") << 0;
    QTest::newRow("traction") << 1;
  }
  void fullSweepsRunPastTheirVoltageLimit() {
    QFETCH(int, machine);
    const Machine m = machine == 0 ? hub() : traction();
    if (const auto error = m.geometry.validationError()) QFAIL(error->c_str());
    Sweep s(m);
    QVERIFY(s.solve());
    const PerformanceRunState run = s.run().value();
    QVERIFY2(run.phase == PerfRunPhase::done, qPrintable(run.error.value_or(QStringLiteral("not done"))));
    leaveImages(run, QStringLiteral("machine_map_%1").arg(QString::fromLatin1(m.name)));
    QVERIFY(!run.map.empty());
    QVERIFY(onlyTheEnvelope(run.map));
    // The top speed is past the voltage limit at its high currents, and the
    // caption says how many points the map leaves out there.
    int pastVoltage = 0;
    for (const PastLimitPoint& p : run.pastLimit) pastVoltage += p.limit == SweepLimit::voltage ? 1 : 0;
    QVERIFY(pastVoltage > 0);
    QVERIFY2(performanceMapCaption(run).contains(QStringLiteral("%1 past the voltage limit").arg(pastVoltage)),
             qPrintable(performanceMapCaption(run)));
    // Those points stay on the speed axis, hatched.
    const QImage image =
        QImage::fromData(renderContourMapPng(PerformanceMapField::efficiency,
                                             std::make_shared<const std::vector<PerformanceMapPoint>>(run.map), {},
                                             std::make_shared<const std::vector<PastLimitPoint>>(run.pastLimit)),
                         "PNG");
    int hatch = 0;  // the voltage hatch's amber over its dark ground
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        hatch += c.red() > 170 && c.green() > 120 && c.green() < 170 && c.blue() < 90 ? 1 : 0;
      }
    QVERIFY2(hatch > 100, qPrintable(QString::number(hatch)));
  }

  void cancelledOneSpeedSweepIsTheStripItSolved() {
    Machine m = hub();
    m.sweep = m.sweep.copyWith({.speedRange = SweepRange{1000, 1000, 1}});
    Sweep s(m);
    QVERIFY(s.solve(3));
    const PerformanceRunState run = s.run().value();
    QCOMPARE(run.phase, PerfRunPhase::cancelled);
    leaveImages(run, QStringLiteral("machine_map_hub_cancelled"));
    QVERIFY(!run.map.empty());
    const ContourGrid g = buildContourGrid(run.map, PerformanceMapField::efficiency);
    // Valued nodes only within the strip of the one speed solved.
    for (int i = 0; i < g.n; ++i)
      for (int j = 0; j < g.n; ++j)
        if (!std::isnan(g.at(i, j))) QVERIFY(std::fabs(g.xNode(i) - 1000) <= 12.0 + 1e-6);
  }
};

CORVANE_TEST_CLASS(TestMachinesMapTest)

}  // namespace
}  // namespace test_machines_map_test
#include "test_machines_map_test.moc"
