#pragma once
// The brightness the desktop asks applications for, read from the desktop's
// own settings, for Qt versions whose platform layer does not report it:
//   1. the freedesktop settings portal (D-Bus), key "color-scheme" of
//      "org.freedesktop.appearance": 1 prefers dark, 2 prefers light;
//   2. the GTK theme name (GTK_THEME, else the portal's "gtk-theme" of
//      "org.gnome.desktop.interface", else gtk-theme-name in the GTK 3
//      settings file; the first that names one decides): a name ending in
//      "-dark" is dark;
//   3. otherwise light.
#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "theme/brightness.h"

#ifdef CORVANE_HAS_DBUS
#include <QDBusVariant>
#else
class QDBusVariant;
#endif

namespace corvane {

// The portal's colour-scheme value: 1 dark, 2 light, anything else (0, "no
// preference") says nothing.
std::optional<Brightness> brightnessFromColorScheme(unsigned value);
// A GTK theme name such as "Adwaita-dark" (any case), or GTK_THEME's
// "Adwaita:dark": dark when the name or its variant is dark, else nothing.
std::optional<Brightness> brightnessFromGtkThemeName(const QString& name);
// The value of gtk-theme-name in a GTK settings file's text.
std::optional<QString> gtkThemeNameFromSettings(const QString& iniText);

class DesktopColorScheme : public QObject {
  Q_OBJECT
 public:
  // Where each setting comes from; empty functions say nothing.
  struct Sources {
    std::function<std::optional<unsigned>()> portalColorScheme;
    std::function<std::optional<QString>()> gtkThemeVariable;  // GTK_THEME
    std::function<std::optional<QString>()> portalGtkTheme;
    std::function<std::optional<QString>()> gtkSettingsText;  // the settings file's text
  };
  // The longest the window waits for the portal's answer, once, at start-up.
  static constexpr int kPortalTimeoutMs = 250;
  // The session's portal (each read waiting at most `portalTimeoutMs`), the
  // environment and the user's GTK 3 settings.
  static Sources desktopSources(int portalTimeoutMs = kPortalTimeoutMs);

  explicit DesktopColorScheme(Sources sources = desktopSources(), QObject* parent = nullptr);

  // Read once, then kept until the portal reports a change.
  Brightness brightness() const;

 Q_SIGNALS:
  // The portal reported a new colour scheme or GTK theme.
  void changed();

 private Q_SLOTS:
  void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  Sources sources_;
  mutable std::optional<Brightness> cached_;
};

}  // namespace corvane
