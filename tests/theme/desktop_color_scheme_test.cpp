// The desktop's colour scheme where Qt cannot tell: the portal's value, the
// GTK theme names, the order of the sources, and the window in system mode.
#include <QTemporaryDir>
#include <QTest>

#include "../support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "support/test_class.h"
#include "theme/desktop_color_scheme.h"

namespace desktop_color_scheme_test {
namespace {

using namespace corvane;

using Name = std::optional<QString>;
// Checks the light or dark answer from the bottom up: the parsing functions on tables of input,
// then DesktopColorScheme with lambdas for its sources, then a whole window. An empty optional
// stands for "does not say". For the portal's value that passes the question on to the GTK theme
// names, but a GTK name that is present ends the search, and counts as light unless it is a dark
// one.
const std::optional<Brightness> kNone;
const std::optional<Brightness> kDark = Brightness::dark;
const std::optional<Brightness> kLight = Brightness::light;

class DesktopColorSchemeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void portalValues() {
    // A value past the known ones, here 3, is treated like 0, no preference, and not as an error.
    const std::pair<unsigned, std::optional<Brightness>> cases[] = {{0, kNone}, {1, kDark}, {2, kLight}, {3, kNone}};
    for (const auto& [value, expected] : cases) QCOMPARE(brightnessFromColorScheme(value), expected);
  }

  void gtkThemeNames() {
    // A name is dark when its last part, after a hyphen or colon, is "dark" in either case, with
    // blanks and line ends around it ignored. So "darkness" and "Dark-Blue" do not count, and
    // ":light" gives no answer rather than light.
    const std::pair<const char*, std::optional<Brightness>> cases[] = {
        {"Adwaita-dark", kDark}, {"Arc-Dark", kDark},  {" Yaru-dark\n", kDark},
        {"Adwaita:dark", kDark}, {"Adwaita", kNone},   {"Adwaita:light", kNone},
        {"darkness", kNone},     {"Dark-Blue", kNone}, {"", kNone},
    };
    for (const auto& [name, expected] : cases)
      QVERIFY2(brightnessFromGtkThemeName(QString::fromUtf8(name)) == expected, name);
  }

  void gtkSettingsFile() {
    // The key counts only under [Settings] and only when its whole name matches. Blanks around the
    // equals sign, quotes and carriage returns are dropped, and of two entries the later wins: A,
    // then B-dark, gives B-dark.
    const std::pair<const char*, Name> cases[] = {
        {"[Settings]\ngtk-theme-name=Adwaita-dark\n", QStringLiteral("Adwaita-dark")},
        {"[Settings]\r\ngtk-icon-theme-name = Papirus\r\ngtk-theme-name = \"Arc-Dark\"\r\n",
         QStringLiteral("Arc-Dark")},
        {"[Settings]\ngtk-theme-name=A\ngtk-theme-name=B-dark\n", QStringLiteral("B-dark")},
        {"[Other]\ngtk-theme-name=Adwaita-dark\n", std::nullopt},
        {"gtk-theme-name=Adwaita-dark\n", std::nullopt},  // outside any section
        {"[Settings]\ngtk-theme-name-extra=Adwaita-dark\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
      QVERIFY2(gtkThemeNameFromSettings(QString::fromUtf8(text)) == expected, text);
  }

  // The portal's colour scheme first; else the first source naming a GTK
  // theme (GTK_THEME, the portal, the settings file); else light.
  void sourcesInOrder() {
    // An empty optional means that the source has nothing to offer. The settings field holds the
    // text of the file, not a theme name, so its rows also go through the file's parser.
    struct Case {
      const char* name;
      std::optional<unsigned> portal;
      Name variable, portalTheme, settings;
      Brightness expected;
    };
    // In "portal without preference" the 0 decides nothing, so the variable's Adwaita-dark makes
    // it dark. In "a light name decides" the variable's Adwaita is found first and gives light,
    // and the portal's Yaru-dark no longer matters.
    const Case cases[] = {
        {.name = "nothing says",
         .portal = std::nullopt,
         .variable = std::nullopt,
         .portalTheme = std::nullopt,
         .settings = std::nullopt,
         .expected = Brightness::light},
        {.name = "portal prefers dark",
         .portal = 1u,
         .variable = QStringLiteral("Adwaita"),
         .portalTheme = std::nullopt,
         .settings = std::nullopt,
         .expected = Brightness::dark},
        {.name = "portal prefers light",
         .portal = 2u,
         .variable = QStringLiteral("Adwaita-dark"),
         .portalTheme = std::nullopt,
         .settings = std::nullopt,
         .expected = Brightness::light},
        {.name = "portal without preference",
         .portal = 0u,
         .variable = QStringLiteral("Adwaita-dark"),
         .portalTheme = std::nullopt,
         .settings = std::nullopt,
         .expected = Brightness::dark},
        {.name = "portal's GTK theme",
         .portal = std::nullopt,
         .variable = std::nullopt,
         .portalTheme = QStringLiteral("Yaru-dark"),
         .settings = std::nullopt,
         .expected = Brightness::dark},
        {.name = "settings file",
         .portal = std::nullopt,
         .variable = std::nullopt,
         .portalTheme = std::nullopt,
         .settings = QStringLiteral("[Settings]\ngtk-theme-name=X-dark"),
         .expected = Brightness::dark},
        {.name = "a light name decides",
         .portal = std::nullopt,
         .variable = QStringLiteral("Adwaita"),
         .portalTheme = QStringLiteral("Yaru-dark"),
         .settings = std::nullopt,
         .expected = Brightness::light},
        {.name = "a settings file without the key",
         .portal = std::nullopt,
         .variable = std::nullopt,
         .portalTheme = std::nullopt,
         .settings = QStringLiteral("[Settings]\n"),
         .expected = Brightness::light},
    };
    for (const Case& c : cases) {
      // The lambdas refer to the row c, so the scheme that calls them is kept inside the loop
      // body.
      DesktopColorScheme::Sources s;
      s.portalColorScheme = [&] { return c.portal; };
      s.gtkThemeVariable = [&] { return c.variable; };
      s.portalGtkTheme = [&] { return c.portalTheme; };
      s.gtkSettingsText = [&] { return c.settings; };
      DesktopColorScheme scheme(s);
      QVERIFY2(scheme.brightness() == c.expected, c.name);
    }
    // Read once, not at every rebuild of the window.
    int reads = 0;
    // The other sources stay unset: the portal's 1 settles the answer without them.
    DesktopColorScheme::Sources counted;
    counted.portalColorScheme = [&] {
      ++reads;
      return std::optional<unsigned>(1u);
    };
    DesktopColorScheme scheme(counted);
    QCOMPARE(scheme.brightness(), Brightness::dark);
    QCOMPARE(scheme.brightness(), Brightness::dark);
    // The count covers the constructor and both calls above, so the second answer has to come from
    // a stored value.
    QCOMPARE(reads, 1);
  }

  // The window in system mode follows the desktop's GTK theme where Qt has no
  // colour-scheme query of its own.
  void windowFollowsTheDesktop() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // From Qt 6.5 on, QStyleHints reports the colour scheme, so the GTK theme is not what decides
    // there.
    QSKIP("Qt reports the colour scheme itself");
#else
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no portal of the test machine's session
    // A folder that does not exist, so that no GTK settings file of the person running the test is
    // found through it.
    qputenv("XDG_CONFIG_HOME", QByteArray("/nonexistent"));
    for (const auto& [theme, expected] :
         {std::pair{"Adwaita-dark", Brightness::dark}, {"Adwaita", Brightness::light}}) {
      // Set before this round's window is built, since the scheme reads its sources once and keeps
      // the answer.
      qputenv("GTK_THEME", theme);
      // A new folder for each round, so no stored preference passes from the dark round to the
      // light one.
      QTemporaryDir dir;
      Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
      prefs.setString(QStringLiteral("theme_mode"), QStringLiteral("system"));
      // The state is built on prefs and the window on the state; being locals, they are destroyed
      // in the reverse order.
      AppState state(prefs, std::make_shared<testing::ScriptedRunner>());
      CorvaneApp app(state);
      QCoreApplication::processEvents();  // the stored mode is read
      // Makes sure the system mode is in force first; in a fixed mode the brightness below would
      // say nothing about the desktop.
      QCOMPARE(state.session.themeModeProvider.value(), ThemeMode::system);
      QVERIFY2(app.effectiveBrightness() == expected, theme);
    }
    qunsetenv("GTK_THEME");
#endif
  }
};

CORVANE_TEST_CLASS(DesktopColorSchemeTest)

}  // namespace
}  // namespace desktop_color_scheme_test
#include "desktop_color_scheme_test.moc"
