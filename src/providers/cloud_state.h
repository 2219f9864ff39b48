#pragma once
// The account and project cells of the application, built on its root state
// scope: the one HTTP client and sign-in service, the sign-in state, the open
// project, the project service and the cloud project list. Lives as long as
// the AppState it was built on; used on the UI thread only.
#include <memory>

#include "providers/auth_providers.h"
#include "providers/project_providers.h"
#include "services/auth_service.h"
#include "services/credential_store.h"
#include "services/file_dialogs.h"
#include "services/http_client.h"
#include "services/project_service.h"

namespace corvane {

class AppState;
class PerformanceState;

class CloudState {
 public:
  // Not owned: `app`, `performance`, `credentials` and `dialogs` outlive it.
  CloudState(AppState& app, PerformanceState& performance, CredentialStore& credentials, FileDialogs& dialogs);
  CloudState(const CloudState&) = delete;
  CloudState& operator=(const CloudState&) = delete;

  std::shared_ptr<HttpClient> http;
  AuthService authServiceProvider;
  AuthController authProvider;
  ProjectMetaNotifier projectMetaProvider;
  ProjectService projectServiceProvider;
  CloudProjectsNotifier cloudProjectsProvider;

  // The project functions on this application's cells.
  void applyProjectFile(const ProjectFile& file);
  void newBlankProject();
  ProjectFile buildProjectFile(const QString& name) const;
  // The sign-in dialog's address change (drops a token of the old server).
  QString setApiBase(const QString& text);

 private:
  AppState& app_;
  PerformanceState& performance_;
};

}  // namespace corvane
