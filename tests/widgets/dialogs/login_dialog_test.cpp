// The sign-in dialog against the loopback test server, over a plain window:
// failed submits show their banner as plain text and keep the typed address,
// an empty address means the loopback server, a busy dialog cannot be closed,
// Enter submits from every field once user and password are given, and the
// dialog opens only for a user who is not signed in.
#include <QLabel>

#include "models/json.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "support/dialog_env.h"
#include "support/test_class.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/dialogs/login_dialog.h"

namespace login_dialog_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// Runs the sign-in dialog against test servers and judges each submit from three sides: the
// dialog's widgets, the session state and the requests the server recorded. A DialogEnv, with its
// own session and server, is built for each case, so no sign-in carries over to the next. Submits
// end asynchronously, so the tests wait for a condition, up to 60 s, before they check the result.
// The two helpers turn a refusal text into a JSON string and read back the text a banner shows.
QByteArray jsonString(const QByteArray& text) {
  return QByteArray::fromStdString(writeJson(Json(text.toStdString()), JsonLayout::compact));
}

// Gives an empty string for a null banner and for one without a bannerText label, so a missing
// widget shows up as a failed comparison and not as a crash.
QString bannerText(QWidget* banner) {
  auto* label = banner ? banner->findChild<QLabel*>(QStringLiteral("bannerText")) : nullptr;
  return label ? label->text() : QString();
}

class LoginDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs the slot named without _data once for each row. "<test>" stands for the test
  // server's address, which is not known until the server runs. An empty banner means that only
  // the banner's presence is checked, and an empty base that the address must stay as it was
  // before the submit.
  void submitFailuresShowTheirBannerAndKeepTheAddress_data() {
    QTest::addColumn<QString>("server");     // typed into the server field ("<test>": the test server)
    QTest::addColumn<QByteArray>("detail");  // scripted refusal of the sign-in, empty: none
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("base");  // the API base afterwards
    QTest::addColumn<bool>("loginSent");
    // The kept address has gained a scheme and lost its trailing slash, and the banner names it in
    // that form.
    QTest::newRow("unreachable") << QStringLiteral("127.0.0.1:1/") << QByteArray()
                                 << QStringLiteral(
                                        "Cannot reach http://127.0.0.1:1. Check your network connection and try again.")
                                 << QStringLiteral("http://127.0.0.1:1") << false;
    QTest::newRow("refused") << QStringLiteral("<test>/") << QByteArray("Incorrect email or password")
                             << QStringLiteral("Incorrect email or password") << QStringLiteral("<test>") << true;
    QTest::newRow("markup stays text") << QStringLiteral("<test>") << QByteArray("<b>x</b>")
                                       << QStringLiteral("<b>x</b>") << QStringLiteral("<test>") << true;
    // An ftp address is turned down before it is taken over, so the base stays as it was and no
    // login is sent.
    QTest::newRow("not http") << QStringLiteral("ftp://127.0.0.1") << QByteArray() << QString() << QString() << false;
  }

  void submitFailuresShowTheirBannerAndKeepTheAddress() {
    QFETCH(QString, server);
    QFETCH(QByteArray, detail);
    QFETCH(QString, banner);
    QFETCH(QString, base);
    QFETCH(bool, loginSent);
    DialogEnv env;
    server.replace(QStringLiteral("<test>"), env.server.base());
    base.replace(QStringLiteral("<test>"), env.server.base());
    // The refusal is scripted before the dialog opens. jsonString adds the quotes and any escapes,
    // so the body stays valid JSON whatever the detail holds.
    if (!detail.isEmpty())
      env.server.script("POST", "/auth/login",
                        ScriptedReply{401, QByteArray("{\"detail\":") + jsonString(detail) + "}"});
    const QString before = env.state->session.resolvedApiBase;
    // answer starts as true, so the last check passes only if the callback really delivered false.
    bool answered = false, answer = true;
    showLoginDialog(env.home(), env.state->session, [&](bool ok) {
      answered = true;
      answer = ok;
    });
    auto* d = DialogEnv::waitDialog<LoginDialog>();
    submitLogin(d, QString::fromLatin1(kEmail), QStringLiteral("wrong"), server);
    // A failed submit ends the busy state but leaves the dialog open, and the caller has no answer
    // until the dialog is left.
    QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 60000));
    QVERIFY(d->isVisible());
    QVERIFY(!answered);
    auto* errorBanner = d->findChild<BannerMessage*>(QStringLiteral("errorBanner"));
    QVERIFY(errorBanner->isVisible());
    if (!banner.isEmpty()) QCOMPARE(bannerText(errorBanner), banner);
    auto* label = errorBanner->findChild<QLabel*>(QStringLiteral("bannerText"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(env.state->session.resolvedApiBase, base.isEmpty() ? before : base);
    QCOMPARE(bannerText(d->findChild<BannerMessage*>(QStringLiteral("serverHint"))),
             QStringLiteral("Default: ") + env.state->session.resolvedApiBase +
                 QStringLiteral(". Change only for a custom backend."));
    QCOMPARE(!env.server.requestsTo("/auth/login").empty(), loginSent);
    QVERIFY(!env.state->session.authController.value().signedIn());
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
    DialogEnv env;
    showLoginDialog(env.home(), env.state->session, {});
    auto* d = DialogEnv::waitDialog<LoginDialog>();
    // Three blanks count as an empty address. The new base is compared without a wait, so it has
    // to be set by the time submitLogin returns, whatever the sign-in then does.
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("   "));
    QCOMPARE(env.state->session.resolvedApiBase, QStringLiteral("http://127.0.0.1:8000"));
    QVERIFY(bannerText(d->findChild<BannerMessage*>(QStringLiteral("serverHint")))
                .contains(QStringLiteral("http://127.0.0.1:8000")));
    // Nothing is said about the sign-in's result, since it depends on whether a server listens on
    // that port of the machine; only its end is awaited before the stored address is read.
    QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }, 60000));
    QCOMPARE(env.prefs.getString(QStringLiteral("corvane_api_base")).value_or(QString()),
             QStringLiteral("http://127.0.0.1:8000"));
  }

  // A server whose socket is open before it serves (it is still starting)
  // answers the first request late: later than the health check's own 4 s,
  // within the sign-in's. The first sign-in goes through all the same.
  void firstSignInAfterTheServerStartsSucceeds() {
    DialogEnv env;
    showLoginDialog(env.home(), env.state->session, {});
    auto* d = DialogEnv::waitDialog<LoginDialog>();
    // Started just before the sign-in, on 127.0.0.1 at a port of its own;
    // it stops when the test ends.
    ApiTestServer starting;
    QVERIFY(starting.listening());
    starting.addUser(kEmail, kPassword);
    const int firstAnswerMs = 5000;
    // Guards the test's premise: if either limit is changed so that 5000 ms no longer lies between
    // them, this fails at once instead of leaving a test that proves nothing.
    QVERIFY(firstAnswerMs > kHealthTimeoutMs && firstAnswerMs < AuthLimits{}.timeoutMs);
    starting.script("GET", "/health", ScriptedReply{200, "{}", "application/json", firstAnswerMs}, 1);
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), starting.base());
    QVERIFY(QTest::qWaitFor([&] { return DialogEnv::dialog<LoginDialog>() == nullptr; }, 60000));
    QVERIFY(env.state->session.authController.value().signedIn());
    // One request to each path shows that the late health answer was waited for, not given up and
    // asked for again.
    QCOMPARE(starting.requestsTo("/health").size(), std::size_t(1));
    QCOMPARE(starting.requestsTo("/auth/login").size(), std::size_t(1));
  }

  void busyDialogIgnoresEscCloseAndItsButtons() {
    DialogEnv env;
    // The 600 ms delay holds the submit open, so the checks below meet a dialog that is still
    // busy.
    env.server.script("GET", "/health", ScriptedReply{200, "{}", "application/json", 600});
    showLoginDialog(env.home(), env.state->session, {});
    auto* d = DialogEnv::waitDialog<LoginDialog>();
    screenshot(d, QStringLiteral("login_idle_dark"));
    submitLogin(d, QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    QVERIFY(d->isBusy());
    for (QPushButton* b : {d->cancelButton(), d->modeButton(), d->submitButton()}) QVERIFY(!b->isEnabled());
    screenshot(d, QStringLiteral("login_busy_dark"));
    // Esc, close() and reject() are separate ways to leave a dialog, and each has to be ignored
    // while the submit runs.
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    d->reject();
    QVERIFY(d->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return DialogEnv::dialog<LoginDialog>() == nullptr; }, 60000));
    QVERIFY(env.state->session.authController.value().signedIn());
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
    // Each row gets a fresh environment; a session signed in by the row before would make the next
    // check pass by itself.
    for (const Row& row : rows) {
      DialogEnv env;
      showLoginDialog(env.home(), env.state->session, {});
      auto* d = DialogEnv::waitDialog<LoginDialog>();
      QVERIFY(d);
      if (row.registering) QTest::mouseClick(d->modeButton(), Qt::LeftButton);
      QTest::keyClicks(d->userField(), QString::fromLatin1(row.user));
      QTest::keyClicks(d->passwordField(), QString::fromLatin1(row.password));
      auto* field = d->findChild<QLineEdit*>(QString::fromLatin1(row.field));
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      if (row.signedIn) {
        QVERIFY2(QTest::qWaitFor([&] { return env.state->session.authController.value().signedIn(); }, 60000),
                 row.name);
        QVERIFY2(QTest::qWaitFor([] { return DialogEnv::dialog<LoginDialog>() == nullptr; }, 60000), row.name);
      } else {
        // There is no event to wait for when nothing should happen, so a wrongly started submit
        // gets 100 ms to show itself.
        QTest::qWait(100);
        QVERIFY2(!env.state->session.authController.value().signedIn(), row.name);
        QVERIFY2(d->isVisible() && !d->isBusy(), row.name);
        // A submit asks for /health before the login, so no such request means that none was
        // begun.
        QVERIFY2(env.server.requestsTo("/health").empty(), row.name);
        // Enter moves the focus to the field that is still empty: pressed in userField without a
        // password, it ends in passwordField.
        QCOMPARE(QApplication::focusWidget(), d->findChild<QLineEdit*>(QString::fromLatin1(row.focusedAt)));
      }
    }
  }

  // Calls ensureLoggedIn twice, signed out and then signed in. The second callback is checked
  // without a wait, so it has to run before ensureLoggedIn returns.
  void ensureLoggedInOpensTheDialogOnlyWhenSignedOut() {
    DialogEnv env;
    bool got = false;
    ensureLoggedIn(env.home(), env.state->session, [&](bool ok) { got = ok; });
    QVERIFY(DialogEnv::waitDialog<LoginDialog>(QString(), 60000));
    DialogEnv::closeDialogs();
    QVERIFY(!got);
    QVERIFY(env.signIn());
    got = false;
    ensureLoggedIn(env.home(), env.state->session, [&](bool ok) { got = ok; });
    QVERIFY(got);  // at once, without a dialog
    QVERIFY(!DialogEnv::dialog<LoginDialog>());
  }
};

CORVANE_TEST_CLASS(LoginDialogTest)

}  // namespace
}  // namespace login_dialog_test
#include "login_dialog_test.moc"
