// Corvane: start-up. The API address is fixed before the first window; then
// the root window runs over the state scope.
#include <memory>

#include <QApplication>
#include <QTimer>

#include "providers/api_base.h"
#include "providers/app_state.h"
#include "providers/preferences.h"
#include "screens/corvane_app.h"
#include "theme/app_fonts.h"

#if __has_include("services/local_engine.h")
#include "services/local_engine.h"
#define CORVANE_HAS_LOCAL_ENGINE 1
#endif

namespace {

#ifndef CORVANE_HAS_LOCAL_ENGINE
// Stands in while the build carries no local engine: every run ends at once
// with an error that says so.
class NoEngineRun : public corvane::RunStream {
 public:
  void start() override {
    QTimer::singleShot(0, this, [this] {
      if (!ended_) {
        ended_ = true;
        Q_EMIT failed(corvane::RunFailure::error(QStringLiteral("The local solver is not part of this build.")));
      }
    });
  }
  void checkCancelled() override {}
  void unsubscribe() override { ended_ = true; }

 private:
  bool ended_ = false;
};

class NoEngine : public corvane::SimulationRunner {
 public:
  std::unique_ptr<corvane::RunStream> runWithProgress(const corvane::Json&, std::function<void(corvane::ResultPtr)>,
                                                      std::function<bool()>) override {
    return std::make_unique<NoEngineRun>();
  }
};
#endif

std::shared_ptr<corvane::SimulationRunner> makeRunner() {
#ifdef CORVANE_HAS_LOCAL_ENGINE
  return std::make_shared<corvane::LocalEngine>();
#else
  return std::make_shared<NoEngine>();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // The program takes no options: only the program name reaches Qt.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setOrganizationName(QStringLiteral("Corvane"));
  QApplication::setStyle(QStringLiteral("Fusion"));

  corvane::Preferences prefs;
  const QString apiBase = corvane::initApiBase(prefs);
  corvane::AppFonts::loadOrWarn(corvane::AppFonts::defaultFolder());

  corvane::AppState state(prefs, makeRunner());
  state.resolvedApiBase = apiBase;
  corvane::CorvaneApp root(state);
  root.resize(1280, 800);
  root.show();
  return app.exec();
}
