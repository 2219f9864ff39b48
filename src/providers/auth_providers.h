#pragma once
// The sign-in state and its controller (authController), which signs in,
// registers, signs out and restores it. The one sign-in service of the
// application (authServiceProvider) is held by whoever builds this controller
// and lives as long as it does.
#include <optional>

#include <QString>

#include "providers/state.h"
#include "services/auth_service.h"
#include "services/outcome.h"

namespace corvane {

class Preferences;

struct AuthState {
  bool loading = true;
  std::optional<AuthUser> user;  // signed in exactly when present
  std::optional<QString> error;  // the text form of the last failed sign-in

  static AuthState starting() { return {true, std::nullopt, std::nullopt}; }
  static AuthState signedOut() { return {false, std::nullopt, std::nullopt}; }
  bool signedIn() const { return user.has_value(); }
  friend bool operator==(const AuthState&, const AuthState&) = default;
};

// The sign-in state cell and the controller that changes it.
class AuthController : public StateCell<AuthState> {
 public:
  // Starts restoring the stored sign-in at once (without waiting for it) and
  // holds the starting state until that ends. `service` is not owned.
  explicit AuthController(AuthService& service, QObject* parent = nullptr);

  AuthService& service() { return service_; }

  // kSessionOnlySignInText once a sign-in or registration succeeds while
  // the credential store cannot be reached (the token lasts for this session
  // only); nothing before, and nothing at a start that signs nobody in.
  StateCell<std::optional<QString>> noticeProvider;

  // Sign in or register; the state shows loading, then the user or the
  // failure's text. A failure also reaches `done`.
  void login(const QString& email, const QString& password, Done<void> done = {});
  void registerUser(const QString& email, const QString& password, Done<void> done = {});
  // Ends a sign-in or registration under way: it fails with "Sign-in
  // cancelled" and leaves nobody signed in.
  void cancelSignIn() { service_.cancelSignIn(); }
  // Forgets the token (even when signed out) and ends signed out.
  void logout(Done<void> done = {});
  // The base address has changed: a token issued by another server is
  // dropped and the user signed out. A restore still under way is ignored.
  void serverChanged(Done<void> done = {});

 private:
  void bootstrap();
  void authenticate(bool registering, const QString& email, const QString& password, Done<void> done);

  AuthService& service_;
  unsigned serverGeneration_ = 0;
};

// The sign-in dialog's address change: setApiBase on the address in force
// `resolved` and `prefs`, then the controller drops a token of the old server.
// Throws as setApiBase does (the token is dropped whenever the address did
// change).
QString setApiBase(QString& resolved, Preferences& prefs, AuthController& auth, const QString& text);

}  // namespace corvane
