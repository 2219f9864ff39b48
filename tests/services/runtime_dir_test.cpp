// The private runtime directory made when a session has none: set once,
// readable by its owner only, never a name that something else holds.
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "services/runtime_dir.h"
#include "support/test_class.h"

namespace runtime_dir_test {
namespace {

using namespace corvane;

// Runs ensurePrivateRuntimeDir on a fresh temporary base directory, with XDG_RUNTIME_DIR either
// unset or already set, and checks the returned path, the variable and what is on disk. The
// variable belongs to the whole process, so init() saves it and cleanup() puts it back around each
// test and data row. modeOf() gives the permission bits of a real directory and a negative value
// for anything else.
int modeOf(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so a link to a directory yields -2 here and not the mode of its
  // target.
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? static_cast<int>(st.st_mode & 07777) : -2;
}

class RuntimeDirTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { saved_ = qgetenv("XDG_RUNTIME_DIR"); }
  void cleanup() {
    // A null value means the variable was unset, which differs from set but empty.
    if (saved_.isNull()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", saved_);
    }
  }

  void setWhereMissingAndPrivate_data() {
    QTest::addColumn<QString>("before");  // what holds the name beforehand
    QTest::addColumn<bool>("sameName");   // the directory keeps the plain name
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("our directory, open to all") << "dir0755" << true;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("a link to a directory") << "link" << false;
  }
  void setWhereMissingAndPrivate() {
    QFETCH(QString, before);
    QFETCH(bool, sameName);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const std::string base = tmp.path().toStdString();
    // The plain name ends in the user's numeric id; it must match the one the function builds, or
    // the rows below would occupy a name it never tries.
    const std::string name = base + "/corvane-runtime-" + std::to_string(static_cast<unsigned long>(::getuid()));
    if (before == QLatin1String("dir0755")) {
      QVERIFY(::mkdir(name.c_str(), 0755) == 0);
    } else if (before == QLatin1String("file")) {
      QFile f(QString::fromStdString(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (before == QLatin1String("link")) {
      QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("elsewhere")));
      QVERIFY(::symlink((base + "/elsewhere").c_str(), name.c_str()) == 0);
    }
    qunsetenv("XDG_RUNTIME_DIR");

    const std::string dir = ensurePrivateRuntimeDir(base);
    QVERIFY(!dir.empty());
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR").toStdString(), dir);
    QCOMPARE(dir == name, sameName);
    // When the plain name is taken, the directory's name still begins with it and has something
    // added.
    QVERIFY(dir.rfind(name, 0) == 0);
    // The mask in modeOf keeps the set-id and sticky bits, so this demands exactly 0700, also for
    // the directory that began as 0755.
    QCOMPARE(modeOf(dir), 0700);
    // Called again it leaves the variable as it is.
    QVERIFY(ensurePrivateRuntimeDir(base).empty());
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR").toStdString(), dir);
  }

  void setVariableIsKept() {
    qputenv("XDG_RUNTIME_DIR", "/run/user/elsewhere");
    QTemporaryDir tmp;
    QVERIFY(ensurePrivateRuntimeDir(tmp.path().toStdString()).empty());
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), QByteArray("/run/user/elsewhere"));
    // An empty base shows that no directory was made either.
    QVERIFY(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  }

 private:
  QByteArray saved_;
};

CORVANE_GUILESS_TEST_CLASS(RuntimeDirTest)

}  // namespace
}  // namespace runtime_dir_test

#include "runtime_dir_test.moc"
