// Undo and Redo on the whole application, and the window's keys: ten edits
// on three pages undone and redone by their keys, with the screens and the
// title's unsaved mark following them (undone back to the saved design, the
// mark goes); New and Open start the history again. Then every shortcut on
// every screen, as it comes and right after a file dialog closed, from one
// table. Screens of the undo sequence are left as images in both themes.
#include <functional>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include "screens/app_actions.h"
#include "screens/coil_screen.h"
#include "screens/geometry_screen.h"
#include "support/app_test_env.h"
#include "support/screenshots.h"
#include "support/test_class.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/stepper_row.h"

namespace undo_keys_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// The key as the platform delivers it: to the focused widget of the active
// window, or to that window. False when no window of the application is
// active, so that the key would go nowhere.
bool press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) return false;
  QTest::keyClick(target, key, modifiers);
  return true;
}

// A file dialog's own window: it takes the activation while it is open and
// is gone when the dialog answers, as the platform's dialog is.
void fileDialogWindow() {
  QWidget dialog;
  dialog.setObjectName(QStringLiteral("fileDialogWindow"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.resize(480, 320);
  dialog.show();
  dialog.activateWindow();
  if (!QTest::qWaitForWindowActive(&dialog)) qFatal("the file dialog's window never became active");
}

NumberField* numberField(QWidget* in, const QString& label) {
  for (NumberField* f : in->findChildren<NumberField*>())
    if (f->label() == label) return f;
  return nullptr;
}

void settleTitle() {
  // The title follows the cells after the turn of the event loop ends.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

enum class Screen { geometry, winding, coil, setup, results, performance, projects };

bool show(AppEnv& env, Screen screen) {
  if (screen == Screen::projects) {
    AppActions::openProjects(env.home(), *env.state);
    return QTest::qWaitFor([&] { return env.projectsPage() && env.projectsPage()->isVisible(); }, 60000);
  }
  env.home()->setTabIndex(static_cast<int>(screen));
  AppEnv::settle();
  return env.home()->tabIndex() == static_cast<int>(screen);
}

class UndoKeysTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // Ten edits on the Geometry, Coil and Setup pages; a save after the sixth.
  void undoAndRedoFollowTheScreensAndTheMark_data() {
    QTest::addColumn<bool>("light");
    QTest::addColumn<QSize>("size");
    for (const bool light : {false, true})
      for (const QSize size : {QSize(1280, 800), QSize(780, 700)})
        QTest::addRow("%s_%d", light ? "light" : "dark", size.width()) << light << size;
  }
  void undoAndRedoFollowTheScreensAndTheMark() {
    QFETCH(bool, light);
    QFETCH(QSize, size);
    AppEnv env(size);
    if (light) env.state->session.themeModeProvider.set(ThemeMode::light);
    AppEnv::settle();
    DesignState& d = env.state->design;
    const QString file = env.path(QStringLiteral("hub.motproj"));
    // As if opened from this file: Save writes it without a question.
    env.app->designBaseline().mark(*env.state, DesignPlace::file(file));
    env.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));

    struct Edit {
      Screen screen;
      std::function<void()> make;
      std::function<double()> shown;  // what the page shows of it
      double before, after;
    };
    auto geometryField = [&env](const char* label) {
      return [&env, label] { return numberField(env.home(), QString::fromUtf8(label))->value(); };
    };
    auto coil = [&env] { return env.home()->findChild<CoilScreen*>(); };
    auto geometry = [&d](GeometryChanges c) { d.geometryProvider.update(d.geometryProvider.value().copyWith(c)); };
    auto em = [&d](std::function<void(EmSolveSettings&)> f) {
      EmSolveSettings e = d.emSolveProvider.value();
      f(e);
      d.emSolveProvider.set(e);
    };
    const Geometry g0;
    const CoilConfig c0;
    const EmSolveSettings e0;
    const std::vector<Edit> edits = {
        {Screen::geometry, [&] { geometry({.airgapMm = 1.1}); }, geometryField("Airgap"), g0.airgapMm, 1.1},
        {Screen::geometry, [&] { geometry({.airgapMm = 1.3}); }, geometryField("Airgap"), 1.1, 1.3},
        {Screen::geometry, [&] { geometry({.stackLengthMm = 61}); }, geometryField("Stack length"), g0.stackLengthMm,
         61},
        {Screen::coil, [&] { d.coilConfigProvider.set(d.coilConfigProvider.value().copyWith({.turnsPerCoil = 8})); },
         [&] { return double(coil()->turns()->value()); }, double(c0.turnsPerCoil), 8},
        {Screen::coil, [&] { d.coilConfigProvider.set(d.coilConfigProvider.value().copyWith({.subConductors = 3})); },
         [&] { return double(coil()->strands()->value()); }, double(c0.subConductors), 3},
        {Screen::coil, [&] { d.coilConfigProvider.set(d.coilConfigProvider.value().copyWith({.turnsPerCoil = 12})); },
         [&] { return double(coil()->turns()->value()); }, 8, 12},
        {Screen::setup, [&] { em([](EmSolveSettings& e) { e.stackingFactor = 0.95; }); },
         geometryField("Stacking factor"), e0.stackingFactor, 0.95},
        {Screen::setup, [&] { em([](EmSolveSettings& e) { e.stackingFactor = 0.92; }); },
         geometryField("Stacking factor"), 0.95, 0.92},
        {Screen::setup, [&] { em([](EmSolveSettings& e) { e.stackingFactor = 0.9; }); },
         geometryField("Stacking factor"), 0.92, 0.9},
        {Screen::geometry, [&] { geometry({.airgapMm = 0.7}); }, geometryField("Airgap"), 1.3, 0.7},
    };
    env.app->setupPageProvider().set(SetupPage::emSolve);
    const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
    const QString tag = theme + QLatin1Char('_') + QString::number(size.width());
    constexpr std::size_t kSaved = 6;  // saved after this many edits
    for (std::size_t k = 0; k < edits.size(); ++k) {
      QVERIFY(show(env, edits[k].screen));
      edits[k].make();
      settleTitle();
      QCOMPARE(edits[k].shown(), edits[k].after);
      QVERIFY(env.app->isWindowModified());
      if (k + 1 == kSaved) {
        QVERIFY(press(Qt::Key_S, Qt::ControlModifier));
        QVERIFY(env.waitSnack(QStringLiteral("Saved to hub.motproj")));
        env.dismissSnack();
        settleTitle();
        QVERIFY(!env.app->isWindowModified());
      }
    }
    const DesignRecords last = env.state->history.records();
    shoot(env, QStringLiteral("undo_%1_0_edited").arg(tag));
    if (env.home()->isWide()) {
      // The Edit menu with both commands enabled after the redo below.
      QVERIFY(press(Qt::Key_Z, Qt::ControlModifier));
      settleTitle();
      QMenuBar* bar = env.menuBar()->menuBar();
      QMenu* edit = env.menuBar()->menu(QStringLiteral("Edit"));
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
      QVERIFY(QTest::qWaitFor([edit] { return edit->isVisible(); }, 60000));
      QTest::qWait(30);
      QImage image = env.app->grab().toImage();
      QPainter painter(&image);
      painter.drawPixmap(env.app->mapFromGlobal(edit->pos()), edit->grab());
      painter.end();
      QVERIFY(saveScreenshot(image, QStringLiteral("undo_%1_edit_menu.png").arg(tag)));
      edit->close();
      QTest::qWait(10);
      env.app->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
      QVERIFY(press(Qt::Key_Y, Qt::ControlModifier));
      settleTitle();
      QVERIFY(env.state->history.records() == last);
    }
    // The turns typed into their stepper, its editor open over the Coil page.
    QVERIFY(show(env, Screen::coil));
    QTest::mouseClick(env.home()->findChild<CoilScreen*>()->turns()->valueBox(), Qt::LeftButton);
    NumberEditorSheet* typed = env.home()->findChild<CoilScreen*>()->turns()->openSheet();
    QVERIFY(typed);
    QTest::keyClick(typed->editor(), Qt::Key_Backspace);
    QTest::keyClicks(typed->editor(), QStringLiteral("500"));
    QTest::keyClick(typed->editor(), Qt::Key_Return);
    QTest::qWait(250);  // the sheet has risen
    shoot(env, QStringLiteral("undo_%1_stepper_typed_refused").arg(tag));
    QCOMPARE(typed->note(), QStringLiteral("Must be from 1 to 400 (it is 500)"));
    typed->dismiss();
    settleTitle();
    QVERIFY(env.state->history.records() == last);
    // Back, one step at a time, each on the page it was made on.
    for (std::size_t k = edits.size(); k-- > 0;) {
      QVERIFY(show(env, edits[k].screen));
      QVERIFY(press(Qt::Key_Z, Qt::ControlModifier));
      settleTitle();
      QVERIFY2(edits[k].shown() == edits[k].before, qPrintable(QString::number(k)));
      // The saved design again: no mark; before it or after it: the mark.
      QCOMPARE(env.app->isWindowModified(), k != kSaved);
      if (k == kSaved || k == 3 || k == 0)
        shoot(env, QStringLiteral("undo_%1_%2_undone_to_%3").arg(tag).arg(edits.size() - k).arg(k));
    }
    QVERIFY(env.state->history.records() == DesignRecords{});
    QVERIFY(!env.menuBar()->action(QStringLiteral("Undo"))->isEnabled());
    // Forward again by both keys of Redo.
    for (std::size_t k = 0; k < edits.size(); ++k) {
      QVERIFY(show(env, edits[k].screen));
      QVERIFY(k % 2 == 0 ? press(Qt::Key_Y, Qt::ControlModifier)
                         : press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
      settleTitle();
      QVERIFY2(edits[k].shown() == edits[k].after, qPrintable(QString::number(k)));
      QCOMPARE(env.app->isWindowModified(), k + 1 != kSaved);
    }
    QVERIFY(env.state->history.records() == last);
    QVERIFY(!env.menuBar()->action(QStringLiteral("Redo"))->isEnabled());

    // New (the changed design discarded): nothing to undo.
    QVERIFY(press(Qt::Key_N, Qt::ControlModifier));
    QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Discard")));
    QVERIFY(env.waitSnack(QStringLiteral("New project started")));
    QCOMPARE(env.state->history.undoCount(), 0u);
    QVERIFY(!env.menuBar()->action(QStringLiteral("Undo"))->isEnabled());
    env.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
    QVERIFY(press(Qt::Key_Z, Qt::ControlModifier));
    settleTitle();
    QVERIFY(env.state->history.records() == DesignRecords{});

    // Open (the saved file, after an edit): nothing to undo or redo.
    geometry({.airgapMm = 2.0});
    settleTitle();
    env.state->history.undo();
    QCOMPARE(env.state->history.redoCount(), 1u);
    geometry({.airgapMm = 2.5});
    settleTitle();
    env.dialogs.answers.push_back(file);
    QVERIFY(press(Qt::Key_O, Qt::ControlModifier));
    QVERIFY(AppEnv::clickIn(QStringLiteral("unsavedChangesDialog"), QStringLiteral("Discard")));
    QVERIFY(QTest::qWaitFor([&] { return env.snackText().startsWith(QStringLiteral("Opened")); }, 60000));
    settleTitle();
    QCOMPARE(d.coilConfigProvider.value().turnsPerCoil, 12);  // the file's design
    QCOMPARE(env.state->history.undoCount(), 0u);
    QCOMPARE(env.state->history.redoCount(), 0u);
    QVERIFY(!env.app->isWindowModified());
  }

  // Every key on every screen: as it comes, and right after a file dialog
  // (Open from file, cancelled) closed.
  void everyKeyOnEveryScreen_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("afterDialog");
    const std::pair<Screen, const char*> screens[] = {
        {Screen::geometry, "Geometry"}, {Screen::winding, "Winding"}, {Screen::coil, "Coil"},
        {Screen::setup, "Setup"},       {Screen::results, "Results"}, {Screen::performance, "Performance"},
        {Screen::projects, "Projects"},
    };
    for (const auto& [screen, name] : screens)
      for (int key = 0; key < kKeyCount; ++key)
        for (const bool after : {false, true})
          QTest::addRow("%s_%s%s", kKeys[key].tag, name, after ? "_afterFileDialog" : "")
              << int(screen) << key << after;
  }
  void everyKeyOnEveryScreen() {
    QFETCH(int, screen);
    QFETCH(int, key);
    QFETCH(bool, afterDialog);
    const KeyCase& k = kKeys[key];
    AppEnv env;
    QVERIFY(env.signIn());
    QVERIFY(show(env, Screen(screen)));
    env.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.app.get()));
    if (afterDialog) {
      env.dialogs.whileOpen = fileDialogWindow;
      env.menuBar()->action(QStringLiteral("Open from file…"))->trigger();
      QVERIFY(QTest::qWaitFor([&] { return env.dialogs.asked.size() == 1; }, 60000));
      AppEnv::settle();
      env.dialogs.whileOpen = nullptr;
    }
    if (k.prepare) k.prepare(env);
    const std::size_t asked = env.dialogs.asked.size();
    QVERIFY2(press(k.key, k.modifiers), "no window of the application is active");
    QVERIFY(k.done(env, asked));
  }

 private:
  struct KeyCase {
    const char* tag;  // the key in a test's name
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<void(AppEnv&)> prepare;  // after the dialog, before the key
    // What the key did; `asked`: the file dialogs asked for before it.
    std::function<bool(AppEnv&, std::size_t asked)> done;
  };
  static void editAirgap(AppEnv& env) {
    DesignState& d = env.state->design;
    d.geometryProvider.update(d.geometryProvider.value().copyWith({.airgapMm = 1.7}));
    AppEnv::settle();
  }
  static double airgap(AppEnv& env) { return env.state->design.geometryProvider.value().airgapMm; }
  static inline const KeyCase kKeys[] = {
      {"CtrlN",
       Qt::Key_N,
       Qt::ControlModifier,
       {},
       [](AppEnv& env, std::size_t) {
         // Said where the user looks: over the home screen, or over the
         // page pushed above it (never on the hidden home screen).
         return env.waitSnack(QStringLiteral("New project started"));
       }},
      {"CtrlO",
       Qt::Key_O,
       Qt::ControlModifier,
       {},
       [](AppEnv& env, std::size_t asked) {
         return QTest::qWaitFor([&] { return env.dialogs.asked.size() == asked + 1 && !env.dialogs.asked.back().save; },
                                60000);
       }},
      {"CtrlShiftO", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier,
       [](AppEnv& env) {
         // From the projects page, back first: the key brings it again.
         if (env.projectsPage()) env.app->pageStack()->popTop();
         AppEnv::settle();
       },
       [](AppEnv& env, std::size_t) { return QTest::qWaitFor([&] { return env.projectsPage() != nullptr; }, 60000); }},
      {"CtrlS",
       Qt::Key_S,
       Qt::ControlModifier,
       {},
       [](AppEnv&, std::size_t) { return AppEnv::waitDialog(QStringLiteral("projectNameDialog")) != nullptr; }},
      {"CtrlZ", Qt::Key_Z, Qt::ControlModifier, editAirgap,
       [](AppEnv& env, std::size_t) {
         return QTest::qWaitFor([&] { return airgap(env) == Geometry{}.airgapMm; }, 60000);
       }},
      {"CtrlShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
       [](AppEnv& env) {
         editAirgap(env);
         env.state->history.undo();
       },
       [](AppEnv& env, std::size_t) { return QTest::qWaitFor([&] { return airgap(env) == 1.7; }, 60000); }},
      {"CtrlY", Qt::Key_Y, Qt::ControlModifier,
       [](AppEnv& env) {
         editAirgap(env);
         env.state->history.undo();
       },
       [](AppEnv& env, std::size_t) { return QTest::qWaitFor([&] { return airgap(env) == 1.7; }, 60000); }},
      {"CtrlQ",
       Qt::Key_Q,
       Qt::ControlModifier,
       {},
       [](AppEnv& env, std::size_t) { return QTest::qWaitFor([&] { return !env.app->isVisible(); }, 60000); }},
  };
  static constexpr int kKeyCount = static_cast<int>(std::size(kKeys));
};

CORVANE_TEST_CLASS(UndoKeysTest, "everyKeyOnEveryScreen")

}  // namespace
}  // namespace undo_keys_test
#include "undo_keys_test.moc"
