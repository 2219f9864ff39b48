#pragma once
// The session part of the application's state: the appearance chosen, the
// API server's address, the one HTTP client and sign-in service, the sign-in
// state, the open project, the project service and the cloud project list,
// and the project workflows that move the design between them. Created once
// inside the AppState (or by a test), after the design and run parts it
// reads and resets; used on the UI thread only.
#include <functional>
#include <memory>

#include <QString>

#include "providers/auth_providers.h"
#include "providers/project_providers.h"
#include "providers/theme_mode_provider.h"
#include "services/auth_service.h"
#include "services/credential_store.h"
#include "services/file_dialogs.h"
#include "services/http_client.h"
#include "services/outcome.h"
#include "services/project_service.h"

class QObject;

namespace corvane {

class DesignState;
class Preferences;
class RunState;

class SessionState {
 public:
  // Not owned: `prefs`, `design`, `run`, `credentials` and `dialogs` outlive it.
  SessionState(Preferences& prefs, DesignState& design, RunState& run, CredentialStore& credentials,
               FileDialogs& dialogs);
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  Preferences& preferences;

  // Appearance.
  ThemeModeNotifier themeModeProvider;

  // The API base address every request uses (set at start-up).
  QString resolvedApiBase;

  std::shared_ptr<HttpClient> http;
  AuthService authServiceProvider;
  AuthController authController;
  ProjectMetaNotifier projectMetaProvider;
  ProjectService projectServiceProvider;
  CloudProjectsNotifier cloudProjectsProvider;

  // The project functions on this application's cells.
  void applyProjectFile(const ProjectFile& file);
  void newBlankProject();
  // Runs after applyProjectFile and newBlankProject put another design in
  // the cells (the edit history starts again there).
  std::function<void()> onDesignReplaced;
  ProjectFile buildProjectFile(const QString& name) const;
  // The sign-in dialog's address change (drops a token of the old server).
  QString setApiBase(const QString& text);
  // Whether the server at the address in force answers, before a sign-in:
  // the health check, given as long as a sign-in request would be.
  // `done` runs on the event loop unless `context` is destroyed first.
  void checkServer(QObject* context, std::function<void(bool)> done) const;
  // Stores `name` as the open project's, uploads the design (a new cloud
  // project without a cloud identifier, else that one), stores the
  // identifier and reloads the cloud list; true once uploaded. A failed
  // upload reaches `done` with the name kept.
  void saveToCloud(const QString& name, Done<bool> done);

 private:
  DesignState& design_;
  RunState& run_;
};

}  // namespace corvane
