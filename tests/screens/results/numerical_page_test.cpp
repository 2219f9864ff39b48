// The Results screen's Numerical page: its category chips by clicks, the
// table following an edit after the run, a result without its run input, and
// screenshots of every category
// in both themes and layouts.
#include <QTest>

#include "support/results_fixtures.h"
#include "logic/run_input.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/results_readouts.h"
#include "screens/results/results_screen.h"
#include "support/screenshots.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"

namespace numerical_page_test {
namespace {

using namespace corvane;
using corvane::testing::makeResult;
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
    // An edit after the run leaves the Winding category as the run had it;
    // the next run shows the edited design.
    QTest::mouseClick(page->chip(NumericalCategory::winding), Qt::LeftButton);
    f.settle();
    const QString before = page->table()->sections()[0].rows[0].value;
    f.state.design.operatingProvider.set(f.state.design.operatingProvider.value().copyWith({.windingTempC = 120}));
    f.settle();
    page = f.screen().findChild<NumericalPage*>();
    QCOMPARE(page->table()->sections()[0].rows[0].value, before);
    f.finish(f.state.run.simulationController.value().result);
    page = f.numerical();
    QVERIFY(page->table()->sections()[0].rows[0].value != before);
  }

  // A result that keeps no run input shows that in place of the figures
  // that need one, on the Numerical and the Graphics page alike, and never
  // figures of the design as it is now.
  void aResultWithoutItsInputSaysSo() {
    corvane::testing::ResultsScreenAlone f;
    const ResultPtr bare = makeResult();
    NumericalPage numerical(f.screen, bare);
    QVERIFY(numerical.noInputNote()->isVisibleTo(&numerical));
    QVERIFY(!numerical.table());
    QTest::mouseClick(numerical.chip(NumericalCategory::voltage), Qt::LeftButton);
    QVERIFY(!numerical.table());
    QVERIFY(!numerical.voltageNote()->isVisibleTo(&numerical));
    GraphicsPage graphics(f.screen, bare);
    QCOMPARE(graphics.blockCount(), 4);  // flux linkage, EMF, torque, airgap field
    QVERIFY(graphics.findChild<QWidget*>(QStringLiteral("noRunInput"))->isVisibleTo(&graphics));

    auto kept = std::make_shared<SimulationResult>(*bare);
    kept->runInput = std::make_shared<const RunInput>(RunInput::of({}));
    NumericalPage withInput(f.screen, kept);
    QVERIFY(withInput.table());
    QVERIFY(!withInput.noInputNote()->isVisibleTo(&withInput));
    GraphicsPage graphicsWithInput(f.screen, kept);
    QCOMPARE(graphicsWithInput.blockCount(), 5);
    QVERIFY(!graphicsWithInput.findChild<QWidget*>(QStringLiteral("noRunInput"))->isVisibleTo(&graphicsWithInput));

    // How the two pages read without an input, wide and narrow, in both
    // themes: results_no_input_<page>_<w>_<theme>.png.
    const AppPalette before = AppColors::palette();
    for (const bool light : {false, true}) {
      AppColors::setPalette(light ? AppPalette::light() : AppPalette::dark());
      for (const QSize size : {QSize(1280, 800), QSize(600, 900)}) {
        NumericalPage n(f.screen, bare);
        GraphicsPage g(f.screen, bare);
        for (QWidget* page : {static_cast<QWidget*>(&n), static_cast<QWidget*>(&g)}) {
          page->setAutoFillBackground(true);
          QPalette pal = page->palette();
          pal.setColor(QPalette::Window, AppColors::bg());
          page->setPalette(pal);
          page->resize(size);
          page->show();
          QApplication::processEvents();
          const QString name = QStringLiteral("results_no_input_%1_%2_%3.png")
                                   .arg(page == &n ? "numerical" : "graphics")
                                   .arg(size.width())
                                   .arg(light ? "light" : "dark");
          QVERIFY(corvane::testing::saveScreenshot(*page, name));
        }
      }
    }
    AppColors::setPalette(before);
  }

  void screenshots() {
    std::vector<corvane::testing::ResultsShot> cases;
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
    // The motor constants: cogging and Ke of an open circuit, Kt under load.
    for (QSize size : {QSize(1280, 800), QSize(780, 700)})
      for (bool open : {true, false})
        cases.push_back({.name = open ? "numerical_constants_open" : "numerical_constants_load",
                         .size = size,
                         .page = ResultsPage::numerical,
                         .category = NumericalCategory::torque,
                         .domain = ResultsDomain::elecAngle,
                         .lineToLine = false,
                         .openCircuit = open});
    corvane::testing::writeResultsScreenshots(cases);
  }

  // The losses with the share the loss law extrapolates above the grade's
  // table, said under the core loss.
  void extrapolatedShareScreenshots() {
    std::vector<corvane::testing::ResultsShot> cases;
    for (QSize size : {QSize(1280, 800), QSize(700, 800)})
      cases.push_back({.name = "numerical_extrapolated",
                       .size = size,
                       .page = ResultsPage::numerical,
                       .category = NumericalCategory::losses,
                       .domain = ResultsDomain::elecAngle,
                       .lineToLine = false,
                       .openCircuit = false});
    corvane::testing::writeResultsScreenshots(cases, [](corvane::testing::ResultsWindow& f, const auto&) {
      auto r = makeResult(40);
      r->summary.coreLossW = 99.0;
      r->summary.coreLossAboveTableW = 61.4;
      r->summary.coreLossTableTopT = 1.7;
      f.finish(r);
      f.screen().choosePage(ResultsPage::numerical);
      f.settle();
      const QString core = f.screen().findChild<NumericalPage*>()->table()->sections()[0].rows[0].description;
      QVERIFY2(core.contains(QStringLiteral("62 % of the core loss is extrapolated above 1.7 T.")), qPrintable(core));
    });
  }

  // A torque without a meaningful mean shows its ripple as a dash, and an
  // incremental inductance below the analytical leakage says so.
  void undefinedFiguresScreenshots() {
    std::vector<corvane::testing::ResultsShot> cases;
    for (const NumericalCategory c : {NumericalCategory::torque, NumericalCategory::inductance})
      for (QSize size : {QSize(1280, 800), QSize(600, 900)})
        cases.push_back({.name = "numerical_undefined",
                         .size = size,
                         .page = ResultsPage::numerical,
                         .category = c,
                         .domain = ResultsDomain::elecAngle,
                         .lineToLine = false,
                         .openCircuit = false});
    corvane::testing::writeResultsScreenshots(cases, [](corvane::testing::ResultsWindow& f, const auto& shot) {
      auto r = makeResult(40);
      r->waveforms.mechTorqueNm.clear();
      for (std::size_t k = 0; k < r->waveforms.torqueNm.size(); ++k)
        r->waveforms.torqueNm[k] = 0.3 * std::sin(6.0 * r->waveforms.angleElecRad[k]);
      r->summary.avgTorqueNm = 1e-4;
      r->summary.avgMechTorqueNm = 0;
      r->summary.ldIncrementalH = 2e-4;
      r->summary.slotLeakageH = 2.5e-4;
      r->summary.endWindingLeakageH = 0.5e-4;
      f.finish(r);
      f.screen().choosePage(ResultsPage::numerical);
      f.settle();
      const auto& sections = f.screen().findChild<NumericalPage*>()->table()->sections();
      if (shot.category == NumericalCategory::torque) QCOMPARE(sections[0].rows[2].value, QStringLiteral("\u2014"));
    });
  }
};

CORVANE_TEST_CLASS(NumericalPageTest)

}  // namespace
}  // namespace numerical_page_test
#include "numerical_page_test.moc"
