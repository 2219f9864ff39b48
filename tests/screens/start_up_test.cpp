// Start-up: the API base address from the stored preference or the default,
// normalised.
#include <QTemporaryDir>
#include <QTest>

#include "providers/api_base.h"
#include "support/test_class.h"

namespace start_up_test {
namespace {

using namespace corvane;

class StartUpTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void normalisesTheAddress() {
    const QPair<QString, QString> cases[] = {
        {"", "http://127.0.0.1:8000"},
        {"   ", "http://127.0.0.1:8000"},
        {"/", "http://127.0.0.1:8000"},
        {"api.example.org", "http://api.example.org"},
        {" https://api.example.org/ ", "https://api.example.org"},
        {"http://10.0.0.2:9000//", "http://10.0.0.2:9000"},
        {"localhost:8000/v1/", "http://localhost:8000/v1"},
    };
    for (const auto& [in, out] : cases) QCOMPARE(normaliseApiBase(in), out);
  }

  void storedPreferenceOrDefault() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    QCOMPARE(initApiBase(prefs), defaultApiBase());
    // The build's default is a remote https server; blanks stored by the
    // user normalise to the loopback server.
    QVERIFY(defaultApiBase().startsWith(QStringLiteral("https://")));
    prefs.setString(QStringLiteral("corvane_api_base"), QStringLiteral("  "));
    QCOMPARE(initApiBase(prefs), QStringLiteral("http://127.0.0.1:8000"));
    prefs.setString(QStringLiteral("corvane_api_base"), QStringLiteral("cloud.example.org:443/"));
    QCOMPARE(initApiBase(prefs), QStringLiteral("http://cloud.example.org:443"));
  }
};

CORVANE_GUILESS_TEST_CLASS(StartUpTest)

}  // namespace
}  // namespace start_up_test
#include "start_up_test.moc"
