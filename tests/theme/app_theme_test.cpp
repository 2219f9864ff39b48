// The theme reads only its own palette, for the Qt palette and the style
// sheet alike, and never uses the deepest background.
#include <QTest>

#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_theme.h"
#include "theme_test_support.h"

namespace app_theme_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

class AppThemeTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void themeReadsOnlyItsPalette() {
    // Built for light while dark is in force: light colours throughout.
    QCOMPARE(AppColors::palette(), AppPalette::dark());
    const AppThemeData t = AppTheme::light();
    QCOMPARE(t.navRail.background.rgba(), AppPalette::light().surface);
    QCOMPARE(t.bottomNav.indicator, withOpacity(AppPalette::light().accent, 0.18));
    QCOMPARE(t.qtPalette().color(QPalette::Window).rgba(), AppPalette::light().bg);
    QVERIFY(t.styleSheet().contains(cssOf(AppPalette::light().surface)));
    QVERIFY(!t.styleSheet().contains(cssOf(AppPalette::dark().surface)));
  }

  void bgDeepReachesNothing() {
    for (const AppThemeData& t : {AppTheme::light(), AppTheme::dark()}) {
      QVERIFY(!t.styleSheet().contains(cssOf(t.palette.bgDeep)));
      const QPalette q = t.qtPalette();
      for (int role = 0; role < QPalette::NColorRoles; ++role) {
        QVERIFY(q.color(QPalette::Active, static_cast<QPalette::ColorRole>(role)).rgba() != t.palette.bgDeep);
      }
    }
  }
};

CORVANE_TEST_CLASS(AppThemeTest)

}  // namespace
}  // namespace app_theme_test
#include "app_theme_test.moc"
