#include "providers/api_base.h"

namespace corvane {

namespace {

const QString kLocalServer = QStringLiteral("http://127.0.0.1:8000");

}  // namespace

QString defaultApiBase() {
#ifdef CORVANE_DEFAULT_API_BASE
  return normaliseApiBase(QStringLiteral(CORVANE_DEFAULT_API_BASE));
#else
  return kLocalServer;
#endif
}

QString normaliseApiBase(QString address) {
  address = address.trimmed();
  while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  if (address.isEmpty()) return kLocalServer;
  if (!address.contains(QStringLiteral("://"))) address.prepend(QStringLiteral("http://"));
  return address;
}

QString initApiBase(Preferences& prefs) {
  const auto stored = prefs.getString(QStringLiteral("corvane_api_base"));
  if (stored && !stored->trimmed().isEmpty()) return normaliseApiBase(*stored);
  return normaliseApiBase(defaultApiBase());
}

}  // namespace corvane
