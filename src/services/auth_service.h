#pragma once
// Sign-in against the API server. The bearer token is kept in memory and in
// the protected credential storage under "corvane_token", together with the
// server address it was issued by: it is only ever sent to that server, and it
// is dropped as soon as the address changes. A token left in the plain
// preference store by an older build is moved to the credential storage once.
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "models/json.h"
#include "services/credential_store.h"
#include "services/http_client.h"
#include "services/outcome.h"
#include "services/preferences.h"

namespace corvane {

inline const QString kTokenKey = QStringLiteral("corvane_token");
inline const QString kUnreachableServerText =
    QStringLiteral("Cannot reach the server. Check Backend URL and your network connection.");
inline const QString kSignInCancelledText = QStringLiteral("Sign-in cancelled");
// Said once when the platform's credential store cannot be reached.
inline const QString kSessionOnlySignInText =
    QStringLiteral("Sign-in will not be remembered on this computer: no credential store is available.");
// A sign-in whose token could not be sent back as a bearer token; `fault`
// is what bearerTokenFault says.
QString refusedTokenText(const QString& fault);
// Sign-in, registration and the user query wait this long for the server.
inline constexpr int kSignInTimeoutMs = 10000;

// Time-outs and answer caps of the sign-in requests; tests pass smaller ones.
struct AuthLimits {
  int timeoutMs = kSignInTimeoutMs;
  qint64 answerBytes = kSmallAnswerBytes;
};

struct AuthUser {
  QString email;
  friend bool operator==(const AuthUser&, const AuthUser&) = default;
  // "id" must be a JSON integer (not kept), "email" a string.
  static AuthUser fromJson(const Json& json);
};

// The stored form of a token: {"api_base": ..., "token": ...} as compact JSON.
QString encodeStoredToken(const QString& apiBase, const QString& token);
// Both texts, or nothing when `stored` is not that form.
std::optional<std::pair<QString, QString>> decodeStoredToken(const QString& stored);

class AuthService : public QObject {
  Q_OBJECT
 public:
  // `apiBase` gives the current base address at the moment a request is
  // built. The store and the preferences are not owned and must outlive it.
  AuthService(std::function<QString()> apiBase, std::shared_ptr<HttpClient> http, CredentialStore& store,
              Preferences& prefs, QObject* parent = nullptr, AuthLimits limits = {});

  const AuthLimits& limits() const { return limits_; }
  const std::optional<QString>& accessToken() const { return accessToken_; }
  // The address the held token was issued by (empty without a token).
  const QString& tokenApiBase() const { return tokenApiBase_; }
  // The held token when it was issued by `apiBase` and is a bearer token,
  // else nothing: what a request to that server may carry.
  std::optional<QString> tokenFor(const QString& apiBase) const;
  // The header rule of the REST client with tokenFor(apiBase).
  HttpHeaders headersFor(const QString& apiBase) const;
  QString apiBase() const { return apiBase_(); }

  // True once the credential store could not be reached: the token is then
  // kept in memory for this session only, never written anywhere.
  bool sessionOnly() const { return sessionOnly_; }

  // POST /auth/login (or /auth/register) {"email", "password"}; 200 with
  // "access_token" (a bearer token, else the attempt fails with
  // refusedTokenText) stores the token, then gives the user of /auth/me. An
  // attempt that fails in any way (refused, unreachable, timed out,
  // cancelled, a user query that fails) leaves no token in memory or in the
  // store, so nobody stays signed in behind a signed-out state.
  void login(const QString& email, const QString& password, Done<AuthUser> done);
  // Named so because `register` is a C++ keyword.
  void registerUser(const QString& email, const QString& password, Done<AuthUser> done);
  // GET /auth/me. Anything but 200 forgets and deletes the token first.
  void me(Done<AuthUser> done);
  void logout(Done<void> done);
  // Ends a sign-in or registration under way: it fails with
  // "Sign-in cancelled" (and leaves no token). Nothing when none is under way.
  void cancelSignIn();
  // accessToken := the stored token when it belongs to the current address
  // and is a bearer token; any other stored token is deleted. Without a
  // stored token, one in the plain preferences is moved to the credential
  // storage (or, when it is no bearer token, only deleted).
  void loadToken(Done<void> done);
  // accessToken := `token` at once (issued by `issuedBy`), then the stored
  // token is written or deleted; the preference key "corvane_token" goes too.
  void persistToken(const std::optional<QString>& token, const QString& issuedBy, Done<void> done);
  // Drops the token unless it was issued by `apiBase`; true when one was dropped.
  bool forgetTokenUnlessFor(const QString& apiBase, Done<void> done);

  // The error text of a refused request: its "detail" string, the "msg" of
  // the first element of a "detail" list (or the whole body when it has
  // none), else refusedStatusText("Request failed", status).
  static QString error(const HttpResponse& response);

 Q_SIGNALS:
  // The credential store could not be reached; emitted once.
  void sessionOnlyStarted();

 private:
  void authenticate(const char* path, const QString& email, const QString& password, Done<AuthUser> done);
  // Sends the request; a server out of reach becomes the unreachable-server
  // AuthException, any other transport failure an AuthException with its text.
  void authRequest(HttpRequest request, Done<HttpResponse> done);
  // From now on the token lives in memory only.
  void startSessionOnly();

  std::function<QString()> apiBase_;
  std::shared_ptr<HttpClient> http_;
  CredentialStore& store_;
  Preferences& prefs_;
  AuthLimits limits_;
  std::optional<QString> accessToken_;
  QString tokenApiBase_;
  bool sessionOnly_ = false;
  // The sign-in under way: its number (a cancel moves it on) and its request.
  unsigned signInAttempt_ = 0;
  QPointer<QNetworkReply> signInReply_;
};

// The text the sign-in dialog shows for a failed sign-in, registration or
// reachability problem.
QString authRequestError(const std::exception_ptr& error);

}  // namespace corvane
