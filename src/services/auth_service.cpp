/*
 * Signs a user in against the API server and keeps one bearer token in step between memory, the
 * credential store and the old preference key. login and registerUser share authenticate, which
 * posts the credentials, hands the issued token to persistToken and then asks me() for the user.
 * accessToken_ and tokenApiBase_ change together, and tokenFor gives a token out only for the
 * address recorded with it. At the start loadToken has to run before a remembered token is
 * available. Requests and store operations complete through callbacks, so signInAttempt_ tells a
 * running sign-in whether it has been cancelled in between.
 */
#include "services/auth_service.h"

#include <QNetworkReply>
#include <QTimer>

#include "services/api_client.h"
#include "services/api_errors.h"

namespace corvane {

AuthUser AuthUser::fromJson(const Json& json) {
  json_read::object(json, "user");
  // The id is checked although the result has no place for it: an answer without a proper user
  // record is refused here. An id of 7 passes, the text "7" does not.
  if (!json.contains("id") || !json.at("id").is_number_integer()) throw JsonTypeError("id", "an integer");
  if (!json.contains("email") || !json.at("email").is_string()) throw JsonTypeError("email", "a text");
  return {QString::fromStdString(json.at("email").get<std::string>())};
}

QString encodeStoredToken(const QString& apiBase, const QString& token) {
  // The address travels with the token because loadToken compares it with the current one before
  // it takes the token up again.
  const Json j = {{"api_base", apiBase.toStdString()}, {"token", token.toStdString()}};
  return QString::fromStdString(writeJson(j, JsonLayout::compact));
}

std::optional<std::pair<QString, QString>> decodeStoredToken(const QString& stored) {
  try {
    const Json j = parseAnswer(stored);
    // The order matters: contains and is_string are asked before the values are taken below, so
    // another JSON shape ends as nullopt. Text that does not parse gets there through the catch.
    if (!j.is_object() || !j.contains("api_base") || !j.contains("token") || !j.at("api_base").is_string() ||
        !j.at("token").is_string()) {
      return std::nullopt;
    }
    return std::pair{QString::fromStdString(j.at("api_base").get<std::string>()),
                     QString::fromStdString(j.at("token").get<std::string>())};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

AuthService::AuthService(std::function<QString()> apiBase, std::shared_ptr<HttpClient> http, CredentialStore& store,
                         Preferences& prefs, QObject* parent, AuthLimits limits)
    : QObject(parent),
      apiBase_(std::move(apiBase)),
      http_(std::move(http)),
      store_(store),
      prefs_(prefs),
      limits_(limits) {}

void AuthService::startSessionOnly() {
  if (sessionOnly_) return;
  // Set before the signal, so that a slot asking sessionOnly() already sees true. Nothing sets it
  // back: the mode lasts as long as this object.
  sessionOnly_ = true;
  Q_EMIT sessionOnlyStarted();
}

namespace {

// A sign-in answer that is not JSON fails with a plain text, not the parser's.
Json signInAnswer(const HttpResponse& response) {
  try {
    return parseAnswer(response);
  } catch (const JsonParseError& e) {
    throw AuthException(malformedAnswerText(QStringLiteral("Request failed"), response.status, e));
  }
}

}  // namespace

QString refusedTokenText(const QString& fault) {
  return QStringLiteral("Sign-in refused: the token the server sent cannot be used, since ") + fault +
         QStringLiteral(
             " (a token may hold only letters, digits and - . _ ~ + / with = at its end). Nobody was "
             "signed in; tell the server's administrator.");
}

std::optional<QString> AuthService::tokenFor(const QString& apiBase) const {
  // The addresses are compared as exact text, so the same host written with an extra slash at the
  // end counts as another server and gets no token.
  if (!accessToken_ || tokenApiBase_ != apiBase || !isBearerToken(*accessToken_)) return std::nullopt;
  return accessToken_;
}

HttpHeaders AuthService::headersFor(const QString& apiBase) const { return apiHeaders(tokenFor(apiBase)); }

void AuthService::authRequest(HttpRequest request, Done<HttpResponse> done) {
  request.timeoutMs = limits_.timeoutMs;
  request.maxBodyBytes = limits_.answerBytes;
  // The reply is remembered for cancelSignIn. The sign-in post and the user query both pass
  // through here, so a cancel reaches whichever of them is running.
  signInReply_ = http_->send(request, this, [done](Outcome<HttpResponse> r) {
    if (!r.ok()) {
      try {
        // Rethrowing is the way to learn the type behind an exception_ptr. An error of another
        // type falls out of the empty catch and is passed on unchanged below, as is an answer of
        // whatever status; the callers judge the status.
        std::rethrow_exception(r.error());
      } catch (const HttpClientException& e) {
        // A server out of reach is said so; a refused redirect or a stopped
        // request says what happened instead.
        return done(
            Outcome<HttpResponse>::failure(AuthException(e.unreachable() ? kUnreachableServerText : e.message())));
      } catch (...) {
      }
    }
    done(std::move(r));
  });
}

void AuthService::login(const QString& email, const QString& password, Done<AuthUser> done) {
  authenticate("/auth/login", email, password, std::move(done));
}

void AuthService::registerUser(const QString& email, const QString& password, Done<AuthUser> done) {
  authenticate("/auth/register", email, password, std::move(done));
}

void AuthService::authenticate(const char* path, const QString& email, const QString& password, Done<AuthUser> done) {
  // Read once, so that the token is recorded under the address the password was sent to even if
  // the setting changes meanwhile. me() reads the address anew, and after such a change tokenFor
  // gives it no token.
  const QString base = apiBase_();
  // Each callback below compares its own number with the current one. If this attempt is 4 and
  // cancelSignIn moves the counter to 5, the next callback sees 4 != 5 and fails as cancelled.
  const unsigned attempt = ++signInAttempt_;
  HttpRequest req;
  req.method = "POST";
  req.url = base + QLatin1String(path);
  req.headers = {{"Content-Type", "application/json"}};
  req.body = QByteArray::fromStdString(
      writeJson(Json{{"email", email.toStdString()}, {"password", password.toStdString()}}, JsonLayout::compact));
  req.what = QString::fromLatin1(path) == QLatin1String("/auth/register") ? QStringLiteral("the registration")
                                                                          : QStringLiteral("the sign-in");
  // Whatever ends the attempt without a user drops every token first: the
  // previous user's included, since the state shows nobody signed in.
  auto fail = [this, done](std::exception_ptr error) {
    // The result of the deletion is ignored here: the caller gets the error that ended the
    // sign-in.
    persistToken(std::nullopt, {}, [done, error](Outcome<void>) { done(Outcome<AuthUser>::failure(error)); });
  };
  auto cancelled = [this, attempt] { return attempt != signInAttempt_; };
  authRequest(req, [this, base, done, fail, cancelled](Outcome<HttpResponse> r) {
    // Asked before the answer is looked at: an aborted request is reported as cancelled and not as
    // a transport error, and a token that arrives after a cancel is not stored.
    if (cancelled()) return fail(std::make_exception_ptr(AuthException(kSignInCancelledText)));
    const Outcome<QString> token = outcomeOf([&] {
      const HttpResponse& response = r.get();
      // Only 200 counts as success; a 201 is treated as a refusal too.
      if (response.status != 200) throw AuthException(error(response));
      const Json body = signInAnswer(response);
      json_read::object(body, "sign-in answer");
      if (!body.contains("access_token") || !body.at("access_token").is_string()) {
        throw JsonTypeError("access_token", "a text");
      }
      const QString issued = QString::fromStdString(body.at("access_token").get<std::string>());
      // A token that is no bearer token would go into every later request's
      // header as it is: a line break in it would end the header there.
      if (const auto fault = bearerTokenFault(issued)) throw AuthException(refusedTokenText(*fault));
      return issued;
    });
    if (!token.ok()) return fail(token.error());
    // Has to come before me(), which takes its header from tokenFor and so needs the token and its
    // address in memory.
    persistToken(token.value(), base, [this, done, fail, cancelled](Outcome<void> stored) {
      // A cancel during the store write has no request to abort, so the number alone shows it.
      // fail then deletes the token just written.
      if (cancelled()) return fail(std::make_exception_ptr(AuthException(kSignInCancelledText)));
      if (!stored.ok()) return fail(stored.error());
      me([done, fail, cancelled](Outcome<AuthUser> user) {
        if (cancelled()) return fail(std::make_exception_ptr(AuthException(kSignInCancelledText)));
        // me() keeps the token when no answer came or the user record was malformed, so fail has
        // to drop it here. After a refusal it is already gone, and deleting it again does no harm.
        if (!user.ok()) return fail(user.error());
        done(std::move(user));
      });
    });
  });
}

void AuthService::cancelSignIn() {
  // Moved on before the abort, so that a callback run from within abort() already finds the
  // attempt cancelled.
  ++signInAttempt_;
  if (signInReply_) signInReply_->abort();
}

void AuthService::me(Done<AuthUser> done) {
  const QString base = apiBase_();
  HttpRequest req;
  req.url = base + QStringLiteral("/auth/me");
  req.headers = headersFor(base);
  req.what = QStringLiteral("the user request");
  authRequest(req, [this, done](Outcome<HttpResponse> r) {
    // Without an answer the token stays, since the server has not refused it. Any answered status
    // but 200, a 500 included, drops it below.
    if (!r.ok()) return done(Outcome<AuthUser>::failure(r.error()));
    const HttpResponse& response = r.value();
    if (response.status == 200) {
      return done(outcomeOf([&] { return AuthUser::fromJson(signInAnswer(response)); }));
    }
    // Taken out now because `response` lives in this callback's argument, which is gone by the
    // time the deletion completes.
    const QString text = error(response);
    persistToken(std::nullopt, {}, [done, text](Outcome<void> removed) {
      if (!removed.ok()) return done(Outcome<AuthUser>::failure(removed.error()));
      done(Outcome<AuthUser>::failure(AuthException(text)));
    });
  });
}

void AuthService::logout(Done<void> done) { persistToken(std::nullopt, {}, std::move(done)); }

void AuthService::loadToken(Done<void> done) {
  // In this mode memory holds the only copy of the token, so it is left as it is, and `done` runs
  // before this call returns.
  if (sessionOnly_) return done(Outcome<void>::success());
  store_.read(kTokenKey, this, [this, done](Outcome<std::optional<QString>> r) {
    if (!r.ok()) {
      // No store to be reached: nobody is signed in at the start, and a
      // sign-in lasts for this session only.
      accessToken_.reset();
      tokenApiBase_.clear();
      startSessionOnly();
      return done(Outcome<void>::success());
    }
    const QString base = apiBase_();
    if (r.value()) {
      const auto stored = decodeStoredToken(*r.value());
      if (stored && stored->first == base && isBearerToken(stored->second)) {
        accessToken_ = stored->second;
        tokenApiBase_ = base;
        return done(Outcome<void>::success());
      }
      // Issued by another server, not a form this program wrote, or no
      // bearer token (written by a build that did not check): never sent
      // anywhere, and not kept.
      return persistToken(std::nullopt, {}, done);
    }
    // Reached only when the store answered and held nothing, so a token in the store takes
    // precedence over one in the preferences.
    const std::optional<QString> legacy = prefs_.getString(kTokenKey);
    if (!legacy) {
      accessToken_.reset();
      tokenApiBase_.clear();
      return done(Outcome<void>::success());
    }
    // Moved once out of the plain preferences; it belongs to the address in
    // force, the only one it can have been used with. One that could not be
    // sent as it is only goes.
    if (!isBearerToken(*legacy)) return persistToken(std::nullopt, {}, done);
    persistToken(*legacy, base, done);
  });
}

// Memory changes before the store is asked, so accessToken() shows the new state as soon as this
// returns, while `done` waits for the store. Without a token the address is cleared as well,
// whatever `issuedBy` says.
void AuthService::persistToken(const std::optional<QString>& token, const QString& issuedBy, Done<void> done) {
  accessToken_ = token;
  tokenApiBase_ = token ? issuedBy : QString();
  auto afterStore = [this, done, storing = token.has_value()](Outcome<void> stored) {
    // Only a failed write is turned into a success. A failed deletion goes on, clears the
    // preference key and is then reported, because the old token may still be in the store.
    if (!stored.ok() && storing) {
      // The store took nothing: the token is kept for this session only, and
      // a token being moved stays in the preferences until a store has it.
      startSessionOnly();
      return done(Outcome<void>::success());
    }
    if (prefs_.getString(kTokenKey) && !prefs_.remove(kTokenKey)) {
      return done(Outcome<void>::failure(PreferenceError(QStringLiteral("Could not update the preferences"))));
    }
    done(std::move(stored));
  };
  if (sessionOnly_) {
    // Goes through the event loop so that `done` runs after this call has returned, as it does
    // with a store.
    QTimer::singleShot(0, this, [afterStore] { afterStore(Outcome<void>::success()); });
  } else if (token) {
    store_.write(kTokenKey, encodeStoredToken(issuedBy, *token), this, afterStore);
  } else {
    store_.remove(kTokenKey, this, afterStore);
  }
}

// With false, `done` has already run. With true, the token has left memory but its deletion from
// the store may still be under way.
bool AuthService::forgetTokenUnlessFor(const QString& apiBase, Done<void> done) {
  if (!accessToken_ || tokenApiBase_ == apiBase) {
    done(Outcome<void>::success());
    return false;
  }
  persistToken(std::nullopt, {}, std::move(done));
  return true;
}

QString AuthService::error(const HttpResponse& response) {
  const QString fallback = refusedStatusText(QStringLiteral("Request failed"), response.status);
  try {
    // A body that was cut off is not parsed; the status text stands in for it.
    if (response.truncated) return fallback;
    const QString text = response.text();
    const Json body = parseAnswer(text);
    if (!body.is_object() || !body.contains("detail") || body.at("detail").is_null()) return fallback;
    const Json& detail = body.at("detail");
    if (detail.is_string()) return clipServerText(QString::fromStdString(detail.get<std::string>()));
    // A first element {"msg": "too short"} gives the text of msg, and {"loc": "email"} gives the
    // whole body, clipped. An empty list or a first element that is no object gives the fallback.
    if (detail.is_array() && !detail.empty()) {
      const Json& first = detail.front();
      if (!first.is_object()) return fallback;
      if (first.contains("msg") && !first.at("msg").is_null()) return clipServerText(jsonValueText(first.at("msg")));
      return clipServerText(text);
    }
  } catch (const std::exception&) {
  }
  return fallback;
}

QString authRequestError(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const AuthException& e) {
    return e.message();
  } catch (const HttpClientException& e) {
    return e.unreachable() ? kUnreachableServerText : e.message();
  } catch (...) {
  }
  // Only errors of other types get here. Their text is searched, case-sensitively, for signs of a
  // lost connection.
  const QString text = errorText(error);
  for (const char* marker : {"ClientException", "SocketException", "Connection refused"}) {
    if (text.contains(QLatin1String(marker))) return kUnreachableServerText;
  }
  return text;
}

}  // namespace corvane
