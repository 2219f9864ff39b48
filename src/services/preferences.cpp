/*
 * Keeps texts by key in a QSettings store and reads the current density limit out of it. Both
 * changing methods end in commit(), so their result tells whether the change reached the store.
 */
#include "services/preferences.h"

#include <cmath>

#include "logic/result_notices.h"

namespace corvane {

Preferences::Preferences() : settings_(QSettings::UserScope, "Corvane", "Corvane") {}

Preferences::Preferences(const QString& iniPath) : settings_(iniPath, QSettings::IniFormat) {}

std::optional<QString> Preferences::getString(const QString& key) const {
  const QVariant v = settings_.value(key);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

bool Preferences::setString(const QString& key, const QString& value) {
  settings_.setValue(key, value);
  return commit();
}

bool Preferences::remove(const QString& key) {
  settings_.remove(key);
  return commit();
}

bool Preferences::commit() {
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

double currentDensityLimitAmm2(const Preferences& prefs) {
  if (const auto stored = prefs.getString(kCurrentDensityLimitKey)) {
    bool ok = false;
    const double v = stored->trimmed().toDouble(&ok);
    if (ok && std::isfinite(v) && v > 0 && v <= 1000) return v;
  }
  return kNaturalCoolingCurrentDensity;
}

}  // namespace corvane
