#pragma once
// One application's design and cloud cells over the loopback test server: an
// in-memory credential store, scripted file dialogs and a runner whose runs
// end only when the test says so. Shared by the tests of the project service
// and of the project cells.
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "providers/app_state.h"
#include "providers/cloud_state.h"
#include "providers/performance_providers.h"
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
  AppState app{prefs, runner};
  PerformanceState performance{app};
  MemoryCredentialStore store;
  ScriptedDialogs dialogs;
  ApiTestServer server;
  std::unique_ptr<CloudState> cloud;

  Fixture() {
    server.addUser(kEmail, kPassword);
    app.resolvedApiBase = server.base();
    cloud = std::make_unique<CloudState>(app, performance, store, dialogs);
    // The restore at start-up has ended; the tests check the state it left.
    if (!QTest::qWaitFor([this] { return !cloud->authProvider.value().loading; }, 60000))
      qWarning("the sign-in restore did not end within a minute");
  }
  bool signIn() {
    Awaited<void> done;
    cloud->authProvider.login(kEmail, kPassword, done.done());
    return done.wait() && done.ok();
  }
  ProjectService& service() { return cloud->projectServiceProvider; }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // Every design cell and the sweep settings away from their defaults.
  void editDesign(double stack) {
    app.geometryProvider.update(
        app.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3, .stackLengthMm = stack}));
    app.windingConfigProvider.set(app.windingConfigProvider.value().copyWith({.parallelPaths = 3}));
    app.coilConfigProvider.set(app.coilConfigProvider.value().copyWith({.conductorDiaMm = 0.71}));
    app.machineMaterialsProvider.set(app.machineMaterialsProvider.value().copyWith({.magnetKey = "N35"}));
    app.operatingProvider.set(app.operatingProvider.value().copyWith({.speedRpm = stack * 10.0, .iqA = 35.5}));
    app.meshProvider.set(app.meshProvider.value().copyWith({.radialLayers = 24}));
    app.emSolveProvider.set(app.emSolveProvider.value().copyWith({.stackingFactor = 0.93}));
    app.lossesProvider.set(app.lossesProvider.value().copyWith({.windageLossEnable = true}));
    performance.performanceConfigProvider.set(
        performance.performanceConfigProvider.value().copyWith({.speedRange = SweepRange{100.0, 900.0, 3}}));
  }
};

}  // namespace corvane::testing::cloud
