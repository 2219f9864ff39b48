// The cloud project library page, on the whole application against the
// loopback test server: Esc leaves it, each of its states, opening a tile
// once, deleting the open project, a cancelled import, a page closed by a
// brightness flip, and the 500-project list.
#include <cstdlib>
#include <ctime>

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "support/app_test_env.h"
#include "support/project_library.h"
#include "screens/project_tile.h"
#include "screens/projects_screen.h"
#include "support/test_class.h"
#include "widgets/chrome/icon_button.h"

namespace projects_screen_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// A design far from the defaults in every cell.
ProjectFile editedDesign(const AppState& state) {
  // The name x is also what the opening test passes to buildProjectFile, so two files built this
  // way can be compared whole.
  ProjectFile f = state.session.buildProjectFile(QStringLiteral("x"));
  // copyWith replaces only the cells named and keeps the rest. Each part of the design gets at
  // least one changed value, so a part lost in saving or opening shows up as a difference.
  f.geometry = f.geometry.copyWith({.slots = 36, .polePairs = 3, .stackLengthMm = 77.0});
  f.windingConfig = f.windingConfig.copyWith({.parallelPaths = 3});
  f.coilConfig = f.coilConfig.copyWith({.conductorDiaMm = 0.71});
  f.machineMaterials = f.machineMaterials.copyWith({.magnetKey = "N35"});
  f.operatingPoint = f.operatingPoint.copyWith({.speedRpm = 770.0, .iqA = 35.5});
  f.mesh = f.mesh.copyWith({.radialLayers = 24});
  f.emSolve = f.emSolve.copyWith({.stackingFactor = 0.93});
  f.losses = f.losses.copyWith({.windageLossEnable = true});
  return f;
}

// Each test slot builds its own AppEnv, so projects, session and scripted replies do not carry
// over between slots. What they share is the process time zone set in initTestCase.
class ProjectsScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Tile subtitles print a local time, so the expected text below holds only in a fixed zone. It
    // is set before any test function runs, and tzset makes the C library read the changed
    // variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }

  // Qt Test runs the slot of the same name once per row, handing it the flag through QFETCH.
  void escLeavesThePushedPage_data() {
    QTest::addColumn<bool>("focusInPage");
    QTest::newRow("focus on the page") << true;
    QTest::newRow("nothing focused") << false;
  }

  void escLeavesThePushedPage() {
    QFETCH(bool, focusInPage);
    AppEnv env;
    QVERIFY(env.signIn());
    ProjectsScreen* page = openLibrary(env);
    QVERIFY(page);
    env.app->activateWindow();
    // QApplication::focusWidget reports a widget only while one of the application's windows is
    // active, so both rows depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
    if (focusInPage) {
      page->setFocus();
    } else if (QWidget* f = QApplication::focusWidget()) {
      f->clearFocus();
    }
    // With nothing focused the key goes to the main window itself, so the second row shows that
    // Esc works without the page receiving it.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : env.app.get();
    QTest::keyClick(target, Qt::Key_Escape);
    // The page may leave after the key press has returned, so the test polls while events run
    // instead of checking once.
    QVERIFY(QTest::qWaitFor([&] { return env.projectsPage() == nullptr; }, 60000));
    QVERIFY(env.home()->isVisible());
    // With nothing pushed, Esc changes nothing.
    QTest::keyClick(env.app.get(), Qt::Key_Escape);
    QVERIFY(env.home()->isVisible());
  }

  // One page is led through its states in order: signed out, empty, loading, error, then a list of
  // two. Each step starts from the state the previous one left, so the order matters.
  void projectsPageShowsEachState() {
    AppEnv env;
    // Signed out: the prompt, no refresh button; signing in from it shows the list.
    ProjectsScreen* page = nullptr;
    {
      // The page is built and pushed by hand because the test has not signed in yet and needs the
      // signed-out prompt.
      auto* p = new ProjectsScreen(*env.state, SnackBar::of(env.home()));
      env.app->pageStack()->push(p);
      page = p;
    }
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("signInPrompt")));
    QVERIFY(page->refreshButton()->isHidden());
    shoot(env, QStringLiteral("projects_signed_out_dark"));
    // The prompt's wrapped texts leave room for the whole button.
    {
      QPushButton* b = page->button(QStringLiteral("Sign in"));
      QVERIFY(b->parentWidget()->rect().contains(b->geometry()));
    }
    QTest::mouseClick(page->button(QStringLiteral("Sign in")), Qt::LeftButton);
    auto* d = AppEnv::waitDialog<LoginDialog>();
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    QVERIFY(QTest::qWaitFor([&] { return page->findChild<QWidget*>(QStringLiteral("emptyState")) != nullptr; }, 60000));
    QVERIFY(!page->refreshButton()->isHidden());
    QVERIFY(page->currentLine().isEmpty());
    shoot(env, QStringLiteral("projects_empty_dark"));

    // Loading, then an error with Retry, then the list.
    env.server.script("GET", "/projects", ScriptedReply{500, R"({"detail":"Database down"})", "application/json", 400},
                      1);
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    // Checked straight after the click with no wait between, so the provider has to enter loading
    // within the click itself.
    QVERIFY(env.state->session.cloudProjectsProvider.value().isLoading());
    shoot(env, QStringLiteral("projects_loading_dark"));
    QVERIFY(QTest::qWaitFor([&] { return page->findChild<QWidget*>(QStringLiteral("errorState")) != nullptr; }, 60000));
    // The text shown is the detail field of the JSON body, not the status code.
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("errorMessage"))->text(), QStringLiteral("Database down"));
    shoot(env, QStringLiteral("projects_error_dark"));
    // Both projects are stored while the error is showing, so Retry can reach two tiles only by
    // asking the server again. One name carries markup, the other is 120 characters long.
    storeProject(env, "Rotor <b>A</b>", editedDesign(*env.state));
    storeProject(env, std::string(120, 'L'), editedDesign(*env.state));
    QTest::mouseClick(page->button(QStringLiteral("Retry")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return page->tiles().size() == 2; }, 60000));
    const auto titles = page->findChildren<QLabel*>(QStringLiteral("tileTitle"));
    QCOMPARE(titles.at(0)->text(), QStringLiteral("Rotor <b>A</b>"));
    // text() returns the raw string whatever the format, so only this check shows that the tags
    // are displayed literally and not rendered as bold.
    QCOMPARE(titles.at(0)->textFormat(), Qt::PlainText);
    QCOMPARE(page->findChildren<QLabel*>(QStringLiteral("tileSubtitle")).at(0)->text(),
             QStringLiteral("Updated 2026-03-05 07:04"));
  }

  void openingATileAppliesItOnceAndClosesThePage() {
    AppEnv env;
    QVERIFY(env.signIn());
    // Taken before any project is stored. The same value is stored, put in the scripted reply and
    // used as the expectation.
    const ProjectFile design = editedDesign(*env.state);
    const int a = storeProject(env, "Rotor A", design);
    const int b = storeProject(env, "Rotor B", ProjectFile{});
    // The reply wraps the design's own JSON with the id and name, so the final comparison covers
    // the whole way from toJson through the response to the applied state.
    env.server.script("GET", "/projects/" + QByteArray::number(a),
                      ScriptedReply{200,
                                    [&] {
                                      Json j{{"id", a}, {"name", "Rotor A"}, {"data", design.toJson()}};
                                      return QByteArray::fromStdString(writeJson(j, JsonLayout::compact));
                                    }(),
                                    "application/json", 400});
    ProjectsScreen* page = openLibrary(env);
    QVERIFY(page);
    QVERIFY(QTest::qWaitFor([&] { return page->tiles().size() == 2; }, 60000));
    // Opening closes the page, which may delete it. The QPointer then turns null, so the wait can
    // tell without touching a dead pointer.
    QPointer<ProjectsScreen> guard(page);
    // Finds the tile by project id afresh on each call, so the clicks depend neither on list order
    // nor on a tile pointer kept across a rebuild.
    auto tileOf = [&](int id) -> ProjectTile* {
      for (ProjectTile* t : page->tiles())
        if (t->projectId() == id) return t;
      return nullptr;
    };
    QTest::mouseClick(tileOf(a), Qt::LeftButton);
    QCOMPARE(page->openingId(), a);
    QVERIFY(tileOf(a)->isOpening());
    shoot(env, QStringLiteral("projects_opening_dark"));
    // A second click on the opening tile and a click on another both do nothing.
    QTest::mouseClick(tileOf(a), Qt::LeftButton);
    QTest::mouseClick(tileOf(b), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return guard.isNull() || env.projectsPage() == nullptr; }, 60000));
    QVERIFY(env.waitSnack(QStringLiteral("Opened Rotor A")));
    // Two clicks on A must give one request, and the click on B none. Counting after the snack bar
    // covers the whole opening.
    QCOMPARE(env.server.requestsTo("/projects/" + QByteArray::number(a)).size(), std::size_t(1));
    QVERIFY(env.server.requestsTo("/projects/" + QByteArray::number(b)).empty());
    // Every design cell, field for field.
    ProjectFile now = env.state->session.buildProjectFile(QStringLiteral("x"));
    ProjectFile expected = design;
    expected.name = "x";
    // The design was built before the project had its id, so the id is the part opening has to
    // add. The project's real name is checked separately, since buildProjectFile takes the name as
    // an argument.
    expected.cloudId = a;
    QVERIFY(now == expected);
    QCOMPARE(env.state->session.projectMetaProvider.value().name, QStringLiteral("Rotor A"));
    QVERIFY(env.home()->isVisible());
  }

  void deletingTheOpenProjectClearsItsIdentifier() {
    AppEnv env;
    QVERIFY(env.signIn());
    const int a = storeProject(env, "Rotor A", ProjectFile{});
    storeProject(env, "Rotor B", ProjectFile{});
    // Marks Rotor A as the open project directly, without opening it: the name feeds the Current
    // line, and the id lets its tile count as current.
    env.state->session.projectMetaProvider.setName(QStringLiteral("Rotor A"));
    env.state->session.projectMetaProvider.setCloudId(a);
    ProjectsScreen* page = openLibrary(env);
    QVERIFY(QTest::qWaitFor([&] { return page->tiles().size() == 2; }, 60000));
    QCOMPARE(page->currentLine(), QStringLiteral("Current: Rotor A"));
    QVERIFY(page->tiles().at(0)->isCurrent());
    shoot(env, QStringLiteral("projects_list_dark"));
    QTest::mouseClick(page->tiles().at(0)->deleteButton(), Qt::LeftButton);
    auto* c = AppEnv::waitDialog(QStringLiteral("deleteProjectDialog"));
    QVERIFY(c);
    QVERIFY(AppEnv::clickIn(QStringLiteral("deleteProjectDialog"), QStringLiteral("Delete")));
    // Busy must already hold when the click on Delete returns. Refresh and New project stay
    // disabled during the deletion.
    QVERIFY(page->busy());
    QVERIFY(!page->refreshButton()->isEnabled());
    QVERIFY(!page->button(QStringLiteral("New project"))->isEnabled());
    // Waits for both conditions, since the end of the busy state and the shorter list need not
    // arrive together.
    QVERIFY(QTest::qWaitFor([&] { return !page->busy() && page->tiles().size() == 1; }, 60000));
    QVERIFY(env.waitSnack(QStringLiteral("Deleted Rotor A")));
    QVERIFY(page->currentLine().isEmpty());
    QCOMPARE(env.state->session.projectMetaProvider.value().cloudId, std::nullopt);
    QVERIFY(page->tiles().at(0)->deleteButton()->isEnabled());
  }

  void importCancelledStaysAndFlipClosesThePage() {
    AppEnv env;
    QVERIFY(env.signIn());
    ProjectsScreen* page = openLibrary(env);
    // The button is looked up until it exists, as the page may still be loading its list when
    // openLibrary returns.
    QVERIFY(QTest::qWaitFor([&] { return page->button(QStringLiteral("Import from file")) != nullptr; }, 60000));
    QTest::mouseClick(page->button(QStringLiteral("Import from file")), Qt::LeftButton);
    QVERIFY(env.waitSnack(QStringLiteral("No file selected")));
    QCOMPARE(env.projectsPage(), page);
    // A brightness flip closes the page and keeps the design.
    const Geometry edited = env.state->design.geometryProvider.value().copyWith({.slots = 48});
    env.state->design.geometryProvider.update(edited);
    env.state->session.themeModeProvider.set(ThemeMode::light);
    QVERIFY(QTest::qWaitFor([&] { return env.projectsPage() == nullptr; }, 60000));
    QVERIFY(env.state->design.geometryProvider.value() == edited);
    QVERIFY(env.home()->isVisible());
  }

  void fiveHundredProjectsBuildAndScroll() {
    AppEnv env;
    QVERIFY(env.signIn());
    for (int i = 0; i < 500; ++i) storeProject(env, "Project " + std::to_string(i), ProjectFile{});
    ProjectsScreen* page = openLibrary(env);
    QVERIFY(QTest::qWaitFor([&] { return page->tiles().size() == 500; }, 60000));
    QElapsedTimer clock;
    clock.start();
    env.state->session.projectMetaProvider.setCloudId(150);  // one full rebuild of the list
    // Runs the events the change has queued, so deferred work such as layout is counted in the
    // build time.
    QCoreApplication::processEvents();
    const qint64 buildMs = clock.elapsed();
    auto* area = page->findChild<QScrollArea*>(QStringLiteral("projectList"));
    clock.restart();
    for (int step = 0; step < 20; ++step) {
      // Multiplying before dividing keeps the integer steps even and reaches both ends: with a
      // maximum of 1900, step 0 gives 0, step 10 gives 1000 and step 19 gives 1900.
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() * step / 19);
      // repaint paints at once, whereas update would merge requests and leave the painting outside
      // the measured time.
      area->viewport()->repaint();
    }
    const qint64 scrollMs = clock.elapsed();
    // The times are only logged. No limit is asserted, so a slow machine does not fail the test
    // here; only the waits and the tile count can.
    qInfo("500 cloud projects: list build %lld ms, 20 scroll repaints %lld ms", buildMs, scrollMs);
    QCOMPARE(page->tiles().size(), std::size_t(500));
  }
};

CORVANE_TEST_CLASS(ProjectsScreenTest)

}  // namespace
}  // namespace projects_screen_test
#include "projects_screen_test.moc"
