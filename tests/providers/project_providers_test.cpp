// The project cells: the cloud list that follows the sign-in, the open
// project's name and cloud identifier, and the order in which a project file
// or the blank project replaces the design, results included.
#include <string>
#include <vector>

#include <QTest>

#include "models/project_file.h"
#include "providers/app_state.h"
#include "providers/session_state.h"
#include "providers/performance_providers.h"
#include "providers/project_providers.h"
#include "services/service_test_support.h"
#include "support/cloud_fixture.h"
#include "support/scripted_runner.h"
#include "support/test_class.h"

namespace project_providers_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using namespace corvane::testing::cloud;

// Exercises the session's project state through a Fixture that joins the session and design cells
// to a cloud server double and a scripted runner. A test changes the sign-in, the open project or
// the design through the session, then compares what the cells hold with what the server logged or
// the runner saw. Asynchronous calls take the done() callback of an Awaited, and wait() comes
// before ok() or errorText() is read. Each Fixture is fresh, also inside loops, so no sign-in,
// request log or run carries over from one case to the next.
class ProjectProvidersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void listFollowsTheSignIn() {
    Fixture f;
    // Signed out counts as a loaded, empty list rather than as loading or failed, so a reader may
    // use the data straight away.
    QCOMPARE(f.session->cloudProjectsProvider.value().hasValue(), true);
    QVERIFY(f.session->cloudProjectsProvider.value().data->empty());
    Awaited<void> refreshed;
    // A refresh while signed out still has to call back, and with success, although nothing is
    // sent.
    f.session->cloudProjectsProvider.refresh(refreshed.done());
    QVERIFY(refreshed.wait() && refreshed.ok());
    QVERIFY(f.server.requestsTo("/projects").empty());  // signed out: no request

    // Stored before the sign-in so that the list load it sets off finds the project. The key 7 is
    // the cloud id that loadCloud asks for further down.
    f.server.projects[7] = {1, "Theirs", Json::object(), "2026-12-15T09:00:00Z"};
    QVERIFY(f.signIn());
    // No refresh is called here, so a list of one can only come from the sign-in itself.
    // hasValue() is tested first because data is dereferenced after it.
    QVERIFY(QTest::qWaitFor(
        [&] {
          const auto& v = f.session->cloudProjectsProvider.value();
          return v.hasValue() && v.data->size() == 1;
        },
        60000));
    Awaited<void> out;
    f.session->authController.logout(out.done());
    QVERIFY(out.wait());
    // There is no further wait: by the time logout calls back, the list must already be empty
    // again.
    QVERIFY(f.session->cloudProjectsProvider.value().hasValue());
    QVERIFY(f.session->cloudProjectsProvider.value().data->empty());

    // Signed out, other cloud calls go without Authorization and get the server's answer.
    Awaited<ProjectFile> loaded;
    f.service().loadCloud(7, loaded.done());
    QVERIFY(loaded.wait());
    QCOMPARE(loaded.errorText(), QStringLiteral("Not authenticated"));
    // The newest request in the log is the one loadCloud has just made.
    QVERIFY(!f.server.requests.back().has("authorization"));
  }

  void applyOrder() {
    Fixture f;
    std::vector<std::string> order;
    auto watch = [&](Cell& cell, const char* name) {
      // The name is captured by value because watch's parameter is gone by the time the signal
      // fires; order outlives the calls and is taken by reference.
      QObject::connect(&cell, &Cell::changed, [&order, name] { order.push_back(name); });
    };
    watch(f.design.geometryProvider, "geometry");
    watch(f.design.windingConfigProvider, "winding");
    watch(f.design.coilConfigProvider, "coil");
    watch(f.design.machineMaterialsProvider, "materials");
    watch(f.design.operatingProvider, "operating");
    watch(f.design.meshProvider, "mesh");
    watch(f.design.emSolveProvider, "emSolve");
    watch(f.design.lossesProvider, "losses");
    watch(f.run.performance.performanceConfigProvider, "performance");
    watch(f.session->projectMetaProvider, "meta");
    watch(f.run.simulationController, "run");
    watch(f.run.performance.performanceRunController, "sweep");

    // A different slot count re-derives the pitch first; the file's winding still wins.
    ProjectFile file;
    file.name = "Twelve";
    file.geometry = file.geometry.copyWith({.slots = 12, .polePairs = 5});
    file.windingConfig = file.windingConfig.copyWith({.coilPitch = 4});
    file.cloudId = 5;
    f.session->applyProjectFile(file);
    // Whole sequences are compared, so a missing or extra signal fails just as a swapped one does.
    // Twelve watched cells give fourteen entries, since winding and meta each report twice. The
    // run and the sweep come last, after the whole design is in place.
    QCOMPARE(order,
             (std::vector<std::string>{"geometry", "winding", "winding", "coil", "materials", "operating", "mesh",
                                       "emSolve", "losses", "performance", "meta", "meta", "run", "sweep"}));
    QCOMPARE(f.design.windingConfigProvider.value(), file.windingConfig);
    QCOMPARE(f.session->projectMetaProvider.value(), (ProjectMeta{"Twelve", 5}));
  }

  void aRunStartedBeforeNeverShowsAfterwards() {
    // Both ways of replacing the design must let go of the run, so the same steps go through each.
    for (bool blank : {false, true}) {
      Fixture f;
      f.run.simulationController.run();
      QCOMPARE(f.run.simulationController.value().phase, RunPhase::running);
      // Taken before the replacement, so that the late result below is delivered by the old run.
      ScriptedRun* run = f.runner->last;
      if (blank) {
        f.session->newBlankProject();
      } else {
        f.session->applyProjectFile(ProjectFile{});
      }
      QCOMPARE(f.run.simulationController.value(), SimulationState::idle());
      QVERIFY(run->unsubscribed);
      run->deliverResult(std::make_shared<const SimulationResult>());  // the old run's late result
      // Turns the event loop for a moment, so that a queued delivery would have reached the
      // controller before the state is compared again.
      QTest::qWait(10);
      QCOMPARE(f.run.simulationController.value(), SimulationState::idle());
    }
  }

  void blankProject() {
    Fixture f;
    // The design, name and cloud id are all moved off their defaults first; otherwise a
    // newBlankProject that did nothing could pass the comparisons below.
    f.editDesign(80.0);
    f.session->projectMetaProvider.setName(QStringLiteral("Old"));
    f.session->projectMetaProvider.setCloudId(12);
    f.session->newBlankProject();
    QCOMPARE(f.session->projectMetaProvider.value(), ProjectMeta{});
    QCOMPARE(f.run.simulationController.value(), SimulationState::idle());
    QCOMPARE(f.run.performance.performanceRunController.value(), PerformanceRunState::idle());
    // Building a file from the current cells and comparing it with a default one checks the design
    // in one go, instead of cell by cell.
    QCOMPARE(f.session->buildProjectFile(QStringLiteral("Untitled")), ProjectFile{});
    QCOMPARE(f.design.windingConfigProvider.value(), WindingConfig{});
    QCOMPARE(f.run.performance.performanceConfigProvider.value(), PerformanceConfig{});
  }

  void metaOwner() {
    ProjectMetaNotifier meta;
    QCOMPARE(meta.value(), (ProjectMeta{"Untitled", std::nullopt}));
    // Each setter returns the new value and leaves the other field alone: the id 4 survives the
    // renaming to "A", and the name survives the clearing of the id.
    QCOMPARE(meta.setCloudId(4), (ProjectMeta{"Untitled", 4}));
    QCOMPARE(meta.setName(QStringLiteral("A")), (ProjectMeta{"A", 4}));
    QCOMPARE(meta.setCloudId(std::nullopt), (ProjectMeta{"A", std::nullopt}));
    // An empty change set keeps the id 4, so leaving a field out is not the same as clearing it;
    // setCloudId(std::nullopt) above does the clearing.
    QCOMPARE((ProjectMeta{"A", 4}.copyWith({})), (ProjectMeta{"A", 4}));
  }

  // An answer that arrives after the sign-in state changed is dropped: the
  // list of one account never shows after it signed out.
  void lateListOfASignedOutAccountIsDropped() {
    Fixture f;
    f.server.projects[7] = {1, "Theirs", Json::object(), "2026-12-15T09:00:00Z"};
    QVERIFY(f.signIn());
    auto& list = f.session->cloudProjectsProvider;
    QVERIFY(QTest::qWaitFor([&] { return list.value().hasValue() && list.value().data->size() == 1; }, 60000));
    // Scripted only after the first list has arrived, so that the sign-in's own load does not use
    // it up. It names project 8, which the server's store does not hold, so a late answer that got
    // through would leave a list that is not empty.
    f.server.script("GET", "/projects",
                    {200, R"([{"id":8,"name":"Late","updated_at":"2026-12-15T09:00:00Z"}])", "application/json", 2000},
                    1);
    Awaited<void> refreshed;
    list.refresh(refreshed.done());
    // The load must still be open when the logout begins, or there would be no late answer to
    // drop.
    QVERIFY(list.value().isLoading());
    Awaited<void> out;
    f.session->authController.logout(out.done());
    QVERIFY(out.wait() && out.ok());
    QVERIFY(list.value().hasValue() && list.value().data->empty());
    // The refresh that was overtaken still calls back, and with success, so its caller is not left
    // waiting.
    QVERIFY(refreshed.wait());
    QVERIFY(refreshed.ok());
    QVERIFY(list.value().hasValue());
    QVERIFY(list.value().data->empty());
  }

  // A delete is followed by a fresh list; a refused one reaches the caller
  // and asks for nothing more.
  void removeThenRefresh() {
    struct Case {
      const char* name;
      int id;
      QString error;  // empty: deleted
      // List requests expected on top of those made before the removal: one more after deleting 7,
      // none after the refusal for 99.
      std::size_t listsAfter;
      std::size_t projectsLeft;
    };
    const Case cases[] = {
        {.name = "own project", .id = 7, .error = {}, .listsAfter = 1, .projectsLeft = 0},
        {.name = "no such project",
         .id = 99,
         .error = QStringLiteral("Project not found"),
         .listsAfter = 0,
         .projectsLeft = 1},
    };
    for (const Case& c : cases) {
      Fixture f;
      f.server.projects[7] = {1, "Mine", Json::object(), "2026-12-15T09:00:00Z"};
      QVERIFY(f.signIn());
      auto& list = f.session->cloudProjectsProvider;
      QVERIFY2(QTest::qWaitFor([&] { return list.value().hasValue() && list.value().data->size() == 1; }, 60000),
               c.name);
      // The sign-in has already fetched the list, so only the growth from here on is compared.
      const std::size_t listsBefore = f.server.requestsTo("/projects").size();
      Awaited<void> removed;
      list.remove(c.id, removed.done());
      QVERIFY2(removed.wait(), c.name);
      // Success is expected exactly when the case has no error text; the text itself is compared
      // separately below.
      QVERIFY2(removed.ok() == c.error.isEmpty(), qPrintable(QString::fromLatin1(c.name) + ": " + removed.errorText()));
      if (!c.error.isEmpty()) QCOMPARE(removed.errorText(), c.error);
      QVERIFY2(f.server.requestsTo("/projects").size() == listsBefore + c.listsAfter, c.name);
      // Read without another wait, so remove may call back only once the new list is in. After a
      // refusal the old list of one must still be there.
      QVERIFY2(list.value().hasValue(), c.name);
      QVERIFY2(list.value().data->size() == c.projectsLeft, c.name);
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(ProjectProvidersTest)

}  // namespace
}  // namespace project_providers_test
#include "project_providers_test.moc"
