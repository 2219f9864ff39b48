#include "providers/session_state.h"

#include <algorithm>

#include "providers/api_base.h"
#include "providers/design_state.h"
#include "providers/run_state.h"
#include "services/api_client.h"

namespace corvane {

SessionState::SessionState(Preferences& prefs, DesignState& design, RunState& run, CredentialStore& credentials,
                           FileDialogs& dialogs)
    : preferences(prefs),
      themeModeProvider(prefs),
      resolvedApiBase(initApiBase(prefs)),
      http(std::make_shared<HttpClient>()),
      authServiceProvider([this] { return resolvedApiBase; }, http, credentials, prefs),
      authController(authServiceProvider),
      projectServiceProvider(authServiceProvider, http, dialogs),
      cloudProjectsProvider(authController, projectServiceProvider),
      design_(design),
      run_(run) {
  projectServiceProvider.setFolderMemory(&prefs);
}

void SessionState::applyProjectFile(const ProjectFile& file) {
  corvane::applyProjectFile(design_, run_, projectMetaProvider, file);
  if (onDesignReplaced) onDesignReplaced();
}

void SessionState::newBlankProject() {
  corvane::newBlankProject(design_, run_, projectMetaProvider);
  if (onDesignReplaced) onDesignReplaced();
}

ProjectFile SessionState::buildProjectFile(const QString& name) const {
  return corvane::buildProjectFile(design_, run_, projectMetaProvider, name);
}

QString SessionState::setApiBase(const QString& text) {
  return corvane::setApiBase(resolvedApiBase, preferences, authController, text);
}

void SessionState::checkServer(QObject* context, std::function<void(bool)> done) const {
  // A server that has just started may have its socket open while it is
  // still getting ready: the kernel takes the connection and the request,
  // and the answer comes only once the server serves. The health check's own
  // 4 s then ran out before the first answer (the server logged it all the
  // same) and the sign-in said the server could not be reached, while the
  // next try found it ready. Before a sign-in the check waits as long as the
  // sign-in itself would; a server that is not there still fails at once.
  ApiLimits limits;
  limits.healthTimeoutMs = std::max(limits.healthTimeoutMs, authServiceProvider.limits().timeoutMs);
  const ApiClient client(resolvedApiBase, std::nullopt, http, limits);
  client.health(context, std::move(done));
}

void SessionState::saveToCloud(const QString& name, Done<bool> done) {
  projectMetaProvider.setName(name);
  ProjectFile file;
  try {
    file = buildProjectFile(name);
  } catch (...) {
    return done(Outcome<bool>::failure(std::current_exception()));
  }
  const QString createKey = file.cloudId ? QString() : projectMetaProvider.cloudCreateKey();
  projectServiceProvider.syncCloud(
      file,
      [this, done](Outcome<int> id) {
        if (!id.ok()) return done(Outcome<bool>::failure(id.error()));
        projectMetaProvider.setCloudId(id.value());
        cloudProjectsProvider.refresh([done](Outcome<void>) { done(Outcome<bool>::success(true)); });
      },
      createKey);
}

}  // namespace corvane
