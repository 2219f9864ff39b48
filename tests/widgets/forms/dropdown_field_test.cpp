// The typed dropdown: a value that none of the options holds selects nothing,
// and the keys still choose from the options.
#include <vector>

#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"

namespace dropdown_field_test {
namespace {

using namespace corvane;

class DropdownFieldTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void dropdownWithoutMatchingValue() {
    std::vector<DropdownOption<int>> options;
    for (int n = 6; n <= 96; n += 3) options.push_back({QStringLiteral("%1 slots").arg(n), n});
    std::vector<int> chosen;
    DropdownField<int> field(QStringLiteral("Stator slots"), 100, options, [&](int v) { chosen.push_back(v); });
    QCOMPARE(field.button()->selectedIndex(), -1);
    QCOMPARE(field.button()->shownText(), QString());
    QTest::keyClick(field.button(), Qt::Key_Down);  // the first entry
    QCOMPARE(chosen, std::vector<int>{6});
    field.setValue(24);
    QCOMPARE(field.button()->shownText(), QStringLiteral("24 slots"));
    QTest::keyClick(field.button(), Qt::Key_Up);
    QCOMPARE(chosen.back(), 21);
    QVERIFY(field.button()->objectName().size() > 0);
    QVERIFY(field.sizeHint().width() > 0);
  }
};

CORVANE_TEST_CLASS(DropdownFieldTest)

}  // namespace
}  // namespace dropdown_field_test
#include "dropdown_field_test.moc"
