// The platform credential store through QtKeychain, against a real Secret
// Service (the wrapper starts a private one): entries written, read, replaced
// and deleted, operations kept in order, and a sign-in token moved out of the
// plain preferences into it.
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "providers/api_base.h"
#include "service_test_support.h"
#include "services/auth_service.h"
#include "services/credential_store.h"

using namespace corvane;
using namespace corvane::testing;

// Runs the store and the AuthService on top of it against the live keyring, each test making a
// store object of its own under one shared service name. Entries therefore outlive the object that
// wrote them, as they would across program starts, and a test has to use its own key or delete
// what it leaves for the next. The first step writes a probe entry and skips the run if that
// fails; the last one removes it.
class CredentialStoreKeyring : public QObject {
  Q_OBJECT

  // A service name of its own per run: nothing collides with real entries.
  QString service_ = QStringLiteral("CorvaneTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

  // Turns the asynchronous read into a plain call. A read that never completes gives the marker
  // text "<timeout>", because an empty optional would pass for "no such entry" in the checks for
  // deleted keys.
  std::optional<QString> read(KeychainCredentialStore& store, const QString& key) {
    Awaited<std::optional<QString>> r;
    QObject ctx;
    store.read(key, &ctx, r.done());
    if (!r.wait()) return QStringLiteral("<timeout>");
    return r.outcome->get();
  }

 private Q_SLOTS:
  void initTestCase() {
    KeychainCredentialStore store(service_);
    Awaited<void> w;
    QObject ctx;
    store.write(QStringLiteral("probe"), QStringLiteral("1"), &ctx, w.done());
    QVERIFY(w.wait(60000));
    // A skip here covers the whole class, so a machine without a Secret Service does not report
    // failures.
    if (!w.ok()) QSKIP(qPrintable(QStringLiteral("No Secret Service could be started: ") + w.errorText()));
  }

  void writeReadReplaceDelete() {
    KeychainCredentialStore store(service_);
    QObject ctx;
    const QString key = QStringLiteral("corvane_token");
    QCOMPARE(read(store, key), std::nullopt);
    Awaited<void> removedMissing;
    // Deleting a key that does not exist counts as success, so sign-out needs no look beforehand.
    store.remove(key, &ctx, removedMissing.done());
    QVERIFY(removedMissing.wait() && removedMissing.ok());

    // The second pass writes over the first value without deleting it, and its "ü" shows that text
    // outside ASCII comes back unchanged.
    for (const QString& value : {QStringLiteral("first"), QStringLiteral("second \u00fc")}) {
      Awaited<void> w;
      store.write(key, value, &ctx, w.done());
      QVERIFY(w.wait());
      QVERIFY2(w.ok(), qPrintable(w.errorText()));
      QCOMPARE(read(store, key), std::optional<QString>(value));
    }
    Awaited<void> removed;
    store.remove(key, &ctx, removed.done());
    QVERIFY(removed.wait() && removed.ok());
    QCOMPARE(read(store, key), std::nullopt);
  }

  void operationsKeepTheirOrder() {
    KeychainCredentialStore store(service_);
    QObject ctx;
    const QString key = QStringLiteral("ordered");
    std::vector<int> finished;
    // Asked for back to back: the delete must not land after the second write.
    store.write(key, QStringLiteral("a"), &ctx, [&](Outcome<void>) { finished.push_back(1); });
    store.remove(key, &ctx, [&](Outcome<void>) { finished.push_back(2); });
    store.write(key, QStringLiteral("b"), &ctx, [&](Outcome<void>) { finished.push_back(3); });
    QVERIFY(QTest::qWaitFor([&] { return finished.size() == 3; }, 60000));
    QCOMPARE(finished, (std::vector<int>{1, 2, 3}));
    // The last write wins: had the delete run late, the read would find nothing.
    QCOMPARE(read(store, key), std::optional<QString>("b"));
  }

  void tokenMovesOutOfThePreferences() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    prefs.setString(kTokenKey, QStringLiteral("legacy-token"));
    KeychainCredentialStore store(service_);
    // Needs no server behind it: loading only binds the token to this address.
    const QString base = QStringLiteral("http://127.0.0.1:8000");
    AuthService service([base] { return base; }, std::make_shared<HttpClient>(), store, prefs);
    Awaited<void> loaded;
    service.loadToken(loaded.done());
    QVERIFY(loaded.wait());
    QVERIFY2(loaded.ok(), qPrintable(loaded.errorText()));
    QCOMPARE(service.accessToken(), std::optional<QString>("legacy-token"));
    QVERIFY(!prefs.getString(kTokenKey));
    const auto stored = read(store, kTokenKey);
    QVERIFY(stored.has_value());
    QCOMPARE(decodeStoredToken(*stored), (std::optional<std::pair<QString, QString>>({base, "legacy-token"})));

    // The next start finds it in the protected store only.
    AuthService again([base] { return base; }, std::make_shared<HttpClient>(), store, prefs);
    Awaited<void> reloaded;
    again.loadToken(reloaded.done());
    QVERIFY(reloaded.wait() && reloaded.ok());
    QCOMPARE(again.accessToken(), std::optional<QString>("legacy-token"));

    Awaited<void> out;
    again.logout(out.done());
    QVERIFY(out.wait() && out.ok());
    QCOMPARE(read(store, kTokenKey), std::nullopt);
  }

  void cleanupTestCase() {
    KeychainCredentialStore store(service_);
    Awaited<void> r;
    QObject ctx;
    store.remove(QStringLiteral("probe"), &ctx, r.done());
    r.wait();
  }
};

QTEST_GUILESS_MAIN(CredentialStoreKeyring)
#include "credential_store_keyring.moc"
