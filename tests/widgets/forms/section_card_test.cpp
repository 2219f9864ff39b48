// The section card: a fixed card ignores its header; a collapsible one opens
// and closes by click and keys, or leaves the choice to its owner.
#include <optional>

#include <QLabel>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/section_card.h"
#include "widgets/painters/icon_glyph.h"

namespace section_card_test {
namespace {

using namespace corvane;

class SectionCardTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void sectionCards() {
    auto* body = new QLabel(QStringLiteral("body"));
    SectionCard fixed(QStringLiteral("Motor definition"), QStringLiteral("Topology"), IconGlyph::motor, body);
    fixed.resize(400, 200);
    fixed.show();
    QTest::mouseClick(fixed.header(), Qt::LeftButton);
    QTest::keyClick(fixed.header(), Qt::Key_Space);
    QVERIFY(fixed.isOpen());
    QVERIFY(fixed.body()->isVisible());
    QCOMPARE(fixed.header()->focusPolicy(), Qt::NoFocus);

    SectionCard own(QStringLiteral("Stator"), std::nullopt, IconGlyph::inputComponent, new QLabel, true);
    own.show();
    QVERIFY(own.isOpen());
    QTest::mouseClick(own.header(), Qt::LeftButton);
    QVERIFY(!own.isOpen());
    QTRY_VERIFY(!own.body()->isVisible());  // once it has shrunk
    QTest::keyClick(own.header(), Qt::Key_Return);
    QVERIFY(own.isOpen());
    QVERIFY(own.body()->isVisible());
    QTRY_COMPARE(own.body()->maximumHeight(), QWIDGETSIZE_MAX);

    // With an owner: the owner decides.
    int toggles = 0;
    own.setOpen(false);
    own.setOnToggle([&] { ++toggles; });
    QTest::mouseClick(own.header(), Qt::LeftButton);
    QCOMPARE(toggles, 1);
    QVERIFY(!own.isOpen());
  }
};

CORVANE_TEST_CLASS(SectionCardTest)

}  // namespace
}  // namespace section_card_test
#include "section_card_test.moc"
