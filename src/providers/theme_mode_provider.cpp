/*
 * Keeps the appearance in a state cell and stores it as a word in the preferences; load() reads
 * that word back, and set() updates the cell before the store.
 */
#include "providers/theme_mode_provider.h"

#include <QTimer>

namespace corvane {

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return QStringLiteral("system");
    case ThemeMode::light:
      return QStringLiteral("light");
    case ThemeMode::dark:
      return QStringLiteral("dark");
  }
  // Reached only by a value outside the three enumerators.
  return QStringLiteral("dark");
}

ThemeModeNotifier::ThemeModeNotifier(Preferences& prefs, QObject* parent)
    : StateCell<ThemeMode>(ThemeMode::dark, parent), prefs_(prefs) {
  QTimer::singleShot(0, this, &ThemeModeNotifier::load);
}

void ThemeModeNotifier::load() {
  const auto stored = prefs_.getString(QStringLiteral("theme_mode"));
  ThemeMode mode = ThemeMode::dark;
  if (stored == QStringLiteral("light")) {
    mode = ThemeMode::light;
  } else if (stored == QStringLiteral("system")) {
    mode = ThemeMode::system;
  }
  // The qualified call sets the cell alone, so loading does not write the store again.
  StateCell<ThemeMode>::set(mode);
}

bool ThemeModeNotifier::set(ThemeMode mode) {
  StateCell<ThemeMode>::set(mode);
  return prefs_.setString(QStringLiteral("theme_mode"), themeModeName(mode));
}

}  // namespace corvane
