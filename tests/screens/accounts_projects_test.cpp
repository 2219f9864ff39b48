// Signing in and the project dialogs, on the whole application against the
// loopback test server: the order of a sign-in submit and what the server
// sees, busy dialogs that cannot be closed, plain server texts, project names
// trimmed and uploaded (POST first, PUT after), the date form, and
// screenshots of every dialog in both themes.
#include <cstdlib>
#include <ctime>

#include <QElapsedTimer>
#include <QTimeZone>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "support/app_test_env.h"
#include "support/project_library.h"
#include "screens/app_actions.h"
#include "screens/project_tile.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/chrome/icon_button.h"
#include "widgets/dialogs/project_dialogs.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

QByteArray jsonString(const QByteArray& text) {
  return QByteArray::fromStdString(writeJson(Json(text.toStdString()), JsonLayout::compact));
}

QString bannerText(QWidget* banner) {
  auto* label = banner ? banner->findChild<QLabel*>(QStringLiteral("bannerText")) : nullptr;
  return label ? label->text() : QString();
}

}  // namespace

class AccountsProjectsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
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
    submitLogin(d, QStringLiteral("  ") + kEmail + QStringLiteral(" "), QString::fromLatin1(kPassword));
    QVERIFY(QTest::qWaitFor([&] { return env.state->cloud.authProvider.value().signedIn(); }, 60000));
    QVERIFY(QTest::qWaitFor([] { return AppEnv::dialog<LoginDialog>() == nullptr; }, 60000));
    // Health first, then the sign-in with the name trimmed and the password's blank kept.
    const auto logins = env.server.requestsTo("/auth/login");
    QCOMPARE(logins.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(logins[0].json().at("email").get<std::string>()), QString::fromLatin1(kEmail));
    QCOMPARE(QString::fromStdString(logins[0].json().at("password").get<std::string>()),
             QString::fromLatin1(kPassword));
    QVERIFY(env.server.requestsTo("/health").at(0).atMs <= logins[0].atMs);
    QCOMPARE(env.menuBar()->emailText(), QString::fromLatin1(kEmail));
    QMenu* overflow = env.app->home()->findChild<QMenu*>(QStringLiteral("overflowMenu"));
    QVERIFY(!overflow);
  }

  void submitFailuresShowTheirBannerAndKeepTheAddress_data() {
    QTest::addColumn<QString>("server");     // typed into the server field ("<test>": the test server)
    QTest::addColumn<QByteArray>("detail");  // scripted refusal of the sign-in, empty: none
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("base");  // the API base afterwards
    QTest::addColumn<bool>("loginSent");
    QTest::newRow("unreachable") << QStringLiteral("127.0.0.1:1/") << QByteArray()
                                 << QStringLiteral(
                                        "Cannot reach http://127.0.0.1:1. Check your network connection and try again.")
                                 << QStringLiteral("http://127.0.0.1:1") << false;
    QTest::newRow("refused") << QStringLiteral("<test>/") << QByteArray("Incorrect email or password")
                             << QStringLiteral("Incorrect email or password") << QStringLiteral("<test>") << true;
    QTest::newRow("markup stays text") << QStringLiteral("<test>") << QByteArray("<b>x</b>")
                                       << QStringLiteral("<b>x</b>") << QStringLiteral("<test>") << true;
    QTest::newRow("not http") << QStringLiteral("ftp://127.0.0.1") << QByteArray() << QString() << QString() << false;
  }
  void submitFailuresShowTheirBannerAndKeepTheAddress() {
    QFETCH(QString, server);
    QFETCH(QByteArray, detail);
    QFETCH(QString, banner);
    QFETCH(QString, base);
    QFETCH(bool, loginSent);
    AppEnv env;
    server.replace(QStringLiteral("<test>"), env.server.base());
    base.replace(QStringLiteral("<test>"), env.server.base());
    if (!detail.isEmpty())
      env.server.script("POST", "/auth/login",
                        ScriptedReply{401, QByteArray("{\"detail\":") + jsonString(detail) + "}"});
    const QString before = env.state->resolvedApiBase;
    bool answered = false, answer = true;
    showLoginDialog(env.home(), *env.state, [&](bool ok) {
      answered = true;
      answer = ok;
    });
    auto* d = AppEnv::waitDialog<LoginDialog>();
    submitLogin(d, QString::fromLatin1(kEmail), QStringLiteral("wrong"), server);
    QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 60000));
    QVERIFY(d->isVisible());
    QVERIFY(!answered);
    auto* errorBanner = d->findChild<BannerMessage*>(QStringLiteral("errorBanner"));
    QVERIFY(errorBanner->isVisible());
    if (!banner.isEmpty()) QCOMPARE(bannerText(errorBanner), banner);
    auto* label = errorBanner->findChild<QLabel*>(QStringLiteral("bannerText"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(env.state->resolvedApiBase, base.isEmpty() ? before : base);
    QCOMPARE(bannerText(d->findChild<BannerMessage*>(QStringLiteral("serverHint"))),
             QStringLiteral("Default: ") + env.state->resolvedApiBase +
                 QStringLiteral(". Change only for a custom backend."));
    QCOMPARE(!env.server.requestsTo("/auth/login").empty(), loginSent);
    QVERIFY(!env.state->cloud.authProvider.value().signedIn());
    // "Register" flips the mode, clears the banner and keeps the typed texts.
    QTest::mouseClick(d->modeButton(), Qt::LeftButton);
    QCOMPARE(d->title(), QStringLiteral("Create account"));
    QVERIFY(!errorBanner->isVisible());
    QCOMPARE(d->userField()->text(), QString::fromLatin1(kEmail));
    QCOMPARE(d->passwordField()->text(), QStringLiteral("wrong"));
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return answered; }, 60000));
    QVERIFY(!answer);
  }

  void emptyAddressBecomesTheLoopbackServer() {
    AppEnv env;
    showLoginDialog(env.home(), *env.state, {});
    auto* d = AppEnv::waitDialog<LoginDialog>();
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("   "));
    QCOMPARE(env.state->resolvedApiBase, QStringLiteral("http://127.0.0.1:8000"));
    QVERIFY(bannerText(d->findChild<BannerMessage*>(QStringLiteral("serverHint")))
                .contains(QStringLiteral("http://127.0.0.1:8000")));
    QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 60000));
    QCOMPARE(env.prefs.getString(QStringLiteral("corvane_api_base")).value_or(QString()),
             QStringLiteral("http://127.0.0.1:8000"));
  }

  void busyDialogIgnoresEscCloseAndItsButtons() {
    AppEnv env;
    env.server.script("GET", "/health", ScriptedReply{200, "{}", "application/json", 600});
    showLoginDialog(env.home(), *env.state, {});
    auto* d = AppEnv::waitDialog<LoginDialog>();
    screenshot(d, QStringLiteral("login_idle_dark"));
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    QVERIFY(d->isBusy());
    for (QPushButton* b : {d->cancelButton(), d->modeButton(), d->submitButton()}) QVERIFY(!b->isEnabled());
    screenshot(d, QStringLiteral("login_busy_dark"));
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    d->reject();
    QVERIFY(d->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return AppEnv::dialog<LoginDialog>() == nullptr; }, 60000));
    QVERIFY(env.state->cloud.authProvider.value().signedIn());
  }

  void enterSignsInFromEveryField() {
    struct Row {
      const char* name;
      bool registering;
      const char* user;
      const char* password;
      const char* field;      // where Enter is pressed
      bool signedIn;          // afterwards
      const char* focusedAt;  // the field focused afterwards, when not signed in
    };
    const Row rows[] = {
        {.name = "user",
         .registering = false,
         .user = kEmail,
         .password = kPassword,
         .field = "userField",
         .signedIn = true,
         .focusedAt = ""},
        {.name = "password",
         .registering = false,
         .user = kEmail,
         .password = kPassword,
         .field = "passwordField",
         .signedIn = true,
         .focusedAt = ""},
        {.name = "address",
         .registering = false,
         .user = kEmail,
         .password = kPassword,
         .field = "serverField",
         .signedIn = true,
         .focusedAt = ""},
        {.name = "no password",
         .registering = false,
         .user = kEmail,
         .password = "",
         .field = "userField",
         .signedIn = false,
         .focusedAt = "passwordField"},
        {.name = "no user",
         .registering = false,
         .user = "",
         .password = kPassword,
         .field = "serverField",
         .signedIn = false,
         .focusedAt = "userField"},
        {.name = "register",
         .registering = true,
         .user = "new@example.org",
         .password = "pw 2",
         .field = "passwordField",
         .signedIn = true,
         .focusedAt = ""},
    };
    for (const Row& row : rows) {
      AppEnv env;
      AppActions::signInOut(env.home(), *env.state);
      auto* d = AppEnv::waitDialog<LoginDialog>();
      QVERIFY(d);
      if (row.registering) QTest::mouseClick(d->modeButton(), Qt::LeftButton);
      QTest::keyClicks(d->userField(), QString::fromLatin1(row.user));
      QTest::keyClicks(d->passwordField(), QString::fromLatin1(row.password));
      auto* field = d->findChild<QLineEdit*>(QString::fromLatin1(row.field));
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      if (row.signedIn) {
        QVERIFY2(QTest::qWaitFor([&] { return env.state->cloud.authProvider.value().signedIn(); }, 60000), row.name);
        QVERIFY2(QTest::qWaitFor([] { return AppEnv::dialog<LoginDialog>() == nullptr; }, 60000), row.name);
      } else {
        QTest::qWait(100);
        QVERIFY2(!env.state->cloud.authProvider.value().signedIn(), row.name);
        QVERIFY2(d->isVisible() && !d->isBusy(), row.name);
        QVERIFY2(env.server.requestsTo("/health").empty(), row.name);
        QCOMPARE(QApplication::focusWidget(), d->findChild<QLineEdit*>(QString::fromLatin1(row.focusedAt)));
      }
    }
  }

  void destructiveConfirmationsKeepNoDefault() {
    // Enter in a confirmation of something that cannot be undone chooses
    // nothing; only a click does.
    AppEnv env;
    std::optional<bool> confirmed;
    confirmDeleteProject(env.home(), QStringLiteral("Rotor"), [&](bool ok) { confirmed = ok; });
    AppDialog* c = AppEnv::waitDialog(QStringLiteral("deleteProjectDialog"));
    QVERIFY(c);
    std::optional<UnsavedChoice> choice;
    for (QPushButton* b : c->findChildren<QPushButton*>()) QVERIFY(!b->isDefault() && !b->autoDefault());
    QTest::keyClick(c, Qt::Key_Return);
    QTest::keyClick(c, Qt::Key_Enter);
    QTest::qWait(50);
    QVERIFY(!confirmed.has_value());
    QVERIFY(c->isVisible());
    c->done(QDialog::Rejected);
    QVERIFY(QTest::qWaitFor([&] { return confirmed.has_value(); }, 60000));
    QVERIFY(!*confirmed);
    askUnsavedChanges(env.home(), [&](UnsavedChoice ch) { choice = ch; });
    AppDialog* q = AppEnv::waitDialog(QStringLiteral("unsavedChangesDialog"));
    QVERIFY(q);
    for (QPushButton* b : q->findChildren<QPushButton*>()) QVERIFY(!b->isDefault() && !b->autoDefault());
    QTest::keyClick(q, Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!choice.has_value());
    QTest::keyClick(q, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return choice.has_value(); }, 60000));
    QCOMPARE(*choice, UnsavedChoice::cancel);
  }

  void ensureLoggedInOpensTheDialogOnlyWhenSignedOut() {
    AppEnv env;
    bool got = false;
    ensureLoggedIn(env.home(), *env.state, [&](bool ok) { got = ok; });
    QVERIFY(AppEnv::waitDialog<LoginDialog>(QString(), 60000));
    AppEnv::closeDialogs();
    QVERIFY(!got);
    QVERIFY(env.signIn());
    got = false;
    ensureLoggedIn(env.home(), *env.state, [&](bool ok) { got = ok; });
    QVERIFY(got);  // at once, without a dialog
    QVERIFY(!AppEnv::dialog<LoginDialog>());
  }

  void projectNameIsTrimmedAndBlankMeansCancelled_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("name");  // the project name afterwards
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("Save") << false
                                 << QStringLiteral("Untitled");
    QTest::newRow("cancelled") << QStringLiteral("Rotor B") << QStringLiteral("Cancel") << false
                               << QStringLiteral("Untitled");
    QTest::newRow("trimmed") << QStringLiteral("  Rotor B \t") << QStringLiteral("Save") << true
                             << QStringLiteral("Rotor B");
    // The prompt asks for one text: Enter in its field is Save.
    QTest::newRow("enter") << QStringLiteral("Rotor C") << QStringLiteral("Enter") << true << QStringLiteral("Rotor C");
    QTest::newRow("enter on blanks") << QStringLiteral("  ") << QStringLiteral("Enter") << false
                                     << QStringLiteral("Untitled");
  }
  void projectNameIsTrimmedAndBlankMeansCancelled() {
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(bool, saved);
    QFETCH(QString, name);
    AppEnv env;
    QVERIFY(env.signIn());
    std::optional<Outcome<bool>> result;
    saveCurrentProject(env.home(), *env.state, [&](Outcome<bool> o) { result.emplace(o); });
    auto* d = AppEnv::waitDialog(QStringLiteral("projectNameDialog"));
    QVERIFY(d);
    auto* field = d->findChild<QLineEdit*>(QStringLiteral("projectNameField"));
    QCOMPARE(field->text(), QStringLiteral("Untitled"));
    QVERIFY(field->hasFocus());
    field->clear();
    QTest::keyClicks(field, typed);
    if (button == QStringLiteral("Enter")) {
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      QVERIFY(AppEnv::clickIn(QStringLiteral("projectNameDialog"), button));
    }
    QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    QVERIFY(result->ok());
    QCOMPARE(result->value(), saved);
    QCOMPARE(env.state->cloud.projectMetaProvider.value().name, name);
    const auto posts = env.server.requestsTo("/projects");
    const bool uploaded =
        std::any_of(posts.begin(), posts.end(), [](const RecordedRequest& r) { return r.method == "POST"; });
    QCOMPARE(uploaded, saved);
    if (saved) {
      const auto post =
          *std::find_if(posts.begin(), posts.end(), [](const RecordedRequest& r) { return r.method == "POST"; });
      QCOMPARE(QString::fromStdString(post.json().at("name").get<std::string>()), name);
    }
  }

  void firstCloudSavePostsAndTheSecondPuts() {
    AppEnv env;
    QVERIFY(env.signIn());
    for (int round = 0; round < 2; ++round) {
      std::optional<Outcome<bool>> result;
      saveCurrentProject(env.home(), *env.state, [&](Outcome<bool> o) { result.emplace(o); });
      QVERIFY(AppEnv::answerName(QStringLiteral("Stator A")));
      QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
      QVERIFY(result->ok() && result->value());
    }
    int posts = 0, puts = 0;
    for (const auto& r : env.server.requests) {
      if (r.method == "POST" && r.path == "/projects") ++posts;
      if (r.method == "PUT" && r.path == "/projects/1") ++puts;
    }
    QCOMPARE(posts, 1);
    QCOMPARE(puts, 1);
    QCOMPARE(env.state->cloud.projectMetaProvider.value().cloudId, std::optional<int>(1));
    // A refused upload keeps the typed name and the identifier.
    env.server.script("PUT", "/projects/1", ScriptedReply{500, R"({"detail":"Disk full"})"});
    std::optional<Outcome<bool>> failed;
    saveCurrentProject(env.home(), *env.state, [&](Outcome<bool> o) { failed.emplace(o); });
    QVERIFY(AppEnv::answerName(QStringLiteral("Stator C")));
    QVERIFY(QTest::qWaitFor([&] { return failed.has_value(); }, 60000));
    QVERIFY(!failed->ok());
    QCOMPARE(failed->errorText(), QStringLiteral("Disk full"));
    QCOMPARE(env.state->cloud.projectMetaProvider.value().name, QStringLiteral("Stator C"));
    QCOMPARE(env.state->cloud.projectMetaProvider.value().cloudId, std::optional<int>(1));
  }

  void clickOutsideDismissesNameAndDeleteDialogs() {
    AppEnv env;
    std::optional<std::optional<QString>> name;
    askProjectName(env.home(), QStringLiteral("A"), SaveTarget::cloud,
                   [&](std::optional<QString> n) { name.emplace(n); });
    auto* d = AppEnv::waitDialog(QStringLiteral("projectNameDialog"));
    screenshot(d, QStringLiteral("project_name_dark"));
    QTest::mouseClick(env.home(), Qt::LeftButton, {}, QPoint(5, 5));
    if (d->isVisible()) QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(QTest::qWaitFor([&] { return name.has_value(); }, 60000));
    QVERIFY(!name->has_value());

    std::optional<bool> confirmed;
    confirmDeleteProject(env.home(), QStringLiteral("<i>Rotor</i>"), [&](bool ok) { confirmed = ok; });
    auto* c = AppEnv::waitDialog(QStringLiteral("deleteProjectDialog"));
    QVERIFY(c->findChild<QLabel*>() != nullptr);
    bool literal = false;
    for (QLabel* l : c->findChildren<QLabel*>()) {
      if (l->text() == QStringLiteral("Remove \"<i>Rotor</i>\" from your cloud library."))
        literal = l->textFormat() == Qt::PlainText;
    }
    QVERIFY(literal);
    screenshot(c, QStringLiteral("delete_confirm_dark"));
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(QTest::qWaitFor([&] { return confirmed.has_value(); }, 60000));
    QVERIFY(!*confirmed);
  }

  void projectDateIsLocalMinutes_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("local") << QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9)) << QStringLiteral("2026-03-05 07:04");
    QTest::newRow("from UTC") << QDateTime(QDate(2026, 3, 5), QTime(6, 4, 9), Qt::UTC)
                              << QStringLiteral("2026-03-05 07:04");
    QTest::newRow("midnight crossing") << QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC)
                                       << QStringLiteral("2027-01-01 00:30");
    QTest::newRow("small year") << QDateTime(QDate(999, 1, 2), QTime(3, 4)) << QStringLiteral("0999-01-02 03:04");
    QTest::newRow("invalid") << QDateTime() << QStringLiteral("—");
  }
  void projectDateIsLocalMinutes() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(formatProjectDate(time), text);
  }

  void lightThemeScreenshots() {
    AppEnv env;
    env.state->themeModeProvider.set(ThemeMode::light);
    showLoginDialog(env.home(), *env.state, {});
    auto* d = AppEnv::waitDialog<LoginDialog>();
    screenshot(d, QStringLiteral("login_idle_light"));
    QTest::mouseClick(d->modeButton(), Qt::LeftButton);
    screenshot(d, QStringLiteral("login_register_light"));
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("127.0.0.1:1"));
    QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 60000));
    screenshot(d, QStringLiteral("login_unreachable_light"));
    AppEnv::closeDialogs();
    askProjectName(env.home(), QStringLiteral("A rather long project name for a rotor study"), SaveTarget::cloud,
                   [](auto) {});
    screenshot(AppEnv::waitDialog(QStringLiteral("projectNameDialog")), QStringLiteral("project_name_light"));
    AppEnv::closeDialogs();
    confirmDeleteProject(env.home(), QStringLiteral("Rotor A"), [](bool) {});
    screenshot(AppEnv::waitDialog(QStringLiteral("deleteProjectDialog")), QStringLiteral("delete_confirm_light"));
    AppEnv::closeDialogs();
    env.state->resolvedApiBase = env.server.base();
    QVERIFY(env.signIn());
    storeProject(env, "Rotor A", ProjectFile{});
    storeProject(env, "A very long project name that goes on and on well past the width of any narrow window",
                 ProjectFile{});
    env.state->cloud.projectMetaProvider.setCloudId(100);
    ProjectsScreen* page = openLibrary(env);
    QVERIFY(QTest::qWaitFor([&] { return page->tiles().size() == 2; }, 60000));
    shoot(env, QStringLiteral("projects_list_light"));
    env.app->resize(600, 900);
    shoot(env, QStringLiteral("projects_list_narrow_light"));
  }
};

QTEST_MAIN(AccountsProjectsTest)
#include "accounts_projects_test.moc"
