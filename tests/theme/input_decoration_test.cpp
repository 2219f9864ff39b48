// The input decoration: its padding, colours and style sheet, plain and dense.
#include <QTest>

#include "support/test_class.h"
#include "theme/app_theme.h"
#include "theme_test_support.h"

namespace input_decoration_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// Asks AppTheme for two input decorations under the light palette, one with default padding and
// one dense with its own, and compares their fields and the style sheets made from them. In both
// style sheets the padding is one pixel less on each side than effectivePadding() gives.
class InputDecorationTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void inputDecoration() {
    LightPalette light;
    const InputDecoration plain = AppTheme::inputDecoration(QStringLiteral("Turns"), QStringLiteral("mm"));
    QCOMPARE(plain.labelText, QStringLiteral("Turns"));
    QCOMPARE(plain.suffixText, QStringLiteral("mm"));
    QVERIFY(!plain.isDense);
    QVERIFY(!plain.contentPadding.has_value());
    // With no padding passed in, contentPadding stays empty and effectivePadding() falls back to
    // 12 on all sides.
    QCOMPARE(plain.effectivePadding(), QMargins(12, 12, 12, 12));
    QCOMPARE(plain.fill.rgba(), AppPalette::light().surfaceAlt);
    QCOMPARE(plain.border.rgba(), AppPalette::light().stroke);
    QCOMPARE(plain.focusedBorder.rgba(), AppPalette::light().accent);
    QCOMPARE(plain.suffixColor.rgba(), AppPalette::light().textDim);
    QCOMPARE(plain.suffixSize, 11.0);
    QCOMPARE(plain.radius, 2.0);
    QVERIFY(plain.styleSheet().contains(QStringLiteral("padding: 11px 11px 11px 11px")));

    const InputDecoration dense = AppTheme::inputDecoration({}, {}, true, QMargins(8, 6, 8, 6));
    QVERIFY(dense.isDense);
    QCOMPARE(dense.effectivePadding(), QMargins(8, 6, 8, 6));
    // QMargins lists left, top, right, bottom, but a style sheet lists top, right, bottom, left.
    // Margins of 8, 6, 8, 6 less one pixel each therefore read 5, 7, 5, 7.
    QVERIFY(dense.styleSheet().contains(QStringLiteral("padding: 5px 7px 5px 7px")));
    QVERIFY(dense.styleSheet().contains(QStringLiteral("QLineEdit:focus { border-color: ") +
                                        cssOf(AppPalette::light().accent)));
  }
};

CORVANE_TEST_CLASS(InputDecorationTest)

}  // namespace
}  // namespace input_decoration_test
#include "input_decoration_test.moc"
