// The Results screen's Numerical page: its category chips by clicks, the
// table following an edit after the run, and screenshots of every category
// in both themes and layouts.
#include <QTest>

#include "support/results_fixtures.h"
#include "support/screenshots.h"
#include "screens/results/numerical_page.h"
#include "screens/results/results_readouts.h"
#include "screens/results/results_screen.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"
#include "widgets/painters/image_render.h"

using namespace corvane;
using corvane::testing::makeResult;
using corvane::testing::screenshotPath;
using Fixture = corvane::testing::ResultsWindow;

class NumericalPageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void numericalPageByClicks() {
    Fixture f;
    f.finish(makeResult());
    NumericalPage* page = f.numerical();
    QVERIFY(page);
    // The chips stay where they are whichever category shows (the voltage
    // note among them), so a click lands on the chip under the pointer.
    auto chipRects = [&] {
      std::vector<QRect> r;
      for (int i = 0; i < 8; ++i) {
        QWidget* chip = page->chip(static_cast<NumericalCategory>(i));
        r.push_back(QRect(chip->mapTo(page, QPoint(0, 0)), chip->size()));
      }
      return r;
    };
    const std::vector<QRect> rects = chipRects();
    for (int i = 0; i < 8; ++i) {
      QTest::mouseClick(page->chip(static_cast<NumericalCategory>(i)), Qt::LeftButton);
      f.settle();
      QCOMPARE(static_cast<int>(f.screen().viewState().category), i);
      QCOMPARE(page->voltageNote()->isVisibleTo(page), i == static_cast<int>(NumericalCategory::voltage));
      QVERIFY(!page->table()->sections().empty());
      QCOMPARE(chipRects(), rects);
    }
    // An edit after the run changes the Winding category.
    QTest::mouseClick(page->chip(NumericalCategory::winding), Qt::LeftButton);
    f.settle();
    const QString before = page->table()->sections()[0].rows[0].value;
    f.state.operatingProvider.set(f.state.operatingProvider.value().copyWith({.windingTempC = 120}));
    f.settle();
    page = f.screen().findChild<NumericalPage*>();
    QVERIFY(page->table()->sections()[0].rows[0].value != before);
  }

  void screenshots() {
    struct Case {
      const char* name;
      QSize size;
      ResultsPage page;
      NumericalCategory category;
      ResultsDomain domain;
      bool lineToLine;
      bool openCircuit;
      bool noLossData = false;  // stator steel without loss tables
    };
    std::vector<Case> cases;
    for (QSize size : {QSize(1280, 800), QSize(600, 900)}) {
      for (int c = 0; c < 8; ++c)
        cases.push_back({.name = "numerical",
                         .size = size,
                         .page = ResultsPage::numerical,
                         .category = static_cast<NumericalCategory>(c),
                         .domain = ResultsDomain::elecAngle,
                         .lineToLine = false,
                         .openCircuit = false});
      cases.push_back({.name = "numerical_no_loss_data",
                       .size = size,
                       .page = ResultsPage::numerical,
                       .category = NumericalCategory::losses,
                       .domain = ResultsDomain::elecAngle,
                       .lineToLine = false,
                       .openCircuit = false,
                       .noLossData = true});
      cases.push_back({.name = "numerical_open",
                       .size = size,
                       .page = ResultsPage::numerical,
                       .category = NumericalCategory::voltage,
                       .domain = ResultsDomain::elecAngle,
                       .lineToLine = false,
                       .openCircuit = true});
    }
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (const Case& c : cases) {
        Fixture f(c.size);
        f.state.themeModeProvider.set(mode);
        f.settle();
        if (c.noLossData)
          f.state.machineMaterialsProvider.set(
              f.state.machineMaterialsProvider.value().copyWith({.statorSteelKey = "Hiperco50"}));
        if (c.openCircuit)
          f.state.operatingProvider.set(
              f.state.operatingProvider.value().copyWith({.studyType = StudyType::openCircuit}));
        f.screen().viewState().category = c.category;
        f.screen().viewState().domain = c.domain;
        f.screen().viewState().lineToLine = c.lineToLine;
        f.finish(makeResult(40));
        f.screen().choosePage(c.page);
        f.settle();
        QTest::qWait(200);
        const QString name = QStringLiteral("results_%1_%2_%3x%4_%5.png")
                                 .arg(QLatin1String(c.name))
                                 .arg(c.page == ResultsPage::numerical ? numericalCategoryLabel(c.category) : QString())
                                 .arg(c.size.width())
                                 .arg(c.size.height())
                                 .arg(mode == ThemeMode::dark ? "dark" : "light");
        QVERIFY(writePng(renderWidgetImage(f.app, c.size), screenshotPath(name)));
      }
    }
  }
};

QTEST_MAIN(NumericalPageTest)
#include "numerical_page_test.moc"
