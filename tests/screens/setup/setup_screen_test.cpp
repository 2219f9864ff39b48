// The Setup destination on a real state scope: the page frame and its
// breakpoints and screenshots of every page in both themes.
#include "support/setup_fixture.h"
#include "support/test_class.h"

namespace setup_screen_test {
namespace {

using namespace corvane;
using namespace corvane::setup_test;

// The checks go from the page toggle to the provider and the window's layout, then to the chart
// height rule on its own, and last to pictures of the pages. The pictures are written to the
// artefact folder and not compared with stored ones, so that test fails when a picture cannot be
// written, not when a page looks different.
class SetupScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void pagesAndPreview() {
    Fixture f;
    QVERIFY(f.setup().currentPage()->objectName() == QStringLiteral("studyPage"));
    // The toggle's segments stand for pages: 4 is the material library and 1 the EM solve page.
    // Going there and back checks that the full width is given up again.
    clickSegment(f.setup().pageToggle(), 4);
    QCOMPARE(f.app.setupPageProvider().value(), SetupPage::database);
    QVERIFY(f.home().pageTakesFullWidth());
    clickSegment(f.setup().pageToggle(), 1);
    QVERIFY(!f.home().pageTakesFullWidth());
    QCOMPARE(f.setup().currentPage()->objectName(), QStringLiteral("emSolvePage"));
  }

  void databaseBreakpoints() {
    // The first argument is the width, with the break at exactly 700: 699 gives the fixed 250,
    // while from 700 on the height counts too, 460 at 1000 and 300 at 600.
    QCOMPARE(SetupScreen::databaseChartHeight(699, 1000), 250.0);
    QCOMPARE(SetupScreen::databaseChartHeight(700, 1000), 460.0);
    QCOMPARE(SetupScreen::databaseChartHeight(700, 600), 300.0);
    // Comparisons with NaN are false, so an unknown width gets the narrow height only while the
    // wide one is chosen by a test that must be true, such as width >= 700.
    QCOMPARE(SetupScreen::databaseChartHeight(std::nan(""), 600), 250.0);
    Fixture f;
    f.page(SetupPage::database);
    QVERIFY(!f.setup().databaseScrolls());  // full width of a 1280-px window
    f.resize(690, 800);                     // the body is below 700
    QVERIFY(f.setup().databaseScrolls());
  }

  void screenshots() {
    struct Case {
      const char* name;
      SetupPage page;
      int sub;  // sub-page or tab, -1 none
      // Runs once the page and sub-page are open, so it may look up their widgets as well as
      // change the design.
      std::function<void(Fixture&)> setUp;
    };
    const std::vector<Case> cases = {
        {.name = "study_idiq", .page = SetupPage::study, .sub = -1, .setUp = [](Fixture&) {}},
        {.name = "study_advance",
         .page = SetupPage::study,
         .sub = -1,
         .setUp =
             [](Fixture& f) {
               f.state.design.operatingProvider.set(f.op().copyWith({.currentMode = CurrentMode::phaseAdvance}));
             }},
        {.name = "study_open",
         .page = SetupPage::study,
         .sub = -1,
         .setUp =
             [](Fixture& f) {
               f.state.design.operatingProvider.set(f.op().copyWith({.studyType = StudyType::openCircuit}));
             }},
        {.name = "em_solve", .page = SetupPage::emSolve, .sub = -1, .setUp = [](Fixture&) {}},
        {.name = "em_solve_undersampled",
         .page = SetupPage::emSolve,
         .sub = -1,
         .setUp =
             [](Fixture& f) {
               // With the default 24 slots and 4 poles, 48 steps visit 4 cogging phases, so the
               // picture includes the note under the rotor steps.
               f.state.design.meshProvider.set(f.state.design.meshProvider.value().copyWith({.rotorSteps = 48}));
             }},
        {.name = "losses_em", .page = SetupPage::losses, .sub = 0, .setUp = [](Fixture&) {}},
        {.name = "losses_bearing",
         .page = SetupPage::losses,
         .sub = 1,
         .setUp =
             [](Fixture& f) {
               // The tap lands at 70 % of the plot's width, whatever the window size, so the
               // picture shows the chart with a point picked.
               auto* c = f.find<InteractiveLineChart>("frontBearingChart");
               c->tapAt(QPointF(c->plot()->width() * 0.7, 60));
             }},
        {.name = "losses_windage", .page = SetupPage::losses, .sub = 2, .setUp = [](Fixture&) {}},
        {.name = "weight", .page = SetupPage::weight, .sub = -1, .setUp = [](Fixture&) {}},
        {.name = "weight_no_stack",
         .page = SetupPage::weight,
         .sub = -1,
         .setUp = [](Fixture& f) { f.state.design.geometryProvider.set(Geometry{}.copyWith({.stackLengthMm = 0.0})); }},
        {.name = "materials_magnet", .page = SetupPage::database, .sub = 0, .setUp = [](Fixture&) {}},
        {.name = "materials_core", .page = SetupPage::database, .sub = 1, .setUp = [](Fixture&) {}},
        {.name = "materials_conductor", .page = SetupPage::database, .sub = 2, .setUp = [](Fixture&) {}},
    };
    // Thirteen cases in two sizes and two themes give 52 pictures, each from its own Fixture, so
    // no setting leaks from one into the next.
    for (QSize size : {QSize(1280, 800), QSize(600, 900)}) {
      for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        for (const Case& c : cases) {
          Fixture f(size);
          // The theme comes before the page: a flip rebuilds the window, and a page or sub-page
          // chosen earlier would be lost with the old one.
          f.state.session.themeModeProvider.set(mode);
          f.settle();
          f.home().setTabIndex(3);  // a brightness flip rebuilt the window
          f.settle();
          f.page(c.page);
          if (c.sub >= 0) {
            // The two pages with a sub-page name their toggles differently.
            const char* toggle = c.page == SetupPage::losses ? "lossSubPage" : "matKind";
            clickSegment(f.find<QWidget>(toggle), c.sub);
          }
          c.setUp(f);
          f.settle();
          // Keeps the event loop running for 200 ms, so that pending paints and timed changes can
          // finish before the picture is taken.
          QTest::qWait(200);
          // The first name comes out as setup_study_idiq_1280x800_dark.png. Size and theme are
          // part of it so that the variants do not overwrite each other.
          const QString name = QStringLiteral("setup_%1_%2x%3_%4.png")
                                   .arg(QLatin1String(c.name))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(mode == ThemeMode::dark ? "dark" : "light");
          QVERIFY(writePng(renderWidgetImage(f.app, size), QDir(artefactDir()).filePath(name)));
        }
      }
    }
    // The materials page with its body narrower than 700 px.
    Fixture f(QSize(690, 800));
    // No theme is set here, so the picture has the one a Fixture starts with, and the fixed file
    // name calls it dark. If that default changes, the name has to follow.
    f.page(SetupPage::database);
    QTest::qWait(200);
    QVERIFY(writePng(renderWidgetImage(f.app, QSize(690, 800)),
                     QDir(artefactDir()).filePath(QStringLiteral("setup_materials_body_narrow_690x800_dark.png"))));
  }
};

CORVANE_TEST_CLASS(SetupScreenTest)

}  // namespace
}  // namespace setup_screen_test
#include "setup_screen_test.moc"
