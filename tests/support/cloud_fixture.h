#pragma once
// One application's design, run and session parts over the loopback test
// server: an in-memory credential store, scripted file dialogs and a runner
// whose runs end only when the test says so. Shared by the tests of the project service
// and of the project cells.
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "providers/design_state.h"
#include "providers/run_state.h"
#include "providers/session_state.h"
#include "services/api_test_server.h"
#include "services/memory_credential_store.h"
#include "services/preferences.h"
#include "services/project_service.h"
#include "services/service_test_support.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_runner.h"

namespace corvane::testing::cloud {

inline constexpr char kEmail[] = "ada@example.org";
inline constexpr char kPassword[] = "pw";

struct Fixture {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  // Its runs end only when the test says so, whatever their cancel tokens say.
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>(CancelQuery::ignored);
  DesignState design;
  RunState run{design, prefs, runner, [this] { return session->resolvedApiBase; }};
  MemoryCredentialStore store;
  ScriptedDialogs dialogs;
  ApiTestServer server;
  std::unique_ptr<SessionState> session;

  Fixture() {
    server.addUser(kEmail, kPassword);
    session = std::make_unique<SessionState>(prefs, design, run, store, dialogs);
    session->resolvedApiBase = server.base();
    // The restore at start-up has ended; the tests check the state it left.
    if (!QTest::qWaitFor([this] { return !session->authController.value().loading; }, 60000))
      qWarning("the sign-in restore did not end within a minute");
  }
  bool signIn() {
    Awaited<void> done;
    session->authController.login(kEmail, kPassword, done.done());
    return done.wait() && done.ok();
  }
  ProjectService& service() { return session->projectServiceProvider; }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // Every design cell and the sweep settings away from their defaults.
  void editDesign(double stack) {
    design.geometryProvider.update(
        design.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3, .stackLengthMm = stack}));
    design.windingConfigProvider.set(design.windingConfigProvider.value().copyWith({.parallelPaths = 3}));
    design.coilConfigProvider.set(design.coilConfigProvider.value().copyWith({.conductorDiaMm = 0.71}));
    design.machineMaterialsProvider.set(design.machineMaterialsProvider.value().copyWith({.magnetKey = "N35"}));
    design.operatingProvider.set(design.operatingProvider.value().copyWith({.speedRpm = stack * 10.0, .iqA = 35.5}));
    design.meshProvider.set(design.meshProvider.value().copyWith({.radialLayers = 24}));
    design.emSolveProvider.set(design.emSolveProvider.value().copyWith({.stackingFactor = 0.93}));
    design.lossesProvider.set(design.lossesProvider.value().copyWith({.windageLossEnable = true}));
    run.performance.performanceConfigProvider.set(
        run.performance.performanceConfigProvider.value().copyWith({.speedRange = SweepRange{100.0, 900.0, 3}}));
  }
};

}  // namespace corvane::testing::cloud
