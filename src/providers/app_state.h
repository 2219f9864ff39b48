#pragma once
// The root state scope: every named cell of the application, in its three
// parts. The design part holds the machine's records and what is derived
// from them, the run part the single run and the sweep, the session part the
// appearance, the server, the sign-in and the open project. A screen takes
// the part it uses; only the shell holds the whole. Created once by the entry
// point (or by a test); all cells live as long as it does and are used on the
// UI thread only.
#include <memory>

#include "providers/design_history.h"
#include "providers/design_state.h"
#include "providers/run_state.h"
#include "providers/session_state.h"
#include "services/preferences.h"
#include "services/session_credential_store.h"

namespace corvane {

class AppState {
 public:
  // `runner` is the runner in use (the local engine in the application).
  // `credentials` and `dialogs` (not owned) are the platform's credential
  // store and file dialogs; without them the scope keeps secrets for this
  // process only and every file dialog reads as cancelled.
  AppState(Preferences& prefs, std::shared_ptr<SimulationRunner> runner, CredentialStore* credentials = nullptr,
           FileDialogs* dialogs = nullptr);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Preferences& preferences;
  DesignState design;
  RunState run;

 private:
  SessionCredentialStore sessionCredentials_;
  NoFileDialogs noDialogs_;

 public:
  // It reads and resets the other two.
  SessionState session;
  // The design's Undo and Redo; a new or an opened design starts it again.
  DesignHistory history;
};

}  // namespace corvane
