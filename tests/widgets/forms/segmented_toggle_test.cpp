// The segmented toggle: every tap is reported, the selected one too, while
// the owner sets the value; the keys move the focus ring around and choose.
#include <optional>
#include <vector>

#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/painters/icon_glyph.h"

namespace segmented_toggle_test {
namespace {

using namespace corvane;

class SegmentedToggleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void segmentedToggleReportsEveryTap() {
    std::vector<int> got;
    SegmentedToggle<int> toggle({{IconGlyph::tune, QStringLiteral("General"), 10},
                                 {IconGlyph::disc, QStringLiteral("Radial"), 20},
                                 {std::nullopt, QStringLiteral("3D"), 30}},
                                10, [&](int v) { got.push_back(v); });
    toggle.resize(360, toggle.sizeHint().height());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.segmentRect(0).center());  // already selected
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.segmentRect(2).center());
    QCOMPARE(got, (std::vector<int>{10, 30}));
    QCOMPARE(toggle.selectedIndex(), 0);  // the owner sets the value
    toggle.setValue(30);
    QCOMPARE(toggle.selectedIndex(), 2);
    QTest::keyClick(&toggle, Qt::Key_Right);  // wraps to the first
    QTest::keyClick(&toggle, Qt::Key_Return);
    QCOMPARE(got.back(), 10);
    toggle.setValue(99);
    QCOMPARE(toggle.selectedIndex(), -1);
  }
};

CORVANE_TEST_CLASS(SegmentedToggleTest)

}  // namespace
}  // namespace segmented_toggle_test
#include "segmented_toggle_test.moc"
