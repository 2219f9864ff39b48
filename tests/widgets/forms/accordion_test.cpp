// The accordion keeps at most one card open, and keeps the open index when
// its items shrink below it and grow back.
#include <vector>

#include <QLabel>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/section_card.h"
#include "widgets/painters/icon_glyph.h"

namespace accordion_test {
namespace {

using namespace corvane;

class AccordionTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void accordionKeepsAtMostOneOpen() {
    const auto items = [](int n) {
      std::vector<AccordionItem> v;
      for (int i = 0; i < n; ++i) v.push_back({QStringLiteral("Item %1").arg(i), IconGlyph::tune, new QLabel});
      return v;
    };
    Accordion acc(items(4), 0);
    acc.show();
    const auto openCards = [&] {
      std::vector<int> open;
      for (int i = 0; i < acc.count(); ++i)
        if (acc.card(i)->isOpen()) open.push_back(i);
      return open;
    };
    QCOMPARE(openCards(), std::vector<int>{0});
    QTest::mouseClick(acc.card(0)->header(), Qt::LeftButton);  // the open one: none open
    QCOMPARE(openCards(), std::vector<int>{});
    QTest::mouseClick(acc.card(2)->header(), Qt::LeftButton);
    QCOMPARE(openCards(), std::vector<int>{2});
    QTest::mouseClick(acc.card(3)->header(), Qt::LeftButton);
    QCOMPARE(openCards(), std::vector<int>{3});
    acc.setItems(items(2));  // shrinks below the open index
    QCOMPARE(openCards(), std::vector<int>{});
    QCOMPARE(acc.openIndex(), 3);
    acc.setItems(items(5));  // and grows back: the index was kept
    QCOMPARE(openCards(), std::vector<int>{3});
  }
};

CORVANE_TEST_CLASS(AccordionTest)

}  // namespace
}  // namespace accordion_test
#include "accordion_test.moc"
