// Where Save puts the design, seen on disk: sequences of opens, exports, a
// failed and a cancelled open, the unsaved-work question's Save, New and
// the library page's import, each ending in Save (the File menu, Ctrl+S or
// the overflow menu), and exactly one file changed by it: the one the
// design was last opened from or saved to. And the window's title: the
// design's name with the unsaved mark, in both layouts.
#include <map>

#include <QDir>
#include <QFileInfo>
#include <QWindow>

#include "support/app_test_env.h"
#include "screens/app_actions.h"
#include "support/test_class.h"

namespace design_baseline_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// One step of a sequence.
enum class Op {
  open,          // Open from file… of `file`
  openBroken,    // Open from file… of a file that is not a project
  openCancel,    // Open from file…, the dialog closed without a choice
  openWithSave,  // Open from file… of `file` over a changed design: the question's Save
  exportTo,      // Export to file… as `file`
  edit,          // a new stack length, `value`
  newProject,    // New project
  libraryImport  // My projects… › Import from file of `file`
};

struct Step {
  Op op;
  const char* file = nullptr;
  double value = 0;
};

// How the final Save is given.
enum class Via { fileMenu, ctrlS, overflow };

double stackIn(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  try {
    return ProjectFile::fromJsonString(f.readAll().toStdString()).geometry.stackLengthMm;
  } catch (...) {
    return -2;
  }
}

std::map<QString, QByteArray> motprojFiles(const QString& dir) {
  std::map<QString, QByteArray> out;
  for (const QString& name : QDir(dir).entryList({QStringLiteral("*.motproj")}, QDir::Files))
    out[name] = fileBytes(QDir(dir).filePath(name));
  return out;
}

bool writeProject(const QString& path, const QString& name, double stack) {
  ProjectFile p;
  p.name = name.toStdString();
  p.geometry = p.geometry.copyWith({.stackLengthMm = stack});
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(QByteArray::fromStdString(p.toJsonString())) > 0;
}

// The title as the window system shows it, the mark put in.
QString shownTitle(QWidget* w) { return w->windowHandle() ? w->windowHandle()->title() : QString(); }

class DesignBaselineTest : public QObject {
  Q_OBJECT

  // Runs `steps`, then an edit to a fresh value and Save; checks that only
  // `expected` changed on disk and holds the edit (`expected` new: asked
  // for by name and path first).
  static void runSequence(const char* name, const std::vector<Step>& steps, const char* expected, bool asksFirst,
                          Via via = Via::fileMenu) {
    AppEnv env(via == Via::overflow ? QSize(700, 900) : QSize(1280, 800));
    QVERIFY2(writeProject(env.path(QStringLiteral("A.motproj")), QStringLiteral("Hub A"), 91), name);
    {
      QFile broken(env.path(QStringLiteral("broken.motproj")));
      QVERIFY(broken.open(QIODevice::WriteOnly));
      broken.write("{\"geometry\": ");
    }
    const auto file = [&](const char* f) { return env.path(QString::fromLatin1(f)); };
    const auto menu = [&](const QString& item) {
      if (env.home()->isWide()) return env.chooseFromMenuBar(QStringLiteral("File"), item);
      return env.chooseFromOverflow(item);
    };
    for (const Step& s : steps) {
      env.dismissSnack();
      switch (s.op) {
        case Op::open:
          env.dialogs.answers.push_back(file(s.file));
          QVERIFY2(menu(QStringLiteral("Open from file…")), name);
          QVERIFY2(env.waitSnack(QStringLiteral("Opened Hub A")), qPrintable(QString::fromLatin1(name)));
          break;
        case Op::openBroken:
          env.dialogs.answers.push_back(file("broken.motproj"));
          QVERIFY2(menu(QStringLiteral("Open from file…")), name);
          QVERIFY2(
              QTest::qWaitFor(
                  [&] { return env.snackText().startsWith(QStringLiteral("broken.motproj: Not valid JSON")); }, 60000),
              qPrintable(env.snackText()));
          break;
        case Op::openCancel:
          env.dialogs.answers.push_back(std::nullopt);
          QVERIFY2(menu(QStringLiteral("Open from file…")), name);
          QVERIFY2(env.waitSnack(kNoFileSelectedText), name);
          break;
        case Op::openWithSave: {
          const auto before = motprojFiles(env.dir.path());
          env.dialogs.answers.push_back(file(s.file));
          QVERIFY2(menu(QStringLiteral("Open from file…")), name);
          QVERIFY2(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Save")), name);
          QVERIFY2(env.waitSnack(QStringLiteral("Opened Hub A")), name);
          // The question's Save went where the design had come from, the
          // file being opened untouched.
          QCOMPARE(fileBytes(file(s.file)), before.at(QString::fromLatin1(s.file)));
          break;
        }
        case Op::exportTo:
          env.dialogs.answers.push_back(file(s.file));
          QVERIFY2(menu(QStringLiteral("Export to file…")), name);
          QVERIFY2(AppEnv::answerName(QStringLiteral("Bench B")), name);
          QVERIFY2(env.waitSnack(QStringLiteral("Project exported")), name);
          break;
        case Op::edit:
          env.state->design.geometryProvider.update(
              env.state->design.geometryProvider.value().copyWith({.stackLengthMm = s.value}));
          break;
        case Op::newProject:
          QVERIFY2(menu(QStringLiteral("New project")), name);
          if (AppEnv::dialog(QStringLiteral("unsavedChangesDialog")))
            QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Discard")));
          QVERIFY2(env.waitSnack(QStringLiteral("New project started")), name);
          break;
        case Op::libraryImport: {
          QVERIFY2(env.signIn(), name);
          QVERIFY2(menu(QStringLiteral("My projects…")), name);
          QVERIFY2(QTest::qWaitFor([&] { return env.projectsPage() != nullptr; }, 60000), name);
          QPushButton* import = nullptr;
          QVERIFY2(QTest::qWaitFor(
                       [&] {
                         import = env.projectsPage()->button(QStringLiteral("Import from file"));
                         return import && import->isEnabled();
                       },
                       60000),
                   name);
          env.dialogs.answers.push_back(file(s.file));
          QTest::mouseClick(import, Qt::LeftButton);
          QVERIFY2(QTest::qWaitFor([&] { return env.projectsPage() == nullptr; }, 60000), name);
          QVERIFY2(env.waitSnack(QStringLiteral("Imported Hub A")), name);
          break;
        }
      }
    }
    // The final edit and Save: one file changes, the one expected.
    const double edited = 123.25;
    env.state->design.geometryProvider.update(
        env.state->design.geometryProvider.value().copyWith({.stackLengthMm = edited}));
    const auto before = motprojFiles(env.dir.path());
    const std::size_t asked = env.dialogs.asked.size();
    env.dismissSnack();
    if (asksFirst) env.dialogs.answers.push_back(file(expected));
    switch (via) {
      case Via::fileMenu:
        QVERIFY2(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Save")), name);
        break;
      case Via::overflow:
        QVERIFY2(env.chooseFromOverflow(QStringLiteral("Save")), name);
        break;
      case Via::ctrlS:
        // The offscreen platform leaves the last closed menu the active
        // window; a user's key goes to the main window.
        QApplication::setActiveWindow(env.app.get());
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == env.app.get(); }, 60000));
        QTest::keyClick(env.app.get(), Qt::Key_S, Qt::ControlModifier);
        break;
    }
    if (asksFirst) {
      QVERIFY2(AppEnv::answerName(QStringLiteral("Fresh")), name);
      QVERIFY2(env.waitSnack(QStringLiteral("Project exported")), name);
      QCOMPARE(env.dialogs.asked.size(), asked + 1);
    } else {
      QVERIFY2(env.waitSnack(QStringLiteral("Saved to ") + QString::fromLatin1(expected)),
               qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + env.snackText()));
      QCOMPARE(env.dialogs.asked.size(), asked);  // nothing asked
      QVERIFY2(!AppEnv::dialog(QStringLiteral("projectNameDialog")), name);
    }
    const auto after = motprojFiles(env.dir.path());
    for (const auto& [fileName, bytes] : after) {
      if (fileName == QString::fromLatin1(expected)) {
        QVERIFY2(stackIn(env.path(fileName)) == edited, qPrintable(QString::fromLatin1(name) + ": " + fileName));
      } else {
        QVERIFY2(before.count(fileName) && before.at(fileName) == bytes,
                 qPrintable(QString::fromLatin1(name) + ": " + fileName + " changed"));
      }
    }
    QVERIFY2(after.count(QString::fromLatin1(expected)), name);
    // Saved: the title drops its mark.
    QVERIFY2(QTest::qWaitFor([&] { return !env.app->isWindowModified(); }, 60000), name);
  }

 private Q_SLOTS:
  void saveGoesWhereTheDesignWasLastOpenedOrSaved() {
    using S = Step;
    runSequence("open A, save", {S{Op::open, "A.motproj"}}, "A.motproj", false);
    if (QTest::currentTestFailed()) return;
    runSequence("export B, open A, save",
                {S{Op::edit, nullptr, 70}, S{Op::exportTo, "B.motproj"}, S{Op::open, "A.motproj"}}, "A.motproj", false);
    if (QTest::currentTestFailed()) return;
    runSequence("export B, edit, open A (the question's Save), edit, save",
                {S{Op::exportTo, "B.motproj"}, S{Op::edit, nullptr, 150}, S{Op::openWithSave, "A.motproj"},
                 S{Op::edit, nullptr, 160}},
                "A.motproj", false);
    if (QTest::currentTestFailed()) return;
    runSequence("open A, export B, save", {S{Op::open, "A.motproj"}, S{Op::exportTo, "B.motproj"}}, "B.motproj", false);
    if (QTest::currentTestFailed()) return;
    runSequence("export B, failed open, save", {S{Op::exportTo, "B.motproj"}, S{Op::openBroken}}, "B.motproj", false);
    if (QTest::currentTestFailed()) return;
    runSequence("export B, cancelled open, save", {S{Op::exportTo, "B.motproj"}, S{Op::openCancel}}, "B.motproj",
                false);
    if (QTest::currentTestFailed()) return;
    runSequence("open A, new, save", {S{Op::open, "A.motproj"}, S{Op::newProject}}, "fresh.motproj", true);
    if (QTest::currentTestFailed()) return;
    runSequence("export B, library import of A, save",
                {S{Op::exportTo, "B.motproj"}, S{Op::libraryImport, "A.motproj"}}, "A.motproj", false);
    if (QTest::currentTestFailed()) return;
    runSequence("never saved, save", {}, "fresh.motproj", true);
    if (QTest::currentTestFailed()) return;
    runSequence("export B, open A, Ctrl+S", {S{Op::exportTo, "B.motproj"}, S{Op::open, "A.motproj"}}, "A.motproj",
                false, Via::ctrlS);
    if (QTest::currentTestFailed()) return;
    runSequence("narrow: export B, open A, save", {S{Op::exportTo, "B.motproj"}, S{Op::open, "A.motproj"}}, "A.motproj",
                false, Via::overflow);
  }

  // The design's name and the unsaved mark, as the window system shows them,
  // in the wide and the narrow layout.
  void titleNamesTheDesignAndMarksChanges_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1280, 800);
    QTest::newRow("narrow") << QSize(700, 900);
  }
  void titleNamesTheDesignAndMarksChanges() {
    QFETCH(QSize, size);
    AppEnv env(size);
    const auto title = [&](const QString& expected) {
      return QTest::qWaitFor([&] { return shownTitle(env.app.get()) == expected; }, 60000);
    };
    QVERIFY2(title(QStringLiteral("Untitled — Corvane")), qPrintable(shownTitle(env.app.get())));
    QCOMPARE(env.app->windowTitle(), QStringLiteral("Untitled[*] — Corvane"));
    env.state->design.geometryProvider.update(
        env.state->design.geometryProvider.value().copyWith({.stackLengthMm = 61}));
    QVERIFY2(title(QStringLiteral("Untitled* — Corvane")), qPrintable(shownTitle(env.app.get())));
    // Back to the saved value: no mark.
    env.state->design.geometryProvider.update(
        env.state->design.geometryProvider.value().copyWith({.stackLengthMm = Geometry{}.stackLengthMm}));
    QVERIFY2(title(QStringLiteral("Untitled — Corvane")), qPrintable(shownTitle(env.app.get())));

    QVERIFY(writeProject(env.path(QStringLiteral("hub12s10p.motproj")), QStringLiteral("Hub 12s10p"), 44));
    env.dialogs.answers.push_back(env.path(QStringLiteral("hub12s10p.motproj")));
    env.menuBar()->action(QStringLiteral("Open from file…"))->trigger();
    QVERIFY2(title(QStringLiteral("Hub 12s10p — Corvane")), qPrintable(shownTitle(env.app.get())));
    env.state->design.operatingProvider.set(env.state->design.operatingProvider.value().copyWith({.speedRpm = 999}));
    QVERIFY2(title(QStringLiteral("Hub 12s10p* — Corvane")), qPrintable(shownTitle(env.app.get())));
    shoot(env, QStringLiteral("title_modified_") + QLatin1String(QTest::currentDataTag()));
    // Saved back: the mark goes, the name stays.
    env.menuBar()->action(QStringLiteral("Save"))->trigger();
    QVERIFY2(title(QStringLiteral("Hub 12s10p — Corvane")), qPrintable(shownTitle(env.app.get())));
    // A project without a name is named by its file.
    ProjectFile nameless;
    QFile f(env.path(QStringLiteral("rotor_b.motproj")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    nameless.name = "  ";
    f.write(QByteArray::fromStdString(nameless.toJsonString()));
    f.close();
    env.dialogs.answers.push_back(env.path(QStringLiteral("rotor_b.motproj")));
    env.menuBar()->action(QStringLiteral("Open from file…"))->trigger();
    QVERIFY2(title(QStringLiteral("rotor_b — Corvane")), qPrintable(shownTitle(env.app.get())));
    env.menuBar()->action(QStringLiteral("New project"))->trigger();
    QVERIFY2(title(QStringLiteral("Untitled — Corvane")), qPrintable(shownTitle(env.app.get())));
  }

  void designNameRules() {
    struct Row {
      const char* project;
      DesignPlace place;
      const char* name;
    };
    const Row rows[] = {
        {"Hub A", DesignPlace::file(QStringLiteral("/x/hub.motproj")), "Hub A"},
        {" ", DesignPlace::file(QStringLiteral("/x/hub12s10p.motproj")), "hub12s10p"},
        {"", DesignPlace::file(QStringLiteral("/x/.motproj")), "Untitled"},
        {"", DesignPlace::cloud(), "Untitled"},
        {"Stored", DesignPlace::cloud(), "Stored"},
    };
    for (const Row& r : rows)
      QCOMPARE(CorvaneApp::designName(QString::fromUtf8(r.project), r.place), QString::fromUtf8(r.name));
  }
};

CORVANE_TEST_CLASS(DesignBaselineTest)

}  // namespace
}  // namespace design_baseline_test
#include "design_baseline_test.moc"
