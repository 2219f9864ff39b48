#pragma once
// The address of the API server. It is resolved once at start-up, before the
// first window, from the stored preference or the build-time default, and
// changed from the sign-in dialog; every request of the sign-in and project
// services prefixes it to its path at the moment the request is built. It
// never ends with "/" and always holds "://".
#include <QString>

#include "services/preferences.h"

namespace corvane {

inline const QString kApiBaseKey = QStringLiteral("corvane_api_base");

// The local server, http://127.0.0.1:8000: the address before start-up has
// resolved one, and the normal form of an empty text.
QString localApiBase();

// The default address fixed at build time (the CMake cache variable
// CORVANE_DEFAULT_API_BASE, an https address unless the build names another),
// normalised.
QString defaultApiBase();

// Surrounding white space trimmed, trailing "/" removed, empty becomes the
// local server, and a text without "://" gets "http://" in front. Nothing else
// is checked here; isSupportedApiBase says whether requests may go there.
QString normalizeApiBase(const QString& address);
inline QString normaliseApiBase(QString address) { return normalizeApiBase(address); }

// Only http and https servers are talked to.
bool isSupportedApiBase(const QString& normalizedAddress);

// The stored "corvane_api_base" when present and not empty, else the default;
// normalised either way. A stored text of blanks is not empty: it normalises
// to the local server. A stored address of another scheme than http or https
// is not used: the default takes its place.
QString initApiBase(Preferences& prefs);

// Makes the normal form of `text` the current address `resolved` at once and
// stores it under "corvane_api_base"; gives the new address. An address that
// is not http or https is refused with ApiException and nothing changes; a
// store that cannot be written throws PreferenceError, with the new address
// already in force.
QString setApiBase(QString& resolved, Preferences& prefs, const QString& text);

}  // namespace corvane
