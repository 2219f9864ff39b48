// Projects through files and the cloud library, against the loopback test
// server, an in-memory credential store and scripted file dialogs: suggested
// names, dialogs and filters, atomic writes, the cloud calls with their exact
// success codes, and whole round trips (cloud and file) back to the original
// design.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QTest>

#include "support/cloud_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/test_class.h"
#include "support/watchdogs.h"
#include "api_test_server.h"
#include "models/project_file.h"
#include "service_test_support.h"
#include "services/api_errors.h"
#include "services/project_service.h"

namespace project_service_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using namespace corvane::testing::cloud;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class ProjectServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void safeNames() {
    const QPair<QString, QString> cases[] = {
        {"Motor a/b: c", "Motor a_b_ c"},
        {"   ", ""},
        {QStringLiteral("M\u00fcller \u7535\u673a"), "M_ller __"},
        {"x.y-z_1 ", "x.y-z_1"},
        {"tab\there", "tab_here"},
        {QStringLiteral("emoji \U0001F600"), "emoji __"},
    };
    for (const auto& [name, safe] : cases) QCOMPARE(ProjectService::safeName(name), safe);
  }

  void detailTexts() {
    const QPair<HttpResponse, QString> cases[] = {
        {{404, R"({"detail":"Project not found"})", "application/json"}, "Project not found"},
        {{422, R"({"detail":[{"msg":"bad"}]})", "application/json"},
         "Request failed (422): the server refused the request; the server may be of another version than this "
         "program"},
        {{500, "<html></html>", "text/html"},
         "Request failed (500): the server failed; try again later, or tell the server's administrator"},
        {{200, "", ""},
         "Request failed (200): the server answered with a status this request does not expect; check the Backend URL"},
    };
    for (const auto& [response, text] : cases) QCOMPARE(ProjectService::detail(response), text);
  }

  void savingOffersTheSafeName() {
    const QPair<QString, QString> cases[] = {{"Motor a/b: c", "Motor a_b_ c.motproj"}, {"   ", ".motproj"}};
    for (const auto& [name, suggested] : cases) {
      Fixture f;
      Awaited<std::optional<QString>> saved;
      f.service().saveToFile(f.session->buildProjectFile(name), saved.done());
      QVERIFY(saved.wait() && saved.ok());
      QCOMPARE(saved.outcome->value(), std::nullopt);  // cancelled: nothing written
      QCOMPARE(f.dialogs.asked.size(), size_t(1));
      QVERIFY(f.dialogs.asked[0].save);
      QCOMPARE(f.dialogs.asked[0].request.title, QStringLiteral("Save project"));
      QCOMPARE(f.dialogs.asked[0].request.suggestedName, suggested);
      QCOMPARE(f.dialogs.asked[0].request.extensions, QStringList{"motproj"});
    }
    QCOMPARE(fileDialogFilter({"motproj", "json"}), QStringLiteral("motproj, json (*.motproj *.json)"));
    QCOMPARE(fileDialogFilter({}), QStringLiteral("All files (*)"));
  }

  void fileRoundTripByteForByte() {
    Fixture f;
    f.editDesign(61.5);
    const ProjectFile original = f.session->buildProjectFile(QStringLiteral("Bench motor"));
    f.session->projectMetaProvider.setName(QStringLiteral("Bench motor"));
    f.dialogs.answers = {f.path("bench.motproj")};
    Awaited<std::optional<QString>> saved;
    f.service().saveToFile(original, saved.done());
    QVERIFY(saved.wait() && saved.ok());
    QCOMPARE(saved.outcome->value(), std::optional<QString>(f.path("bench.motproj")));
    const QByteArray bytes = readAll(f.path("bench.motproj"));
    QCOMPARE(bytes, QByteArray::fromStdString(original.toJsonString()));
    QVERIFY(QFile::copy(f.path("bench.motproj"), f.path("bench.json")));

    for (const char* name : {"bench.motproj", "bench.json"}) {
      f.session->newBlankProject();
      QVERIFY(!(f.session->buildProjectFile(QStringLiteral("Bench motor")) == original));
      f.dialogs.answers = {f.path(name)};
      Awaited<ProjectFile> opened;
      f.service().openFromFile(opened.done());
      QVERIFY(opened.wait());
      QVERIFY2(opened.ok(), qPrintable(opened.errorText()));
      f.session->applyProjectFile(opened.outcome->value());
      QCOMPARE(f.session->buildProjectFile(QStringLiteral("Bench motor")), original);
      QCOMPARE(f.session->projectMetaProvider.value(), (ProjectMeta{"Bench motor", std::nullopt}));
      QCOMPARE(f.dialogs.asked.back().request.extensions, (QStringList{"motproj", "json"}));
    }
    // Saved again, byte for byte the same.
    f.dialogs.answers = {f.path("again.motproj")};
    Awaited<std::optional<QString>> again;
    f.service().saveToFile(f.session->buildProjectFile(QStringLiteral("Bench motor")), again.done());
    QVERIFY(again.wait() && again.ok());
    QCOMPARE(readAll(f.path("again.motproj")), bytes);
  }

  // Every dialog starts in the folder of the last file or folder chosen in
  // any of them, kept in the preferences; at first, after a cancelled dialog
  // and when that folder has gone, in the home folder.
  void dialogsStartInTheLastFolderChosen() {
    Fixture f;
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("designs/old")));
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("maps")));
    const QString designs = f.path("designs");
    const QString old = f.path("designs/old");
    const QString maps = f.path("maps");
    QVERIFY(writeAll(f.path("designs/old/a.motproj"), QByteArray::fromStdString(ProjectFile{}.toJsonString())));
    struct Row {
      const char* name;
      std::function<void()> ask;  // one dialog, answered with `answer`
      std::optional<QString> answer;
      QString startedIn;  // where that dialog started
      QString kept;       // the preference after it
    };
    const auto open = [&] {
      Awaited<ProjectFile> opened;
      f.service().openFromFile(opened.done());
      QVERIFY(opened.wait());
    };
    const auto save = [&] {
      Awaited<std::optional<QString>> saved;
      f.service().saveToFile(ProjectFile{}, saved.done());
      QVERIFY(saved.wait());
    };
    const auto folder = [&] {
      Awaited<int> written;
      f.service().shareMultiple({{"A", "image/png", "a.png"}}, written.done());
      QVERIFY(written.wait());
    };
    const Row rows[] = {
        {"first open: home", open, std::nullopt, QDir::homePath(), QString()},
        {"open in designs/old", open, f.path("designs/old/a.motproj"), QDir::homePath(), old},
        {"save starts there", save, f.path("designs/b.motproj"), old, designs},
        {"cancelled: kept", save, std::nullopt, designs, designs},
        {"a folder chosen is kept itself", folder, maps, designs, maps},
        {"export starts there", open, std::nullopt, maps, maps},
    };
    for (const Row& r : rows) {
      f.dialogs.answers = {r.answer};
      r.ask();
      QVERIFY2(!f.dialogs.asked.empty(), r.name);
      QCOMPARE(f.dialogs.asked.back().request.folder, r.startedIn);
      QCOMPARE(f.prefs.getString(kLastFolderKey).value_or(QString()), r.kept);
    }
    // The folder has gone: home again; a new start reads the preference.
    QVERIFY(QDir(maps).removeRecursively());
    f.dialogs.answers = {std::nullopt};
    open();
    QCOMPARE(f.dialogs.asked.back().request.folder, QDir::homePath());
    QCOMPARE(f.service().startFolder(), QDir::homePath());
    QVERIFY(f.prefs.setString(kLastFolderKey, designs));
    Fixture again;
    again.service().setFolderMemory(&f.prefs);
    QCOMPARE(again.service().startFolder(), designs);
  }

  void filesThatDoNotOpen() {
    Fixture f;
    f.editDesign(70.0);
    const ProjectFile before = f.session->buildProjectFile(QStringLiteral("x"));
    Json newer = ProjectFile{}.toJson();
    newer["format_version"] = 2;
    QVERIFY(writeAll(f.path("newer.motproj"), QByteArray::fromStdString(writeJson(newer))));
    QVERIFY(writeAll(f.path("latin1.motproj"), "{\"name\": \"M\xfcller\"}"));
    QVERIFY(writeAll(f.path("html.json"), "<html></html>"));
    struct Case {
      std::optional<QString> path;
      QString error;
    };
    const Case cases[] = {
        {std::nullopt, "No file selected"},
        {QString(), "No file selected"},
        {f.path("newer.motproj"), "newer.motproj: Unsupported project format version 2"},
        {f.path("latin1.motproj"), "latin1.motproj is not UTF-8 text"},
        {f.path("missing.motproj"), "Could not read missing.motproj: no such file"},
        {f.path("html.json"), "html.json: Not valid JSON (at byte ..."},
    };
    for (const Case& c : cases) {
      f.dialogs.answers = {c.path};
      Awaited<ProjectFile> opened;
      f.service().openFromFile(opened.done());
      QVERIFY(opened.wait());
      QVERIFY(!opened.ok());
      // Named by the file's own name, never by its folder.
      const QString text = opened.errorText();
      QVERIFY2(!text.contains(f.dir.path()), qPrintable(text));
      if (c.error.endsWith(QLatin1String("..."))) {
        QVERIFY2(text.startsWith(c.error.chopped(3)), qPrintable(text));
      } else {
        QCOMPARE(text, c.error);
      }
      // Nothing was applied.
      QCOMPARE(f.session->buildProjectFile(QStringLiteral("x")), before);
    }
  }

  // Files that are not project files of a sane size: refused by what they
  // are or by their size before they are read whole, parsed off the UI thread
  // with the nesting limit when they are read, and never at the cost of
  // unbounded memory or a frozen window.
  void hostileFiles() {
    Fixture f;
    const QString deepPath = f.path("deep.motproj");
    QVERIFY(writeAll(deepPath, "{\"geometry\": " + QByteArray(20'000'000, '[')));
    QVERIFY(writeAll(f.path("nested.motproj"),
                     "{\"geometry\": " + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}"));
    {
      QByteArray flat = "[";
      flat.reserve(60'000'010);
      while (flat.size() < 60'000'000) flat += "0,0,0,0,0,0,0,0,0,0,";
      flat += "0]";
      QVERIFY(writeAll(f.path("flat.motproj"), flat));
      QVERIFY(writeAll(f.path("list.motproj"), flat.left(899'999) + "0]"));
    }
    const QByteArray whole = QByteArray::fromStdString(ProjectFile{}.toJsonString());
    QVERIFY(writeAll(f.path("truncated.motproj"), whole.left(whole.size() / 2)));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), f.path("zero.motproj")));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("folder.motproj")));
    QVERIFY(mkfifo(QFile::encodeName(f.path("pipe.motproj")).constData(), 0600) == 0);

    const QString tooLarge = QStringLiteral(" is too large for a project file (more than 1 MiB)");
    const QString notRegular = QStringLiteral(" is not a regular file");
    struct Case {
      QString path;
      QString error;  // exact text; a prefix when it ends with "..."
    };
    const Case cases[] = {
        {QStringLiteral("/dev/zero"), QStringLiteral("zero") + notRegular},
        {f.path("zero.motproj"), QStringLiteral("zero.motproj") + notRegular},
        {f.path("folder.motproj"), QStringLiteral("folder.motproj") + notRegular},
        {f.path("pipe.motproj"), QStringLiteral("pipe.motproj") + notRegular},
        {deepPath, QStringLiteral("deep.motproj") + tooLarge},
        {f.path("flat.motproj"), QStringLiteral("flat.motproj") + tooLarge},
        {f.path("nested.motproj"), QStringLiteral("nested.motproj: Nested deeper than 64 levels")},
        {f.path("list.motproj"), QStringLiteral("list.motproj: Type error: \"project\" must be a JSON object")},
        {f.path("truncated.motproj"), QStringLiteral("truncated.motproj: Not valid JSON (at byte ...")},
    };
    const ProjectFile before = f.session->buildProjectFile(QStringLiteral("x"));
    for (const Case& c : cases) {
      PeakMemory memory;
      const int uiReads = projectReadsOnUiThread();
      f.dialogs.answers = {c.path};
      Awaited<ProjectFile> opened;
      f.service().openFromFile(opened.done());
      QVERIFY2(opened.waitLive(60000), qPrintable(c.path));
      QVERIFY2(!opened.ok(), qPrintable(c.path));
      const QString text = opened.errorText();
      const bool matches =
          c.error.endsWith(QLatin1String("...")) ? text.startsWith(c.error.chopped(3)) : text == c.error;
      QVERIFY2(matches, qPrintable(c.path + ": " + text));
      // A parsed flat list of one-digit numbers takes 16 bytes for every 2
      // bytes of text: the bound is that many times the cap, plus what any
      // open costs.
      QVERIFY2(!corvane::testing::peakMemoryIsTheProgramsOwn() || memory.growth() <= (24 + 24) * 1024 * 1024,
               qPrintable(c.path + QStringLiteral(": peak grew by %1 MiB").arg(memory.growth() >> 20)));
      // The file was read and parsed on the pool, never on the UI thread.
      QVERIFY2(projectReadsOnUiThread() == uiReads, qPrintable(c.path));
      QCOMPARE(f.session->buildProjectFile(QStringLiteral("x")), before);
    }
  }

  // The names beside a target after every way of writing it (a save with
  // its dialog, a save to the known path, an export, an export of several):
  // the user's own copies stay, however much they look like a temporary
  // file and however old; only a temporary file of a killed save of this
  // program, old enough that no save still running can be writing it, goes.
  void savesAndExportsRemoveOnlyTheirOwnLeftovers() {
    enum class Way { saveWithDialog, saveToPath, exportOne, exportMany };
    struct Target {
      Way way;
      const char* name;
    };
    struct Beside {
      QString name;  // "%1" for the target's name
      bool old;      // two minutes untouched
      bool removed;
    };
    const QString ours = QStringLiteral(".%1.corvane-save-Ab3dE9xYz012.tmp");
    const Beside beside[] = {
        {"%1.backup", true, false},
        {"%1.Backup", true, false},
        {"%1.old001", true, false},
        {"%1.150524", true, false},
        {"%1.Ab3dE9", true, false},  // the look of another writer's temporary file
        {"%1.bak", true, false},
        {"%1~", true, false},
        {".%1.corvane-save-Ab3dE9.tmp", true, false},  // too short a random part
        {".%1.corvane-save-Ab3dE9xYz012.tmp.keep", true, false},
        {".%1.corvane-save-Ab3-E9xYz012.tmp", true, false},
        {"x%1.corvane-save-Ab3dE9xYz012.tmp", true, false},
        {".%1.corvane-save-Young1234567.tmp", false, false},  // a save under way
        {ours, true, true},
        {".%1.corvane-save-000000000000.tmp", true, true},
    };
    const Target targets[] = {{Way::saveWithDialog, "design.motproj"},
                              {Way::saveToPath, "design.motproj"},
                              {Way::exportOne, "map_torque.png"},
                              {Way::exportMany, "map_torque.png"}};
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-2 * kSaveLeftoverAgeS);
    for (const Target& t : targets) {
      Fixture f;
      const QString name = QString::fromLatin1(t.name);
      // A folder of its own: the fixture keeps its settings beside it.
      QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("d")));
      const QDir d(f.dir.filePath(QStringLiteral("d")));
      const auto at = [&](const QString& n) { return d.filePath(n); };
      for (const Beside& b : beside) {
        const QString n = b.name.arg(name);
        QFile file(at(n));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("user's") == 6);
        file.flush();  // the write's own time first, then the one the test sets
        if (b.old) QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
      }
      // A folder and a link of a leftover's name are nobody's temporary file.
      const QString folder = QStringLiteral(".%1.corvane-save-Folder123456.tmp").arg(name);
      const QString link = QStringLiteral(".%1.corvane-save-Link12345678.tmp").arg(name);
      QVERIFY(QDir(d.path()).mkdir(folder));
      QVERIFY(QFile::link(at(name + QStringLiteral(".backup")), at(link)));

      switch (t.way) {
        case Way::saveWithDialog: {
          f.dialogs.answers = {at(name)};
          Awaited<std::optional<QString>> saved;
          f.service().saveToFile(ProjectFile{}, saved.done());
          QVERIFY(saved.wait() && saved.ok());
          break;
        }
        case Way::saveToPath: {
          Awaited<QString> saved;
          f.service().saveToPath(ProjectFile{}, at(name), saved.done());
          QVERIFY(saved.wait() && saved.ok());
          break;
        }
        case Way::exportOne: {
          f.dialogs.answers = {at(name)};
          Awaited<int> exported;
          f.service().shareBytes(name, "PNG", QStringLiteral("image/png"), exported.done());
          QVERIFY(exported.wait() && exported.ok());
          break;
        }
        case Way::exportMany: {
          f.dialogs.answers = {d.path()};
          Awaited<int> exported;
          f.service().shareMultiple({{"PNG", "image/png", name}}, exported.done());
          QVERIFY(exported.wait() && exported.ok());
          break;
        }
      }
      QVERIFY(QFileInfo(at(name)).isFile());
      QStringList expected = {name, folder, link};
      for (const Beside& b : beside) {
        const QString n = b.name.arg(name);
        if (!b.removed) expected << n;
      }
      QStringList listed = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      expected.sort();
      listed.sort();
      QCOMPARE(listed, expected);
      for (const QString& n : expected) {
        if (n != name && n != folder && n != link) QCOMPARE(readAll(at(n)), QByteArray("user's"));
      }
    }
  }

  // Killed at any moment of a save, the target is its old content or its
  // new one, whole; what a killed save leaves is its own temporary file
  // alone, which the next save of that target removes once it is old.
  void killedSavesLeaveTheOldOrTheNewFile() {
    Fixture f;
    const QString target = f.path("design.motproj");
    const QByteArray before(1 << 20, 'a');
    const QByteArray after(1 << 20, 'b');
    QVERIFY(writeAll(target, before));
    int torn = 0, lost = 0, leftovers = 0, replaced = 0;
    constexpr int kKills = 40;
    for (int i = 0; i < kKills; ++i) {
      int ready[2];
      QCOMPARE(::pipe(ready), 0);
      const pid_t child = ::fork();
      QVERIFY(child >= 0);
      if (child == 0) {
        ::close(ready[0]);
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1) ::_exit(2);
        // Saves over and over until killed.
        for (;;) {
          try {
            writeFileAtomically(target, after);
          } catch (...) {
            ::_exit(3);
          }
        }
      }
      ::close(ready[1]);
      char go = 0;
      QCOMPARE(::read(ready[0], &go, 1), ssize_t(1));
      ::close(ready[0]);
      // Killed at a different point of its saves each time (what is
      // counted holds wherever that is).
      ::usleep(static_cast<useconds_t>(i) * 5000);
      ::kill(child, SIGKILL);
      int status = 0;
      QCOMPARE(::waitpid(child, &status, 0), child);
      QVERIFY(WIFSIGNALED(status));
      const QByteArray now = readAll(target);
      if (now == QByteArray("<unreadable>"))
        ++lost;
      else if (now != before && now != after)
        ++torn;
      else if (now == after)
        ++replaced;
      QDir dir(f.dir.path());
      const QStringList beside = dir.entryList(QDir::Files | QDir::Hidden);
      for (const QString& name : beside) {
        if (name == QStringLiteral("design.motproj")) continue;
        QVERIFY2(isSaveLeftover(QStringLiteral("design.motproj"), name), qPrintable(name));
        ++leftovers;
        QFile left(dir.filePath(name));
        QVERIFY(left.open(QIODevice::ReadWrite));
        QVERIFY(left.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-2 * kSaveLeftoverAgeS),
                                 QFileDevice::FileModificationTime));
      }
      writeAll(target, before);
      QCOMPARE(removeSaveLeftovers(target), static_cast<int>(beside.size()) - 1);
    }
    qInfo("%d kills: %d torn, %d lost, %d temporary files left (all removed by the next save), %d after a rename",
          kKills, torn, lost, leftovers, replaced);
    QCOMPARE(torn, 0);
    QCOMPARE(lost, 0);
  }

  void failedSaveLeavesTheOldFile() {
    Fixture f;
    const QString target = f.path("kept.motproj");
    QVERIFY(writeAll(target, "old content"));
    // A file size limit below the project's size makes the write itself fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 256;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    f.dialogs.answers = {target};
    Awaited<std::optional<QString>> result;
    f.service().saveToFile(ProjectFile{}, result.done());
    const bool waited = result.wait();
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(waited);
    QVERIFY(result.failedWith<ProjectException>());
    QVERIFY2(result.errorText().startsWith(QStringLiteral("Could not write kept.motproj: ")),
             qPrintable(result.errorText()));
    QCOMPARE(readAll(target), QByteArray("old content"));
    // No temporary file left behind.
    QCOMPARE(QDir(f.dir.path()).entryList({"kept.motproj*"}, QDir::Files | QDir::Hidden), QStringList{"kept.motproj"});

    // A folder that does not exist.
    f.dialogs.answers = {f.path("no/such/dir/x.motproj")};
    Awaited<std::optional<QString>> nowhere;
    f.service().saveToFile(ProjectFile{}, nowhere.done());
    QVERIFY(nowhere.wait());
    QVERIFY(nowhere.failedWith<ProjectException>());
  }

  void exports() {
    Fixture f;
    f.dialogs.answers = {f.path("out.csv"), f.path("README"), std::nullopt};
    Awaited<int> one, two, cancelled;
    f.service().shareBytes(QStringLiteral("results.csv"), "a,b\n", QStringLiteral("text/csv"), one.done());
    QVERIFY(one.wait() && one.ok());
    QCOMPARE(one.outcome->value(), 1);
    f.service().shareBytes(QStringLiteral("README"), "plain", QStringLiteral("text/plain"), two.done());
    QVERIFY(two.wait() && two.ok());
    QCOMPARE(two.outcome->value(), 1);
    // A dialog closed without a choice writes nothing and says so.
    f.service().shareBytes(QStringLiteral("gone.csv"), "x", QStringLiteral("text/csv"), cancelled.done());
    QVERIFY(cancelled.wait() && cancelled.ok());
    QCOMPARE(cancelled.outcome->value(), 0);
    QVERIFY(!QFile::exists(f.path("gone.csv")));
    QCOMPARE(f.dialogs.asked[0].request.title, QStringLiteral("Export"));
    QCOMPARE(f.dialogs.asked[0].request.suggestedName, QStringLiteral("results.csv"));
    QCOMPARE(f.dialogs.asked[0].request.extensions, QStringList{"csv"});
    QCOMPARE(f.dialogs.asked[1].request.extensions, QStringList{});  // any file type
    QCOMPARE(readAll(f.path("out.csv")), QByteArray("a,b\n"));
    QCOMPARE(readAll(f.path("README")), QByteArray("plain"));

    // Several: one folder dialog, every file under its own name in it (an
    // old file of that name replaced); closed without a choice, nothing.
    struct Many {
      const char* name;
      std::optional<QString> folder;
      int written;
    };
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("maps")));
    QFile old(f.path("maps/b.png"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    for (const Many& m : {Many{"folder", f.path("maps"), 3}, Many{"cancelled", std::nullopt, 0}}) {
      f.dialogs.asked.clear();
      f.dialogs.answers = {m.folder};
      Awaited<int> many;
      f.service().shareMultiple({{"A", "image/png", "a.png"}, {"B", "image/png", "b.png"}, {"C", "image/png", "c.png"}},
                                many.done());
      QVERIFY2(many.wait() && many.ok(), m.name);
      QCOMPARE(many.outcome->value(), m.written);
      QCOMPARE(f.dialogs.asked.size(), size_t(1));
      QVERIFY(f.dialogs.asked[0].folder);
      QCOMPARE(f.dialogs.asked[0].request.title, QStringLiteral("Export 3 files to a folder"));
    }
    QCOMPARE(readAll(f.path("maps/a.png")), QByteArray("A"));
    QCOMPARE(readAll(f.path("maps/b.png")), QByteArray("B"));
    QCOMPARE(readAll(f.path("maps/c.png")), QByteArray("C"));
    // A file that cannot be written (a folder of its name) fails naming it.
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("maps/c.png.d")));
    f.dialogs.answers = {f.path("maps")};
    Awaited<int> blocked;
    f.service().shareMultiple({{"D", "image/png", "c.png.d"}}, blocked.done());
    QVERIFY(blocked.wait() && !blocked.ok());
    QVERIFY2(blocked.outcome->errorText().contains(QStringLiteral("c.png.d")),
             qPrintable(blocked.outcome->errorText()));
    f.dialogs.asked.clear();
    Awaited<int> none;
    f.service().shareMultiple({}, none.done());
    QVERIFY(none.wait() && none.ok());
    QCOMPARE(none.outcome->value(), 0);
    QVERIFY(f.dialogs.asked.empty());
  }

  void cloudRoundTrip() {
    Fixture f;
    QVERIFY(f.signIn());
    // The default design goes to the cloud.
    const ProjectFile original = f.session->buildProjectFile(QStringLiteral("Cloud motor"));
    QCOMPARE(original, ProjectFile{}.copyWith({.name = "Cloud motor"}));

    // First save: POST, the identifier goes to the open project.
    f.session->projectMetaProvider.setName(QStringLiteral("Cloud motor"));
    Awaited<int> created;
    f.service().syncCloud(f.session->buildProjectFile(QStringLiteral("Cloud motor")), created.done());
    QVERIFY(created.wait());
    QVERIFY2(created.ok(), qPrintable(created.errorText()));
    const int id = created.outcome->value();
    f.session->projectMetaProvider.setCloudId(id);
    std::vector<RecordedRequest> posts;
    for (const auto& r : f.server.requestsTo("/projects")) {
      if (r.method == "POST") posts.push_back(r);
    }
    QCOMPARE(posts.size(), size_t(1));
    QCOMPARE(posts[0].method, QByteArray("POST"));
    QCOMPARE(posts[0].header("authorization"), "Bearer " + ApiTestServer::tokenFor(kEmail));
    const Json body = posts[0].json();
    QCOMPARE(body.begin().key(), std::string("name"));
    QVERIFY(body["name"] == Json("Cloud motor"));
    QVERIFY(body["data"] == original.toJson());
    QVERIFY(!body["data"].contains("cloud_id"));

    // Next save of the same project: PUT to its identifier.
    Awaited<int> updated;
    f.service().syncCloud(f.session->buildProjectFile(QStringLiteral("Cloud motor")), updated.done());
    QVERIFY(updated.wait() && updated.ok());
    QCOMPARE(updated.outcome->value(), id);
    const QByteArray itemPath = "/projects/" + QByteArray::number(id);
    QCOMPARE(f.server.requestsTo(itemPath).size(), size_t(1));
    QCOMPARE(f.server.requestsTo(itemPath)[0].method, QByteArray("PUT"));
    QVERIFY(!f.server.requestsTo(itemPath)[0].json()["data"].contains("cloud_id"));

    // Change the design, open the cloud copy: the original, field for field.
    f.editDesign(90.0);
    f.session->projectMetaProvider.setName(QStringLiteral("Changed"));
    Awaited<ProjectFile> loaded;
    f.service().loadCloud(id, loaded.done());
    QVERIFY(loaded.wait());
    QVERIFY2(loaded.ok(), qPrintable(loaded.errorText()));
    QCOMPARE(loaded.outcome->value().cloudId, std::optional<int>(id));
    f.session->applyProjectFile(loaded.outcome->value());
    QCOMPARE(f.session->buildProjectFile(QStringLiteral("Cloud motor")), original.copyWith({.cloudId = id}));
    QCOMPARE(f.session->projectMetaProvider.value(), (ProjectMeta{"Cloud motor", id}));

    // Opening a file without identifier clears it: the next save creates a new entry.
    f.session->applyProjectFile(original);
    QCOMPARE(f.session->projectMetaProvider.value().cloudId, std::nullopt);

    // The list shows it; delete answers 204.
    QVERIFY(QTest::qWaitFor([&] { return f.session->cloudProjectsProvider.value().hasValue(); }, 60000));
    Awaited<void> refreshed;
    f.session->cloudProjectsProvider.refresh(refreshed.done());
    QVERIFY(refreshed.wait() && refreshed.ok());
    const auto& list = *f.session->cloudProjectsProvider.value().data;
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list[0].id, id);
    QCOMPARE(list[0].name, QStringLiteral("Cloud motor"));
    QVERIFY(list[0].updatedAt.isValid());
    Awaited<void> removed;
    f.session->cloudProjectsProvider.remove(id, removed.done());
    QVERIFY(removed.wait() && removed.ok());
    QVERIFY(f.session->cloudProjectsProvider.value().hasValue());
    QVERIFY(f.session->cloudProjectsProvider.value().data->empty());
  }

  // A cloud save cut off at each point of its exchange, then saved again
  // with the project's creation key (as the window keeps it until the
  // identifier arrives): one project on the server whatever was lost, holding
  // the last save. A server that ignores the key, or a save without one,
  // shows the duplicate the key prevents. A lost answer is cut by a
  // reset before its last byte, so no time-out is waited for.
  void repeatedCloudSavesMakeOneProject() {
    struct Case {
      const char* name;
      int refusedBeforeCreating;  // 503 answers without creating
      int lostAfterCreating;      // projects created whose answer never comes
      bool keyed;
      bool serverHonoursKeys;
      std::size_t projects;  // on the server after the last save
    };
    const Case cases[] = {
        {"answered", 0, 0, true, true, 1},
        {"refused before creating", 1, 0, true, true, 1},
        {"answer lost after creating", 0, 1, true, true, 1},
        {"answer lost twice", 0, 2, true, true, 1},
        {"refused, then lost", 1, 1, true, true, 1},
        {"answer lost, no key sent", 0, 1, false, true, 2},
        {"answer lost, key ignored by the server", 0, 1, true, false, 2},
    };
    for (const Case& c : cases) {
      Fixture f;
      QVERIFY(f.signIn());
      ProjectService service(f.session->authServiceProvider, f.session->http, f.dialogs, nullptr, ProjectLimits{});
      f.server.honourIdempotencyKeys = c.serverHonoursKeys;
      f.server.loseCreateAnswers = c.lostAfterCreating;
      if (c.refusedBeforeCreating > 0)
        f.server.script("POST", "/projects", {503, R"({"detail":"Try again"})"}, c.refusedBeforeCreating);
      const QString key = c.keyed ? f.session->projectMetaProvider.cloudCreateKey() : QString();
      const int attempts = 1 + c.refusedBeforeCreating + c.lostAfterCreating;
      std::optional<int> id;
      for (int attempt = 0; attempt < attempts; ++attempt) {
        const ProjectFile file = f.session->buildProjectFile(QStringLiteral("Try %1").arg(attempt));
        Awaited<int> saved;
        service.syncCloud(file, saved.done(), key);
        QVERIFY2(saved.wait(), c.name);
        QVERIFY2(saved.ok() == (attempt == attempts - 1),
                 qPrintable(QStringLiteral("%1, attempt %2: %3")
                                .arg(QString::fromLatin1(c.name))
                                .arg(attempt)
                                .arg(saved.ok() ? QStringLiteral("saved") : saved.errorText())));
        if (saved.ok()) id = saved.outcome->value();
      }
      QVERIFY2(id, c.name);
      QVERIFY2(f.server.projects.size() == c.projects,
               qPrintable(QStringLiteral("%1: %2 projects").arg(c.name).arg(f.server.projects.size())));
      QVERIFY(f.server.projects.count(*id));
      const std::string last = "Try " + std::to_string(attempts - 1);
      QCOMPARE(f.server.projects.at(*id).name, last);
      // The key is the same on every repeat, and ends with the identifier.
      if (c.keyed) {
        for (const auto& r : f.server.requestsTo("/projects")) {
          if (r.method == "POST") QCOMPARE(QString::fromUtf8(r.header("idempotency-key")), key);
        }
        QCOMPARE(f.session->projectMetaProvider.cloudCreateKey(), key);
        f.session->projectMetaProvider.setCloudId(*id);
        QVERIFY(f.session->projectMetaProvider.cloudCreateKey() != key);
      }
    }
  }

  void exactSuccessCodes() {
    struct Case {
      const char* name;
      QByteArray method, path;
      ScriptedReply reply;
      QString error;
    };
    const Case cases[] = {
        {.name = "POST 200",
         .method = "POST",
         .path = "/projects",
         .reply = {200, R"({"id":3})"},
         .error = "Request failed (200): the server answered with a status this request does not expect; check the "
                  "Backend URL"},
        {.name = "PUT 201",
         .method = "PUT",
         .path = "/projects/9",
         .reply = {201, R"({"id":9})"},
         .error = "Request failed (201): the server answered with a status this request does not expect; check the "
                  "Backend URL"},
        {.name = "DELETE 200",
         .method = "DELETE",
         .path = "/projects/9",
         .reply = {200, "{}"},
         .error = "Request failed (200): the server answered with a status this request does not expect; check the "
                  "Backend URL"},
        {.name = "GET 404",
         .method = "GET",
         .path = "/projects/9",
         .reply = {404, R"({"detail":"Project not found"})"},
         .error = "Project not found"},
        {.name = "list 401",
         .method = "GET",
         .path = "/projects",
         .reply = {401, R"({"detail":"Not authenticated"})"},
         .error = "Not authenticated"},
    };
    for (const Case& c : cases) {
      Fixture f;
      QVERIFY(f.signIn());
      f.server.script(c.method, c.path, c.reply);
      Awaited<void> done;
      auto finish = [&](auto outcome) {
        done.done()(outcome.ok() ? Outcome<void>::success() : Outcome<void>::failure(outcome.error()));
      };
      if (c.method == "POST") {
        f.service().syncCloud(ProjectFile{}, [&](Outcome<int> o) { finish(o); });
      } else if (c.method == "PUT") {
        f.service().syncCloud(ProjectFile{}.copyWith({.cloudId = 9}), [&](Outcome<int> o) { finish(o); });
      } else if (c.method == "DELETE") {
        f.service().deleteCloud(9, done.done());
      } else if (c.path == "/projects") {
        f.service().listCloud([&](Outcome<CloudProjectList> o) { finish(o); });
      } else {
        f.service().loadCloud(9, [&](Outcome<ProjectFile> o) { finish(o); });
      }
      QVERIFY2(done.wait(), c.name);
      QVERIFY2(done.failedWith<ProjectException>(), c.name);
      QVERIFY2(done.errorText() == c.error, qPrintable(done.errorText()));
    }
  }

  void answersOfTheWrongShape() {
    const Json project = ProjectFile{}.toJson();
    Json newer = project;
    newer["format_version"] = 2;
    struct Case {
      const char* name;
      QByteArray path;
      QByteArray body;
    };
    const Case cases[] = {
        {"list is an object", "/projects", R"({"items":[]})"},
        {"element not an object", "/projects", R"([1])"},
        {"id not an integer", "/projects", R"([{"id":"1","name":"a","updated_at":"2026-01-01T00:00:00Z"}])"},
        {"unparsable date", "/projects", R"([{"id":1,"name":"a","updated_at":"yesterday"}])"},
        {"data not an object", "/projects/4", R"({"id":4,"name":"a","data":[]})"},
        {"name missing", "/projects/4", "{\"id\":4,\"data\":" + compact(project) + "}"},
        {"newer project", "/projects/4", "{\"id\":4,\"name\":\"a\",\"data\":" + compact(newer) + "}"},
    };
    for (const Case& c : cases) {
      Fixture f;
      QVERIFY(f.signIn());
      f.server.script("GET", c.path, {200, c.body});
      Awaited<void> done;
      if (c.path == "/projects") {
        f.service().listCloud([&](Outcome<CloudProjectList> o) {
          done.done()(o.ok() ? Outcome<void>::success() : Outcome<void>::failure(o.error()));
        });
      } else {
        f.service().loadCloud(4, [&](Outcome<ProjectFile> o) {
          done.done()(o.ok() ? Outcome<void>::success() : Outcome<void>::failure(o.error()));
        });
      }
      QVERIFY2(done.wait(), c.name);
      QVERIFY2(!done.ok() && !done.failedWith<ProjectException>(),
               qPrintable(QString::fromLatin1(c.name) + ": " + done.errorText()));
    }
    // The list cell shows such a failure as its error.
    Fixture f;
    f.server.script("GET", "/projects", {200, "[1]"});
    QVERIFY(f.signIn());
    QVERIFY(QTest::qWaitFor([&] { return f.session->cloudProjectsProvider.value().hasError(); }, 60000));
  }

  void dateForms() {
    for (const char* stamp : {"2026-12-15T10:00:10Z", "2026-12-15T10:00:10.123+01:00", "2026-12-15T10:00:10"}) {
      const auto s = CloudProjectSummary::fromJson(Json{{"id", 1}, {"name", "n"}, {"updated_at", stamp}});
      QVERIFY2(s.updatedAt.isValid(), stamp);
    }
  }
};

CORVANE_GUILESS_TEST_CLASS(ProjectServiceTest)

}  // namespace
}  // namespace project_service_test
#include "project_service_test.moc"
