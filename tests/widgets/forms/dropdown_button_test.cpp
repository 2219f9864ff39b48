// The dropdown button: disabled entries are shown when held but cannot be
// chosen, by the keys or from the menu.
#include <vector>

#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/dropdown_button.h"

namespace dropdown_button_test {
namespace {

using namespace corvane;

class DropdownButtonTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void disabledEntriesCannotBeChosen() {
    std::vector<int> chosen;
    DropdownButton button({{QStringLiteral("Breadloaf")},
                           {QStringLiteral("IPM — Coming soon"), false},
                           {QStringLiteral("SynRM — Coming soon"), false}},
                          2, [&](int i) { chosen.push_back(i); });
    QCOMPARE(button.shownText(), QStringLiteral("SynRM — Coming soon"));  // held by a project: shown
    QTest::keyClick(&button, Qt::Key_Down);                               // nothing enabled below
    QTest::keyClick(&button, Qt::Key_Up);                                 // skips the disabled IPM
    QCOMPARE(chosen, std::vector<int>{0});
    button.openMenu();
    QVERIFY(button.menu());
    const QList<QAction*> actions = button.menu()->actions();
    QCOMPARE(actions.size(), 3);
    QVERIFY(actions[0]->isEnabled());
    QVERIFY(!actions[1]->isEnabled());
    actions[1]->trigger();  // even if triggered, a disabled entry reports nothing
    actions[0]->trigger();
    QCOMPARE(chosen, (std::vector<int>{0, 0}));
    button.menu()->close();
  }
};

CORVANE_TEST_CLASS(DropdownButtonTest)

}  // namespace
}  // namespace dropdown_button_test
#include "dropdown_button_test.moc"
