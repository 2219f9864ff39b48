// Every command of the menu bar and the overflow menu on the whole
// application: real clicks on the menus, QActions, the overflow menu (every
// command of the bar, in the narrow layout) and the shortcuts (in both
// layouts), the result exports enabled exactly while the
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

#include "support/app_test_env.h"
#include "logic/geometry_dxf_logic.h"
#include "screens/app_actions.h"
#include "screens/app_menu_button.h"
#include "screens/results/numerical_page.h"
#include "screens/project_tile.h"
#include "services/export_service.h"
#include "support/test_class.h"
#include "widgets/painters/field_image.h"
#include "widgets/chrome/floating_button.h"
#include "widgets/dialogs/project_dialogs.h"
#include "widgets/dialogs/project_privacy_notice.h"

namespace app_actions_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// Reads one menu per call: the bar's live actions, or an overflow menu built for this call alone.
// The two exports must agree, so a single bool can stand for the pair. A disagreement ends the
// whole run through qFatal, since QVERIFY and QCOMPARE return without a value and cannot be used
// in a function that returns bool.
bool resultExportsEnabled(AppEnv& env, bool overflow) {
  if (!overflow) {
    QAction* fea = env.menuBar()->action(QStringLiteral("FEA field image (PNG)"));
    QAction* csv = env.menuBar()->action(QStringLiteral("Results (CSV)"));
    if (fea->isEnabled() != csv->isEnabled()) qFatal("the two result exports disagree");
    return fea->isEnabled();
  }
  auto* button = env.home()->overflowButton();
  AppMenuButton* menuButton = button->findChild<AppMenuButton*>();
  // The menu is built without a parent, so the unique_ptr is its sole owner and deletes it on
  // return. Building it at each call also means that its entries show the state of this moment,
  // not that of an earlier menu.
  std::unique_ptr<QMenu> menu(menuButton->buildMenu(nullptr));
  // Both flags start false, so an entry that is not found reads as disabled. It is the expected
  // true for both menus after a finished run that proves the entries are there.
  bool fea = false, csv = false;
  // findChildren searches the whole object tree below the menu, which is how the entries of the
  // Export submenu are reached without opening it.
  for (QAction* a : menu->findChildren<QAction*>()) {
    if (a->text() == QStringLiteral("FEA field image (PNG)")) fea = a->isEnabled();
    if (a->text() == QStringLiteral("Results (CSV)")) csv = a->isEnabled();
  }
  if (fea != csv) qFatal("the two result exports disagree");
  return fea;
}

// The overflow menu's items, a submenu's as "Title/item".
QStringList overflowItems(AppEnv& env) {
  AppMenuButton* menuButton = env.home()->overflowButton()->findChild<AppMenuButton*>();
  std::unique_ptr<QMenu> menu(menuButton->buildMenu(nullptr));
  QStringList out;
  // Only one level of submenus is entered. Separators of the top level are kept as "-", so that a
  // comparison of the list also fixes the groups; those inside a submenu are dropped. The strings
  // are copied out before the menu is deleted on return.
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out << QStringLiteral("-");
    } else if (a->menu()) {
      // The submenu's title becomes a prefix: "Results (CSV)" under "Export" gives "Export/Results
      // (CSV)". This is the same form that chooseFromOverflow takes.
      for (QAction* sub : a->menu()->actions())
        if (!sub->isSeparator()) out << a->text() + QLatin1Char('/') + sub->text();
    } else {
      out << a->text();
    }
  }
  return out;
}

// Every item of the menu bar's menus.
QStringList menuBarItems(AppEnv& env) {
  // The texts come out flat, without the title of their menu, so a caller that compares them with
  // overflowItems must first strip the "Title/" prefix there.
  QStringList out;
  for (QAction* top : env.menuBar()->menuBar()->actions()) {
    if (!top->menu()) continue;
    for (QAction* a : top->menu()->actions())
      if (!a->isSeparator()) out << a->text();
  }
  return out;
}

// The script prints two lines: the sorted layer names, then the sorted counts of entities as
// "TYPE:LAYER=n". The exit code goes to status, and a Python error ends up in the returned text,
// so the caller can show it as the failure message.
QString ezdxfSummary(const QString& path, int* status) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, ezdxf, collections\n"
                          "doc = ezdxf.readfile(sys.argv[1])\n"
                          "c = collections.Counter(e.dxftype() + ':' + e.dxf.layer for e in doc.modelspace())\n"
                          "print(' '.join(sorted(l.dxf.name for l in doc.layers)))\n"
                          "print(' '.join('%s=%d' % kv for kv in sorted(c.items())))\n"),
           path});
  // Blocks for at most 30 seconds. The exit code and the output are read after this, because they
  // are complete only once the process has ended.
  p.waitForFinished(30000);
  *status = p.exitCode();
  // Standard output comes first, so the two printed lines stay at index 0 and 1 even when the
  // interpreter also writes a warning. Trimming removes the line break that the last print leaves
  // at the end.
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The open menus drawn over the window, the first one lowest.
void shootMenus(AppEnv& env, const QList<QMenu*>& menus, const QString& name) {
  // Lets the event loop run, so that pending layout and paint events are handled before the window
  // is grabbed.
  QTest::qWait(30);
  QImage img = env.app->grab().toImage();
  QPainter p(&img);
  // A popup menu is a window of its own and is missing from the grab of the application window.
  // Its position is in screen coordinates, so it is mapped into the window first. Parts of a menu
  // beyond the window's edge are cut off.
  for (QMenu* menu : menus) p.drawPixmap(env.app->mapFromGlobal(menu->pos()), menu->grab());
  // The painter must let go of the image before it is saved, and before the image is destroyed at
  // the end of the function.
  p.end();
  QDir().mkpath(QStringLiteral("screenshots"));
  img.save(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

void shootMenu(AppEnv& env, QMenu* menu, const QString& name) { shootMenus(env, {menu}, name); }

// Opens the menu with a real click on its title, not by calling popup(), so the way a user takes
// is covered too. The check inside returns from this helper alone when it fails: the test is
// marked as failed, but the caller's next line still runs.
void openMenuAndShoot(AppEnv& env, const QString& title, const QString& name) {
  QMenuBar* bar = env.menuBar()->menuBar();
  QMenu* menu = env.menuBar()->menu(title);
  // actionGeometry gives the title's rectangle in the coordinates of the bar, which is what
  // mouseClick expects for a click on the bar.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  QVERIFY2(QTest::qWaitFor([menu] { return menu->isVisible(); }, 60000), qPrintable(title));
  shootMenu(env, menu, name);
  menu->close();
  // Gives the closing menu a moment in the event loop, so that the next click does not meet a
  // popup that is still going away.
  QTest::qWait(10);
}

// Qt Test runs the private slots as tests and calls a slot named with "_data" first to fill the
// rows of its namesake. Each test builds its own AppEnv, and the table-driven ones build one per
// row, so no design, session or queued dialog answer passes from one case to the next.
class AppActionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Takes one session from signed out to signed in and back, and reads the menus at each stage.
  // Every change of the session is awaited on authController before a menu is looked at, because
  // the menus show what that controller holds.
  void signInShowsInBothMenus() {
    AppEnv env;
    // Signed out, "Sign out" is absent from the bar, not merely disabled. In the overflow menu the
    // e-mail row is absent as well, so "New project" comes first there.
    QCOMPARE(env.menuBar()->action(QStringLiteral("Sign out")), nullptr);
    QVERIFY(env.menuBar()->action(QStringLiteral("Sign in")));
    QVERIFY(env.menuBar()->emailText().isEmpty());
    QCOMPARE(overflowItems(env).first(), QStringLiteral("New project"));
    openMenuAndShoot(env, QStringLiteral("File"), QStringLiteral("menu_file_signed_out_dark"));
    // Sign in through the File menu, by clicks.
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Sign in")));
    auto* d = AppEnv::waitDialog<LoginDialog>();
    QVERIFY(d);
    d->userField()->setText(QString::fromLatin1(kEmail));
    d->passwordField()->setText(QString::fromLatin1(kPassword));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // The click only starts the sign-in. Reading the menus straight after it could still find the
    // signed-out entries, so the controller's value is polled first.
    QVERIFY(QTest::qWaitFor([&] { return env.state->session.authController.value().signedIn(); }, 60000));
    QVERIFY(env.menuBar()->action(QStringLiteral("Sign out")));
    QCOMPARE(env.menuBar()->emailText(), QString::fromLatin1(kEmail));
    const QStringList items = overflowItems(env);
    // Compares the complete list, so order, groups, submenu and wording are all fixed. A command
    // added to or moved within the overflow menu needs the same change here. The account's e-mail
    // takes the first place, ahead of "New project".
    QCOMPARE(items, (QStringList{QString::fromLatin1(kEmail),
                                 "New project",
                                 "My projects…",
                                 "Open from file…",
                                 "Save",
                                 "Save to cloud",
                                 "Export to file…",
                                 "Undo",
                                 "Redo",
                                 "Reset inputs to defaults",
                                 "-",
                                 "Export/Winding pattern (CSV)",
                                 "Export/Geometry radial (DXF)",
                                 "Export/FEA field image (PNG)",
                                 "Export/Results (CSV)",
                                 "View/Light mode",
                                 "View/Dark mode",
                                 "View/Motor preview (wide window)",
                                 "-",
                                 "Sign out",
                                 "About Corvane",
                                 "Exit"}));
    openMenuAndShoot(env, QStringLiteral("File"), QStringLiteral("menu_file_signed_in_dark"));
    // Signing out through the QAction.
    env.menuBar()->action(QStringLiteral("Sign out"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !env.state->session.authController.value().signedIn(); }, 60000));
    QVERIFY(env.menuBar()->emailText().isEmpty());
  }

  // Leads one controller through the phases of a run in turn: not started, running, cancelled,
  // failed, finished, and then reset by New project. Only the finished phase may give true; the
  // failed run before it and the reset after it show that the state follows the result and does
  // not stick.
  void resultExportsFollowTheSingleRun() {
    AppEnv env;
    // The first value is the menu bar's and the second the overflow menu's, both read at the same
    // point, so a mismatch tells which menu is out of step.
    auto both = [&] { return std::pair{resultExportsEnabled(env, false), resultExportsEnabled(env, true)}; };
    QCOMPARE(both(), std::pair(false, false));  // before the first run
    openMenuAndShoot(env, QStringLiteral("Export"), QStringLiteral("menu_export_before_run_dark"));
    env.state->run.simulationController.run();
    QCOMPARE(both(), std::pair(false, false));  // running
    env.state->run.simulationController.cancel();
    // After cancel() the test delivers one more progress report through the runner and then waits
    // for the cancelled phase. The exports are read only when that phase is reached, not while the
    // run is still winding down.
    env.runner->last->deliverProgress(0.5);
    QVERIFY(QTest::qWaitFor([&] { return env.state->run.simulationController.value().phase == RunPhase::cancelled; },
                            60000));
    QCOMPARE(both(), std::pair(false, false));  // cancelled
    env.state->run.simulationController.run();
    // The runner's last run is looked up again after the second run() call, so that the failure
    // goes to the new run and not to the cancelled one.
    env.runner->last->endWith(RunFailure::error("solver failed"));
    QVERIFY(
        QTest::qWaitFor([&] { return env.state->run.simulationController.value().phase == RunPhase::error; }, 60000));
    QCOMPARE(both(), std::pair(false, false));  // failed
    env.finishRun();
    QCOMPARE(both(), std::pair(true, true));  // finished
    openMenuAndShoot(env, QStringLiteral("Export"), QStringLiteral("menu_export_after_run_dark"));
    // New project discards the result of the finished run, so the exports must go back to disabled
    // although they were enabled a moment before.
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("New project")));
    QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    QCOMPARE(both(), std::pair(false, false));  // after "New project"
  }

  void viewMenuChecksThemeAndPreview() {
    AppEnv env;
    // The tick is drawn as the action's icon, so the test looks for at least one pixel that is not
    // fully transparent. An action without an icon gives an empty image: the loops do not run and
    // the answer is false.
    auto checked = [&](const QString& text) {
      const QImage icon = env.menuBar()->action(text)->icon().pixmap(16, 16).toImage();
      for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
          if (qAlpha(icon.pixel(x, y)) > 0) return true;
      return false;
    };
    QVERIFY(checked(QStringLiteral("Dark mode")));
    QVERIFY(!checked(QStringLiteral("Light mode")));
    // The preview's item keeps its label; its check says whether it is shown.
    QAction* preview = env.menuBar()->action(QStringLiteral("Motor preview"));
    // The preview item carries its state twice, as Qt's checked flag and as the drawn tick. Both
    // are tested, here and after it is switched off, because one could change without the other.
    QVERIFY(preview && preview->isCheckable() && preview->isChecked());
    QVERIFY(checked(QStringLiteral("Motor preview")));
    openMenuAndShoot(env, QStringLiteral("View"), QStringLiteral("menu_view_dark"));
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("View"), QStringLiteral("Motor preview")));
    QVERIFY(QTest::qWaitFor([&] { return !env.home()->showPreview(); }, 60000));
    // The action is looked up by its text again and the earlier pointer is not reused, so the
    // check does not depend on the bar keeping the same action objects after a change.
    QVERIFY(!env.menuBar()->action(QStringLiteral("Motor preview"))->isChecked());
    QVERIFY(!checked(QStringLiteral("Motor preview")));
    openMenuAndShoot(env, QStringLiteral("View"), QStringLiteral("menu_view_preview_hidden_dark"));
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("View"), QStringLiteral("Motor preview")));
    QVERIFY(QTest::qWaitFor([&] { return env.home()->showPreview(); }, 60000));
    QVERIFY(env.menuBar()->action(QStringLiteral("Motor preview"))->isChecked());
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("View"), QStringLiteral("Light mode")));
    QVERIFY(QTest::qWaitFor([&] { return env.state->session.themeModeProvider.value() == ThemeMode::light; }, 60000));
    // Switching the theme rebuilds the window. The short wait lets that finish before the icons of
    // the new menu bar are read.
    QTest::qWait(20);
    QVERIFY(checked(QStringLiteral("Light mode")));
    QVERIFY(!checked(QStringLiteral("Dark mode")));
    QVERIFY(env.home()->showPreview());  // the rebuilt window starts with the preview shown
    openMenuAndShoot(env, QStringLiteral("View"), QStringLiteral("menu_view_light"));
    openMenuAndShoot(env, QStringLiteral("File"), QStringLiteral("menu_file_signed_out_light"));
  }

  // The check goes one way: what the bar offers must be in the overflow menu, while the overflow
  // menu may hold more, such as the row with the account's e-mail.
  void overflowHoldsEveryMenuBarCommand() {
    AppEnv env({700, 900});
    QStringList overflow;
    // Cuts each item down to the bar's wording. "View/Motor preview (wide window)" first becomes
    // "Motor preview (wide window)" by taking the part after the last slash, then "Motor preview"
    // by removing the suffix.
    for (const QString& item : overflowItems(env))
      overflow << item.section(QLatin1Char('/'), -1).remove(QStringLiteral(" (wide window)"));
    for (const QString& item : menuBarItems(env)) QVERIFY2(overflow.contains(item), qPrintable(item));
  }

  // Each row names a command, the state to start from and a predicate for the visible effect. The
  // loop prepares a window, chooses the command and asks the predicate. Commands such as Exit and
  // Sign out change the window or session for good, which is why the rows do not share an AppEnv.
  void everyOverflowCommandWorksInTheNarrowLayout() {
    // What each command does, seen from outside: a dialog, a page, a cell,
    // a file dialog asked for, a closed window.
    struct Row {
      const char* item;  // "Submenu/item" for a submenu's
      bool signedIn;
      bool light;  // start in the light theme
      std::function<bool(AppEnv&)> done;
    };
    // The helpers up to saveAsked return a predicate for a row. They capture just the character
    // pointer, which is sound because the rows pass string literals, and these live as long as the
    // program.
    const auto snack = [](const char* text) {
      return [text](AppEnv& env) { return env.waitSnack(QString::fromUtf8(text)); };
    };
    const auto dialogNamed = [](const char* name) {
      return [name](AppEnv&) { return AppEnv::waitDialog(QString::fromLatin1(name)) != nullptr; };
    };
    const auto saveAsked = [](const char* file) {
      return [file](AppEnv& env) {
        // Only the latest request counts, and it must be a save with the expected name. No answer
        // is queued in this test, so the dialog ends as cancelled and the request itself is the
        // proof that the command worked.
        return QTest::qWaitFor(
            [&] {
              return !env.dialogs.asked.empty() && env.dialogs.asked.back().save &&
                     env.dialogs.asked.back().request.suggestedName == QString::fromLatin1(file);
            },
            60000);
      };
    };
    // The order matters. The name dialog is awaited first, and only then is a missing sign-in
    // dialog meaningful; asked at once, the absence would hold simply because nothing had opened
    // yet.
    const auto signedOutNameDialog = [](AppEnv& env) {
      return AppEnv::waitDialog(QStringLiteral("projectNameDialog")) != nullptr && !AppEnv::dialog<LoginDialog>() &&
             !env.state->session.authController.value().signedIn();
    };
    // The export rows start signed in, so that no sign-in dialog comes before the file dialog. The
    // suggested names are those of the default design: 24 slots and 4 poles give "24S_4P".
    const Row rows[] = {
        {.item = "New project", .signedIn = false, .light = false, .done = snack("New project started")},
        {.item = "My projects…",
         .signedIn = true,
         .light = false,
         .done = [](AppEnv& env) { return QTest::qWaitFor([&] { return env.projectsPage() != nullptr; }, 60000); }},
        {.item = "Open from file…", .signedIn = false, .light = false, .done = snack("No file selected")},
        {.item = "Save", .signedIn = false, .light = false, .done = signedOutNameDialog},
        {.item = "Save to cloud", .signedIn = true, .light = false, .done = dialogNamed("projectNameDialog")},
        {.item = "Export to file…", .signedIn = false, .light = false, .done = signedOutNameDialog},
        {.item = "Reset inputs to defaults", .signedIn = false, .light = false, .done = snack("New project started")},
        {.item = "Export/Winding pattern (CSV)",
         .signedIn = true,
         .light = false,
         .done = saveAsked("winding_24S_4P.csv")},
        {.item = "Export/Geometry radial (DXF)",
         .signedIn = true,
         .light = false,
         .done = saveAsked("geometry_24S_4P.dxf")},
        {.item = "Export/FEA field image (PNG)", .signedIn = true, .light = false, .done = saveAsked("fea_field.png")},
        {.item = "Export/Results (CSV)", .signedIn = true, .light = false, .done = saveAsked("fea_results.csv")},
        {.item = "View/Light mode",
         .signedIn = false,
         .light = false,
         .done = [](AppEnv& env) { return env.state->session.themeModeProvider.value() == ThemeMode::light; }},
        {.item = "View/Dark mode",
         .signedIn = false,
         .light = true,
         .done = [](AppEnv& env) { return env.state->session.themeModeProvider.value() == ThemeMode::dark; }},
        {.item = "View/Motor preview (wide window)",
         .signedIn = false,
         .light = false,
         .done = [](AppEnv& env) { return !env.home()->showPreview(); }},
        {.item = "Sign in",
         .signedIn = false,
         .light = false,
         .done = [](AppEnv&) { return AppEnv::waitDialog<LoginDialog>() != nullptr; }},
        {.item = "Sign out",
         .signedIn = true,
         .light = false,
         .done =
             [](AppEnv& env) {
               return QTest::qWaitFor([&] { return !env.state->session.authController.value().signedIn(); }, 60000);
             }},
        {.item = "About Corvane", .signedIn = false, .light = false, .done = dialogNamed("aboutDialog")},
        {.item = "Exit",
         .signedIn = false,
         .light = false,
         .done = [](AppEnv& env) { return QTest::qWaitFor([&] { return !env.app->isVisible(); }, 60000); }},
    };
    for (const Row& row : rows) {
      AppEnv env({700, 900});
      // The theme is set before anything else because the change rebuilds the window; the sign-in,
      // the run and the click then all meet the final one.
      if (row.light) env.state->session.themeModeProvider.set(ThemeMode::light);
      if (row.signedIn) QVERIFY(env.signIn());
      // A run is finished for all rows, though only two need it: the FEA image and the results
      // export stay disabled without a result and could not be chosen.
      env.finishRun();
      QTest::qWait(20);
      // Guards the premise of the test. Were 700 pixels ever to count as wide, the rows would no
      // longer say anything about the narrow layout.
      QVERIFY(!env.home()->isWide());
      // The item is decoded as UTF-8 because some names end in "…", which is more than one byte.
      // The same text serves as the failure message, so a failing row can be told from the others.
      QVERIFY2(env.chooseFromOverflow(QString::fromUtf8(row.item)), row.item);
      QVERIFY2(row.done(env), row.item);
    }
  }

  void shortcutsWorkInBothLayouts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QSize>("size");
    // Five shortcuts at two sizes make ten rows. The word in a row's name comes from the same
    // threshold the home screen uses, so 700 is labelled narrow and 1280 wide.
    for (const QSize size : {QSize(700, 900), QSize(1280, 800)}) {
      const QByteArray layout = size.width() < HomeScreen::kWideFrom ? "narrow" : "wide";
      QTest::addRow("Ctrl+N %s", layout.constData()) << int(Qt::Key_N) << size;
      QTest::addRow("Ctrl+O %s", layout.constData()) << int(Qt::Key_O) << size;
      // Packs the Shift modifier into the same int as the key. The modifier bits lie above the key
      // codes, so the two can be joined here and separated again in the test without loss.
      QTest::addRow("Ctrl+Shift+O %s", layout.constData()) << (int(Qt::Key_O) | int(Qt::ShiftModifier)) << size;
      QTest::addRow("Ctrl+S %s", layout.constData()) << int(Qt::Key_S) << size;
      QTest::addRow("Ctrl+Q %s", layout.constData()) << int(Qt::Key_Q) << size;
    }
  }
  // One key press per row, followed by the one outcome that belongs to that key. The session is
  // signed in beforehand, so that Ctrl+Shift+O can lead to the projects page without a sign-in
  // dialog in between.
  void shortcutsWorkInBothLayouts() {
    QFETCH(int, key);
    QFETCH(QSize, size);
    AppEnv env(size);
    QVERIFY(env.signIn());
    // Qt delivers a window's shortcuts only while that window is active, so the key must not be
    // sent before the activation has arrived.
    env.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
    // Shift must be read before its bit is cleared. For Ctrl+Shift+O this leaves shift true and
    // key equal to Qt::Key_O, and the comparisons below then need shift to tell the two O commands
    // apart.
    const bool shift = (key & int(Qt::ShiftModifier)) != 0;
    key &= ~int(Qt::ShiftModifier);
    QTest::keyClick(env.app.get(), Qt::Key(key), shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    if (key == Qt::Key_N) QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    // Ctrl+O opens a file, Ctrl+Shift+O the cloud list.
    if (key == Qt::Key_O && !shift) QVERIFY(env.waitSnack(QStringLiteral("No file selected")));
    if (key == Qt::Key_O && shift) QVERIFY(QTest::qWaitFor([&] { return env.projectsPage() != nullptr; }, 60000));
    if (key == Qt::Key_S) QVERIFY(AppEnv::waitDialog(QStringLiteral("projectNameDialog")));
    if (key == Qt::Key_Q) QVERIFY(QTest::qWaitFor([&] { return !env.app->isVisible(); }, 60000));
  }

  void exportsWriteTheirFiles() {
    AppEnv env;
    QVERIFY(env.signIn());
    env.finishRun();
    env.state->run.frameIndexProvider.set(99);  // beyond the last frame: the last one
    // An empty field switches its check off: without expected bytes the content is not compared in
    // the loop, and without a success text no snack bar is awaited.
    struct Case {
      QString item;
      QString file;
      QByteArray expected;  // empty: checked below
      QString success;
    };
    // Keeps hold of the result itself, so the expected bytes, the direct rendering and the later
    // size check all refer to the same run that the menu exports.
    const ResultPtr result = env.state->run.simulationController.value().result;
    // The expected bytes come from the export functions called directly with the same state. The
    // loop therefore proves that the menu command passes on the right data and writes it
    // unchanged, not that the format is right. The image is rendered with index 99 as well, the
    // same one the provider holds.
    const std::vector<Case> cases = {
        {.item = "Winding pattern (CSV)",
         .file = "winding_24S_4P.csv",
         .expected = csvBytes(exportWindingPattern(env.state->design.windingLayoutProvider.value())),
         .success = {}},
        {.item = "Geometry radial (DXF)", .file = "geometry_24S_4P.dxf", .expected = {}, .success = "DXF exported"},
        {.item = "FEA field image (PNG)", .file = "fea_field.png", .expected = renderFeaPng(result, 99), .success = {}},
        {.item = "Results (CSV)",
         .file = "fea_results.csv",
         .expected = csvBytes(exportResultsCsv(*result, numericalFigures(*result, numericalInputsOf(*result).value()))),
         .success = {}},
    };
    for (const Case& c : cases) {
      // The answer has to be queued before the command is chosen, because the scripted dialog
      // takes it as soon as it is asked.
      env.dialogs.answers.push_back(env.path(c.file));
      QVERIFY2(env.chooseFromMenuBar(QStringLiteral("Export"), c.item), qPrintable(c.item));
      QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(env.path(c.file)); }, 60000), qPrintable(c.file));
      QCOMPARE(env.dialogs.asked.back().request.suggestedName, c.file);
      if (!c.expected.isEmpty()) QCOMPARE(fileBytes(env.path(c.file)), c.expected);
      if (!c.success.isEmpty()) QVERIFY(env.waitSnack(c.success));
    }
    // Decoding the written file shows that it is a readable PNG; its size must be the one that
    // fieldImageSize gives for the mesh.
    const QImage png(env.path(QStringLiteral("fea_field.png")));
    QCOMPARE(png.size(), fieldImageSize(result->mesh));
    // The DXF through an independent reader: the layers and the entity counts.
    int status = -1;
    const QString summary = ezdxfSummary(env.path(QStringLiteral("geometry_24S_4P.dxf")), &status);
    QVERIFY2(status == 0, qPrintable(summary));
    const QStringList lines = summary.split('\n');
    // Python sorts by character code, which explains the order: "0" before the letters, then
    // COPPER, Defpoints and the names from MAGNET_N on. value() gives an empty string for a line
    // that is missing, so short output fails the comparison and does not crash.
    QCOMPARE(lines.value(0), QStringLiteral("0 COPPER Defpoints MAGNET_N MAGNET_S ROTOR SHAFT STATOR"));
    // The stator: its outer circle and the bore outline through the slots.
    QCOMPARE(lines.value(1), QStringLiteral("CIRCLE:ROTOR=1 CIRCLE:SHAFT=1 CIRCLE:STATOR=1 POLYLINE:COPPER=24 "
                                            "POLYLINE:MAGNET_N=2 POLYLINE:MAGNET_S=2 POLYLINE:ROTOR=1 "
                                            "POLYLINE:STATOR=1"));
  }

  // Two saves are cancelled, then one fails on a path that cannot be written. With no answer
  // queued, the scripted dialog behaves as if the user had closed it.
  void cancelledAndFailingSavesWriteNothing() {
    AppEnv env;
    QVERIFY(env.signIn());
    // Cancelled: no file and no success message.
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Export"), QStringLiteral("Geometry radial (DXF)")));
    QVERIFY(QTest::qWaitFor([&] { return env.dialogs.asked.size() == 1; }, 60000));
    // An absence cannot be awaited. The test first waits for the dialog to have been asked, then
    // leaves a fixed pause in which a wrong message or file could still appear.
    QTest::qWait(100);
    QVERIFY(env.snackText().isEmpty());
    QVERIFY(QDir(env.dir.path()).entryList({QStringLiteral("*.dxf")}).isEmpty());
    env.menuBar()->action(QStringLiteral("Export to file…"))->trigger();
    QVERIFY(AppEnv::answerName(QStringLiteral("Rotor A")));
    // The count goes from 1 to 2: the DXF export asked first, and the project export asks now that
    // a name has been given.
    QVERIFY(QTest::qWaitFor([&] { return env.dialogs.asked.size() == 2; }, 60000));
    QTest::qWait(100);
    QVERIFY(env.snackText().isEmpty());
    // A folder that cannot be written (an existing file stands where the
    // folder should be; file permissions would not stop a root test run):
    // the error names the file and the existing file stays as it was.
    const QString notAFolder = env.path(QStringLiteral("exports"));
    {
      // The inner block closes the file at its end, so the bytes are on disk before the export
      // tries to use this path as a folder.
      QFile f(notAFolder);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    env.dialogs.answers.push_back(notAFolder + QStringLiteral("/winding_24S_4P.csv"));
    env.menuBar()->action(QStringLiteral("Winding pattern (CSV)"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return env.snackText().contains(QStringLiteral("winding_24S_4P.csv")); }, 60000));
    QCOMPARE(fileBytes(notAFolder), QByteArray("old"));
  }

  // The results export asks for a sign-in before it asks for a file. Cancelling that sign-in must
  // stop the command there, with neither a file dialog nor a message.
  void resultsCsvSignInCancelledEndsSilently() {
    AppEnv env;
    // Without a finished run the entry would be disabled, and the sign-in dialog would not appear.
    env.finishRun();
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Export"), QStringLiteral("Results (CSV)")));
    QVERIFY(AppEnv::waitDialog<LoginDialog>());
    QTest::mouseClick(AppEnv::dialog<LoginDialog>()->cancelButton(), Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(env.dialogs.asked.empty());
    QVERIFY(env.snackText().isEmpty());
  }

  // Saves an edited design, signs out, resets, and opens the file again; then tries a file that
  // must be refused and a cancelled dialog. The comparison uses the complete project, built each
  // time under the same name, so any part that is lost or changed shows up.
  void projectFileRoundTripAndOpeningWithoutSignIn() {
    AppEnv env;
    QVERIFY(env.signIn());
    // Geometry and operating point are both moved away from their defaults. A file that carried
    // only one of them would still differ from the saved project after the reset.
    env.state->design.geometryProvider.update(
        env.state->design.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3}));
    env.state->design.operatingProvider.set(env.state->design.operatingProvider.value().copyWith({.speedRpm = 1234.0}));
    const ProjectFile saved = env.state->session.buildProjectFile(QStringLiteral("Rotor A"));
    const QString file = env.path(QStringLiteral("rotor.motproj"));
    env.dialogs.answers.push_back(file);
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Export to file…")));
    // The name is typed with spaces around it and must come back trimmed, both in the suggested
    // file name below and in the later "Opened Rotor A". The path that is really written is the
    // queued one, rotor.motproj.
    QVERIFY(AppEnv::answerName(QStringLiteral(" Rotor A ")));
    QVERIFY(env.waitSnack(QStringLiteral("Project exported")));
    QCOMPARE(env.dialogs.asked.back().request.suggestedName, QStringLiteral("Rotor A.motproj"));
    // Signed out, reset, then opened again: the same design.
    env.state->session.authController.logout();
    QVERIFY(QTest::qWaitFor([&] { return !env.state->session.authController.value().signedIn(); }, 60000));
    // The design was exported just before and not changed since, so the reset goes through without
    // the question about unsaved work.
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Edit"), QStringLiteral("Reset inputs to defaults")));
    QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    env.dialogs.answers.push_back(file);
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")));
    QVERIFY(env.waitSnack(QStringLiteral("Opened Rotor A")));
    QVERIFY(!AppEnv::dialog<LoginDialog>());
    QVERIFY(env.state->session.buildProjectFile(QStringLiteral("Rotor A")) == saved);
    // A newer format version: the parser's message after the file's name,
    // every cell as it was.
    const QString newer = env.path(QStringLiteral("newer.motproj"));
    // Starts from the valid project and changes just the version, so nothing else in the file can
    // be the reason for the refusal.
    Json j = saved.toJson();
    j["format_version"] = 2;
    {
      QFile f(newer);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(writeJson(j, JsonLayout::compact)));
    }
    QString expectedMessage;
    // Takes the expected text from the parser itself, so its wording can change without touching
    // this test. If the parser accepted the file, the text would stay empty and the check below
    // would fail.
    try {
      ProjectFile::fromJson(j);
    } catch (const std::exception& e) {
      expectedMessage = QStringLiteral("newer.motproj: ") + QString::fromUtf8(e.what());
    }
    QVERIFY(!expectedMessage.isEmpty());
    env.dialogs.answers.push_back(newer);
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")));
    QVERIFY(env.waitSnack(expectedMessage));
    // A refused file must leave the whole design alone, so the complete project is compared again,
    // not just the geometry.
    QVERIFY(env.state->session.buildProjectFile(QStringLiteral("Rotor A")) == saved);
    // Cancelled: "No file selected".
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Open from file…")));
    QVERIFY(env.waitSnack(QStringLiteral("No file selected")));
  }

  // Four commands with four cases each make sixteen rows. An empty answer stands for "no question
  // may appear", and "replaced" for Exit means that the window closes.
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
  // Prepares a blank project both on the server and in a local file, makes the edit if the row
  // asks for one, gives the command, answers the question, and then checks the design or the
  // window. Open, cloud and New all lead to the default design, so one comparison with Geometry{}
  // serves the three.
  void unsavedWorkAsksBeforeReplacingTheDesign() {
    QFETCH(QString, command);
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    AppEnv env;
    QVERIFY(env.signIn());
    const int cloud = 7;
    env.server.projects[cloud] = {1, "Stored", ProjectFile{}.toJson(), "2026-03-05T06:04:09Z"};
    const QString file = env.path(QStringLiteral("blank.motproj"));
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(ProjectFile{}.toJsonString()));
    }
    const Geometry edit = env.state->design.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3});
    // Unchanged rows keep the default design, which counts as having nothing to lose; the edit is
    // what makes the question appear.
    if (edited) env.state->design.geometryProvider.update(edit);
    const Geometry before = env.state->design.geometryProvider.value();
    ProjectsScreen* page = nullptr;
    if (command == QStringLiteral("new")) {
      env.menuBar()->action(QStringLiteral("New project"))->trigger();
    } else if (command == QStringLiteral("open")) {
      env.dialogs.answers.push_back(file);
      env.menuBar()->action(QStringLiteral("Open from file…"))->trigger();
    } else if (command == QStringLiteral("cloud")) {
      AppActions::openProjects(env.home(), *env.state);
      // The page is stored by the lambda while it polls. It must exist before its tiles are asked
      // for, and the list must have arrived before the first tile can be clicked.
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
      // A design never saved is saved to a new local file, asked for first
      // (ahead of any file the command itself then asks for).
      if (answer == QStringLiteral("Save")) env.dialogs.answers.push_front(env.path(QStringLiteral("kept.motproj")));
      QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), answer));
      // The design in these rows has never been saved, so Save goes on to ask for a name and a
      // file. Waiting for kept.motproj ensures that it is written before its content is read
      // below.
      if (answer == QStringLiteral("Save")) {
        QVERIFY(AppEnv::answerName(QStringLiteral("Kept")));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(env.path(QStringLiteral("kept.motproj"))); }, 60000));
      }
    } else {
      // Nothing signals that no question came, so a short fixed pause stands in for it before the
      // absence is checked.
      QTest::qWait(50);
      QVERIFY(!AppEnv::dialog(QStringLiteral("unsavedChangesDialog")));
    }
    // For Exit only the window matters: it must disappear when replaced is true and stay when it
    // is false. The early return skips the design checks, which would mean nothing after the
    // window has closed.
    if (command == QStringLiteral("exit")) {
      QVERIFY(QTest::qWaitFor([&] { return env.app->isVisible() != replaced; }, 60000));
      return;
    }
    if (replaced) {
      QVERIFY(QTest::qWaitFor([&] { return env.state->design.geometryProvider.value() == Geometry{}; }, 60000));
    } else {
      // The design already equals "before" at this point, so polling would succeed at once. The
      // pause gives a wrong replacement time to happen.
      QTest::qWait(100);
      QVERIFY(env.state->design.geometryProvider.value() == before);
    }
    // The kept file must hold the edited geometry. Had the save run after the replacement, it
    // would hold the default design.
    if (replaced && answer == QStringLiteral("Save")) {
      const ProjectFile kept =
          ProjectFile::fromJson(parseJson(fileBytes(env.path(QStringLiteral("kept.motproj"))).toStdString()));
      QVERIFY(kept.geometry == edit);
    }
  }

  // The row names are more than labels: the test puts them into the names of its screenshots, so
  // they must stay distinct.
  void projectFileWithoutAnAccount_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("light");
    QTest::newRow("narrow_dark") << QSize(700, 900) << false;
    QTest::newRow("narrow_light") << QSize(700, 900) << true;
    QTest::newRow("wide_dark") << QSize(1280, 800) << false;
    QTest::newRow("wide_light") << QSize(1280, 800) << true;
  }
  // Export, New and Open in sequence, all signed out. The sign-in dialog must not appear at either
  // file command, in the wide and in the narrow layout.
  void projectFileWithoutAnAccount() {
    QFETCH(QSize, size);
    QFETCH(bool, light);
    AppEnv env(size);
    if (light) env.state->session.themeModeProvider.set(ThemeMode::light);
    AppEnv::settle();
    QVERIFY(!env.state->session.authController.value().signedIn());
    // Chooses the menu by the layout at the time of the call. The same item text works for both,
    // because the overflow menu holds these File commands at its top level, without a submenu
    // prefix.
    const auto choose = [&](const QString& item) {
      return env.home()->isWide() ? env.chooseFromMenuBar(QStringLiteral("File"), item) : env.chooseFromOverflow(item);
    };
    const Geometry edit = env.state->design.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3});
    env.state->design.geometryProvider.update(edit);
    const QString file = env.path(QStringLiteral("bench.motproj"));
    env.dialogs.answers.push_back(file);
    QVERIFY(choose(QStringLiteral("Export to file…")));
    AppDialog* prompt = AppEnv::waitDialog(QStringLiteral("projectNameDialog"));
    QVERIFY(prompt);
    // A local file is not the cloud: no word about encrypted storage.
    QVERIFY(!prompt->findChild<ProjectPrivacyNotice*>());
    screenshot(prompt, QStringLiteral("project_name_file_") + QLatin1String(QTest::currentDataTag()));
    QVERIFY(AppEnv::answerName(QStringLiteral("Bench")));
    QVERIFY(env.waitSnack(QStringLiteral("Project exported")));
    QVERIFY(QFile::exists(file));
    QVERIFY(!AppEnv::dialog<LoginDialog>());
    QVERIFY(choose(QStringLiteral("New project")));
    QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    // The design must really be back at its defaults here; otherwise the last check would pass
    // without anything having been read from the file.
    QVERIFY(env.state->design.geometryProvider.value() == Geometry{});
    env.dialogs.answers.push_back(file);
    QVERIFY(choose(QStringLiteral("Open from file…")));
    // The message shows the name typed in the dialog, "Bench", and not that of the file, which is
    // called bench.motproj.
    QVERIFY(env.waitSnack(QStringLiteral("Opened Bench")));
    QVERIFY(!AppEnv::dialog<LoginDialog>());
    QVERIFY(env.state->design.geometryProvider.value() == edit);
  }

  // Save in the unsaved-work question has three destinations: the file the design was opened from,
  // the cloud, or a new local file. Each row sets up an origin, edits the design, chooses New and
  // Save, and checks where the design went and whether New then carried on.
  void unsavedSaveGoesWhereTheDesignCameFrom() {
    enum class From { nowhere, file, cloud, cloudSignedOut };
    struct Row {
      const char* name;
      From from;
      bool cancelFileDialog;  // the new file's dialog is closed without a choice
      bool goesOn;            // New replaced the design
    };
    const Row rows[] = {
        {.name = "never saved", .from = From::nowhere, .cancelFileDialog = false, .goesOn = true},
        {.name = "never saved, dialog closed", .from = From::nowhere, .cancelFileDialog = true, .goesOn = false},
        {.name = "opened from a file", .from = From::file, .cancelFileDialog = false, .goesOn = true},
        {.name = "saved to the cloud", .from = From::cloud, .cancelFileDialog = false, .goesOn = true},
        {.name = "cloud, signed out since", .from = From::cloudSignedOut, .cancelFileDialog = false, .goesOn = true},
    };
    for (const Row& row : rows) {
      AppEnv env;
      const QString opened = env.path(QStringLiteral("opened.motproj"));
      const QString fresh = env.path(QStringLiteral("fresh.motproj"));
      // The file is opened through the application itself, not loaded into the state, because the
      // later save depends on the program knowing where the design came from.
      if (row.from == From::file) {
        {
          QFile f(opened);
          QVERIFY(f.open(QIODevice::WriteOnly));
          f.write(QByteArray::fromStdString(ProjectFile{}.toJsonString()));
        }
        env.dialogs.answers.push_back(opened);
        env.menuBar()->action(QStringLiteral("Open from file…"))->trigger();
        QVERIFY2(QTest::qWaitFor([&] { return env.snackText().startsWith(QStringLiteral("Opened")); }, 60000),
                 row.name);
      }
      // Both cloud rows first store the design while signed in. The second signs out afterwards,
      // so the design has a cloud origin that can no longer be reached.
      if (row.from == From::cloud || row.from == From::cloudSignedOut) {
        QVERIFY(env.signIn());
        env.menuBar()->action(QStringLiteral("Save to cloud"))->trigger();
        QVERIFY(AppEnv::answerName(QStringLiteral("Stored")));
        QVERIFY(env.waitSnack(QStringLiteral("Project saved to cloud")));
        if (row.from == From::cloudSignedOut) {
          env.state->session.authController.logout();
          QVERIFY(QTest::qWaitFor([&] { return !env.state->session.authController.value().signedIn(); }, 60000));
        }
      }
      // The edit comes after the opening or saving, which makes the design unsaved again; made
      // earlier, it would already be stored and no question would follow.
      const Geometry edit = env.state->design.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3});
      env.state->design.geometryProvider.update(edit);
      // Both counts are baselines taken just before the command. The row opened from a file
      // already has one dialog behind it, and the cloud rows have requests from the first save, so
      // the later checks must count from here.
      const std::size_t asked = env.dialogs.asked.size();
      const std::size_t requests = env.server.requests.size();
      env.menuBar()->action(QStringLiteral("New project"))->trigger();
      // An empty optional means that the dialog is closed without a choice. The answer is queued
      // for all rows, also where no file dialog is expected; there the unchanged count of dialogs
      // shows that it was not used.
      env.dialogs.answers.push_back(row.cancelFileDialog ? std::nullopt : std::optional<QString>(fresh));
      QVERIFY2(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Save")), row.name);
      // Existence alone would prove nothing for opened.motproj, which was there from the start
      // with the default design. The wait ends only when the file holds the edited geometry.
      const auto keptIn = [&](const QString& path) {
        return QTest::qWaitFor(
            [&] {
              return QFile::exists(path) &&
                     ProjectFile::fromJson(parseJson(fileBytes(path).toStdString())).geometry == edit;
            },
            60000);
      };
      switch (row.from) {
        case From::file:
          // Back into the same file, without a question.
          QVERIFY2(keptIn(opened), row.name);
          QCOMPARE(env.dialogs.asked.size(), asked);
          QVERIFY(!AppEnv::dialog(QStringLiteral("projectNameDialog")));
          break;
        case From::cloud: {
          AppDialog* prompt = AppEnv::waitDialog(QStringLiteral("projectNameDialog"));
          // The dialog for a cloud save must carry the notice about stored projects; the one for a
          // local file, in the case below, must not.
          QVERIFY2(prompt && prompt->findChild<ProjectPrivacyNotice*>(), row.name);
          QVERIFY(AppEnv::answerName(QStringLiteral("Stored")));
          // Looks only at requests made since the baseline, so a request from the first cloud save
          // cannot be taken for this one.
          QVERIFY(QTest::qWaitFor(
              [&] {
                for (std::size_t i = requests; i < env.server.requests.size(); ++i)
                  if (env.server.requests[i].method == "PUT") return true;
                return false;
              },
              60000));
          QCOMPARE(env.dialogs.asked.size(), asked);
          break;
        }
        // Signed out since, a cloud design is treated like one never saved: it gets a name and a
        // new local file, and no sign-in is demanded. The row that closes the file dialog also
        // passes here but skips the check of the file.
        case From::nowhere:
        case From::cloudSignedOut: {
          AppDialog* prompt = AppEnv::waitDialog(QStringLiteral("projectNameDialog"));
          QVERIFY2(prompt && !prompt->findChild<ProjectPrivacyNotice*>(), row.name);
          QVERIFY(AppEnv::answerName(QStringLiteral("Fresh")));
          QVERIFY(QTest::qWaitFor([&] { return env.dialogs.asked.size() == asked + 1; }, 60000));
          QVERIFY(env.dialogs.asked.back().save);
          if (!row.cancelFileDialog) QVERIFY2(keptIn(fresh), row.name);
          QVERIFY(!AppEnv::dialog<LoginDialog>());
          break;
        }
      }
      if (row.goesOn) {
        QVERIFY2(QTest::qWaitFor([&] { return env.state->design.geometryProvider.value() == Geometry{}; }, 60000),
                 row.name);
      } else {
        // Closing the file dialog cancels the whole chain: New must not go on, the edit stays in
        // place and no file is left behind.
        QTest::qWait(100);
        QVERIFY2(env.state->design.geometryProvider.value() == edit, row.name);
        QVERIFY(!QFile::exists(fresh));
      }
    }
  }

  // The window's own close and Ctrl+Q must both lead to the same question. Cancel keeps the
  // window, and Discard lets it close.
  void closingTheWindowAsksToo() {
    AppEnv env;
    env.state->design.geometryProvider.update(
        env.state->design.geometryProvider.value().copyWith({.slots = 36, .polePairs = 3}));
    env.app->close();
    QVERIFY(AppEnv::waitDialog(QStringLiteral("unsavedChangesDialog")));
    QVERIFY(env.app->isVisible());
    QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Cancel")));
    // The pause comes before the second look at the window, so that a close carried out late,
    // after Cancel, would still be noticed.
    QTest::qWait(50);
    QVERIFY(env.app->isVisible());
    // Ctrl+Q is Exit: the same question; Discard ends the window.
    env.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
    QTest::keyClick(env.app.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(AppEnv::waitDialog(QStringLiteral("unsavedChangesDialog")));
    QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Discard")));
    QVERIFY(QTest::qWaitFor([&] { return !env.app->isVisible(); }, 60000));
  }

  // Reads the dialogs through their labels. The about texts must each match a whole label, as
  // contains() on a list compares complete strings.
  void aboutDialogNamesTheProgram() {
    AppEnv env;
    QVERIFY(env.chooseFromMenuBar(QStringLiteral("Help"), QStringLiteral("About Corvane")));
    AppDialog* about = AppEnv::waitDialog(QStringLiteral("aboutDialog"));
    QVERIFY(about);
    QStringList texts;
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    for (const char* t : {"Corvane", "0.1.0", "2D nonlinear FEA for surface-PM motors."})
      QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    screenshot(about, QStringLiteral("about_dark"));
    QVERIFY(AppEnv::clickIn(QStringLiteral("aboutDialog"), QStringLiteral("View licenses")));
    AppDialog* licences = AppEnv::waitDialog(QStringLiteral("licensesDialog"));
    QVERIFY(licences);
    // The licence texts are joined into one string, so here a name may stand anywhere inside a
    // longer label.
    QString all;
    for (QLabel* l : licences->findChildren<QLabel*>()) all += l->text();
    QVERIFY(all.contains(QStringLiteral("Qt")) && all.contains(QStringLiteral("IBM Plex")));
    // The licences dialog was opened from the about dialog, so it is closed first and the about
    // dialog after it.
    QVERIFY(AppEnv::clickIn(QStringLiteral("licensesDialog"), QStringLiteral("Close")));
    QVERIFY(AppEnv::clickIn(QStringLiteral("aboutDialog"), QStringLiteral("Close")));
    QVERIFY(QTest::qWaitFor([] { return !AppEnv::dialog(QStringLiteral("aboutDialog")); }, 60000));
  }

  // The overflow menu shows the menu bar's keys beside the same commands,
  // and no key beside the others; the keys still act once it has closed.
  void overflowMenuShowsTheShortcuts() {
    AppEnv env({700, 900});
    QVERIFY(!env.home()->isWide());
    QMenu* menu = env.openOverflow();
    QVERIFY(menu);
    // Commands missing from this map are covered too: value() returns an empty string for them,
    // which matches only an action without a shortcut.
    const QMap<QString, QString> expected = {{QStringLiteral("New project"), QStringLiteral("Ctrl+N")},
                                             {QStringLiteral("Open from file…"), QStringLiteral("Ctrl+O")},
                                             {QStringLiteral("My projects…"), QStringLiteral("Ctrl+Shift+O")},
                                             {QStringLiteral("Save"), QStringLiteral("Ctrl+S")},
                                             {QStringLiteral("Undo"), QStringLiteral("Ctrl+Z")},
                                             {QStringLiteral("Redo"), QStringLiteral("Ctrl+Shift+Z")},
                                             {QStringLiteral("Exit"), QStringLiteral("Ctrl+Q")}};
    QStringList seen;
    std::vector<QMenu*> menus = {menu};
    // The list grows while it is walked, since each submenu found is added to its end. An index
    // stays valid when push_back moves the vector's memory; an iterator would not.
    for (std::size_t m = 0; m < menus.size(); ++m) {
      for (QAction* a : menus[m]->actions()) {
        if (a->menu()) menus.push_back(a->menu());
        if (a->isSeparator() || a->text().isEmpty()) continue;
        // The portable form is spelled the same on every platform and in every language, so it can
        // be compared with the fixed texts above.
        const QString key = a->shortcut().toString(QKeySequence::PortableText);
        QCOMPARE(key, expected.value(a->text()));
        if (!key.isEmpty()) {
          QCOMPARE(a->shortcut(), env.menuBar()->action(a->text())->shortcut());
          seen << a->text();
        }
      }
    }
    // The loop alone would pass if a command were missing from the menu. Comparing the sorted
    // names found with the sorted keys of the map shows that each one was met exactly once.
    seen.sort();
    QStringList all = expected.keys();
    all.sort();
    QCOMPARE(seen, all);
    menu->close();
    // Waits until the menu object itself is gone and not just hidden, so the key press below tests
    // the shortcuts without any overflow menu left.
    QVERIFY(QTest::qWaitFor([&] { return !env.home()->window()->findChild<QMenu*>(QStringLiteral("overflowMenu")); },
                            60000));
    env.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
    QTest::keyClick(env.app.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(env.waitSnack(QStringLiteral("New project started")));
  }

  // The View menu's preview item and the dialogs with their focus rings,
  // in both themes, wide and narrow.
  void viewMenuAndDialogScreenshots_data() {
    QTest::addColumn<bool>("light");
    QTest::addColumn<QSize>("size");
    for (const bool light : {false, true})
      for (const QSize size : {QSize(1280, 800), QSize(780, 700)})
        QTest::addRow("%s_%d", light ? "light" : "dark", size.width()) << light << size;
  }
  // Opens the View menu and then four dialogs one after the other, and leaves each by the
  // keyboard. A dialog must be gone before the next is opened, so each closing is awaited or
  // followed by a wait for its effect.
  void viewMenuAndDialogScreenshots() {
    QFETCH(bool, light);
    QFETCH(QSize, size);
    const QString tag = QLatin1String(QTest::currentDataTag());
    AppEnv env(size);
    if (light) env.state->session.themeModeProvider.set(ThemeMode::light);
    AppEnv::settle();
    QTest::qWait(20);
    if (env.home()->isWide()) {
      openMenuAndShoot(env, QStringLiteral("View"), QStringLiteral("shell_view_menu_") + tag);
    } else {
      QMenu* menu = env.openOverflow();
      QVERIFY(menu);
      for (QAction* a : menu->actions()) {
        if (a->text() != QStringLiteral("View")) continue;
        // The submenu is opened by a click on its row in the open menu; actionGeometry gives that
        // row in the menu's own coordinates.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        QMenu* view = a->menu();
        QVERIFY(QTest::qWaitFor([view] { return view->isVisible(); }, 60000));
        QAction* preview = nullptr;
        for (QAction* v : view->actions())
          if (v->text() == kNarrowPreviewItemText) preview = v;
        QVERIFY(preview && preview->isCheckable() && preview->isChecked() == env.home()->showPreview());
        shootMenus(env, {menu, view}, QStringLiteral("shell_view_menu_") + tag);
        view->close();
      }
      menu->close();
    }
    // The unsaved-work question opens with the focus on Save.
    env.state->design.geometryProvider.update(
        env.state->design.geometryProvider.value().copyWith({.stackLengthMm = 61}));
    env.menuBar()->action(QStringLiteral("New project"))->trigger();
    AppDialog* unsaved = AppEnv::waitDialog(QStringLiteral("unsavedChangesDialog"));
    QVERIFY(unsaved);
    // The offscreen platform leaves a closed menu the active window: the
    // dialog is made the active one, as the window system would, so that
    // its focus shows.
    QApplication::setActiveWindow(unsaved);
    QVERIFY(QTest::qWaitFor([&] { return unsaved->defaultButton()->hasFocus(); }, 60000));
    screenshot(unsaved, QStringLiteral("shell_unsaved_") + tag);
    // The key goes to the widget that has the focus, as a real one would, and not to the dialog
    // directly.
    QTest::keyClick(unsaved->focusWidget(), Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([] { return !AppEnv::dialog(QStringLiteral("unsavedChangesDialog")); }, 60000));
    // The delete confirmation opens on Cancel.
    std::optional<bool> deleted;
    // The optional tells "not answered yet" from "answered with no". A plain bool starting at
    // false could not show that the callback had run.
    confirmDeleteProject(env.home(), QStringLiteral("Hub A"), [&](bool ok) { deleted = ok; });
    AppDialog* remove = AppEnv::waitDialog(QStringLiteral("deleteProjectDialog"));
    QVERIFY(remove);
    QApplication::setActiveWindow(remove);
    QVERIFY(QTest::qWaitFor([&] { return remove->defaultButton()->hasFocus(); }, 60000));
    QCOMPARE(remove->defaultButton()->text(), QStringLiteral("Cancel"));
    screenshot(remove, QStringLiteral("shell_delete_") + tag);
    // Return acts on the focused button, which is Cancel here, so pressing it without thought must
    // not delete the project.
    QTest::keyClick(remove->focusWidget(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return deleted.has_value(); }, 60000));
    QVERIFY(!*deleted);
    // The sign-in dialog: Esc closes it.
    env.menuBar()->action(QStringLiteral("Sign in"))->trigger();
    auto* login = AppEnv::waitDialog<LoginDialog>();
    QVERIFY(login);
    QApplication::setActiveWindow(login);
    // The focus is given as if by the Tab key, so that the picture shows the button in its
    // keyboard-focus state.
    login->submitButton()->setFocus(Qt::TabFocusReason);
    QVERIFY(QTest::qWaitFor([&] { return login->submitButton()->hasFocus(); }, 60000));
    screenshot(login, QStringLiteral("shell_sign_in_submit_focus_") + tag);
    QTest::keyClick(login->submitButton(), Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([] { return !AppEnv::dialog<LoginDialog>(); }, 60000));
    // About: Enter is Close.
    env.menuBar()->action(QStringLiteral("About Corvane"))->trigger();
    AppDialog* about = AppEnv::waitDialog(QStringLiteral("aboutDialog"));
    QVERIFY(about);
    QApplication::setActiveWindow(about);
    QVERIFY(QTest::qWaitFor([&] { return about->defaultButton()->hasFocus(); }, 60000));
    screenshot(about, QStringLiteral("shell_about_") + tag);
    QTest::keyClick(about->focusWidget(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([] { return !AppEnv::dialog(QStringLiteral("aboutDialog")); }, 60000));
    shoot(env, QStringLiteral("shell_window_") + tag);
  }

  void overflowMenuAndSnackBarScreenshots_data() {
    QTest::addColumn<bool>("light");
    QTest::newRow("dark") << false;
    QTest::newRow("light") << true;
  }
  // Signs in and finishes a run at 600 pixels width, takes the overflow menu, then produces a
  // success and an error message through the same DXF export. In both layouts the message must
  // leave the Run button free.
  void overflowMenuAndSnackBarScreenshots() {
    QFETCH(bool, light);
    const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
    AppEnv env({600, 900});
    if (light) env.state->session.themeModeProvider.set(ThemeMode::light);
    QTest::qWait(20);
    QVERIFY(env.signIn());
    env.finishRun();
    QMenu* menu = env.openOverflow();
    QVERIFY(menu);
    shootMenu(env, menu, QStringLiteral("overflow_signed_in_") + theme);
    // The View submenu: the theme and the preview.
    for (QAction* a : menu->actions()) {
      if (a->text() != QStringLiteral("View")) continue;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      QMenu* view = a->menu();
      QVERIFY(QTest::qWaitFor([view] { return view->isVisible(); }, 60000));
      shootMenus(env, {menu, view}, QStringLiteral("overflow_view_") + theme);
      screenshot(view, QStringLiteral("overflow_view_menu_") + theme);  // it may open beyond the window
      view->close();
    }
    menu->close();
    // Through the overflow menu: a success and an error snack bar over Results.
    env.home()->setTabIndex(4);
    env.dialogs.answers.push_back(env.path(QStringLiteral("a.dxf")));
    QVERIFY(env.chooseFromOverflow(QStringLiteral("Export/Geometry radial (DXF)")));
    QVERIFY(env.waitSnack(QStringLiteral("DXF exported")));
    QVERIFY(QFile::exists(env.path(QStringLiteral("a.dxf"))));
    shoot(env, QStringLiteral("snack_success_narrow_") + theme);
    // The two rectangles are compared as numbers, so an overlap fails the test even if nobody
    // looks at the pictures.
    SnackBarView* bar = SnackBar::current(env.home());
    const QRect run = env.home()->runButton()->geometry();
    QVERIFY2(!bar->geometry().intersects(run), "the snack bar covers the Run button");
    // A negative number of slots is no geometry that can be drawn, so the same export command now
    // ends in an error message.
    env.state->design.geometryProvider.update(env.state->design.geometryProvider.value().copyWith({.slots = -3}));
    QVERIFY(env.chooseFromOverflow(QStringLiteral("Export/Geometry radial (DXF)")));
    // The success message may still be on screen, so a text that is merely not empty would not do.
    // The wait ends once the text is a different one.
    QVERIFY(QTest::qWaitFor(
        [&] { return !env.snackText().isEmpty() && env.snackText() != QStringLiteral("DXF exported"); }, 60000));
    // Widening the window while the message is up shows that it survives the change of layout. The
    // snack bar and the Run button are then looked up again for the last check, and their old
    // rectangles are not reused.
    env.app->resize(1280, 800);
    QTest::qWait(30);
    shoot(env, QStringLiteral("snack_error_wide_") + theme);
    QVERIFY(!SnackBar::current(env.home())->geometry().intersects(env.home()->runButton()->geometry()));
  }
};

CORVANE_TEST_CLASS(AppActionsTest)

}  // namespace
}  // namespace app_actions_test
#include "app_actions_test.moc"
