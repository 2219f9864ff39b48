// The API base address: its normal form, the address resolved at start-up
// from the preferences, and the sign-in dialog's change of it.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "providers/api_base.h"
#include "services/api_errors.h"
#include "support/test_class.h"

namespace api_base_test {
namespace {

using namespace corvane;

class ApiBaseTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void normalisesTheAddress() {
    const QPair<QString, QString> cases[] = {
        {"", "http://127.0.0.1:8000"},
        {"   ", "http://127.0.0.1:8000"},
        {"///", "http://127.0.0.1:8000"},
        {"10.0.0.5:9000", "http://10.0.0.5:9000"},
        {"https://api.example.org", "https://api.example.org"},
        {" https://api.example.org/v1/// ", "https://api.example.org/v1"},
        {"host:1/", "http://host:1"},
        {"ftp://files.example.org/", "ftp://files.example.org"},  // kept; refused where it would be used
        {"my host", "http://my host"},
    };
    for (const auto& [in, out] : cases) QCOMPARE(normalizeApiBase(in), out);
  }

  void resolvesTheStoredAddress() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    QCOMPARE(initApiBase(prefs), defaultApiBase());
    // The build's default is a remote https server, never the loopback one.
    QVERIFY2(defaultApiBase().startsWith(QStringLiteral("https://")), qPrintable(defaultApiBase()));
    QVERIFY(defaultApiBase() != localApiBase());
    const QPair<QString, QString> stored[] = {
        {"  ", "http://127.0.0.1:8000"},  // blanks are not empty: the local server
        {"", defaultApiBase()},
        {"cloud.example.org/", "http://cloud.example.org"},
        {"file:///etc", defaultApiBase()},  // never a file address
    };
    for (const auto& [value, expected] : stored) {
      prefs.setString(kApiBaseKey, value);
      QCOMPARE(initApiBase(prefs), expected);
    }
  }

  void setApiBaseAppliesAndStores() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    QString resolved = localApiBase();
    QCOMPARE(setApiBase(resolved, prefs, QStringLiteral(" api.example.org:8443/ ")),
             QStringLiteral("http://api.example.org:8443"));
    QCOMPARE(resolved, QStringLiteral("http://api.example.org:8443"));
    QCOMPARE(prefs.getString(kApiBaseKey), std::optional<QString>(QStringLiteral("http://api.example.org:8443")));
    for (const char* refused : {"file:///etc/passwd", "ftp://x.example.org", "qrc:///x", "javascript://x"}) {
      QVERIFY_THROWS_EXCEPTION(ApiException, setApiBase(resolved, prefs, QString::fromLatin1(refused)));
      QCOMPARE(resolved, QStringLiteral("http://api.example.org:8443"));
      QCOMPARE(prefs.getString(kApiBaseKey), std::optional<QString>(QStringLiteral("http://api.example.org:8443")));
    }
  }

  // A store that cannot be written (its folder is a file): the new address is
  // in force for this session, and the caller learns it was not remembered.
  void unwritableStoreStillChangesTheAddress() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences prefs(dir.filePath(QStringLiteral("not-a-folder/prefs.ini")));
    QString resolved = localApiBase();
    QVERIFY_THROWS_EXCEPTION(PreferenceError, setApiBase(resolved, prefs, QStringLiteral("https://api.example.org/")));
    QCOMPARE(resolved, QStringLiteral("https://api.example.org"));
  }
};

CORVANE_GUILESS_TEST_CLASS(ApiBaseTest)

}  // namespace
}  // namespace api_base_test
#include "api_base_test.moc"
