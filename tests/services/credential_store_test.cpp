// The platform credential store out of reach (no session bus, so no Secret
// Service), as on a machine without one: every operation fails with the
// store's reason instead of waiting, in the order asked for, always from the
// event loop; a completion whose context has gone is dropped and the
// operations after it still run.
#include <memory>
#include <optional>
#include <vector>

#include <QTest>

#include "services/credential_store.h"
#include "services/outcome.h"
#include "services/service_test_support.h"
#include "support/test_class.h"

namespace credential_store_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

const QString kKey = QStringLiteral("corvane_token");

// True when `outcome` failed with the store's own error, which names it.
template <typename T>
bool storeFailure(const Outcome<T>& outcome) {
  if (outcome.ok()) return false;
  try {
    std::rethrow_exception(outcome.error());
  } catch (const CredentialStoreError& e) {
    return QString::fromUtf8(e.what()).startsWith(QStringLiteral("Credential storage: "));
  } catch (...) {
  }
  return false;
}

class CredentialStoreTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
  }

  void everyOperationFailsInTurn() {
    KeychainCredentialStore store(QStringLiteral("CorvaneTestUnreachable"));
    QObject ctx;
    std::vector<int> finished;
    std::vector<bool> failedWithReason;
    auto note = [&](int op) {
      return [&, op](auto outcome) {
        finished.push_back(op);
        failedWithReason.push_back(storeFailure(outcome));
      };
    };
    store.read(kKey, &ctx, note(1));
    store.write(kKey, QStringLiteral("token"), &ctx, note(2));
    store.remove(kKey, &ctx, note(3));
    store.read(kKey, &ctx, note(4));
    QVERIFY(finished.empty());  // never inside the call
    QVERIFY(QTest::qWaitFor([&] { return finished.size() == 4; }, 60000));
    QCOMPARE(finished, (std::vector<int>{1, 2, 3, 4}));
    QCOMPARE(failedWithReason, (std::vector<bool>{true, true, true, true}));
  }

  void goneContextHearsNothingAndTheQueueGoesOn() {
    KeychainCredentialStore store(QStringLiteral("CorvaneTestUnreachable"));
    int heard = 0;
    auto gone = std::make_unique<QObject>();
    store.write(kKey, QStringLiteral("token"), gone.get(), [&](Outcome<void>) { ++heard; });
    store.read(kKey, gone.get(), [&](Outcome<std::optional<QString>>) { ++heard; });
    gone.reset();
    QObject ctx;
    Awaited<void> after;
    store.remove(kKey, &ctx, after.done());
    QVERIFY(after.wait());
    QVERIFY(storeFailure(*after.outcome));
    QCOMPARE(heard, 0);
  }
};

CORVANE_GUILESS_TEST_CLASS(CredentialStoreTest)

}  // namespace
}  // namespace credential_store_test
#include "credential_store_test.moc"
