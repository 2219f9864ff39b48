// The text roles: size, weight, letter spacing, colour and family.
#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"

namespace app_text_theme_test {
namespace {

using namespace corvane;

// Takes the text theme of the dark theme and compares a sample of its roles, one table row each,
// with literal sizes, weights and spacings. Colours come from the theme's own palette, and the
// row's name is the message when a check fails.
class AppTextThemeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void textRoles() {
    const AppThemeData t = AppTheme::dark();
    const AppPalette& p = t.palette;
    struct Case {
      const char* name;
      TextStyle s;
      double size;
      int weight;
      double spacing;
      QRgb color;
    };
    // Of these roles only bodyMedium takes the dim text colour; the others use the full one.
    const Case cases[] = {
        {.name = "headlineSmall",
         .s = t.textTheme.headlineSmall,
         .size = 24,
         .weight = 600,
         .spacing = -0.4,
         .color = p.text},
        {.name = "titleMedium",
         .s = t.textTheme.titleMedium,
         .size = 14,
         .weight = 600,
         .spacing = 0.15,
         .color = p.text},
        {.name = "bodyMedium",
         .s = t.textTheme.bodyMedium,
         .size = 12,
         .weight = 400,
         .spacing = 0.25,
         .color = p.textDim},
        {.name = "labelLarge", .s = t.textTheme.labelLarge, .size = 14, .weight = 600, .spacing = 0.1, .color = p.text},
        {.name = "bodyLarge", .s = t.textTheme.bodyLarge, .size = 16, .weight = 400, .spacing = 0.5, .color = p.text},
        {.name = "displayLarge",
         .s = t.textTheme.displayLarge,
         .size = 57,
         .weight = 400,
         .spacing = -0.25,
         .color = p.text},
    };
    for (const Case& c : cases) {
      // Doubles are compared exactly here, so the theme has to hold the very values written in the
      // table, not results of arithmetic that come close.
      QVERIFY2(c.s.size == c.size, c.name);
      QVERIFY2(c.s.weight == c.weight, c.name);
      QVERIFY2(c.s.letterSpacing == c.spacing, c.name);
      QVERIFY2(c.s.color == c.color, c.name);
      // QFont::family() is the name asked for, so this does not show that the typeface is
      // installed.
      QVERIFY2(c.s.font().family() == AppFonts::sansFamily(), c.name);
    }
    QCOMPARE(t.textTheme.bodyMedium.height, 1.4);
  }
};

CORVANE_TEST_CLASS(AppTextThemeTest)

}  // namespace
}  // namespace app_text_theme_test
#include "app_text_theme_test.moc"
