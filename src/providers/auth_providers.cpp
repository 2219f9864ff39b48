#include "providers/auth_providers.h"

#include "providers/api_base.h"

namespace corvane {

namespace {

template <typename T>
void report(const Done<T>& done, Outcome<T> outcome) {
  if (done) done(std::move(outcome));
}

}  // namespace

AuthController::AuthController(AuthService& service, QObject* parent)
    : StateCell<AuthState>(AuthState::starting(), parent), service_(service) {
  bootstrap();
}

void AuthController::bootstrap() {
  const unsigned generation = serverGeneration_;
  service_.loadToken([this, generation](Outcome<void> loaded) {
    if (generation != serverGeneration_) return;
    // A token that cannot be read leaves the starting state as it is.
    if (!loaded.ok()) return;
    if (!service_.accessToken()) return set(AuthState::signedOut());
    service_.me([this, generation](Outcome<AuthUser> user) {
      if (generation != serverGeneration_) return;
      // A refused token has been removed by me(); after a network failure it
      // stays stored and is tried again at the next start.
      set(user.ok() ? AuthState{false, user.value(), std::nullopt} : AuthState::signedOut());
    });
  });
}

void AuthController::login(const QString& email, const QString& password, Done<void> done) {
  authenticate(false, email, password, std::move(done));
}

void AuthController::registerUser(const QString& email, const QString& password, Done<void> done) {
  authenticate(true, email, password, std::move(done));
}

void AuthController::authenticate(bool registering, const QString& email, const QString& password, Done<void> done) {
  set({true, value().user, std::nullopt});
  auto finish = [this, done](Outcome<AuthUser> user) {
    if (user.ok()) {
      // Only a sign-in that would have been remembered is told that it will
      // not be: a user who never signs in hears nothing of the store.
      if (service_.sessionOnly() && !noticeProvider.value()) noticeProvider.set(kSessionOnlySignInText);
      set({false, user.value(), std::nullopt});
      return report(done, Outcome<void>::success());
    }
    set({false, std::nullopt, user.errorText()});
    report(done, Outcome<void>::failure(user.error()));
  };
  if (registering) {
    service_.registerUser(email, password, finish);
  } else {
    service_.login(email, password, finish);
  }
}

void AuthController::logout(Done<void> done) {
  service_.logout([this, done](Outcome<void> r) {
    if (r.ok()) set(AuthState::signedOut());
    report(done, std::move(r));
  });
}

void AuthController::serverChanged(Done<void> done) {
  ++serverGeneration_;
  const bool dropped =
      service_.forgetTokenUnlessFor(service_.apiBase(), [done](Outcome<void> r) { report(done, std::move(r)); });
  // Signed in at the old server, or still finding out: signed out now.
  if (dropped || value().user || value().loading) set(AuthState::signedOut());
}

QString setApiBase(QString& resolved, Preferences& prefs, AuthController& auth, const QString& text) {
  const QString before = resolved;
  try {
    const QString address = setApiBase(resolved, prefs, text);
    if (address != before) auth.serverChanged();
    return address;
  } catch (...) {
    if (resolved != before) auth.serverChanged();
    throw;
  }
}

}  // namespace corvane
