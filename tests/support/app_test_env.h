#pragma once
// The whole application on the loopback test server and a scripted file
// dialog, for the tests of accounts, projects, menus and commands: the root
// window over a fresh state scope, helpers that find the open dialogs (those
// of the dialog tests) and menus and click them like a user, and results to
// export.
#include <deque>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "services/api_test_server.h"
#include "support/dialog_env.h"
#include "support/field_result.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/desktop_menu_bar.h"
#include "screens/corvane_app.h"
#include "screens/projects_screen.h"
#include "widgets/dialogs/app_dialog.h"
#include "widgets/painters/image_render.h"
#include "widgets/dialogs/login_dialog.h"
#include "widgets/dialogs/window_file_dialogs.h"
#include "widgets/chrome/page_stack.h"
#include "widgets/chrome/snack_bar.h"

namespace corvane::testing {

// A result with field frames and complete waveforms: every export can write it.
inline ResultPtr exportableResult() {
  auto r = std::make_shared<SimulationResult>(*fieldResult());
  Waveforms& w = r->waveforms;
  const std::size_t n = w.angleElecRad.size();
  for (std::size_t k = 0; k < n; ++k) {
    const double x = static_cast<double>(k);
    w.torqueNm.push_back(10 + x);
    w.fluxAWb.push_back(0.1 * x);
    w.fluxBWb.push_back(-0.1 * x);
    w.fluxCWb.push_back(0.0);
    w.emfAV.push_back(x);
    w.emfBV.push_back(-x);
    w.emfCV.push_back(0.5 * x);
  }
  r->summary.avgTorqueNm = 12.5;
  return r;
}

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct AppEnv : OpenDialogs {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  ScriptedDialogs dialogs;
  // As the application holds its dialogs: the window comes back after each.
  WindowFileDialogs windowDialogs{dialogs};
  ApiTestServer server;
  std::unique_ptr<AppState> state;
  std::unique_ptr<CorvaneApp> app;

  explicit AppEnv(QSize size = {1280, 800}) {
    server.addUser(kEmail, kPassword);
    state = std::make_unique<AppState>(prefs, runner, nullptr, &windowDialogs);
    state->session.resolvedApiBase = server.base();
    waitFor([this] { return !state->session.authController.value().loading; }, 60000);
    state->session.themeModeProvider.set(ThemeMode::dark);
    app = std::make_unique<CorvaneApp>(*state);
    windowDialogs.setWindow(app.get());
    app->resize(size);
    app->show();
    QTest::qWait(20);
  }
  ~AppEnv() {
    closeDialogs();
    app.reset();
  }

  HomeScreen* home() const { return app->home(); }
  // Delivers what the last change posted (layouts, deferred rebuilds).
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  DesktopMenuBar* menuBar() const { return home()->findChild<DesktopMenuBar*>(); }
  QString path(const QString& name) const { return dir.filePath(name); }

  bool signIn() { return signInDirectly(*state); }

  // A finished single run holding `result`.
  void finishRun(ResultPtr result = exportableResult()) {
    state->run.simulationController.run();
    runner->last->deliverResult(std::move(result));
    waitFor([this] { return state->run.simulationController.value().phase == RunPhase::done; }, 60000);
  }

  // Opens a menu of the bar by a click and chooses an item by a click.
  bool chooseFromMenuBar(const QString& menuTitle, const QString& item) {
    QMenuBar* bar = menuBar()->menuBar();
    QMenu* menu = menuBar()->menu(menuTitle);
    if (!menu) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 60000)) return false;
    QAction* a = menuBar()->action(item);
    if (!a || !a->isEnabled()) {
      menu->close();
      return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    return true;
  }

  // Opens the overflow menu by a click on its button; null when it did not open.
  QMenu* openOverflow() {
    QTest::mouseClick(home()->overflowButton(), Qt::LeftButton);
    QMenu* menu = nullptr;
    waitFor(
        [&] {
          // The one shown: a closed one may wait for its deletion.
          menu = nullptr;
          for (QMenu* m : home()->window()->findChildren<QMenu*>(QStringLiteral("overflowMenu")))
            if (m->isVisible()) menu = m;
          return menu != nullptr;
        },
        60000);
    return menu;
  }
  // Chooses `item` by clicks; "Submenu/item" opens the submenu first.
  bool chooseFromOverflow(const QString& item) {
    QMenu* menu = openOverflow();
    if (!menu) return false;
    const QString first = item.section(QLatin1Char('/'), 0, 0);
    const QString rest = item.section(QLatin1Char('/'), 1);
    for (QAction* a : menu->actions()) {
      if (a->text() != first) continue;
      if (!a->isEnabled()) break;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      if (rest.isEmpty()) return true;
      QMenu* sub = a->menu();
      if (!sub || !QTest::qWaitFor([sub] { return sub->isVisible(); }, 60000)) break;
      for (QAction* s : sub->actions()) {
        if (s->text() != rest || !s->isEnabled()) continue;
        QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(s).center());
        return true;
      }
      break;
    }
    menu->close();
    return false;
  }

  ProjectsScreen* projectsPage() const {
    for (QWidget* w : app->pageStack()->pushed()) {
      if (auto* p = qobject_cast<ProjectsScreen*>(w)) return p;
    }
    return nullptr;
  }
  // The bar shown over the window or the projects page, or null.
  SnackBarView* shownSnack() const {
    for (QWidget* host : {static_cast<QWidget*>(home()), static_cast<QWidget*>(projectsPage())}) {
      if (!host) continue;
      if (SnackBarView* v = host->findChild<SnackBarView*>(); v && v->isVisible()) return v;
    }
    return nullptr;
  }
  QString snackText() const {
    const SnackBarView* v = shownSnack();
    return v ? v->text() : QString();
  }
  // Hides the bar shown, as its own time-out would: a test that needs the
  // next message to be its own clears the last one instead of waiting out
  // its seconds.
  void dismissSnack() const {
    if (SnackBarView* v = shownSnack()) v->hide();
  }
  bool waitSnack(const QString& text, int ms = 60000) {
    return QTest::qWaitFor([&] { return snackText() == text; }, ms);
  }
};

// The window as it stands, as screenshots/<name>.png.
inline void shoot(AppEnv& env, const QString& name) {
  QTest::qWait(30);
  screenshot(env.app.get(), name);
}

}  // namespace corvane::testing
