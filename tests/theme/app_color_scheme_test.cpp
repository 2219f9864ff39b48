// The generated colour scheme with the five roles it takes from the palette.
#include <QTest>

#include "support/test_class.h"
#include "theme/app_theme.h"

namespace app_color_scheme_test {
namespace {

using namespace corvane;

// Builds the light and the dark theme in turn and, beside each, a scheme seeded from that theme's
// own brightness. Five roles are compared with the palette and three others with the seeded
// scheme, so a role that changes its source shows up wherever the two colours differ.
class AppColorSchemeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void schemeTakesFiveRolesFromThePalette() {
    for (const AppThemeData& t : {AppTheme::light(), AppTheme::dark()}) {
      const AppColorScheme generated = AppColorScheme::seeded(t.brightness);
      QCOMPARE(t.colorScheme.surface, t.palette.surface);
      QCOMPARE(t.colorScheme.primary, t.palette.accent);
      QCOMPARE(t.colorScheme.secondary, t.palette.accent2);
      QCOMPARE(t.colorScheme.error, t.palette.danger);
      QCOMPARE(t.colorScheme.onSurface, t.palette.text);
      QCOMPARE(t.colorScheme.tertiary, generated.tertiary);
      QCOMPARE(t.colorScheme.outline, generated.outline);
      QCOMPARE(t.colorScheme.primaryContainer, generated.primaryContainer);
    }
    // The loop takes the brightness from the theme itself, so two themes of equal brightness would
    // pass it. These two lines tie each factory to its own.
    QCOMPARE(AppTheme::light().brightness, Brightness::light);
    QCOMPARE(AppTheme::dark().brightness, Brightness::dark);
    // Tonal roles go dark-on-light and light-on-dark.
    QVERIFY(QColor::fromRgba(AppColorScheme::seeded(Brightness::light).onPrimaryContainer).lightness() <
            QColor::fromRgba(AppColorScheme::seeded(Brightness::dark).onPrimaryContainer).lightness());
  }
};

CORVANE_TEST_CLASS(AppColorSchemeTest)

}  // namespace
}  // namespace app_color_scheme_test
#include "app_color_scheme_test.moc"
