#pragma once
// The appearance the user chose: dark (the default), light, or the system's.
#include <QString>

#include "providers/state.h"
#include "services/preferences.h"

namespace corvane {

enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);

// Owner of themeModeProvider. Starts dark at once and replaces that with the
// stored mode as soon as the event loop runs; set() changes the appearance
// first and then remembers the choice under "theme_mode".
class ThemeModeNotifier : public StateCell<ThemeMode> {
 public:
  explicit ThemeModeNotifier(Preferences& prefs, QObject* parent = nullptr);

  // Returns false when the store could not be written; the mode holds anyway.
  bool set(ThemeMode mode);

 private:
  void load();
  Preferences& prefs_;
};

}  // namespace corvane
