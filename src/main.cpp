// Corvane: start-up. The API address is fixed before the first window; then
// the root window runs over the state scope.
#include <memory>

#include <QApplication>

#include "providers/api_base.h"
#include "providers/app_state.h"
#include "providers/preferences.h"
#include "screens/corvane_app.h"
#include "theme/app_fonts.h"

#include "services/credential_store.h"
#include "services/local_engine.h"
#include "widgets/qt_file_dialogs.h"

int main(int argc, char** argv) {
  // The program takes no options: only the program name reaches Qt.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setOrganizationName(QStringLiteral("Corvane"));
  QApplication::setStyle(QStringLiteral("Fusion"));

  corvane::Preferences prefs;
  corvane::AppFonts::loadOrWarn(corvane::AppFonts::defaultFolder());

  // The API base is resolved inside the state scope, before any request.
  corvane::KeychainCredentialStore credentials;
  corvane::QtFileDialogs dialogs;
  corvane::AppState state(prefs, std::make_shared<corvane::LocalEngine>(), &credentials, &dialogs);
  corvane::CorvaneApp root(state);
  dialogs.setParent(&root);
  root.resize(1280, 800);
  root.show();
  return app.exec();
}
