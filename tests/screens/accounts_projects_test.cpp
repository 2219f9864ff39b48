// Signing in on the whole application against the loopback test server: the
// order of a sign-in submit and what the server sees, the signed-in user's
// e-mail in the menu bar, and screenshots of the sign-in and project dialogs
// and of the project library in the light theme (the dark ones are taken by
// the dialogs' own tests).
#include <cstdlib>
#include <ctime>

#include <QElapsedTimer>
#include <QTimeZone>
#include <QScrollArea>
#include <QScrollBar>

#include "support/app_test_env.h"
#include "support/project_library.h"
#include "screens/app_actions.h"
#include "screens/project_tile.h"
#include "support/test_class.h"
#include "widgets/chrome/icon_button.h"
#include "widgets/dialogs/project_dialogs.h"

namespace accounts_projects_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// Drives the complete application through an AppEnv, which brings its own test server. Dialogs are
// opened over the home window, picked up with waitDialog, filled in and submitted, and the tests
// then wait on the event loop for the session or the dialog to settle. One test checks the outcome
// against the requests the server logged; the other moves a single environment from dialog to
// dialog and on to the library, taking a picture at each stop, so its steps depend on their order.
class AccountsProjectsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Fixes the local zone once before the tests, so that local times do not depend on the
    // machine; tzset makes the C library take up the changed variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }

  void signInSucceedsWithTrimmedUserAndShowsTheEmail() {
    AppEnv env;
    AppActions::signInOut(env.home(), *env.state);
    auto* d = AppEnv::waitDialog<LoginDialog>();
    QVERIFY(d);
    QCOMPARE(d->title(), QStringLiteral("Sign in"));
    QCOMPARE(d->serverField()->text(), env.server.base());
    // Two blanks before the address and one after it; the server must receive exactly kEmail.
    submitLogin(d, QStringLiteral("  ") + kEmail + QStringLiteral(" "), QString::fromLatin1(kPassword));
    // The session's state and the closing of the dialog are waited for separately, as one need not
    // come at the same moment as the other.
    QVERIFY(QTest::qWaitFor([&] { return env.state->session.authController.value().signedIn(); }, 60000));
    QVERIFY(QTest::qWaitFor([] { return AppEnv::dialog<LoginDialog>() == nullptr; }, 60000));
    // Health first, then the sign-in with the name trimmed and the password's blank kept.
    const auto logins = env.server.requestsTo("/auth/login");
    QCOMPARE(logins.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(logins[0].json().at("email").get<std::string>()), QString::fromLatin1(kEmail));
    QCOMPARE(QString::fromStdString(logins[0].json().at("password").get<std::string>()),
             QString::fromLatin1(kPassword));
    // Equal stamps are accepted, since both requests can fall within the same millisecond.
    QVERIFY(env.server.requestsTo("/health").at(0).atMs <= logins[0].atMs);
    QCOMPARE(env.menuBar()->emailText(), QString::fromLatin1(kEmail));
    QMenu* overflow = env.app->home()->findChild<QMenu*>(QStringLiteral("overflowMenu"));
    QVERIFY(!overflow);
  }

  void lightThemeScreenshots() {
    AppEnv env;
    // Set before the first dialog opens, so that every picture below is taken in the light theme.
    env.state->session.themeModeProvider.set(ThemeMode::light);
    showLoginDialog(env.home(), env.state->session, {});
    auto* d = AppEnv::waitDialog<LoginDialog>();
    screenshot(d, QStringLiteral("login_idle_light"));
    QTest::mouseClick(d->modeButton(), Qt::LeftButton);
    screenshot(d, QStringLiteral("login_register_light"));
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("127.0.0.1:1"));
    // The picture should show the failed attempt, so it waits until the dialog is no longer busy.
    QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 60000));
    screenshot(d, QStringLiteral("login_unreachable_light"));
    AppEnv::closeDialogs();
    // The callbacks here and below do nothing, because only the look of the dialogs matters.
    askProjectName(env.home(), QStringLiteral("A rather long project name for a rotor study"), SaveTarget::cloud,
                   [](auto) {});
    screenshot(AppEnv::waitDialog(QStringLiteral("projectNameDialog")), QStringLiteral("project_name_light"));
    AppEnv::closeDialogs();
    confirmDeleteProject(env.home(), QStringLiteral("Rotor A"), [](bool) {});
    screenshot(AppEnv::waitDialog(QStringLiteral("deleteProjectDialog")), QStringLiteral("delete_confirm_light"));
    AppEnv::closeDialogs();
    // The dialog was last submitted with another address, so the base is set to the test server
    // before signing in.
    env.state->session.resolvedApiBase = env.server.base();
    QVERIFY(env.signIn());
    storeProject(env, "Rotor A", ProjectFile{});
    storeProject(env, "A very long project name that goes on and on well past the width of any narrow window",
                 ProjectFile{});
    env.state->session.projectMetaProvider.setCloudId(100);
    ProjectsScreen* page = openLibrary(env);
    // Both stored projects must have their tiles before the first picture.
    QVERIFY(QTest::qWaitFor([&] { return page->tiles().size() == 2; }, 60000));
    shoot(env, QStringLiteral("projects_list_light"));
    // The same page again at a width of 600, where the long name stored above has little room.
    env.app->resize(600, 900);
    shoot(env, QStringLiteral("projects_list_narrow_light"));
  }
};

CORVANE_TEST_CLASS(AccountsProjectsTest)

}  // namespace
}  // namespace accounts_projects_test
#include "accounts_projects_test.moc"
