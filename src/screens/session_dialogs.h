#pragma once
// The session's dialogs on its state: the sign-in dialog with what it asks
// of the session, and the cloud save that asks the project's name first.
// Each returns at once and reports through its callback.
#include <functional>

#include "services/outcome.h"
#include "widgets/dialogs/login_dialog.h"

class QWidget;

namespace corvane {

class SessionState;

// The sign-in dialog's requests, made of `session` (not owned; it outlives
// the dialog): its address, the address change, the health check and the
// sign-in controller.
SignInActions signInActions(SessionState& session);

// Opens the sign-in dialog on `session`; `done(true)` once the user is signed
// in and the dialog closed itself, `done(false)` when it was closed otherwise.
void showLoginDialog(QWidget* parent, SessionState& session, std::function<void(bool)> done);

// True at once when a user is signed in, else the dialog's answer.
void ensureLoggedIn(QWidget* parent, SessionState& session, std::function<void(bool)> done);

// Asks the name (offering the open project's), then saves the design to the
// cloud under it (SessionState::saveToCloud). True when uploaded; false when
// the name was not given; a failed upload reaches `done` with the name kept.
void saveCurrentProject(QWidget* parent, SessionState& session, Done<bool> done);

}  // namespace corvane
