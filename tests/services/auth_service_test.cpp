// Sign-in against the loopback test server with an in-memory credential
// store: the error texts, the token's life (stored before the user is
// fetched, removed on refusal and sign-out, kept when the server is away,
// moved once out of the preferences), and the token bound to the server that
// issued it.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/sign_in_fixture.h"
#include "api_test_server.h"
#include "memory_credential_store.h"
#include "providers/app_state.h"
#include "providers/auth_providers.h"
#include "service_test_support.h"
#include "services/api_client.h"
#include "services/api_errors.h"
#include "services/auth_service.h"
#include "support/test_class.h"

namespace auth_service_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using namespace corvane::testing::sign_in;

// The sign-in tests set up a Fixture, let its start() build the controller, wait with settled()
// for the start-up look at stored tokens, and then drive sign-in, registration or sign-out through
// that controller. Awaited turns each completion into something a test can wait for. The outcome
// is then read wherever a token could end up: the controller's state, the service's memory, the
// credential store, the preferences and the requests the server recorded. Stored tokens and store
// failures that the start should meet have to be set before start(), and a scripted reply before
// the call it answers. The tests of refusal and dialog texts need no server.
HttpResponse response(int status, const QByteArray& body, const QByteArray& type = "application/json") {
  return {status, body, type};
}

class AuthServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void refusalTexts() {
    struct Case {
      HttpResponse response;
      QString text;
    };
    // The rows fix an order of preference. A text in "detail" is used as it is; for a list, the
    // "msg" of its first entry counts and later entries are ignored, with a number such as 5
    // written out as "5". When the first entry is an object whose "msg" is missing or null, the
    // raw body is shown. An empty list, a list of plain texts, or a "detail" of any other type
    // falls back to the general text for the status, as does a body that is no JSON object.
    const Case cases[] = {
        {response(400, R"({"detail":"Email already registered"})"), "Email already registered"},
        {response(422, R"({"detail":[{"loc":["body","email"],"msg":"value is not a valid email"},{"msg":"x"}]})"),
         "value is not a valid email"},
        {response(422, R"({"detail":[{"loc":["body"]}]})"), R"({"detail":[{"loc":["body"]}]})"},
        {response(422, R"({"detail":[{"msg":null}]})"), R"({"detail":[{"msg":null}]})"},
        {response(422, R"({"detail":[{"msg":5}]})"), "5"},
        {response(422, R"({"detail":[]})"),
         "Request failed (422): the server refused the request; the server may be of another version than this "
         "program"},
        {response(422, R"({"detail":["text"]})"),
         "Request failed (422): the server refused the request; the server may be of another version than this "
         "program"},
        {response(400, R"({"detail":7})"),
         "Request failed (400): the server refused the request; the server may be of another version than this "
         "program"},
        {response(400, R"({"detail":{"a":1}})"),
         "Request failed (400): the server refused the request; the server may be of another version than this "
         "program"},
        {response(400, R"({"detail":null})"),
         "Request failed (400): the server refused the request; the server may be of another version than this "
         "program"},
        {response(500, "<html><body>Bad gateway</body></html>", "text/html"),
         "Request failed (500): the server failed; try again later, or tell the server's administrator"},
        {response(503, ""),
         "Request failed (503): the server failed; try again later, or tell the server's administrator"},
        {response(401, R"(["detail"])"), "Request failed (401): the server did not accept the sign-in; sign in again"},
    };
    for (const Case& c : cases) QCOMPARE(AuthService::error(c.response), c.text);
  }

  void dialogTexts() {
    // An exception of the program's own types is told by its type, while a plain runtime_error is
    // recognised by its wording: "OS Error: Connection refused" and "SocketException" both count
    // as an unreachable server. The HttpClientException's own message is dropped for the common
    // text, but AuthException and JsonTypeError keep theirs.
    const QPair<std::exception_ptr, QString> cases[] = {
        {std::make_exception_ptr(AuthException("Wrong password")), "Wrong password"},
        {std::make_exception_ptr(HttpClientException("Host not found")), kUnreachableServerText},
        {std::make_exception_ptr(std::runtime_error("OS Error: Connection refused, errno = 111")),
         kUnreachableServerText},
        {std::make_exception_ptr(std::runtime_error("SocketException: reset")), kUnreachableServerText},
        {std::make_exception_ptr(JsonTypeError("access_token", "a text")),
         "Type error: \"access_token\" must be a text"},
    };
    for (const auto& [error, text] : cases) QCOMPARE(authRequestError(error), text);
  }

  void signInStoresTheTokenThenFetchesTheUser() {
    Fixture f;
    AuthController& auth = f.start();
    QVERIFY(f.settled());
    QCOMPARE(auth.value(), AuthState::signedOut());
    // The empty request list also makes the counts further down exact: whatever the server records
    // comes from the sign-in.
    QVERIFY(f.server.requests.empty());  // no token: no request at start

    Awaited<void> done;
    auth.login(kEmail, kPassword, done.done());
    // Checked before the event loop runs again, so login() itself must have set the loading state
    // by the time it returns.
    QCOMPARE(auth.value(), (AuthState{true, std::nullopt, std::nullopt}));
    QVERIFY(done.wait());
    QVERIFY2(done.ok(), qPrintable(done.errorText()));
    // The user appears only after a second request, so the completion must not come before
    // /auth/me has been answered; otherwise this would still show no user.
    QCOMPARE(auth.value(), (AuthState{false, AuthUser{kEmail}, std::nullopt}));
    QCOMPARE(f.service->accessToken(), std::optional<QString>(ApiTestServer::tokenFor(kEmail)));
    // The store is asked for the entry bound to this server's address, not just for any entry
    // under the key.
    QCOMPARE(f.storedTokenFor(f.server.base()), std::optional<QString>(ApiTestServer::tokenFor(kEmail)));
    QVERIFY(!f.prefs.getString(kTokenKey));  // never in the plain preferences

    const auto login = f.server.requestsTo("/auth/login");
    QCOMPARE(login.size(), size_t(1));
    // The body is compared byte for byte, which fixes the order of the keys and the compact layout
    // as well as the values.
    QCOMPARE(login[0].body, QByteArray(R"({"email":"ada@example.org","password":"s3cret"})"));
    QCOMPARE(login[0].header("content-type"), QByteArray("application/json"));
    // The sign-in request goes out before there is a token, so it must not carry a header left
    // from anything earlier.
    QVERIFY(!login[0].has("authorization"));
    const auto me = f.server.requestsTo("/auth/me");
    QCOMPARE(me.size(), size_t(1));
    QCOMPARE(me[0].header("authorization"), "Bearer " + ApiTestServer::tokenFor(kEmail));

    // Kept across a restart.
    f.start();
    // The result is read through f.controller because `auth` refers to what the earlier start()
    // returned.
    QVERIFY(f.settled());
    QCOMPARE(f.controller->value().user, std::optional<AuthUser>(AuthUser{kEmail}));
  }

  // Registering signs the new user in as well: the state holds the user after the one call, with
  // no login() by the caller.
  void registrationIsTheSameCallElsewhere() {
    Fixture f;
    AuthController& auth = f.start();
    QVERIFY(f.settled());
    Awaited<void> done;
    auth.registerUser(QStringLiteral("new@example.org"), QStringLiteral("pw"), done.done());
    QVERIFY(done.wait());
    QVERIFY2(done.ok(), qPrintable(done.errorText()));
    QCOMPARE(auth.value().user, std::optional<AuthUser>(AuthUser{"new@example.org"}));
    QCOMPARE(f.server.requestsTo("/auth/register").size(), size_t(1));
  }

  void failedSignIns() {
    struct Case {
      const char* name;
      ScriptedReply reply;  // for /auth/login, or /auth/register
      QString error;        // the state's error text
      bool registering = false;
    };
    // Only status 200 counts as success. The 201 rows carry a proper "access_token" and are still
    // refused, for sign-in and registration alike. The row without a token answers 200 but names
    // its field "token", so it fails on the missing "access_token". The redirect row names another
    // port, which makes it another server even on the same host.
    const Case cases[] = {
        {.name = "wrong password",
         .reply = {401, R"({"detail":"Incorrect email or password"})"},
         .error = "Incorrect email or password"},
        {.name = "200 without token",
         .reply = {200, R"({"token":"x"})"},
         .error = "Type error: \"access_token\" must be a text"},
        {.name = "login 201",
         .reply = {201, R"({"access_token":"x"})"},
         .error = "Request failed (201): the server answered with a status this request does not expect; check the "
                  "Backend URL"},
        {.name = "register 201",
         .reply = {201, R"({"access_token":"x"})"},
         .error = "Request failed (201): the server answered with a status this request does not expect; check the "
                  "Backend URL",
         .registering = true},
        {.name = "register refused",
         .reply = {400, R"({"detail":"Email already registered"})"},
         .error = "Email already registered",
         .registering = true},
        {.name = "redirected elsewhere",
         .reply = {307, {}, {}, 0, false, "http://127.0.0.1:1/auth/login"},
         .error = "The server sent the sign-in on to another address (http://127.0.0.1:1). Requests are only "
                  "followed on the same server, so that the sign-in never goes elsewhere: set the Backend URL "
                  "to the address the server names, if you trust it."},
    };
    // Each row has its own fixture, so neither a stored token nor a recorded request of one row
    // can affect the checks of the next.
    for (const Case& c : cases) {
      Fixture f;
      f.storeToken(QStringLiteral("http://elsewhere.example.org"), "old");  // dropped at start
      AuthController& auth = f.start();
      QVERIFY(f.settled());
      // Scripted on the path this row will call, so the reply meets the request under test and not
      // one made at the start.
      f.server.script("POST", c.registering ? "/auth/register" : "/auth/login", c.reply);
      Awaited<void> done;
      if (c.registering) {
        auth.registerUser(QStringLiteral("new@example.org"), kPassword, done.done());
      } else {
        auth.login(kEmail, kPassword, done.done());
      }
      QVERIFY2(done.wait(), c.name);
      QVERIFY2(!done.ok(), c.name);
      // Compares the whole state, so a loading flag or a user left behind fails the row too; the
      // message prints the error text actually found, or "-" if there was none.
      QVERIFY2(auth.value() == (AuthState{false, std::nullopt, c.error}), qPrintable(auth.value().error.value_or("-")));
      QVERIFY2(!f.service->accessToken(), c.name);
      QVERIFY2(!f.store.entry(kTokenKey), c.name);
      // A refused sign-in must stop at its first request; asking for the user would mean that a
      // token had been taken from the failed answer.
      QVERIFY2(f.server.requestsTo("/auth/me").empty(), c.name);
    }
  }

  void unreachableServerKeepsTheStoredToken() {
    Fixture f;
    // Nothing is expected to listen on this port. The address has to be in place before the token
    // is stored and the start made, since the entry is bound to it and would otherwise be dropped
    // as another server's.
    f.app.session.resolvedApiBase = QStringLiteral("http://127.0.0.1:1");
    f.storeToken(f.app.session.resolvedApiBase, "tok");
    AuthController& auth = f.start();
    QVERIFY(f.settled());
    QCOMPARE(auth.value(), AuthState::signedOut());
    // A failed connection says nothing about whether the token is valid. The user is shown as
    // signed out, but the entry stays for a later start that can reach the server.
    QCOMPARE(f.storedTokenFor(f.app.session.resolvedApiBase), std::optional<QString>("tok"));
    // A sign-in to it fails with the unreachable text; like every failed
    // attempt it leaves no token, since the state shows nobody signed in.
    Awaited<void> done;
    auth.login(kEmail, kPassword, done.done());
    QVERIFY(done.wait());
    QCOMPARE(authRequestError(done.outcome->error()), kUnreachableServerText);
    QVERIFY(!f.service->accessToken());
    QVERIFY(!f.store.entry(kTokenKey));
  }

  void refusedTokenIsDeleted() {
    Fixture f;
    f.storeToken(f.server.base(), "revoked");
    AuthController& auth = f.start();
    QVERIFY(f.settled());
    QCOMPARE(auth.value(), AuthState::signedOut());
    // One request shows that the refusal is final: the start does not try the same token again.
    QCOMPARE(f.server.requestsTo("/auth/me").size(), size_t(1));
    QCOMPARE(f.server.requestsTo("/auth/me")[0].header("authorization"), QByteArray("Bearer revoked"));
    QVERIFY(!f.store.entry(kTokenKey));
    // The next start makes no request at all.
    f.start();
    QVERIFY(f.settled());
    // The count covers both starts, so 1 means the second added nothing.
    QCOMPARE(f.server.requests.size(), size_t(1));
  }

  void userOfTheWrongShapeKeepsTheToken() {
    Fixture f;
    f.storeToken(f.server.base(), ApiTestServer::tokenFor(kEmail));
    // The "id" is a text where a number is expected. The server did accept the token, so the fault
    // lies in the answer, and deleting the token would cost the user a sign-in for nothing.
    f.server.script("GET", "/auth/me", {200, R"({"id":"1","email":"a@b"})"});
    f.start();
    QVERIFY(f.settled());
    QCOMPARE(f.controller->value(), AuthState::signedOut());
    QVERIFY(f.storedTokenFor(f.server.base()).has_value());
    Awaited<AuthUser> me;
    // Asked directly, because the start only shows a signed-out state; this call shows that the
    // cause was the type of a field and not a refusal.
    f.service->me(me.done());
    QVERIFY(me.wait());
    QVERIFY(me.failedWith<JsonTypeError>());
  }

  void unreachableStoreSignsInForTheSessionOnly() {
    Fixture f;
    // Set before start(), so that the very first read of the store fails and the service falls
    // back to memory for the rest of the session.
    f.store.failReads = true;
    f.storeToken(f.server.base(), ApiTestServer::tokenFor(kEmail));  // out of reach
    AuthController& auth = f.start();
    // Connected before settled() runs the event loop, so a notice raised while the start is
    // finishing would be counted.
    QSignalSpy notices(&auth.noticeProvider, &Cell::changed);
    QVERIFY(f.settled());
    QCOMPARE(auth.value(), AuthState::signedOut());
    QVERIFY(f.server.requests.empty());
    QVERIFY(f.service->sessionOnly());
    // Nobody signed in yet: nothing to say about remembering a sign-in.
    QCOMPARE(auth.noticeProvider.value(), std::nullopt);
    QCOMPARE(notices.count(), 0);
    // A failed sign-in would not have been remembered either.
    Awaited<void> refused;
    auth.login(kEmail, "wrong", refused.done());
    QVERIFY(refused.wait());
    QVERIFY(!refused.ok());
    QCOMPARE(notices.count(), 0);

    // Removes the entry planted above, so that an empty store after the sign-in proves that
    // nothing was written.
    f.store.entries.clear();
    Awaited<void> done;
    auth.login(kEmail, kPassword, done.done());
    QVERIFY(done.wait());
    QVERIFY2(done.ok(), qPrintable(done.errorText()));
    QVERIFY(auth.value().signedIn());
    QCOMPARE(f.service->accessToken(), std::optional<QString>(ApiTestServer::tokenFor(kEmail)));
    // In memory only: neither the store nor the preferences got it.
    QVERIFY(f.store.entries.empty());
    QVERIFY(!f.prefs.getString(kTokenKey));
    QCOMPARE(auth.noticeProvider.value(), std::optional<QString>(kSessionOnlySignInText));
    QCOMPARE(notices.count(), 1);  // said once, at the sign-in
    Awaited<void> out, again;
    auth.logout(out.done());
    QVERIFY(out.wait());
    auth.login(kEmail, kPassword, again.done());
    // The notice belongs to the session and not to each sign-in: signing out and in again leaves
    // the count at 1.
    QVERIFY(again.wait() && again.ok());
    QCOMPARE(notices.count(), 1);

    // The next start is signed out again.
    f.start();
    QVERIFY(f.settled());
    QCOMPARE(f.controller->value(), AuthState::signedOut());
  }

  // The platform store itself out of reach (no session bus, so no Secret
  // Service): the start ends signed out instead of waiting for ever.
  void platformStoreOutOfReach() {
    // The environment belongs to the whole process, so both values are kept here to be put back
    // after the inner block.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    {
      Fixture f;
      KeychainCredentialStore platform(QStringLiteral("CorvaneTestUnreachable"));
      // Built by hand instead of through f.start(), to put the platform store in the place of the
      // fixture's in-memory one. The address is read through a lambda, so the service asks for the
      // current value and not for a copy.
      f.service =
          std::make_unique<AuthService>([&] { return f.app.session.resolvedApiBase; }, f.http, platform, f.prefs);
      f.controller = std::make_unique<AuthController>(*f.service);
      QVERIFY(f.settled());
      QCOMPARE(f.controller->value(), AuthState::signedOut());
      // As with the in-memory store, a store that cannot be reached is not mentioned until a
      // sign-in has succeeded without it.
      QCOMPARE(f.controller->noticeProvider.value(), std::nullopt);
      Awaited<void> done;
      f.controller->login(kEmail, kPassword, done.done());
      QVERIFY(done.wait());
      QVERIFY2(done.ok(), qPrintable(done.errorText()));
      QVERIFY(f.controller->value().signedIn());
      QCOMPARE(f.controller->noticeProvider.value(), std::optional<QString>(kSessionOnlySignInText));
      QVERIFY(!f.prefs.getString(kTokenKey));
    }
    // A variable that was unset or empty reads as an empty array and is left unset.
    if (!bus.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (!display.isEmpty()) qputenv("DISPLAY", display);
  }

  // Uses a whole AppState instead of the fixture's controller, because the check goes past
  // sign-in: another service of the same session must also stop sending the first user's token.
  void failedSignInAfterAnotherLeavesNobody() {
    Fixture f;
    const std::string other = "bob@example.org";
    f.server.addUser(other, "pw-b");
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("app.ini")));
    MemoryCredentialStore store;
    auto app = std::make_unique<AppState>(prefs, nullptr, &store);
    app->session.resolvedApiBase = f.server.base();
    AuthController& auth = app->session.authController;
    // Nothing is stored yet, so this waits only for the start-up load to end; signing in before
    // that would let the two overlap.
    QVERIFY(QTest::qWaitFor([&] { return !auth.value().loading; }, 60000));
    Awaited<void> first;
    auth.login(kEmail, kPassword, first.done());
    QVERIFY(first.wait() && first.ok());
    QVERIFY(store.entry(kTokenKey).has_value());

    Awaited<void> second;
    // The account exists and only its password is wrong, so this is a plain refusal. It must end
    // with nobody signed in and not fall back to the first user, whose token was still valid.
    auth.login(QString::fromStdString(other), QStringLiteral("wrong"), second.done());
    QVERIFY(second.wait());
    QVERIFY(!second.ok());
    QCOMPARE(auth.value(), (AuthState{false, std::nullopt, QStringLiteral("Incorrect email or password")}));
    QVERIFY(!app->session.authServiceProvider.accessToken());
    QVERIFY(!store.entry(kTokenKey));
    QVERIFY(!prefs.getString(kTokenKey));

    // The next request carries no token.
    const std::size_t before = f.server.requests.size();
    Awaited<std::vector<CloudProjectSummary>> list;
    // The list serves only to cause a request. Whether it succeeds does not matter here; what
    // counts is that exactly one more request arrived and that it had no authorization header.
    app->session.projectServiceProvider.listCloud(list.done());
    QVERIFY(list.wait());
    QCOMPARE(f.server.requests.size(), before + 1);
    QVERIFY(!f.server.requests.back().has("authorization"));

    // A restart of the state scope is still signed out, without a request.
    app.reset();
    // The old scope is destroyed first. Assigning directly would build the new one while the old
    // still used the same preferences and store.
    app = std::make_unique<AppState>(prefs, nullptr, &store);
    app->session.resolvedApiBase = f.server.base();
    QVERIFY(QTest::qWaitFor([&] { return !app->session.authController.value().loading; }, 60000));
    QCOMPARE(app->session.authController.value(), AuthState::signedOut());
    // Still the one request of the list above: with no token left, the restart had nothing to ask
    // the server.
    QCOMPARE(f.server.requests.size(), before + 1);
  }

  void signInTimesOutAndCanBeCancelled() {
    // A silent server: the sign-in ends with its own time-out text.
    {
      Fixture f;
      f.server.script("POST", "/auth/login", {200, {}, {}, 0, true});
      // The service is rebuilt to give it a limit of 2000 ms, which the error text shows as "2 s".
      // The fixture's own service would keep the test waiting for its longer limit.
      f.service = std::make_unique<AuthService>([&] { return f.app.session.resolvedApiBase; }, f.http, f.store, f.prefs,
                                                nullptr, AuthLimits{2000, kSmallAnswerBytes});
      f.controller = std::make_unique<AuthController>(*f.service);
      QVERIFY(f.settled());
      Awaited<void> done;
      f.controller->login(kEmail, kPassword, done.done());
      QVERIFY(done.wait(60000));
      QCOMPARE(authRequestError(done.outcome->error()), QStringLiteral("The sign-in timed out after 2 s"));
      QCOMPARE(f.controller->value(),
               (AuthState{false, std::nullopt, QStringLiteral("The sign-in timed out after 2 s")}));
    }
    // The defaults: ten seconds for every sign-in request.
    QCOMPARE(AuthLimits{}.timeoutMs, 10000);
    // Cancelled while the server says nothing: ends at once, nobody signed in.
    {
      Fixture f;
      f.server.script("POST", "/auth/login", {200, {}, {}, 0, true});
      AuthController& auth = f.start();
      QVERIFY(f.settled());
      Awaited<void> done;
      auth.login(kEmail, kPassword, done.done());
      // Waits until the server has the request, so the cancellation meets one that is under way
      // and not one still to be sent.
      QVERIFY(QTest::qWaitFor([&] { return !f.server.requestsTo("/auth/login").empty(); }, 60000));
      auth.cancelSignIn();
      QVERIFY(done.wait(60000));
      QCOMPARE(authRequestError(done.outcome->error()), kSignInCancelledText);
      QVERIFY(!auth.value().signedIn());
      // A cancelled sign-in must also end the loading state, or the dialog would stay busy with
      // nothing left to finish it.
      QVERIFY(!auth.value().loading);
      QVERIFY(!f.service->accessToken());
    }
  }

  void hostileSignInAnswers() {
    struct Case {
      const char* name;
      ScriptedReply reply;
      QString error;
    };
    // Each row is built to fail for one reason. The nested body is 100 opening and 100 closing
    // brackets, which is valid JSON, so only its depth can be refused. The large one is 102,400
    // spaces and "{}", 102,402 bytes against a limit of 65,536, and would parse if it were read. A
    // detail of 5000 characters is cut to 200, and a line break or tab in one becomes a space, so
    // a server cannot flood or break up the dialog.
    const Case cases[] = {
        {"HTML error page",
         {502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"},
         "Request failed (502): the server failed; try again later, or tell the server's administrator"},
        {"not JSON", {200, "<html>ok</html>", "text/html"}, "Request failed (200): the answer is not valid JSON"},
        {"nested",
         {200, QByteArray(100, '[') + QByteArray(100, ']')},
         "Request failed (200): the answer is nested too deeply"},
        {"long detail", {400, "{\"detail\":\"" + QByteArray(5000, 'x') + "\"}"}, QString(200, QLatin1Char('x'))},
        {"detail with line breaks", {400, R"({"detail":"a\nb\tc"})"}, "a b c"},
        {"too large",
         {200, QByteArray(100 * 1024, ' ') + "{}"},
         "The server's answer to the sign-in is larger than 64 KiB"},
    };
    for (const Case& c : cases) {
      Fixture f;
      f.server.script("POST", "/auth/login", c.reply);
      AuthController& auth = f.start();
      QVERIFY(f.settled());
      Awaited<void> done;
      auth.login(kEmail, kPassword, done.done());
      QVERIFY2(done.wait(), c.name);
      QVERIFY2(authRequestError(done.outcome->error()) == c.error,
               qPrintable(QString::fromLatin1(c.name) + ": " + authRequestError(done.outcome->error())));
    }
  }

  // A token goes into the Authorization header of every later request as it
  // is: one with a line break would let the server add headers of its own.
  // Only bearer tokens are taken; any other fails the sign-in, is stored
  // nowhere and is never sent.
  void onlyBearerTokensAreTaken() {
    struct Case {
      const char* name;
      QString token;
      QString fault;  // empty: taken
    };
    // The faults name the first thing wrong, with line breaks and spaces in words and other
    // characters by code point. "=" is allowed only as closing padding: "==" has nothing before it
    // and "ab=cd" goes on after it. The last two rows are the counter-check that the rule does not
    // refuse proper tokens.
    const Case cases[] = {
        {"CR LF and a header", QStringLiteral("tok\r\nX-Injected: 1"), "it holds a line break"},
        {"LF alone", QStringLiteral("tok\nX-Injected: 1"), "it holds a line break"},
        {"space", QStringLiteral("tok X"), "it holds a space"},
        {"byte outside ASCII", QStringLiteral("tok\u00e9"), "it holds the character U+00E9"},
        {"NUL", QString(QStringLiteral("tok") + QChar(0) + QStringLiteral("x")), "it holds the character U+0000"},
        {"colon", QStringLiteral("X-Injected:1"), "it holds the character U+003A"},
        {"empty", QString(), "it is empty"},
        {"padding only", QStringLiteral("=="), "it is only \"=\""},
        {"text after the padding", QStringLiteral("ab=cd"), "it goes on after its closing \"=\""},
        {"every bearer character", QStringLiteral("AZaz09-._~+/=="), {}},
        {"three-part token", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"), {}},
    };
    for (const Case& c : cases) {
      const QString row = QString::fromLatin1(c.name);
      // The rule is checked on its own first, then through a whole sign-in below, so a failure
      // shows whether the rule or its use is at fault.
      QCOMPARE(bearerTokenFault(c.token), c.fault.isEmpty() ? std::nullopt : std::optional<QString>(c.fault));
      Fixture f;
      AuthController& auth = f.start();
      QVERIFY(f.settled());
      // writeJson escapes the control characters, so the body stays valid JSON and the service
      // gets the token with its real line break after parsing. Pasted in raw, it would fail as bad
      // JSON and never reach the token check.
      f.server.script("POST", "/auth/login",
                      {200, QByteArray::fromStdString(
                                writeJson(Json{{"access_token", c.token.toStdString()}}, JsonLayout::compact))});
      // The stand-in server knows no such token: a token that is taken is
      // refused by its user query, after it was sent.
      f.server.script("GET", "/auth/me", {200, R"({"id":1,"email":"ada@example.org"})"});
      Awaited<void> done;
      auth.login(kEmail, kPassword, done.done());
      QVERIFY2(done.wait(), qPrintable(row));
      if (c.fault.isEmpty()) {
        QVERIFY2(done.ok(), qPrintable(row + ": " + done.errorText()));
        QCOMPARE(f.server.requestsTo("/auth/me").at(0).header("authorization"), "Bearer " + c.token.toUtf8());
        continue;
      }
      QVERIFY2(!done.ok(), qPrintable(row));
      QCOMPARE(auth.value().error, std::optional<QString>(refusedTokenText(c.fault)));
      QVERIFY2(!f.service->accessToken(), qPrintable(row));
      QVERIFY2(!f.store.entry(kTokenKey), qPrintable(row));
      // Nothing went out after the sign-in, so nothing carried the token.
      QCOMPARE(f.server.requests.size(), size_t(1));
      // Neither does the next request of the session.
      Awaited<AuthUser> me;
      // Without a token this query may still go out; the outcome is not checked, only that no
      // request carries either header.
      f.service->me(me.done());
      QVERIFY(me.wait());
      for (const auto& r : f.server.requests)
        QVERIFY2(!r.has("x-injected") && !r.has("authorization"), qPrintable(row));
    }
  }

  // A token read back at start-up was written by some build of this program,
  // perhaps one that took any token: it is sent only when it is a bearer
  // token, and otherwise deleted unsent, from the store and the preferences.
  void storedTokenThatIsNoBearerTokenIsDeleted() {
    const QByteArray injected = "tok\r\nX-Injected: 1";
    Fixture f;
    // Bound to the right server, so the token's own characters are the only reason left to drop
    // it.
    f.storeToken(f.server.base(), injected);
    f.start();
    QVERIFY(f.settled());
    QCOMPARE(f.controller->value(), AuthState::signedOut());
    QVERIFY(!f.service->accessToken());
    QVERIFY(!f.store.entry(kTokenKey));
    QVERIFY(f.server.requests.empty());
    Fixture g;
    // The second fixture takes the other way in: a token in the preferences has no server address
    // with it and would be moved to the store, so it must be checked before that move.
    g.prefs.setString(kTokenKey, QString::fromLatin1(injected));
    g.start();
    QVERIFY(g.settled());
    QCOMPARE(g.controller->value(), AuthState::signedOut());
    QVERIFY(!g.prefs.getString(kTokenKey));
    QVERIFY(!g.store.entry(kTokenKey));
    QVERIFY(g.server.requests.empty());
  }

  void signOutAlwaysDeletes() {
    Fixture f;
    AuthController& auth = f.start();
    QVERIFY(f.settled());
    // Both leftovers are planted after the start has settled, so the start cannot have cleared
    // them. Nobody is signed in either: sign-out must delete from both places without relying on a
    // token in memory.
    f.store.entries[kTokenKey] = QStringLiteral("left over");
    f.prefs.setString(kTokenKey, QStringLiteral("older"));
    Awaited<void> done;
    auth.logout(done.done());
    QVERIFY(done.wait() && done.ok());
    QCOMPARE(auth.value(), AuthState::signedOut());
    QVERIFY(!f.store.entry(kTokenKey));
    QVERIFY(!f.prefs.getString(kTokenKey));
  }

  void tokenInThePreferencesMovesOnce() {
    Fixture f;
    // Placed before start(), which is when the move happens. The old form is the bare token; the
    // moved entry is bound to the current server, as the check with storedTokenFor shows.
    f.prefs.setString(kTokenKey, QString::fromLatin1(ApiTestServer::tokenFor(kEmail)));
    f.start();
    QVERIFY(f.settled());
    QCOMPARE(f.controller->value().user, std::optional<AuthUser>(AuthUser{kEmail}));
    QVERIFY(!f.prefs.getString(kTokenKey));
    QCOMPARE(f.storedTokenFor(f.server.base()), std::optional<QString>(ApiTestServer::tokenFor(kEmail)));
    // A store that cannot be written keeps it where it was.
    Fixture g;
    // The preferences may be cleared only after the store has taken the token. Deleting first
    // would lose the only lasting copy when the write fails.
    g.store.failWrites = true;
    const QString legacy = QString::fromLatin1(ApiTestServer::tokenFor(kEmail));
    g.prefs.setString(kTokenKey, legacy);
    g.start();
    QVERIFY(g.settled());
    QCOMPARE(g.prefs.getString(kTokenKey), std::optional<QString>(legacy));
    // Signed in for this session all the same.
    QCOMPARE(g.controller->value().user, std::optional<AuthUser>(AuthUser{kEmail}));
    QVERIFY(g.service->sessionOnly());
  }

  void tokenStaysWithItsServer() {
    // A stored token of another server is never sent, and not kept.
    ApiTestServer other;
    Fixture g;
    // The test server makes its tokens from the e-mail address alone, so this one would be
    // accepted if it were sent. Only the address kept with it holds it back.
    g.storeToken(other.base(), ApiTestServer::tokenFor(kEmail));
    g.start();
    QVERIFY(g.settled());
    QCOMPARE(g.controller->value(), AuthState::signedOut());
    QVERIFY(g.server.requests.empty());
    QVERIFY(!g.store.entry(kTokenKey));
    // Neither is an entry this program did not write.
    Fixture h;
    // A bare text has no server address in it, so there is no telling who issued it, and it is
    // treated like a token of another server.
    h.store.entries[kTokenKey] = QStringLiteral("plain-token");
    h.start();
    QVERIFY(h.settled());
    QVERIFY(h.server.requests.empty());
  }
};

CORVANE_GUILESS_TEST_CLASS(AuthServiceTest)

}  // namespace
}  // namespace auth_service_test
#include "auth_service_test.moc"
