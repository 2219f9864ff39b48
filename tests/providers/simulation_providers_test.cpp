// The single-run controller against a scripted runner: every way a run can
// end, cancellation at once, reset during a run, and the error texts.
#include <QSignalSpy>
#include <QTest>

#include "../support/scripted_runner.h"
#include "logic/run_input.h"
#include "providers/simulation_providers.h"
#include "support/test_class.h"

namespace simulation_providers_test {
namespace {

using namespace corvane;
using corvane::testing::ScriptedRun;
using corvane::testing::ScriptedRunner;

struct Fixture {
  SimulationCancelNotifier cancel;
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  RunInputPtr input = std::make_shared<const RunInput>(RunInput::of({}));
  SimulationController controller{{&cancel, [this] { return runner; }, [this] { return input; },
                                   [] { return QStringLiteral("http://127.0.0.1:8000"); }}};
};

class SimulationControllerTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void runsToDoneWithProgress() {
    Fixture f;
    QSignalSpy spy(&f.controller, &Cell::changed);
    f.cancel.request();  // a stale flag never carries into a run
    f.controller.run();
    QVERIFY(f.runner->last->started);
    QCOMPARE(f.cancel.value(), false);
    QCOMPARE(f.controller.value().phase, RunPhase::running);
    QCOMPARE(f.controller.value().progress, 0.0);
    f.runner->last->deliverProgress(0.25);
    QCOMPARE(f.controller.value().progress, 0.25);
    auto result = std::make_shared<const SimulationResult>();
    f.runner->last->deliverResult(result);
    QCOMPARE(f.controller.value().phase, RunPhase::done);
    QCOMPARE(f.controller.value().progress, 1.0);
    QVERIFY(*f.controller.value().result == *result);
    QCOMPARE(f.controller.value().result->runInput, f.input);  // the result keeps what it was solved with
    QCOMPARE(spy.count(), 3);
  }

  // A design that cannot be built never reaches the runner: the run is
  // refused with the reason, even over a run under way, and the next run of
  // a design that can be built goes ahead.
  void runOfAnUnbuildableDesignIsRefused() {
    struct Case {
      const char* name;
      RunDesign design;
      const char* reason;
    };
    RunDesign wide;
    wide.coil = wide.coil.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 50.0});
    RunDesign gap;
    gap.geometry = gap.geometry.copyWith({.airgapMm = 1000.0});
    const Case cases[] = {{"conductor of 50 mm", wide, "do not fit in the slot"},
                          {"airgap of 1000 mm", gap, "geometry cannot be built"}};
    for (const Case& c : cases) {
      Fixture f;
      f.controller.run();  // a run under way is stopped by the refusal
      ScriptedRun* first = f.runner->last;
      f.input = std::make_shared<const RunInput>(RunInput::of(c.design));
      f.controller.run();
      QCOMPARE(f.runner->runs, 1);
      QVERIFY2(first->unsubscribed, c.name);
      const SimulationState& s = f.controller.value();
      QCOMPARE(s.phase, RunPhase::refused);
      QVERIFY(s.result == nullptr);
      QVERIFY2(s.error && s.error->contains(QLatin1String(c.reason)), qPrintable(s.error.value_or(c.name)));
      first->deliverResult(std::make_shared<const SimulationResult>());  // too late: nothing changes
      QCOMPARE(f.controller.value().phase, RunPhase::refused);

      f.input = std::make_shared<const RunInput>(RunInput::of({}));
      f.controller.run();
      QCOMPARE(f.runner->runs, 2);
      QCOMPARE(f.controller.value().phase, RunPhase::running);
    }
  }

  void endWithoutResultIsAnError() {
    Fixture f;
    f.controller.run();
    f.runner->last->deliverResult(nullptr);
    QCOMPARE(f.controller.value().phase, RunPhase::error);
    QVERIFY(f.controller.value().error.has_value());
    QVERIFY(f.controller.value().result == nullptr);
  }

  void cancelEndsTheRunAtOnce() {
    Fixture f;
    f.controller.run();
    f.runner->last->deliverProgress(0.5);
    f.controller.cancel();
    QCOMPARE(f.controller.value().phase, RunPhase::cancelled);
    QCOMPARE(f.controller.value().progress, 0.0);
    QCOMPARE(f.cancel.value(), false);  // cleared at the end
    // The next run starts with a clear flag and runs to the end.
    f.controller.run();
    f.runner->last->deliverProgress(0.5);
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>());
    QCOMPARE(f.controller.value().phase, RunPhase::done);
  }

  void cancelBeforeFirstProgress() {
    Fixture f;
    f.controller.run();
    f.controller.cancel();
    QCOMPARE(f.controller.value().phase, RunPhase::cancelled);
    QCOMPARE(f.controller.value().progress, 0.0);
  }

  void resetDuringARunDropsItsResult() {
    Fixture f;
    f.controller.run();
    ScriptedRun* first = f.runner->last;
    f.controller.reset();
    QCOMPARE(f.controller.value().phase, RunPhase::idle);
    QVERIFY(first->unsubscribed);
    // Whatever the old run still reports never reaches the state.
    first->deliverResult(std::make_shared<const SimulationResult>());
    QCOMPARE(f.controller.value().phase, RunPhase::idle);
    QCoreApplication::processEvents();  // the detached run is deleted later
  }

  void failureTexts() {
    struct Case {
      QString text;
      QString shown;
    };
    const QString spanish = QStringLiteral(
        "No se pudo conectar con la API en http://127.0.0.1:8000.\nEjecut\u00E1 ostrel.py (o "
        "ostrel_handy.py) y dej\u00E1 esa ventana abierta.");
    const Case cases[] = {
        {"SocketException: Failed host lookup: 'api'", spanish},
        {"Connection refused", spanish},
        {"ClientException: x", spanish},
        {"Cannot reach 127.0.0.1:8000 (Network unreachable). Check the Backend URL and your network connection.",
         spanish},
        {"TypeError: Failed to fetch", spanish},
        {QString::fromUtf8("El solver rechaz\u00F3 la geometr\u00EDa (par\u00E1metros inv\u00E1lidos)."),
         QString::fromUtf8("El solver rechaz\u00F3 la geometr\u00EDa (par\u00E1metros inv\u00E1lidos).")},
        {"libhalvik.so: cannot open shared object file", "libhalvik.so: cannot open shared object file"},
    };
    for (const auto& c : cases) {
      Fixture f;
      f.controller.run();
      f.runner->last->endWith(RunFailure::error(c.text));
      QCOMPARE(f.controller.value().phase, RunPhase::error);
      QCOMPARE(*f.controller.value().error, c.shown);
    }
  }

  void runReadsTheInputOnce() {
    Fixture f;
    f.controller.run();
    QCOMPARE(f.runner->lastInput, f.input);
    QCOMPARE(runPhaseText(RunPhase::cancelled), QStringLiteral("RunPhase.cancelled"));
  }
};

CORVANE_GUILESS_TEST_CLASS(SimulationControllerTest)

}  // namespace
}  // namespace simulation_providers_test
#include "simulation_providers_test.moc"
