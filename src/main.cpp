// Corvane: start-up. The API address is fixed before the first window; then
// the root window runs over the state scope.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "providers/api_base.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "theme/app_fonts.h"

#include "services/credential_store.h"
#include "services/local_engine.h"
#include "services/preferences.h"
#include "services/runtime_dir.h"
#include "widgets/dialogs/qt_file_dialogs.h"
#include "widgets/dialogs/window_file_dialogs.h"

namespace {

// Qt's messages while the window system is being opened. When it cannot be
// opened Qt ends the program with a page of advice about reinstalling; the
// user is better served by one line saying what is missing.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
struct StartupMessages {
  QtMessageHandler previous = nullptr;
  QString program;  // as it was started, for the hint
  std::vector<HeldMessage> held;
};
StartupMessages* startup = nullptr;

QString envText(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// What could not be opened, and how to run without a display.
QString noDisplayLine(const QString& program) {
  const QString platform = envText("QT_QPA_PLATFORM");
  const QString display = envText("DISPLAY");
  const QString wayland = envText("WAYLAND_DISPLAY");
  QString what;
  if (!platform.isEmpty() && platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) {
    what = QStringLiteral("the window system \"%1\" (QT_QPA_PLATFORM) could not be started").arg(platform);
  } else if (display.isEmpty() && wayland.isEmpty()) {
    what = QStringLiteral("there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  } else {
    const QString shown =
        display.isEmpty() ? QStringLiteral("WAYLAND_DISPLAY=") + wayland : QStringLiteral("DISPLAY=") + display;
    what = QStringLiteral("the display %1 could not be opened").arg(shown);
  }
  return QStringLiteral(
             "corvane: cannot open the window: %1; run it under a virtual display with "
             "\"xvfb-run -a %2\" (Debian package xvfb), or with QT_QPA_PLATFORM=offscreen to show "
             "nothing")
      .arg(what, program);
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", noDisplayLine(startup->program).toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
  }
  startup->held.push_back({type, context.category ? context.category : "", text});
}

}  // namespace

int main(int argc, char** argv) {
  // The program takes no options: only the program name reaches Qt.
  int qtArgc = argc > 0 ? 1 : 0;
  StartupMessages messages;
  messages.program = argc > 0 && argv[0] ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("corvane");
  startup = &messages;
  messages.previous = qInstallMessageHandler(holdStartupMessage);
  // Before the first Qt object: a session without one gets a private
  // runtime directory instead of Qt's warning at every start.
  {
    const char* tmp = std::getenv("TMPDIR");
    corvane::ensurePrivateRuntimeDir(tmp && *tmp ? tmp : "/tmp");
  }
  QApplication app(qtArgc, argv);
  // The window system is open: what Qt said meanwhile goes out as usual.
  qInstallMessageHandler(messages.previous);
  for (const HeldMessage& m : messages.held) {
    qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
  }
  startup = nullptr;
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setOrganizationName(QStringLiteral("Corvane"));
  QApplication::setStyle(QStringLiteral("Fusion"));

  corvane::Preferences prefs;
  corvane::AppFonts::loadOrWarn(corvane::AppFonts::defaultFolder());

  // The API base is resolved inside the state scope, before any request.
  corvane::KeychainCredentialStore credentials;
  corvane::QtFileDialogs platformDialogs;
  corvane::WindowFileDialogs dialogs(platformDialogs);
  auto engine = std::make_shared<corvane::LocalEngine>();
  engine->warmUp();  // the first analysis finds its worker ready
  corvane::AppState state(prefs, engine, &credentials, &dialogs);
  corvane::CorvaneApp root(state);
  platformDialogs.setParent(&root);
  dialogs.setWindow(&root);
  root.placeOnScreen();
  root.show();
  return app.exec();
}
