// The Setup destination on a real state scope: the page frame and its
// breakpoints, the line chart's arithmetic and screenshots of every page in
// both themes.
#include "support/setup_fixture.h"

using namespace corvane;
using namespace corvane::setup_test;

class SetupScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void pagesAndPreview() {
    Fixture f;
    QVERIFY(f.setup().currentPage()->objectName() == QStringLiteral("studyPage"));
    clickSegment(f.setup().pageToggle(), 4);
    QCOMPARE(f.app.setupPageProvider().value(), SetupPage::database);
    QVERIFY(f.home().pageTakesFullWidth());
    clickSegment(f.setup().pageToggle(), 1);
    QVERIFY(!f.home().pageTakesFullWidth());
    QCOMPARE(f.setup().currentPage()->objectName(), QStringLiteral("emSolvePage"));
  }

  void databaseBreakpoints() {
    QCOMPARE(SetupScreen::databaseChartHeight(699, 1000), 250.0);
    QCOMPARE(SetupScreen::databaseChartHeight(700, 1000), 460.0);
    QCOMPARE(SetupScreen::databaseChartHeight(700, 600), 300.0);
    QCOMPARE(SetupScreen::databaseChartHeight(std::nan(""), 600), 250.0);
    Fixture f;
    f.page(SetupPage::database);
    QVERIFY(!f.setup().databaseScrolls());  // full width of a 1280-px window
    f.resize(690, 800);                     // the body is below 700
    QVERIFY(f.setup().databaseScrolls());
  }

  void chartBounds() {
    LineChartConfig c;
    c.series = {series({0, 1, 2}, {5, 5, 5})};
    LineChartBounds b = line_chart::bounds(c);
    QVERIFY(std::fabs(b.minY - 3.88) < 1e-12 && std::fabs(b.maxY - 6.12) < 1e-12);
    c.series = {series({0, 1, 2}, {1, 4, 9})};
    c.yMin = 0;
    b = line_chart::bounds(c);
    QCOMPARE(b.minY, 0.0);
    QCOMPARE(b.maxY, 9.0);
    // Non-finite values are skipped; the shorter list decides the count.
    c = {};
    c.series = {series({0, 1, 2, 3}, {1, std::nan(""), HUGE_VAL})};
    b = line_chart::bounds(c);
    QCOMPARE(b.maxX, 2.0);
    QVERIFY(std::isfinite(b.maxY) && std::isfinite(b.minY));
    // No points: 0..1 both ways, fixed ends not applied.
    c = {};
    c.series = {series({}, {})};
    c.yMax = 5;
    b = line_chart::bounds(c);
    QCOMPARE(b, (LineChartBounds{0, 1, 0, 1}));
    // Log axis: zero and below sit on the lower edge.
    const LineChartBounds logB{0.5, 2000, 0, 1};
    QCOMPARE(line_chart::xFrac(logB, true, 1), 0.0);
    QCOMPARE(line_chart::xFrac(logB, true, -3), 0.0);
  }

  void chartTaps() {
    LineChartConfig c;
    c.series = {series({0, 10}, {0, 10}, QStringLiteral("a")), series({0, 5}, {0, 3}, QStringLiteral("b"))};
    const QSizeF size(460, 228);  // plot 52..452 x 6..200
    const LineChartBounds b = line_chart::bounds(c);
    const QRectF plot = line_chart::plotRect(size);
    auto pos = [&](double x, double y) {
      return QPointF(plot.left() + line_chart::xFrac(b, false, x) * plot.width(),
                     plot.bottom() - line_chart::yFrac(b, false, y) * plot.height());
    };
    // A shared point goes to the earlier series.
    QCOMPARE(line_chart::nearest(c, pos(0, 0), size), (LineSelection{std::make_pair(0, 0)}));
    const QPointF p = pos(10, 10);
    QCOMPARE(line_chart::nearest(c, p + QPointF(0, 39), size), (LineSelection{std::make_pair(0, 1)}));
    QCOMPARE(line_chart::nearest(c, p + QPointF(-41, 0), size), std::nullopt);

    InteractiveLineChart chart(c);
    chart.resize(460, 300);
    chart.plot()->resize(460, 228);
    chart.tapAt(p);
    QVERIFY(chart.shownSelection());
    QCOMPARE(chart.legendItemCount(), 2);
    // Data shrinks below the selected index: nothing shown, nothing fails.
    LineChartConfig shorter = c;
    shorter.series = {series({0}, {0})};
    chart.setConfig(shorter);
    QVERIFY(!chart.shownSelection());
    QVERIFY(chart.chipText().isEmpty());
    QVERIFY(!renderWidgetImage(chart, QSize(460, 300)).isNull());
  }

  void chipXText_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("log");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("1500 A/m") << 1500.0 << true << 0 << QStringLiteral("1.5k A/m");
    QTest::newRow("20000 A/m") << 20000.0 << true << 0 << QStringLiteral("20k A/m");
    QTest::newRow("850 A/m") << 850.0 << true << 0 << QStringLiteral("850 A/m");
    QTest::newRow("linear") << 1.2 << false << 2 << QStringLiteral("1.20");
  }

  void chipXText() {
    QFETCH(double, x);
    QFETCH(bool, log);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(line_chart::fmtX(x, log, decimals), text);
  }

  void screenshots() {
    struct Case {
      const char* name;
      SetupPage page;
      int sub;  // sub-page or tab, -1 none
      std::function<void(Fixture&)> setUp;
    };
    const std::vector<Case> cases = {
        {.name = "study_idiq", .page = SetupPage::study, .sub = -1, .setUp = [](Fixture&) {}},
        {.name = "study_advance",
         .page = SetupPage::study,
         .sub = -1,
         .setUp =
             [](Fixture& f) {
               f.state.operatingProvider.set(f.op().copyWith({.currentMode = CurrentMode::phaseAdvance}));
             }},
        {.name = "study_open",
         .page = SetupPage::study,
         .sub = -1,
         .setUp =
             [](Fixture& f) { f.state.operatingProvider.set(f.op().copyWith({.studyType = StudyType::openCircuit})); }},
        {.name = "em_solve", .page = SetupPage::emSolve, .sub = -1, .setUp = [](Fixture&) {}},
        {.name = "losses_em", .page = SetupPage::losses, .sub = 0, .setUp = [](Fixture&) {}},
        {.name = "losses_bearing",
         .page = SetupPage::losses,
         .sub = 1,
         .setUp =
             [](Fixture& f) {
               auto* c = f.find<InteractiveLineChart>("frontBearingChart");
               c->tapAt(QPointF(c->plot()->width() * 0.7, 60));
             }},
        {.name = "losses_windage", .page = SetupPage::losses, .sub = 2, .setUp = [](Fixture&) {}},
        {.name = "weight", .page = SetupPage::weight, .sub = -1, .setUp = [](Fixture&) {}},
        {.name = "weight_no_stack",
         .page = SetupPage::weight,
         .sub = -1,
         .setUp = [](Fixture& f) { f.state.geometryProvider.set(Geometry{}.copyWith({.stackLengthMm = 0.0})); }},
        {.name = "materials_magnet", .page = SetupPage::database, .sub = 0, .setUp = [](Fixture&) {}},
        {.name = "materials_core", .page = SetupPage::database, .sub = 1, .setUp = [](Fixture&) {}},
        {.name = "materials_conductor", .page = SetupPage::database, .sub = 2, .setUp = [](Fixture&) {}},
    };
    for (QSize size : {QSize(1280, 800), QSize(600, 900)}) {
      for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        for (const Case& c : cases) {
          Fixture f(size);
          f.state.themeModeProvider.set(mode);
          f.settle();
          f.home().setTabIndex(3);  // a brightness flip rebuilt the window
          f.settle();
          f.page(c.page);
          if (c.sub >= 0) {
            const char* toggle = c.page == SetupPage::losses ? "lossSubPage" : "matKind";
            clickSegment(f.find<QWidget>(toggle), c.sub);
          }
          c.setUp(f);
          f.settle();
          QTest::qWait(200);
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
    f.page(SetupPage::database);
    QTest::qWait(200);
    QVERIFY(writePng(renderWidgetImage(f.app, QSize(690, 800)),
                     QDir(artefactDir()).filePath(QStringLiteral("setup_materials_body_narrow_690x800_dark.png"))));
  }
};

QTEST_MAIN(SetupScreenTest)
#include "setup_screen_test.moc"
