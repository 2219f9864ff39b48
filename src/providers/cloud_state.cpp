/*
 * Builds the account and project services around one shared HTTP client and passes this
 * application's cells to the free project functions.
 */
#include "providers/cloud_state.h"

#include "providers/app_state.h"
#include "providers/performance_providers.h"

namespace corvane {

// The header's member order matters: authProvider starts restoring the sign-in in its own
// constructor, so authServiceProvider must be built before it.
CloudState::CloudState(AppState& app, PerformanceState& performance, CredentialStore& credentials, FileDialogs& dialogs)
    : http(std::make_shared<HttpClient>()),
      authServiceProvider([&app] { return app.resolvedApiBase; }, http, credentials, app.preferences),
      authProvider(authServiceProvider),
      projectServiceProvider(authServiceProvider, http, dialogs),
      cloudProjectsProvider(authProvider, projectServiceProvider),
      app_(app),
      performance_(performance) {}

void CloudState::applyProjectFile(const ProjectFile& file) {
  // Qualified, since the plain name would find this member instead of the free function.
  corvane::applyProjectFile(app_, performance_, projectMetaProvider, file);
}

void CloudState::newBlankProject() { corvane::newBlankProject(app_, performance_, projectMetaProvider); }

ProjectFile CloudState::buildProjectFile(const QString& name) const {
  return corvane::buildProjectFile(app_, performance_, projectMetaProvider, name);
}

QString CloudState::setApiBase(const QString& text) { return corvane::setApiBase(app_, authProvider, text); }

}  // namespace corvane
