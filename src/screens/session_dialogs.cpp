/*
 * Binds the dialogs to the session. signInActions() wraps its requests in callbacks,
 * showLoginDialog() passes them to the dialog, and ensureLoggedIn() opens that dialog when nobody
 * is signed in. The callbacks hold the session by reference, so it must outlive them.
 */
#include "screens/session_dialogs.h"

#include <optional>
#include <utility>

#include "providers/session_state.h"
#include "services/auth_service.h"
#include "widgets/dialogs/project_dialogs.h"

namespace corvane {

SignInActions signInActions(SessionState& session) {
  SignInActions actions;
  actions.apiBase = [&session] { return session.resolvedApiBase; };
  // An empty answer means the address was accepted; whatever setApiBase() throws comes back as
  // text instead of passing into the dialog.
  actions.setApiBase = [&session](const QString& text) -> std::optional<QString> {
    try {
      session.setApiBase(text);
    } catch (...) {
      return authRequestError(std::current_exception());
    }
    return std::nullopt;
  };
  actions.checkServer = [&session](QObject* context, std::function<void(bool)> done) {
    session.checkServer(context, std::move(done));
  };
  actions.signIn = [&session](bool registering, const QString& user, const QString& password,
                              std::function<void(std::optional<QString>)> done) {
    // Both branches share this translation: success becomes an empty optional, an error its
    // message text.
    auto finished = [done = std::move(done)](Outcome<void> outcome) {
      done(outcome.ok() ? std::nullopt : std::optional<QString>(authRequestError(outcome.error())));
    };
    if (registering) {
      session.authController.registerUser(user, password, finished);
    } else {
      session.authController.login(user, password, finished);
    }
  };
  return actions;
}

void showLoginDialog(QWidget* parent, SessionState& session, std::function<void(bool)> done) {
  showLoginDialog(parent, signInActions(session), std::move(done));
}

void ensureLoggedIn(QWidget* parent, SessionState& session, std::function<void(bool)> done) {
  if (session.authController.value().signedIn()) {
    if (done) done(true);
    return;
  }
  showLoginDialog(parent, session, std::move(done));
}

void saveCurrentProject(QWidget* parent, SessionState& session, Done<bool> done) {
  const ProjectMeta meta = session.projectMetaProvider.value();
  askProjectName(parent, meta.name, SaveTarget::cloud, [&session, done = std::move(done)](std::optional<QString> name) {
    // Leaving the name prompt counts as a successful outcome holding false, so the caller can tell
    // it from a failed upload.
    if (!name) return done(Outcome<bool>::success(false));
    session.saveToCloud(*name, done);
  });
}

}  // namespace corvane
