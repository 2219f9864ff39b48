// The Results screen's FEA page: the wide layout that fills the page and
// the narrow one that scrolls, by the width the page is given.
#include <QScrollArea>
#include <QTest>

#include "support/field_result.h"
#include "support/results_fixtures.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/results_screen.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/views/fea_field_viewer.h"
#include "widgets/views/field_view.h"

namespace fea_results_page_test {
namespace {

using namespace corvane;
using corvane::testing::fieldResult;
using Fixture = corvane::testing::ResultsScreenAlone;

class FeaResultsPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void feaLayoutFollowsTheAvailableWidth() {
    Fixture f;
    f.run();
    f.finish(fieldResult());
    FeaResultsPage* page = f.screen.feaPage();
    for (int width : {700, 699, 1200, 420}) {
      f.resize(width, 760);
      // The page is as wide as the screen; the toggle sits above it.
      QCOMPARE(page->width(), width);
      const bool wide = width >= 700;
      QCOMPARE(page->isWide(), wide);
      const auto h = f.viewer()->props().viewerHeight;
      if (wide) {
        QVERIFY(h);
        QCOMPARE(*h, page->height() - 8.0);
        QVERIFY(!page->findChild<QScrollArea*>()->isVisible());
        // The viewer fills the page within its insets, controls included.
        QVERIFY(f.viewer()->geometry().bottom() <= page->height() - FeaResultsPage::kWideBottomInset);
      } else {
        QVERIFY(!h);
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll->isVisible());
        QVERIFY(scroll->widget()->isAncestorOf(f.viewer()));
        QCOMPARE(f.viewer()->fieldView()->height(), 380);
      }
    }
  }

  // The viewer's µr and |H| read the grades the shown field was solved with:
  // another stator grade chosen after the run leaves the map as it was until
  // the next run, which solves on the new grade.
  void anEditAfterTheRunKeepsTheRunsMap() {
    Fixture f;
    f.run();
    f.finish(fieldResult());
    f.viewer()->chooseQuantity(FieldQuantity::mur);
    QApplication::processEvents();
    const std::vector<float> solved = *f.viewer()->shownValues();
    const std::string solvedGrade = f.viewer()->props().steelGrade.key;

    f.state.design.machineMaterialsProvider.set(
        f.state.design.machineMaterialsProvider.value().copyWith({.statorSteelKey = "M800_50A"}));
    QApplication::processEvents();
    QCOMPARE(f.viewer()->props().steelGrade.key, solvedGrade);
    QVERIFY(*f.viewer()->shownValues() == solved);

    f.run();
    f.finish(fieldResult());
    QApplication::processEvents();
    QCOMPARE(f.viewer()->props().steelGrade.key, std::string("M800_50A"));
    QVERIFY(*f.viewer()->shownValues() != solved);  // the grade does reach the map
  }
};

CORVANE_TEST_CLASS(FeaResultsPageTest)

}  // namespace
}  // namespace fea_results_page_test
#include "fea_results_page_test.moc"
