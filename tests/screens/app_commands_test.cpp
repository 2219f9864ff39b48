// Every command of the menu bar and the overflow menu on the whole
// application: real clicks on the menus, QActions, the overflow menu and the
// shortcuts (wide layout only), the result exports enabled exactly while the
// single run holds a result, the files written through a scripted dialog into
// a temporary folder and read back (the DXF by Debian's ezdxf), cancelled and
// failing saves, opening files without sign-in, the unsaved-work question on
// New, Open, a cloud open and Exit, the about dialog, and screenshots of the
// menus and snack bars in both themes and layouts.
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>

#include "app_test_env.h"
#include "logic/geometry_dxf_logic.h"
#include "screens/app_actions.h"
#include "services/export_service.h"
#include "widgets/field_image.h"
#include "widgets/floating_button.h"
#include "widgets/project_dialogs.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Reads whether the two result exports are enabled, from the menu bar or from the overflow menu.
// The items must agree, so one bool stands for the pair. A mismatch ends the program through
// qFatal, because QVERIFY returns without a value on failure and so does not fit a function
// returning bool.
bool resultExportsEnabled(AppEnv& env, bool overflow) {
  if (!overflow) {
    QAction* fea = env.menuBar()->action(QStringLiteral("FEA field image (PNG)"));
    QAction* csv = env.menuBar()->action(QStringLiteral("Results (CSV)"));
    if (fea->isEnabled() != csv->isEnabled()) qFatal("the two result exports disagree");
    return fea->isEnabled();
  }
  auto* button = env.home()->overflowButton();
  AppMenuButton* menuButton = button->findChild<AppMenuButton*>();
  // Built without being shown, so the state is read as a newly opened menu would have it. The null
  // parent leaves the unique_ptr as owner; the actions must be read before it goes out of scope.
  std::unique_ptr<QMenu> menu(menuButton->buildMenu(nullptr));
  // Both start as false, so an item that is not found under its exact text counts as disabled.
  bool fea = false, csv = false;
  for (QAction* a : menu->actions()) {
    if (a->text() == QStringLiteral("Export FEA image")) fea = a->isEnabled();
    if (a->text() == QStringLiteral("Export results CSV")) csv = a->isEnabled();
  }
  if (fea != csv) qFatal("the two result exports disagree");
  return fea;
}

// Lists the overflow menu from top to bottom with "-" for a separator, so one comparison with a
// string list checks texts, order and grouping together.
QStringList overflowItems(AppEnv& env) {
  AppMenuButton* menuButton = env.home()->overflowButton()->findChild<AppMenuButton*>();
  std::unique_ptr<QMenu> menu(menuButton->buildMenu(nullptr));
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Runs a short Python script over the DXF and returns two lines: the sorted layer names, then
// sorted TYPE:LAYER=count pairs such as CIRCLE:STATOR=2. The exit code goes to status, which the
// caller must check before it relies on the lines.
QString ezdxfSummary(const QString& path, int* status) {
  QProcess p;
  // The arguments go to the process as a list, without a shell, so the script and the path need no
  // quoting; the path arrives as sys.argv[1].
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, ezdxf, collections\n"
                          "doc = ezdxf.readfile(sys.argv[1])\n"
                          "c = collections.Counter(e.dxftype() + ':' + e.dxf.layer for e in doc.modelspace())\n"
                          "print(' '.join(sorted(l.dxf.name for l in doc.layers)))\n"
                          "print(' '.join('%s=%d' % kv for kv in sorted(c.items())))\n"),
           path});
  p.waitForFinished(30000);
  *status = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

void shoot(AppEnv& env, const QString& name) {
  // Runs the event loop for a moment so that pending layout and paint events are handled before
  // the picture is taken.
  QTest::qWait(30);
  screenshot(env.app.get(), name);
}

// The open menu drawn over the window.
void shootMenu(AppEnv& env, QMenu* menu, const QString& name) {
  QTest::qWait(30);
  // grab() renders the window and its child widgets. An open menu is a top-level popup of its own,
  // so it has to be painted in separately.
  QImage img = env.app->grab().toImage();
  QPainter p(&img);
  // A popup's pos() is in screen coordinates, while the image starts at the window's own corner.
  // With that corner at (100, 50) and the menu at (110, 80), the menu is drawn at (10, 30).
  p.drawPixmap(env.app->mapFromGlobal(menu->pos()), menu->grab());
  // The painter is ended before the image is saved, so that nothing is still painting on it.
  p.end();
  // The folder is relative to the working directory of the test run; mkpath also succeeds when it
  // already exists.
  QDir().mkpath(QStringLiteral("screenshots"));
  img.save(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

// Opens a menu by a real click on its title, takes the picture and closes it again, so the next
// click meets no open popup. A failed QVERIFY2 in here returns from this helper only: the test is
// marked as failed, but its function carries on.
void openMenuAndShoot(AppEnv& env, const QString& title, const QString& name) {
  QMenuBar* bar = env.menuBar()->menuBar();
  QMenu* menu = env.menuBar()->menu(title);
  // actionGeometry() is relative to the menu bar, the same widget that receives the click, so the
  // centre needs no conversion.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  QVERIFY2(QTest::qWaitFor([menu] { return menu->isVisible(); }, 60000), qPrintable(title));
  shootMenu(env, menu, name);
  menu->close();
  QTest::qWait(10);
}

}  // namespace

// Each test builds its own AppEnv on the stack, so sign-in, design, dialog answers and window do
// not carry over to the next one. Waits of 60000 ms are upper limits, as qWaitFor returns once its
// condition holds. Checks that nothing happens use a short fixed wait instead, since there is no
// event to wait for.
class AppCommandsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void signInShowsInBothMenus() {
    AppEnv env;
    // A lookup by text gives null when no such item exists. The account item is either "Sign in"
    // or "Sign out", so its text shows which state the menu bar has reached.
    QCOMPARE(env.menuBar()->action(QStringLiteral("Sign out")), nullptr);
    QVERIFY(env.menuBar()->action(QStringLiteral("Sign in")));
    QVERIFY(env.menuBar()->emailText().isEmpty());
    // Signed out, the list starts with "My projects"; after sign-in the email address stands above
    // it, as the full comparison below shows.
    QCOMPARE(overflowItems(env).first(), QStringLiteral("My projects"));
    openMenuAndShoot(env, QStringLiteral("File"), QStringLiteral("menu_file_signed_out_dark"));
    // Sign in through the File menu, by clicks.
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Sign in")));
    auto* d = AppEnv::waitDialog<LoginDialog>();
    QVERIFY(d);
    d->userField()->setText(QString::fromLatin1(kEmail));
    d->passwordField()->setText(QString::fromLatin1(kPassword));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // The login finishes through the event loop, so the test waits for the provider's state before
    // it looks at the menus.
    QVERIFY(QTest::qWaitFor([&] { return env.state->cloud.authProvider.value().signedIn(); }, 60000));
    QVERIFY(env.menuBar()->action(QStringLiteral("Sign out")));
    QCOMPARE(env.menuBar()->emailText(), QString::fromLatin1(kEmail));
    const QStringList items = overflowItems(env);
    QCOMPARE(items, (QStringList{QString::fromLatin1(kEmail), "My projects", "Save project", "Export to file", "-",
                                 "Export winding pattern", "Export geometry DXF", "Export FEA image",
                                 "Export results CSV", "-", "Sign out"}));
    openMenuAndShoot(env, QStringLiteral("File"), QStringLiteral("menu_file_signed_in_dark"));
    // Signing out through the QAction.
    env.menuBar()->action(QStringLiteral("Sign out"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !env.state->cloud.authProvider.value().signedIn(); }, 60000));
    QVERIFY(env.menuBar()->emailText().isEmpty());
  }

  // Takes one application through the states before a run, running, cancelled, failed, finished
  // and new project. Both menus are checked after each step; they may offer the result exports
  // only in the finished state.
  void resultExportsFollowTheSingleRun() {
    AppEnv env;
    // The first value is the menu bar, the second the overflow menu, so a failed comparison covers
    // both menus in a single line.
    auto both = [&] { return std::pair{resultExportsEnabled(env, false), resultExportsEnabled(env, true)}; };
    QCOMPARE(both(), std::pair(false, false));  // before the first run
    openMenuAndShoot(env, QStringLiteral("Export"), QStringLiteral("menu_export_before_run_dark"));
    env.state->simulationProvider.run();
    QCOMPARE(both(), std::pair(false, false));  // running
    env.state->simulationProvider.cancel();
    // After cancel() the fake runner still reports progress once, and the cancelled phase is
    // awaited only after that report.
    env.runner->last->deliverProgress(0.5);
    QVERIFY(QTest::qWaitFor([&] { return env.state->simulationProvider.value().phase == RunPhase::cancelled; }, 60000));
    QCOMPARE(both(), std::pair(false, false));  // cancelled
    env.state->simulationProvider.run();
    // The second run() started another run, so the runner's last is read afresh here instead of
    // being kept from the first one.
    env.runner->last->endWith(RunFailure::error("solver failed"));
    QVERIFY(QTest::qWaitFor([&] { return env.state->simulationProvider.value().phase == RunPhase::error; }, 60000));
    QCOMPARE(both(), std::pair(false, false));  // failed
    env.finishRun();
    QCOMPARE(both(), std::pair(true, true));  // finished
    openMenuAndShoot(env, QStringLiteral("Export"), QStringLiteral("menu_export_after_run_dark"));
    // The inputs were never edited, so no question about unsaved work has to be answered before
    // the result is dropped.
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("New project")));
    QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    QCOMPARE(both(), std::pair(false, false));  // after "New project"
  }

  void viewMenuChecksThemeAndPreview() {
    AppEnv env;
    // The check mark is looked for in the item's icon, not in QAction::isChecked(): one pixel that
    // is not fully transparent counts as checked. An item without an icon gives an empty image, so
    // the loops do not run and the answer is false.
    auto checked = [&](const QString& text) {
      const QImage icon = env.menuBar()->action(text)->icon().pixmap(16, 16).toImage();
      for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
          if (qAlpha(icon.pixel(x, y)) > 0) return true;
      return false;
    };
    QVERIFY(checked(QStringLiteral("Dark mode")));
    QVERIFY(!checked(QStringLiteral("Light mode")));
    QVERIFY(checked(QStringLiteral("Hide motor preview")));
    openMenuAndShoot(env, QStringLiteral("View"), QStringLiteral("menu_view_dark"));
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("View"), QStringLiteral("Hide motor preview")));
    QVERIFY(QTest::qWaitFor([&] { return !env.home()->showPreview(); }, 60000));
    // The preview item changes its text with its state: "Hide motor preview" carries the mark,
    // "Show motor preview" does not. Each lookup therefore has to use the text that fits the
    // current state.
    QVERIFY(env.menuBar()->action(QStringLiteral("Show motor preview")));
    QVERIFY(!checked(QStringLiteral("Show motor preview")));
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("View"), QStringLiteral("Light mode")));
    QVERIFY(QTest::qWaitFor([&] { return env.state->themeModeProvider.value() == ThemeMode::light; }, 60000));
    // Changing the theme rebuilds the window, so the event loop gets time for that before the new
    // menus are read.
    QTest::qWait(20);
    QVERIFY(checked(QStringLiteral("Light mode")));
    QVERIFY(!checked(QStringLiteral("Dark mode")));
    QVERIFY(env.home()->showPreview());  // the rebuilt window starts with the preview shown
    openMenuAndShoot(env, QStringLiteral("View"), QStringLiteral("menu_view_light"));
    openMenuAndShoot(env, QStringLiteral("File"), QStringLiteral("menu_file_signed_out_light"));
  }

  void shortcutsWorkOnlyInTheWideLayout_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("dialog");  // what opens when signed in
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << QString();
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << QString();
    // Only this row names a dialog. The outcomes of the other two, a snack bar and the projects
    // page, are checked by key in the test itself.
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << QStringLiteral("projectNameDialog");
  }
  void shortcutsWorkOnlyInTheWideLayout() {
    QFETCH(int, key);
    QFETCH(QString, dialog);
    // Starts in the narrow layout. The same window is widened later, so one environment shows the
    // key first without effect and then working.
    AppEnv env({600, 900});
    QVERIFY(env.signIn());
    // Qt delivers a window shortcut only to the active window. Without this, the key could do
    // nothing for a reason unrelated to the layout.
    env.app->activateWindow();
    QTest::keyClick(env.app.get(), Qt::Key(key), Qt::ControlModifier);
    // A fixed wait gives a wrongly active shortcut time to open something before the three checks
    // for silence.
    QTest::qWait(100);
    QVERIFY(!AppEnv::dialog());
    QVERIFY(!env.projectsPage());
    QVERIFY(env.snackText().isEmpty());
    env.app->resize(1280, 800);
    QTest::qWait(20);
    QTest::keyClick(env.app.get(), Qt::Key(key), Qt::ControlModifier);
    if (key == Qt::Key_N) QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    if (key == Qt::Key_O) QVERIFY(QTest::qWaitFor([&] { return env.projectsPage() != nullptr; }, 60000));
    if (!dialog.isEmpty()) QVERIFY(AppEnv::waitDialog(dialog));
  }

  // Signs in and finishes a run first, so that the four exports are available, then sends each
  // through the menu and the scripted dialog. The expected bytes come from calling the export
  // functions directly: the test proves that the command writes what they produce, not that their
  // content is right.
  void exportsWriteTheirFiles() {
    AppEnv env;
    QVERIFY(env.signIn());
    env.finishRun();
    env.state->frameIndexProvider.set(99);  // beyond the last frame: the last one
    struct Case {
      QString item;
      QString file;
      QByteArray expected;  // empty: checked below
      QString success;
    };
    // Holds the finished result while the expected PNG and CSV are made from it.
    const ResultPtr result = env.state->simulationProvider.value().result;
    const std::vector<Case> cases = {
        {.item = "Winding pattern (CSV)",
         .file = "winding_24S_4P.csv",
         .expected = csvBytes(exportWindingPattern(env.state->windingLayoutProvider.value())),
         .success = {}},
        {.item = "Geometry radial (DXF)", .file = "geometry_24S_4P.dxf", .expected = {}, .success = "DXF exported"},
        {.item = "FEA field image (PNG)", .file = "fea_field.png", .expected = renderFeaPng(result, 99), .success = {}},
        {.item = "Results (CSV)",
         .file = "fea_results.csv",
         .expected = csvBytes(exportResultsCsv(*result)),
         .success = {}},
    };
    for (const Case& c : cases) {
      // The path is queued before the click, because the save dialog takes its answer while the
      // command runs.
      env.dialogs.answers.push_back(env.path(c.file));
      QVERIFY2(env.chooseFromMenuBar(QStringLiteral("Export"), c.item), qPrintable(c.item));
      QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(env.path(c.file)); }, 60000), qPrintable(c.file));
      // The suggested names of the winding and geometry files carry the design, here 24S_4P; those
      // of the field image and the results are fixed.
      QCOMPARE(env.dialogs.asked.back().request.suggestedName, c.file);
      if (!c.expected.isEmpty()) QCOMPARE(fileBytes(env.path(c.file)), c.expected);
      if (!c.success.isEmpty()) QVERIFY(env.waitSnack(c.success));
    }
    // Decoding the file again shows that it is a readable PNG; a file that cannot be read gives a
    // null image with size 0 x 0 and fails the comparison.
    const QImage png(env.path(QStringLiteral("fea_field.png")));
    QCOMPARE(png.size(), QSize(1024, 1024));
    // The DXF through an independent reader: the layers and the entity counts.
    int status = -1;
    const QString summary = ezdxfSummary(env.path(QStringLiteral("geometry_24S_4P.dxf")), &status);
    QVERIFY2(status == 0, qPrintable(summary));
    const QStringList lines = summary.split('\n');
    // value() gives an empty string for an index past the end, so a short summary fails the
    // comparison instead of stopping the program.
    QCOMPARE(lines.value(0), QStringLiteral("0 COPPER Defpoints MAGNET_N MAGNET_S ROTOR SHAFT STATOR"));
    // The counts agree with the file name: 24 copper outlines for 24S, and two north plus two
    // south magnets for 4P.
    QCOMPARE(lines.value(1), QStringLiteral("CIRCLE:ROTOR=1 CIRCLE:SHAFT=1 CIRCLE:STATOR=2 POLYLINE:COPPER=24 "
                                            "POLYLINE:MAGNET_N=2 POLYLINE:MAGNET_S=2 POLYLINE:ROTOR=1"));
  }

  void cancelledAndFailingSavesWriteNothing() {
    AppEnv env;
    QVERIFY(env.signIn());
    // Cancelled: no file and no success message.
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Export"), QStringLiteral("Geometry radial (DXF)")));
    // No answer was queued, so the scripted dialog acts as cancelled. Waiting for its record first
    // proves that the command got as far as asking, and did not stay silent by never starting.
    QVERIFY(QTest::qWaitFor([&] { return env.dialogs.asked.size() == 1; }, 60000));
    QTest::qWait(100);
    QVERIFY(env.snackText().isEmpty());
    QVERIFY(QDir(env.dir.path()).entryList({QStringLiteral("*.dxf")}).isEmpty());
    env.menuBar()->action(QStringLiteral("Export to file…"))->trigger();
    // This export asks for a project name before the file dialog, so the name has to be answered
    // before a second request can be recorded.
    QVERIFY(AppEnv::answerName(QStringLiteral("Rotor A")));
    QVERIFY(QTest::qWaitFor([&] { return env.dialogs.asked.size() == 2; }, 60000));
    QTest::qWait(100);
    QVERIFY(env.snackText().isEmpty());
    // A folder that cannot be written (an existing file stands where the
    // folder should be; file permissions would not stop a root test run):
    // the error names the file and the existing file stays as it was.
    const QString notAFolder = env.path(QStringLiteral("exports"));
    {
      QFile f(notAFolder);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    // The parent of this path is an ordinary file, so the target cannot be created, whatever
    // rights the user has.
    env.dialogs.answers.push_back(notAFolder + QStringLiteral("/winding_24S_4P.csv"));
    env.menuBar()->action(QStringLiteral("Winding pattern (CSV)"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return env.snackText().contains(QStringLiteral("winding_24S_4P.csv")); }, 60000));
    QCOMPARE(fileBytes(notAFolder), QByteArray("old"));
  }

  // Exporting results while signed out asks for sign-in before it asks for a file. Cancelling the
  // login must end the command there: no file dialog is recorded and no message appears.
  void resultsCsvSignInCancelledEndsSilently() {
    AppEnv env;
    env.finishRun();
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Export"), QStringLiteral("Results (CSV)")));
    QVERIFY(AppEnv::waitDialog<LoginDialog>());
    QTest::mouseClick(AppEnv::dialog<LoginDialog>()->cancelButton(), Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(env.dialogs.asked.empty());
    QVERIFY(env.snackText().isEmpty());
  }

  void projectFileRoundTripAndOpeningWithoutSignIn() {
    AppEnv env;
    QVERIFY(env.signIn());
    // Geometry and speed are moved away from the defaults, so that the reset really changes the
    // design and the later comparison fails if opening the file restores nothing.
    env.state->geometryProvider.update(env.state->geometryProvider.value().copyWith({.slots = 36, .polePairs = 3}));
    env.state->operatingProvider.set(env.state->operatingProvider.value().copyWith({.speedRpm = 1234.0}));
    // This snapshot, taken before the export, is what the reopened design and the state after the
    // refused file are compared with.
    const ProjectFile saved = env.state->cloud.buildProjectFile(QStringLiteral("Rotor A"));
    const QString file = env.path(QStringLiteral("rotor.motproj"));
    env.dialogs.answers.push_back(file);
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Export to file…")));
    // The blanks around the name are deliberate: the suggested file name must come out as "Rotor
    // A.motproj", without them.
    QVERIFY(AppEnv::answerName(QStringLiteral(" Rotor A ")));
    QVERIFY(env.waitSnack(QStringLiteral("Project exported")));
    QCOMPARE(env.dialogs.asked.back().request.suggestedName, QStringLiteral("Rotor A.motproj"));
    // Signed out, reset, then opened again: the same design.
    env.state->cloud.authProvider.logout();
    QVERIFY(QTest::qWaitFor([&] { return !env.state->cloud.authProvider.value().signedIn(); }, 60000));
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Edit"), QStringLiteral("Reset inputs to defaults")));
    QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    env.dialogs.answers.push_back(file);
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")));
    QVERIFY(env.waitSnack(QStringLiteral("Opened Rotor A")));
    QVERIFY(!AppEnv::dialog<LoginDialog>());
    QVERIFY(env.state->cloud.buildProjectFile(QStringLiteral("Rotor A")) == saved);
    // A newer format version: the parser's message, every cell as it was.
    const QString newer = env.path(QStringLiteral("newer.motproj"));
    // Starts from the valid project and changes nothing but the version, so the version alone can
    // be the reason for the refusal.
    Json j = saved.toJson();
    j["format_version"] = 2;
    {
      QFile f(newer);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(writeJson(j, JsonLayout::compact)));
    }
    // The expected text is taken from the parser by giving it the same JSON, so rewording the
    // message does not break the test. If the parser accepted the file, the text would stay empty
    // and the next check would fail.
    QString expectedMessage;
    try {
      ProjectFile::fromJson(j);
    } catch (const std::exception& e) {
      expectedMessage = QString::fromUtf8(e.what());
    }
    QVERIFY(!expectedMessage.isEmpty());
    env.dialogs.answers.push_back(newer);
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")));
    QVERIFY(env.waitSnack(expectedMessage));
    // Equality with the whole snapshot shows that the refused file was not applied in part.
    QVERIFY(env.state->cloud.buildProjectFile(QStringLiteral("Rotor A")) == saved);
    // Cancelled: "No file selected".
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")));
    QVERIFY(env.waitSnack(QStringLiteral("No file selected")));
  }

  // Four commands with four rows each make 16 cases. An unedited design is replaced without a
  // question; an edited one is replaced after Discard or Save and kept after Cancel. For "exit",
  // replaced means that the window closes.
  void unsavedWorkAsksBeforeReplacingTheDesign_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("answer");  // in the question; empty: no question expected
    QTest::addColumn<bool>("replaced");
    for (const char* command : {"new", "open", "cloud", "exit"}) {
      const QString c = QString::fromLatin1(command);
      QTest::addRow("%s unchanged", command) << c << false << QString() << true;
      QTest::addRow("%s cancel", command) << c << true << QStringLiteral("Cancel") << false;
      QTest::addRow("%s discard", command) << c << true << QStringLiteral("Discard") << true;
      QTest::addRow("%s save", command) << c << true << QStringLiteral("Save") << true;
    }
  }
  // Runs one command, answers the question if the row expects one, and then checks whether the
  // design was replaced, or for Exit whether the window closed.
  void unsavedWorkAsksBeforeReplacingTheDesign() {
    QFETCH(QString, command);
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    AppEnv env;
    QVERIFY(env.signIn());
    const int cloud = 7;
    // The cloud project and the file below both hold a default project, and "New project" leads to
    // the defaults too. One comparison with Geometry{} can therefore serve all three commands.
    env.server.projects[cloud] = {1, "Stored", ProjectFile{}.toJson(), "2026-03-05T06:04:09Z"};
    const QString file = env.path(QStringLiteral("blank.motproj"));
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(ProjectFile{}.toJsonString()));
    }
    const Geometry edit = env.state->geometryProvider.value().copyWith({.slots = 36, .polePairs = 3});
    if (edited) env.state->geometryProvider.update(edit);
    // Taken after the optional edit, so in the cancel rows it holds 36 slots and 3 pole pairs,
    // which must still be there at the end.
    const Geometry before = env.state->geometryProvider.value();
    ProjectsScreen* page = nullptr;
    if (command == QStringLiteral("new")) {
      env.menuBar()->action(QStringLiteral("New project"))->trigger();
    } else if (command == QStringLiteral("open")) {
      env.dialogs.answers.push_back(file);
      env.menuBar()->action(QStringLiteral("Open from file…"))->trigger();
    } else if (command == QStringLiteral("cloud")) {
      AppActions::openProjects(env.home(), *env.state);
      // The condition also stores the page pointer. It holds only once the page exists and has
      // tiles, so front() is valid in the click that follows.
      QVERIFY(QTest::qWaitFor([&] { return (page = env.projectsPage()) && !page->tiles().empty(); }, 60000));
      QTest::mouseClick(page->tiles().front(), Qt::LeftButton);
    } else {
      env.menuBar()->action(QStringLiteral("Exit"))->trigger();
    }
    if (!answer.isEmpty()) {
      AppDialog* q = AppEnv::waitDialog(QStringLiteral("unsavedChangesDialog"));
      QVERIFY(q);
      if (command == QStringLiteral("new") && answer == QStringLiteral("Save"))
        screenshot(q, QStringLiteral("unsaved_question_dark"));
      QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), answer));
      if (answer == QStringLiteral("Save")) {
        // The project has no name yet, so Save asks for one. The cloud id then appears in the
        // project data, which shows that the save has gone through.
        QVERIFY(AppEnv::answerName(QStringLiteral("Kept")));
        QVERIFY(
            QTest::qWaitFor([&] { return env.state->cloud.projectMetaProvider.value().cloudId.has_value(); }, 60000));
      }
    } else {
      // Nothing was edited, so the question must not appear; the wait gives a wrong one time to
      // show up.
      QTest::qWait(50);
      QVERIFY(!AppEnv::dialog(QStringLiteral("unsavedChangesDialog")));
    }
    if (command == QStringLiteral("exit")) {
      // With replaced true this waits until the window is hidden; with false it holds while the
      // window is still visible. Exit loads no other design, so the geometry checks below are
      // skipped.
      QVERIFY(QTest::qWaitFor([&] { return env.app->isVisible() != replaced; }, 60000));
      return;
    }
    if (replaced) {
      QVERIFY(QTest::qWaitFor([&] { return env.state->geometryProvider.value() == Geometry{}; }, 60000));
    } else {
      // Gives a replacement that ignored Cancel time to arrive before the design is compared.
      QTest::qWait(100);
      QVERIFY(env.state->geometryProvider.value() == before);
    }
    if (replaced && answer == QStringLiteral("Save")) {
      bool uploaded = false;
      // && binds tighter than |=, so a single POST to /projects among the recorded requests is
      // enough to set the flag.
      for (const auto& r : env.server.requests) uploaded |= r.method == "POST" && r.path == "/projects";
      QVERIFY(uploaded);
    }
  }

  void closingTheWindowAsksToo() {
    AppEnv env;
    env.state->geometryProvider.update(env.state->geometryProvider.value().copyWith({.slots = 36, .polePairs = 3}));
    // close() returns before the question is answered: the window stays visible, and the answer
    // given later decides whether it goes.
    env.app->close();
    QVERIFY(AppEnv::waitDialog(QStringLiteral("unsavedChangesDialog")));
    QVERIFY(env.app->isVisible());
    QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Cancel")));
    QTest::qWait(50);
    QVERIFY(env.app->isVisible());
    // Ctrl+Q is Exit: the same question; Discard ends the window.
    env.app->activateWindow();
    // The shortcut needs an active window, and the dialog had the focus until just now. The design
    // is still edited after Cancel, so Ctrl+Q must raise the question again.
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
    QTest::keyClick(env.app.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(AppEnv::waitDialog(QStringLiteral("unsavedChangesDialog")));
    QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Discard")));
    QVERIFY(QTest::qWaitFor([&] { return !env.app->isVisible(); }, 60000));
  }

  void aboutDialogNamesTheProgram() {
    AppEnv env;
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Help"), QStringLiteral("About Corvane")));
    AppDialog* about = AppEnv::waitDialog(QStringLiteral("aboutDialog"));
    QVERIFY(about);
    QStringList texts;
    // The label texts are kept apart, so each expected string must match one label in full, not
    // just a part of it.
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    for (const char* t : {"Corvane", "0.1.0", "2D nonlinear FEA for surface-PM motors."})
      QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    screenshot(about, QStringLiteral("about_dark"));
    QVERIFY(AppEnv::clickIn(QStringLiteral("aboutDialog"), QStringLiteral("View licenses")));
    AppDialog* licences = AppEnv::waitDialog(QStringLiteral("licensesDialog"));
    QVERIFY(licences);
    QString all;
    // Here the texts are joined, as the names only need to occur somewhere within the longer
    // licence texts.
    for (QLabel* l : licences->findChildren<QLabel*>()) all += l->text();
    QVERIFY(all.contains(QStringLiteral("Qt")) && all.contains(QStringLiteral("IBM Plex")));
    // The licences dialog was opened from the about dialog, so it is closed first and the about
    // dialog after it.
    QVERIFY(AppEnv::clickIn(QStringLiteral("licensesDialog"), QStringLiteral("Close")));
    QVERIFY(AppEnv::clickIn(QStringLiteral("aboutDialog"), QStringLiteral("Close")));
    QVERIFY(QTest::qWaitFor([] { return !AppEnv::dialog(QStringLiteral("aboutDialog")); }, 60000));
  }

  void overflowMenuAndSnackBarScreenshots_data() {
    QTest::addColumn<bool>("light");
    QTest::newRow("dark") << false;
    QTest::newRow("light") << true;
  }
  void overflowMenuAndSnackBarScreenshots() {
    QFETCH(bool, light);
    const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
    AppEnv env({600, 900});
    // The theme is set before the menu and the other widgets are fetched, because a theme change
    // rebuilds the window and would leave earlier pointers behind.
    if (light) env.state->themeModeProvider.set(ThemeMode::light);
    QTest::qWait(20);
    QVERIFY(env.signIn());
    env.finishRun();
    QMenu* menu = env.openOverflow();
    QVERIFY(menu);
    shootMenu(env, menu, QStringLiteral("overflow_signed_in_") + theme);
    menu->close();
    // Through the overflow menu: a success and an error snack bar over Results.
    env.home()->setTabIndex(4);
    env.dialogs.answers.push_back(env.path(QStringLiteral("a.dxf")));
    QVERIFY(env.chooseFromOverflow(QStringLiteral("Export geometry DXF")));
    QVERIFY(env.waitSnack(QStringLiteral("DXF exported")));
    QVERIFY(QFile::exists(env.path(QStringLiteral("a.dxf"))));
    shoot(env, QStringLiteral("snack_success_narrow_") + theme);
    SnackBarView* bar = SnackBar::current(env.home());
    const QRect run = env.home()->runButton()->geometry();
    QVERIFY2(!bar->geometry().intersects(run), "the snack bar covers the Run button");
    // A negative slot count makes the geometry export fail, which gives the error message for the
    // second picture.
    env.state->geometryProvider.update(env.state->geometryProvider.value().copyWith({.slots = -3}));
    QVERIFY(env.chooseFromOverflow(QStringLiteral("Export geometry DXF")));
    // The success message may still be on show, so the wait is for a text that is neither empty
    // nor the old one. The wording of the error is left open.
    QVERIFY(QTest::qWaitFor(
        [&] { return !env.snackText().isEmpty() && env.snackText() != QStringLiteral("DXF exported"); }, 60000));
    env.app->resize(1280, 800);
    QTest::qWait(30);
    shoot(env, QStringLiteral("snack_error_wide_") + theme);
    // The snack bar is fetched again, because the error may be shown in a different widget from
    // the one that bar points to.
    QVERIFY(!SnackBar::current(env.home())->geometry().intersects(env.home()->runButton()->geometry()));
  }
};

// Supplies main() with an application object and runs the test slots. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(AppCommandsTest)
#include "app_commands_test.moc"
