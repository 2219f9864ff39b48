// The sign-in state on an address change: a token issued by another server is
// dropped and the user signed out, whatever became of the stored address.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "providers/api_base.h"
#include "providers/app_state.h"
#include "providers/auth_providers.h"
#include "services/api_errors.h"
#include "services/service_test_support.h"
#include "support/sign_in_fixture.h"
#include "support/test_class.h"

namespace auth_providers_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using namespace corvane::testing::sign_in;

class AuthProvidersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void anotherServerDropsTheToken() {
    Fixture f;
    ApiTestServer other;
    other.addUser(kEmail, kPassword);
    AuthController& auth = f.start();
    QVERIFY(f.settled());
    Awaited<void> signedIn;
    auth.login(kEmail, kPassword, signedIn.done());
    QVERIFY(signedIn.wait() && signedIn.ok());

    // The same address again changes nothing.
    QCOMPARE(setApiBase(f.app.session.resolvedApiBase, f.scopePrefs, auth, f.server.base() + "/"), f.server.base());
    QVERIFY(auth.value().signedIn());
    QVERIFY(f.service->accessToken().has_value());

    // Another server: the token is dropped at once and deleted, the user signed out.
    QCOMPARE(setApiBase(f.app.session.resolvedApiBase, f.scopePrefs, auth, other.base()), other.base());
    QCOMPARE(auth.value(), AuthState::signedOut());
    QVERIFY(!f.service->accessToken());
    QVERIFY(QTest::qWaitFor([&] { return !f.store.entry(kTokenKey); }, 60000));
    QCOMPARE(f.scopePrefs.getString(kApiBaseKey), std::optional<QString>(other.base()));
    Awaited<AuthUser> me;
    f.service->me(me.done());
    QVERIFY(me.wait());
    QVERIFY(!other.requestsTo("/auth/me").empty());
    for (const auto& r : other.requests) QVERIFY(!r.has("authorization"));
  }

  void refusedAddressChangesNothing() {
    Fixture f;
    AuthController& auth = f.start();
    QVERIFY(f.settled());
    Awaited<void> signedIn;
    auth.login(kEmail, kPassword, signedIn.done());
    QVERIFY(signedIn.wait() && signedIn.ok());
    QVERIFY_THROWS_EXCEPTION(
        ApiException, setApiBase(f.app.session.resolvedApiBase, f.scopePrefs, auth, QStringLiteral("file:///tmp")));
    QCOMPARE(f.app.session.resolvedApiBase, f.server.base());
    QVERIFY(auth.value().signedIn());
  }

  // The address changes but cannot be stored: the change is reported, and
  // the old server's token goes all the same, since requests now go to the
  // new address.
  void unstoredAddressChangeStillDropsTheToken() {
    Fixture f;
    ApiTestServer other;
    QFile blocker(f.dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences unwritable(f.dir.filePath(QStringLiteral("not-a-folder/app.ini")));
    AppState app{unwritable, nullptr};
    app.session.resolvedApiBase = f.server.base();
    f.service = std::make_unique<AuthService>([&app] { return app.session.resolvedApiBase; }, f.http, f.store, f.prefs);
    f.controller = std::make_unique<AuthController>(*f.service);
    AuthController& auth = *f.controller;
    QVERIFY(f.settled());
    Awaited<void> signedIn;
    auth.login(kEmail, kPassword, signedIn.done());
    QVERIFY(signedIn.wait() && signedIn.ok());
    QVERIFY(f.store.entry(kTokenKey).has_value());

    QVERIFY_THROWS_EXCEPTION(PreferenceError, setApiBase(app.session.resolvedApiBase, unwritable, auth, other.base()));
    QCOMPARE(app.session.resolvedApiBase, other.base());
    QCOMPARE(auth.value(), AuthState::signedOut());
    QVERIFY(!f.service->accessToken());
    QVERIFY(QTest::qWaitFor([&] { return !f.store.entry(kTokenKey); }, 60000));
    // The service reads the address of `app`, which goes first.
    f.controller.reset();
    f.service.reset();
  }
};

CORVANE_GUILESS_TEST_CLASS(AuthProvidersTest)

}  // namespace
}  // namespace auth_providers_test
#include "auth_providers_test.moc"
