/*
 * Brings a typed, stored or build-time server address to one normal form and decides which one is
 * in force. Start-up and the address change both normalise first and check the scheme second,
 * because the check expects the normal form.
 */
#include "providers/api_base.h"

#include "services/api_errors.h"
#include "services/http_client.h"

namespace corvane {

QString localApiBase() { return QStringLiteral("http://127.0.0.1:8000"); }

QString defaultApiBase() {
#ifdef CORVANE_DEFAULT_API_BASE
  return normalizeApiBase(QStringLiteral(CORVANE_DEFAULT_API_BASE));
#else
  return localApiBase();
#endif
}

QString normalizeApiBase(const QString& address) {
  QString a = address.trimmed();
  while (a.endsWith(QLatin1Char('/'))) a.chop(1);
  // Tested once the slashes are gone, so "/" alone also gives the local server.
  if (a.isEmpty()) return localApiBase();
  if (!a.contains(QStringLiteral("://"))) a.prepend(QStringLiteral("http://"));
  return a;
}

bool isSupportedApiBase(const QString& normalizedAddress) { return isHttpAddress(normalizedAddress); }

QString initApiBase(Preferences& prefs) {
  const auto stored = prefs.getString(kApiBaseKey);
  if (stored && !stored->isEmpty()) {
    const QString address = normalizeApiBase(*stored);
    if (isSupportedApiBase(address)) return address;
  }
  return defaultApiBase();
}

QString setApiBase(QString& resolved, Preferences& prefs, const QString& text) {
  const QString address = normalizeApiBase(text);
  if (!isSupportedApiBase(address)) {
    throw ApiException(QStringLiteral("Only http and https server addresses are supported"));
  }
  // Assigned before the write: if that throws, the overload taking an AuthController still sees
  // that the address changed and drops the old server's token.
  resolved = address;
  if (!prefs.setString(kApiBaseKey, address)) {
    throw PreferenceError(QStringLiteral("Could not store the server address in the preferences"));
  }
  return address;
}

}  // namespace corvane
