#pragma once
// The address of the API server: resolved once at start-up, before the first
// window, from the stored preference or the build-time default.
#include <QString>

#include "providers/preferences.h"

namespace corvane {

// The default address, fixed at build time.
QString defaultApiBase();

// Surrounding white space trimmed, trailing "/" removed, empty becomes the
// local server (http://127.0.0.1:8000), and a text without "://" gets
// "http://" in front.
QString normaliseApiBase(QString address);

// The stored "corvane_api_base" when present and not empty (after trimming),
// else the default; normalised either way.
QString initApiBase(Preferences& prefs);

}  // namespace corvane
