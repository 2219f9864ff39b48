/*
 * Wires the design, run, session and history parts into one scope.
 */
#include "providers/app_state.h"

namespace corvane {

// run gets a function instead of the address because session is built after it; the function must
// not be called before then.
AppState::AppState(Preferences& prefs, std::shared_ptr<SimulationRunner> runner, CredentialStore* credentials,
                   FileDialogs* dialogs)
    : preferences(prefs),
      run(design, prefs, std::move(runner), [this] { return session.resolvedApiBase; }),
      session(prefs, design, run, credentials ? *credentials : sessionCredentials_, dialogs ? *dialogs : noDialogs_),
      history(design, run.performance.performanceConfigProvider) {
  session.onDesignReplaced = [this] { history.restart(); };
}

}  // namespace corvane
