// The desktop's colour scheme read over D-Bus from a settings portal: a fake
// portal on a private session bus answers Read as the real one does (the
// value in a variant in a variant) and announces changes.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "theme/desktop_color_scheme.h"

using namespace corvane;

namespace {

// The fake portal answers from a thread of this loaded test machine: the
// reads wait far longer for it than the window would.
constexpr int kPortalWaitMs = 30000;

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers on a connection of its own, in a thread of its own, since the
// reader waits for the answer without running the event loop.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  QVariant colorScheme;  // none: the key is unknown
  QVariant gtkTheme;

 public Q_SLOTS:
  QDBusVariant Read(const QString& ns, const QString& key) {
    QVariant v;
    if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) v = colorScheme;
    if (ns == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("gtk-theme")) v = gtkTheme;
    if (!v.isValid()) {
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                     QStringLiteral("Requested setting not found"));
      return QDBusVariant(QVariant(0));  // not sent: the error is the answer
    }
    return QDBusVariant(QVariant::fromValue(QDBusVariant(v)));
  }
};

}  // namespace

class DesktopPortalTest : public QObject {
  Q_OBJECT
 private:
  QThread thread_;
  FakePortal* portal_ = nullptr;
  QDBusConnection* bus_ = nullptr;

  // Runs f on the portal's thread and waits for it.
  template <typename F>
  void onPortal(F f) {
    QMetaObject::invokeMethod(portal_, f, Qt::BlockingQueuedConnection);
  }

 private Q_SLOTS:
  void initTestCase() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no private session bus (dbus-run-session)");
    thread_.start();
    portal_ = new FakePortal;
    portal_->moveToThread(&thread_);
    onPortal([this] {
      bus_ = new QDBusConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
      bus_->registerObject(kPath, portal_, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
      bus_->registerService(kService);
    });
  }
  void cleanupTestCase() {
    if (!portal_) return;
    onPortal([this] {
      bus_->unregisterService(kService);
      delete bus_;
      delete portal_;
    });
    thread_.quit();
    thread_.wait();
  }

  void portalAnswers() {
    struct Case {
      const char* name;
      QVariant colorScheme, gtkTheme;
      Brightness expected;
    };
    const Case cases[] = {
        {.name = "prefers dark",
         .colorScheme = QVariant::fromValue(1u),
         .gtkTheme = QVariant(),
         .expected = Brightness::dark},
        {.name = "prefers light over a dark theme",
         .colorScheme = QVariant::fromValue(2u),
         .gtkTheme = QStringLiteral("Adwaita-dark"),
         .expected = Brightness::light},
        {.name = "no preference, dark GTK theme",
         .colorScheme = QVariant::fromValue(0u),
         .gtkTheme = QStringLiteral("Adwaita-dark"),
         .expected = Brightness::dark},
        {.name = "no colour scheme key, light GTK theme",
         .colorScheme = QVariant(),
         .gtkTheme = QStringLiteral("Adwaita"),
         .expected = Brightness::light},
        {.name = "a value of another type",
         .colorScheme = QStringLiteral("dark"),
         .gtkTheme = QVariant(),
         .expected = Brightness::light},
    };
    for (const Case& c : cases) {
      onPortal([&] {
        portal_->colorScheme = c.colorScheme;
        portal_->gtkTheme = c.gtkTheme;
      });
      DesktopColorScheme::Sources s = DesktopColorScheme::desktopSources(kPortalWaitMs);
      s.gtkThemeVariable = nullptr;  // nothing from this machine
      s.gtkSettingsText = nullptr;
      DesktopColorScheme scheme(s);
      QVERIFY2(scheme.brightness() == c.expected, c.name);
    }
  }

  // A change the portal announces is read afresh.
  void portalAnnouncesAChange() {
    onPortal([this] { portal_->colorScheme = QVariant::fromValue(1u); });
    DesktopColorScheme::Sources s = DesktopColorScheme::desktopSources(kPortalWaitMs);
    s.gtkThemeVariable = nullptr;
    s.gtkSettingsText = nullptr;
    DesktopColorScheme scheme(s);
    QCOMPARE(scheme.brightness(), Brightness::dark);
    QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
    onPortal([this] {
      portal_->colorScheme = QVariant::fromValue(2u);
      QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                       QStringLiteral("SettingChanged"));
      signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
             << QVariant::fromValue(QDBusVariant(2u));
      bus_->send(signal);
    });
    QVERIFY(changed.wait(60000));
    QCOMPARE(scheme.brightness(), Brightness::light);
  }

  // Without a portal on the bus the GTK theme decides.
  void noPortal() {
    onPortal([this] { bus_->unregisterService(kService); });
    DesktopColorScheme::Sources s = DesktopColorScheme::desktopSources(kPortalWaitMs);
    s.gtkThemeVariable = [] { return std::optional<QString>(QStringLiteral("Adwaita-dark")); };
    s.gtkSettingsText = nullptr;
    DesktopColorScheme scheme(s);
    QCOMPARE(scheme.brightness(), Brightness::dark);
    onPortal([this] { bus_->registerService(kService); });
  }
};

QTEST_GUILESS_MAIN(DesktopPortalTest)
#include "desktop_portal_dbus.moc"
