// The theme-mode cell: dark until the store is read, the stored mode after
// it, and a choice that holds whether or not the store takes it.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "providers/theme_mode_provider.h"
#include "services/preferences.h"
#include "support/test_class.h"

namespace theme_mode_provider_test {
namespace {

using namespace corvane;

class ThemeModeProviderTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void themeModeLoadsAndStores() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("prefs.ini");
    struct Case {
      std::optional<QString> stored;
      ThemeMode expected;
    };
    const Case cases[] = {
        {std::nullopt, ThemeMode::dark},      {QString("dark"), ThemeMode::dark},
        {QString("light"), ThemeMode::light}, {QString("system"), ThemeMode::system},
        {QString("LIGHT"), ThemeMode::dark},  {QString(""), ThemeMode::dark},
    };
    for (const auto& c : cases) {
      Preferences prefs(ini);
      prefs.remove("theme_mode");
      if (c.stored) prefs.setString("theme_mode", *c.stored);
      ThemeModeNotifier notifier(prefs);
      QCOMPARE(notifier.value(), ThemeMode::dark);  // dark until the store is read
      QCoreApplication::processEvents();
      QCOMPARE(notifier.value(), c.expected);
      // Loading never writes.
      QCOMPARE(prefs.getString("theme_mode"), c.stored);
    }
    {
      Preferences prefs(ini);
      ThemeModeNotifier notifier(prefs);
      QCoreApplication::processEvents();
      QVERIFY(notifier.set(ThemeMode::light));
      QCOMPARE(notifier.value(), ThemeMode::light);
    }
    Preferences again(ini);
    QCOMPARE(again.getString("theme_mode"), std::optional<QString>("light"));
    ThemeModeNotifier restarted(again);
    QCOMPARE(restarted.value(), ThemeMode::dark);
    QCoreApplication::processEvents();
    QCOMPARE(restarted.value(), ThemeMode::light);
  }

  // The names the store holds are the ones the loader reads back.
  void namesReadBack() {
    QTemporaryDir dir;
    for (const ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
      Preferences prefs(dir.filePath("prefs.ini"));
      prefs.setString("theme_mode", themeModeName(mode));
      ThemeModeNotifier notifier(prefs);
      QCoreApplication::processEvents();
      QCOMPARE(notifier.value(), mode);
    }
  }

  // A store that cannot be written (its folder is a file): the choice is
  // reported as not remembered, and the appearance follows it all the same.
  void unwritableStoreKeepsTheChoice() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences prefs(dir.filePath("not-a-folder/prefs.ini"));
    ThemeModeNotifier notifier(prefs);
    QCoreApplication::processEvents();
    QCOMPARE(notifier.value(), ThemeMode::dark);
    QVERIFY(!notifier.set(ThemeMode::system));
    QCOMPARE(notifier.value(), ThemeMode::system);
  }
};

CORVANE_GUILESS_TEST_CLASS(ThemeModeProviderTest)

}  // namespace
}  // namespace theme_mode_provider_test
#include "theme_mode_provider_test.moc"
