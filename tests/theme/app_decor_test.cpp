// The named decorations: fill, border, radius and the accent underline's
// gradient, in the palette in force.
#include <QTest>

#include "support/test_class.h"
#include "theme/app_decor.h"
#include "theme_test_support.h"

namespace app_decor_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// Puts the light palette in force, takes each decoration from AppDecor and compares it with
// colours read straight from a light palette. The boxes share one table and one loop; the accent
// underline has a gradient in place of a border and is checked by itself.
class AppDecorTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void decorations() {
    struct Case {
      const char* name;
      BoxDecoration d;
      QRgb fill;
      BoxDecoration::Border border;
      double radius;
    };
    // Has to come before the table, because the AppDecor calls take no palette and are made while
    // the table is filled. Its destructor puts the dark palette back, also when a failed check
    // leaves the method early.
    LightPalette light;
    const AppPalette p = AppPalette::light();
    const Case cases[] = {
        {.name = "brandMark()",
         .d = AppDecor::brandMark(),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 2},
        {.name = "brandMark(12)",
         .d = AppDecor::brandMark(12),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 12},
        {.name = "panel", .d = AppDecor::panel(), .fill = p.surface, .border = BoxDecoration::Border::all, .radius = 3},
        {.name = "navBarShell",
         .d = AppDecor::navBarShell(),
         .fill = p.surface,
         .border = BoxDecoration::Border::top,
         .radius = 0},
        {.name = "titleBar",
         .d = AppDecor::titleBar(),
         .fill = p.bg,
         .border = BoxDecoration::Border::bottom,
         .radius = 0},
        {.name = "badgeChip",
         .d = AppDecor::badgeChip(),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 2},
        {.name = "segmentedTrack",
         .d = AppDecor::segmentedTrack(),
         .fill = p.surfaceAlt,
         .border = BoxDecoration::Border::all,
         .radius = 2},
    };
    // The border colour has no column in the table, since each row expects the palette's stroke.
    for (const Case& c : cases) {
      QVERIFY2(c.d.fill.rgba() == c.fill, c.name);
      QVERIFY2(c.d.border == c.border, c.name);
      QVERIFY2(c.d.radius == c.radius, c.name);
      QVERIFY2(c.d.borderColor.rgba() == p.stroke, c.name);
    }
    const BoxDecoration u = AppDecor::accentUnderline();
    QCOMPARE(u.border, BoxDecoration::Border::none);
    // A failed QCOMPARE returns from the method, so checking the size first keeps the indexing
    // below within the list.
    QCOMPARE(u.gradient.size(), 3);
    QCOMPARE(u.gradient[0].first, 0.0);
    QCOMPARE(u.gradient[0].second, withOpacity(p.accent, 0.55));
    QCOMPARE(u.gradient[1].first, 0.35);
    QCOMPARE(u.gradient[1].second.rgba(), p.stroke);
    QCOMPARE(u.gradient[2].first, 1.0);
    // Only the alpha is compared: at 0 the stop is invisible, whatever its red, green and blue
    // are.
    QCOMPARE(u.gradient[2].second.alpha(), 0);
  }
};

CORVANE_TEST_CLASS(AppDecorTest)

}  // namespace
}  // namespace app_decor_test
#include "app_decor_test.moc"
