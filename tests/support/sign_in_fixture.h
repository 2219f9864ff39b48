#pragma once
// One application's sign-in parts over the loopback test server: a sign-in
// service and its controller on an in-memory credential store, beside an
// application state that gives them their server address. Shared by the
// tests of the sign-in service and of the sign-in state.
#include <memory>
#include <optional>

#include <QTemporaryDir>
#include <QTest>

#include "providers/app_state.h"
#include "providers/auth_providers.h"
#include "services/api_test_server.h"
#include "services/auth_service.h"
#include "services/http_client.h"
#include "services/memory_credential_store.h"
#include "services/preferences.h"

namespace corvane::testing::sign_in {

inline constexpr char kEmail[] = "ada@example.org";
inline constexpr char kPassword[] = "s3cret";

struct Fixture {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  // The scope brings a sign-in of its own; it keeps its own store so that it
  // never races the one under test.
  Preferences scopePrefs{dir.filePath(QStringLiteral("scope.ini"))};
  AppState app{scopePrefs, nullptr};
  MemoryCredentialStore store;
  ApiTestServer server;
  std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
  std::unique_ptr<AuthService> service;
  std::unique_ptr<AuthController> controller;

  Fixture() {
    server.addUser(kEmail, kPassword);
    app.session.resolvedApiBase = server.base();
  }
  // What the application builds at start.
  AuthController& start() {
    service = std::make_unique<AuthService>([this] { return app.session.resolvedApiBase; }, http, store, prefs);
    controller = std::make_unique<AuthController>(*service);
    return *controller;
  }
  bool settled() {
    return QTest::qWaitFor([this] { return !controller->value().loading; }, 60000);
  }
  std::optional<QString> storedTokenFor(const QString& base) const {
    const auto e = store.entry(kTokenKey);
    if (!e) return std::nullopt;
    const auto decoded = decodeStoredToken(*e);
    if (!decoded || decoded->first != base) return std::nullopt;
    return decoded->second;
  }
  void storeToken(const QString& base, const QByteArray& token) {
    store.entries[kTokenKey] = encodeStoredToken(base, token);
  }
};

}  // namespace corvane::testing::sign_in
