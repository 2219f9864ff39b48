#pragma once
// The whole application window off screen on a scripted runner: what the
// screens' tests drive by clicks and keys.
#include <memory>

#include <QCoreApplication>
#include <QSize>
#include <QTemporaryDir>

#include "providers/app_state.h"
#include "scripted_runner.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"

namespace corvane::testing {

struct AppWindow {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  AppState state{prefs, runner};
  CorvaneApp app{state};

  explicit AppWindow(QSize size = {1280, 800}) {
    QCoreApplication::processEvents();  // the stored theme mode is read
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.show();
    resize(size.width(), size.height());
  }
  HomeScreen& home() { return *app.home(); }
  void resize(int w, int h) {
    app.resize(w, h);
    settle();
  }
  // Delivers what the last change posted (layouts, deferred rebuilds).
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
};

}  // namespace corvane::testing
