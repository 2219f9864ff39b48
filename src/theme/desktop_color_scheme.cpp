/*
 * Finds out whether the desktop prefers dark or light by asking several sources in order of
 * priority and keeping the answer. desktopSources() wraps the portal, the environment and the
 * settings file as functions, and brightness() calls them until one decides, with light as the
 * fallback. The parsing functions work on plain values and touch no system state. In builds with
 * D-Bus, a change reported by the portal drops the kept answer and emits changed(), and the next
 * call of brightness() reads again.
 */
#include "theme/desktop_color_scheme.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef CORVANE_HAS_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace corvane {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kGtkTheme = QStringLiteral("gtk-theme");
// 65,536 bytes; a key further down in the file is not seen.
constexpr qint64 kSettingsFileLimit = 1 << 16;

#ifdef CORVANE_HAS_DBUS
// Read answers a variant holding the value, some portal versions one more
// variant around it.
QVariant unwrap(QVariant v) {
  // The limit of four bounds the unwrapping; a value that is not wrapped passes through unchanged.
  for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
    v = qvariant_cast<QDBusVariant>(v).variant();
  }
  return v;
}

// A missing session bus, a portal that is not running, a timeout, an error reply and an empty
// answer all give nullopt, so callers just go on to the next source.
std::optional<QVariant> readPortal(const QString& ns, const QString& key, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  // Only a portal that runs already: starting one could keep the window waiting.
  QDBusConnectionInterface* names = bus.interface();
  if (!names || !names->isServiceRegistered(kPortalService).value()) return std::nullopt;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
  call << ns << key;
  // Blocks the calling thread for up to timeoutMs. A timeout comes back as an error message, which
  // the type check below turns into nullopt.
  const QDBusMessage answer = bus.call(call, QDBus::Block, timeoutMs);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return std::nullopt;
  return unwrap(answer.arguments().constFirst());
}

std::optional<unsigned> colorSchemeOf(const QVariant& v) {
  bool ok = false;
  const uint n = v.toUInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}
#endif

}  // namespace

std::optional<Brightness> brightnessFromColorScheme(unsigned value) {
  if (value == 1) return Brightness::dark;
  if (value == 2) return Brightness::light;
  return std::nullopt;
}

// "Adwaita:dark" is split at the colon into theme and variant, while "Adwaita-dark" has no colon
// and is caught by its ending. The result is never light; brightness() decides what a name without
// dark means.
std::optional<Brightness> brightnessFromGtkThemeName(const QString& name) {
  const QString n = name.trimmed();
  const qsizetype colon = n.indexOf(QLatin1Char(':'));
  const QString theme = colon < 0 ? n : n.left(colon);
  const QString variant = colon < 0 ? QString() : n.mid(colon + 1);
  if (theme.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ||
      variant.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0) {
    return Brightness::dark;
  }
  return std::nullopt;
}

std::optional<QString> gtkThemeNameFromSettings(const QString& iniText) {
  std::optional<QString> name;
  bool inSettings = false;
  for (const QString& raw : iniText.split(QLatin1Char('\n'))) {
    // Trimming also removes the carriage return of files with Windows line ends.
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inSettings = line.compare(QLatin1String("[Settings]"), Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A commented line such as "#gtk-theme-name=X" does not match, because the # stays part of the
    // key.
    if (!inSettings || eq < 0 || line.left(eq).trimmed() != QLatin1String("gtk-theme-name")) continue;
    QString value = line.mid(eq + 1).trimmed();
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
      value = value.mid(1, value.size() - 2);
    }
    name = value;  // the last one counts
  }
  return name;
}

// Nothing is read here; each function reads when it is called. Without D-Bus the two portal
// functions stay empty and brightness() skips them.
DesktopColorScheme::Sources DesktopColorScheme::desktopSources(int portalTimeoutMs) {
  Sources s;
#ifndef CORVANE_HAS_DBUS
  (void)portalTimeoutMs;
#endif
#ifdef CORVANE_HAS_DBUS
  s.portalColorScheme = [portalTimeoutMs]() -> std::optional<unsigned> {
    const auto v = readPortal(kAppearance, kColorScheme, portalTimeoutMs);
    return v ? colorSchemeOf(*v) : std::nullopt;
  };
  s.portalGtkTheme = [portalTimeoutMs]() -> std::optional<QString> {
    const auto v = readPortal(kGnomeInterface, kGtkTheme, portalTimeoutMs);
    if (!v || v->metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    return v->toString();
  };
#endif
  s.gtkThemeVariable = []() -> std::optional<QString> {
    const QByteArray v = qgetenv("GTK_THEME");
    // An empty variable counts as unset, so the next source gets its turn.
    if (v.isEmpty()) return std::nullopt;
    return QString::fromLocal8Bit(v);
  };
  s.gtkSettingsText = []() -> std::optional<QString> {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) return std::nullopt;
    QFile f(QDir(dir).filePath(QStringLiteral("gtk-3.0/settings.ini")));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.read(kSettingsFileLimit));
  };
  return s;
}

// The subscription is made only when a portal colour-scheme source is given. With other sources
// nothing here clears the first answer.
DesktopColorScheme::DesktopColorScheme(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
#ifdef CORVANE_HAS_DBUS
  if (sources_.portalColorScheme) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
      // The slot is looked up by its signature text at run time, so a change to the parameters of
      // settingChanged() must be repeated here; the compiler does not notice a mismatch.
      bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
  }
#endif
}

Brightness DesktopColorScheme::brightness() const {
  if (cached_) return *cached_;
  std::optional<Brightness> b;
  if (sources_.portalColorScheme) {
    if (const auto v = sources_.portalColorScheme()) b = brightnessFromColorScheme(*v);
  }
  // The array order is the priority order.
  const std::function<std::optional<QString>()> names[] = {
      sources_.gtkThemeVariable, sources_.portalGtkTheme,
      sources_.gtkSettingsText ? std::function<std::optional<QString>()>([this]() -> std::optional<QString> {
        const auto text = sources_.gtkSettingsText();
        return text ? gtkThemeNameFromSettings(*text) : std::nullopt;
      })
                               : nullptr};
  for (const auto& name : names) {
    if (b) break;
    if (!name) continue;
    // The first source that names a theme decides, dark or not.
    if (const auto n = name()) {
      // A theme without dark in its name ends the search as light: with GTK_THEME set to
      // "Adwaita", a settings file naming "Adwaita-dark" is not consulted.
      b = brightnessFromGtkThemeName(*n).value_or(Brightness::light);
      break;
    }
  }
  // The fallback is kept too, so silent sources are not asked again on every call.
  cached_ = b.value_or(Brightness::light);
  return *cached_;
}

// The cache is cleared before the signal goes out; otherwise a directly connected slot that calls
// brightness() would get the old answer.
void DesktopColorScheme::settingChanged(const QString& ns, const QString& key, const QDBusVariant&) {
  if ((ns == kAppearance && key == kColorScheme) || (ns == kGnomeInterface && key == kGtkTheme)) {
    cached_.reset();
    Q_EMIT changed();
  }
}

}  // namespace corvane
