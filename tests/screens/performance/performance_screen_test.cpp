// The Performance destination by clicks and keys: the step counts typed into
// a range and their hints, the fields the strategy and sweep mode show, when
// Solve may start and what a running sweep shows, the confirmed Cancel, the
// Map page and its switch when a sweep is done (also from another
// destination), the exports through a scripted file dialog (written,
// cancelled, an image that does not encode), an end-to-end sweep on the local
// engine, and screenshots of every state in both themes and layouts.
#include <deque>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/scripted_dialogs.h"
#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/performance/action_button.h"
#include "screens/performance/cancel_sweep_dialog.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/export_page.h"
#include "screens/performance/linear_progress.h"
#include "screens/performance/performance_screen.h"
#include "screens/performance/range_fields.h"
#include "screens/performance/result_page.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"
#include "services/local_engine.h"
#include "services/state_error.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/field_image.h"
#include "widgets/painters/image_render.h"
#include "widgets/chrome/snack_bar.h"

using namespace corvane;
using corvane::testing::ScriptedDialogs;
using corvane::testing::ScriptedRunner;

namespace {

// The cells and services a screen needs.
struct Env {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  // The screen's tests deliver the points one by one, in order: one worker.
  bool oneWorker = prefs.setString(kSweepWorkersKey, QStringLiteral("1"));
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  ScriptedDialogs dialogs;
  AppState state{prefs, runner, nullptr, &dialogs};
};

// The screen on its own in a window, or (the second form) a screen that
// lives elsewhere.
struct Fixture {
  std::unique_ptr<Env> own;
  Env& env;
  AppState& state;
  std::shared_ptr<ScriptedRunner>& runner;
  ScriptedDialogs& dialogs;
  QTemporaryDir& dir;
  QWidget window;
  PerformanceScreen* screen = nullptr;

  explicit Fixture(QSize size = {1280, 800}) : Fixture(std::make_unique<Env>()) {
    window.resize(size);
    screen = new PerformanceScreen(state, &window);
    screen->setGeometry(window.rect());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
  }
  explicit Fixture(Env& e) : env(e), state(e.state), runner(e.runner), dialogs(e.dialogs), dir(e.dir) {}
  DrivePage& drive() { return *screen->drivePage(); }
  ExportPage& exports() { return *screen->exportPage(); }
  PerformanceConfig config() const { return state.performance.performanceConfigProvider.value(); }
  PerformanceRunController& run() { return state.performance.performanceRunProvider; }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

 private:
  explicit Fixture(std::unique_ptr<Env> e)
      : own(std::move(e)), env(*own), state(env.state), runner(env.runner), dialogs(env.dialogs), dir(env.dir) {}
};

// The screen inside the main window, themed as the application themes it.
struct AppFixture {
  Env env;
  CorvaneApp app{env.state};
  Fixture fixture{env};

  AppFixture(QSize size, ThemeMode mode) {
    env.state.themeModeProvider.set(mode);
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(size);
    app.show();
    app.home()->setTabIndex(HomeScreen::kPerformanceTab);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    fixture.screen = qobject_cast<PerformanceScreen*>(app.home()->pages()->widget(HomeScreen::kPerformanceTab));
  }
};

void type(NumberField* field, const QString& text) {
  QTest::mouseClick(field->valueBox(), Qt::LeftButton);
  NumberEditorSheet* sheet = field->openSheet();
  QVERIFY(sheet);
  QTest::keyClicks(sheet->editor(), text);
  QTest::keyClick(sheet->editor(), Qt::Key_Return);
}

template <typename T>
void clickSegment(SegmentedToggle<T>* toggle, int index) {
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->segmentRect(index).center());
}

// Steps the dropdown with the keyboard to the entry `index`.
void chooseEntry(DropdownFieldBase* dropdown, int index) {
  DropdownButton* b = dropdown->button();
  b->setFocus();
  while (b->selectedIndex() < index) {
    const int before = b->selectedIndex();
    QTest::keyClick(b, Qt::Key_Down);
    if (b->selectedIndex() == before) return;
  }
  while (b->selectedIndex() > index) {
    const int before = b->selectedIndex();
    QTest::keyClick(b, Qt::Key_Up);
    if (b->selectedIndex() == before) return;
  }
}

PerformanceMapPoint mapPoint(double speed, double torque, double efficiency, double coreLoss) {
  PerformanceMapPoint p{speed, torque, {}};
  p.summary.efficiencyPct = efficiency;
  p.summary.coreLossW = coreLoss;
  p.summary.totalLossW = coreLoss * 3;
  return p;
}

std::vector<PerformanceMapPoint> smallMap() {
  std::vector<PerformanceMapPoint> pts;
  for (int s = 0; s < 5; ++s)
    for (int t = 0; t < 4; ++t) pts.push_back(mapPoint(1000 + 1000 * s, 5 + 5 * t, 85 + s + t, 10.0 * (s + 1)));
  return pts;
}

PerformanceRunState doneWith(std::vector<PerformanceMapPoint> map, int skipped = 3) {
  PerformanceRunState s;
  s.phase = PerfRunPhase::done;
  s.progress = 1.0;
  s.total = s.done = static_cast<int>(map.size());
  s.skipped = skipped;
  s.map = std::move(map);
  return s;
}

QString snackText(QWidget* w) {
  SnackBarView* bar = SnackBar::current(w);
  return bar && bar->isVisible() ? bar->text() : QString();
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class PerformanceScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }
  void cleanup() {
    AppColors::setPalette(AppPalette::dark());
    QCoreApplication::processEvents();
  }

  void stepsTypedIntoARange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("steps");
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("-5") << "-5" << 1;
    QTest::newRow("250") << "250" << 200;
    QTest::newRow("2.5") << "2.5" << 3;
    QTest::newRow("-2.5") << "-2.5" << 1;
    QTest::newRow("7") << "7" << 7;
    QTest::newRow("huge") << QStringLiteral("1") + QString(300, QLatin1Char('0')) << 200;
  }
  void stepsTypedIntoARange() {
    QFETCH(QString, typed);
    QFETCH(int, steps);
    Fixture f;
    type(f.drive().speedRange()->stepsField(), typed);
    QCOMPARE(f.config().speedRange.steps, steps);
    QCOMPARE(f.drive().speedRange()->stepsField()->value(), double(steps));
  }

  void stepCountsWithoutUndefinedBehaviour() {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
      double in;
      int out;
    };
    for (const Case c : {Case{1e300, 200}, Case{-1e300, 1}, Case{inf, 200}, Case{-inf, 1},
                         Case{std::numeric_limits<double>::quiet_NaN(), 1}, Case{199.5, 200}, Case{1.49, 1}})
      QCOMPARE(sweepStepsFromInput(c.in), c.out);
  }

  void stepSizeHints() {
    struct Case {
      SweepRange range;
      int decimals;
      const char* unit;
      QString hint;
    };
    const Case cases[] = {
        {.range = {10, 80, 4}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: 23.3 A")},
        // Min above Max
        {.range = {80, 10, 4}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: -23.3 A")},
        {.range = {10, 80, 1}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: single point")},
        {.range = {10, 80, 0}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: single point")},
        {.range = {500, 6000, 6}, .decimals = 0, .unit = "rpm", .hint = QStringLiteral("Step size: 1100 rpm")},
        {.range = {0, 1, 3}, .decimals = 2, .unit = "", .hint = QStringLiteral("Step size: 0.50")},
        {.range = {std::numeric_limits<double>::quiet_NaN(), 1, 3},
         .decimals = 1,
         .unit = "A",
         .hint = QStringLiteral("Step size: NaN A")},
    };
    for (const Case& c : cases) QCOMPARE(stepSizeHint(c.range, c.decimals, QString::fromLatin1(c.unit)), c.hint);

    // On the page: the default peak current, then Min typed above Max.
    Fixture f;
    RangeFields* peak = f.drive().peakCurrentRange();
    QCOMPARE(peak->hintLabel()->text(), QStringLiteral("Step size: 23.3 A"));
    type(peak->minField(), QStringLiteral("90"));
    QCOMPARE(f.config().peakCurrentRange.min, 90.0);
    QCOMPARE(peak->hintLabel()->text(), QStringLiteral("Step size: -3.3 A"));
    type(peak->stepsField(), QStringLiteral("1"));
    QCOMPARE(peak->hintLabel()->text(), QStringLiteral("Step size: single point"));
  }

  // Ranges as a project file can hold them: hints and counts, no crash, no
  // freeze.
  void rangesFromAProject() {
    Fixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    f.state.performance.performanceConfigProvider.set(
        PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{nan, 80, 4},
                                      .phaseAdvanceRange = SweepRange{60, 0, std::numeric_limits<int>::max()},
                                      .speedRange = SweepRange{1e308, -1e308, -7}}));
    DrivePage& d = f.drive();
    QCOMPARE(d.peakCurrentRange()->hintLabel()->text(), QStringLiteral("Step size: NaN A"));
    QVERIFY(d.phaseAdvanceRange()->hintLabel()->text().startsWith(QStringLiteral("Step size: 0.0")));
    QCOMPARE(d.speedRange()->hintLabel()->text(), QStringLiteral("Step size: single point"));
    QCOMPARE(d.speedRange()->minField()->shownText(), NumberField::format(1e308, 0));
    QVERIFY(!d.pointCount()->value().isEmpty());
    QTest::mouseClick(d.solveButton(), Qt::LeftButton);
    QVERIFY(f.run().value().phase == PerfRunPhase::running || f.run().value().phase == PerfRunPhase::error);
  }

  void strategyAndSweepModeChooseTheFields() {
    Fixture f;
    DrivePage& d = f.drive();
    const auto shown = [](QWidget* w) { return !w->isHidden(); };
    // MTPA, Peak / beta: both peak ranges, no single advance.
    QVERIFY(shown(d.sweepMode()) && shown(d.peakCurrentRange()) && shown(d.phaseAdvanceRange()));
    QVERIFY(!shown(d.constantAdvanceField()) && !shown(d.idRange()) && !shown(d.iqRange()));

    // Id / Iq with MTPA: the Id and Iq ranges only.
    clickSegment(d.sweepMode(), 1);
    QCOMPARE(f.config().sweepMode, SweepCurrentMode::idIq);
    QVERIFY(shown(d.idRange()) && shown(d.iqRange()));
    QVERIFY(!shown(d.peakCurrentRange()) && !shown(d.phaseAdvanceRange()));

    // Constant phase advance: no toggle, no advance range, the single advance
    // and always the peak range, whatever the stored sweep mode.
    chooseEntry(d.strategy(), 1);
    QCOMPARE(f.config().strategy, ControlStrategy::constantPhaseAdvance);
    QCOMPARE(f.config().sweepMode, SweepCurrentMode::idIq);
    QVERIFY(!shown(d.sweepMode()) && !shown(d.phaseAdvanceRange()) && !shown(d.idRange()) && !shown(d.iqRange()));
    QVERIFY(shown(d.constantAdvanceField()) && shown(d.peakCurrentRange()));
    type(d.constantAdvanceField(), QStringLiteral("42.5"));
    QCOMPARE(f.config().constantPhaseAdvanceDeg, 42.5);

    chooseEntry(d.strategy(), 2);
    QCOMPARE(f.config().strategy, ControlStrategy::maxEfficiency);
    QVERIFY(shown(d.sweepMode()) && shown(d.idRange()) && !shown(d.constantAdvanceField()));
  }

  void inverterCardFollowsTheCells() {
    Fixture f;
    DrivePage& d = f.drive();
    QCOMPARE(d.maxLineVoltage()->value(), QStringLiteral("380 V"));  // 400 V x 95 %
    QCOMPARE(d.dcBusVoltage()->value(), QStringLiteral("400 V"));
    QCOMPARE(d.voltageNote()->text(), QString::fromUtf8(PwmTypeApi::voltageNote(PwmType::spaceVector)));
    chooseEntry(d.pwmType(), 1);
    QCOMPARE(f.config().pwmType, PwmType::sineTriangle);
    QCOMPARE(d.maxLineVoltage()->value(), QStringLiteral("329 V"));
    QCOMPARE(d.voltageNote()->text(), QString::fromUtf8(PwmTypeApi::voltageNote(PwmType::sineTriangle)));
    type(d.marginField(), QStringLiteral("50"));
    QCOMPARE(d.maxLineVoltage()->value(), QStringLiteral("173 V"));
    f.state.operatingProvider.set(f.state.operatingProvider.value().copyWith({.dcBusVoltageV = 800}));
    QCOMPARE(d.dcBusVoltage()->value(), QStringLiteral("800 V"));
    type(d.maxDcCurrentField(), QStringLiteral("120"));
    QCOMPARE(f.config().maxDcCurrentA, 120.0);
    clickSegment(d.quadrant(), 2);
    QCOMPARE(f.config().quadrant, QuadrantMode::both);
    // The point count follows every edit: 4 currents x 4 advances x 6 speeds
    // in both quadrants.
    QCOMPARE(d.pointCount()->value(), QString::number(f.state.performance.performancePointCountProvider.value()));
    type(d.speedRange()->stepsField(), QStringLiteral("2"));
    QCOMPARE(d.pointCount()->value(), QString::number(f.state.performance.performancePointCountProvider.value()));
  }

  void solveNeedsAValidDesignAndNoSweep() {
    Fixture f;
    ActionButton* solve = f.drive().solveButton();
    QVERIFY(solve->isEnabled());
    QCOMPARE(solve->text(), QStringLiteral("Solve"));
    QVERIFY(f.drive().cancelButton()->isHidden());

    Geometry bad = f.state.geometryProvider.value();
    bad.statorInnerDmm = bad.statorOuterDmm + 10;
    f.state.geometryProvider.set(bad);
    QVERIFY(!solve->isEnabled());
    f.state.geometryProvider.set(Geometry{});
    QVERIFY(solve->isEnabled());
    f.state.geometryProvider.update(Geometry{}.copyWith({.slots = 25}));  // 25 slots, 2 pole pairs: infeasible
    QVERIFY(!f.state.windingLayoutProvider.value().feasible);
    QVERIFY(!solve->isEnabled());
    f.state.geometryProvider.update(Geometry{});

    QTest::mouseClick(solve, Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::running);
    QVERIFY(!solve->isEnabled());
    QCOMPARE(solve->text(), QStringLiteral("Solving\u2026"));
    QVERIFY(solve->isSpinning());
    QVERIFY(!f.drive().cancelButton()->isHidden());
    QVERIFY(!f.drive().progress()->isHidden());
    const PerformanceRunState& s = f.run().value();
    QCOMPARE(f.drive().countsLabel()->text(), QStringLiteral("FEA 0/%1 \u00b7 skipped %2").arg(s.total).arg(s.skipped));
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>());
    QCOMPARE(f.drive().countsLabel()->text(), QStringLiteral("FEA 1/%1 \u00b7 skipped %2").arg(s.total).arg(s.skipped));
    QCOMPARE(f.drive().progress()->value(), std::optional<double>(1.0 / s.total));
  }

  void noPointsAfterThePreFilterShowsTheError() {
    Fixture f;
    // A DC current limit of 0 A leaves no point.
    type(f.drive().maxDcCurrentField(), QStringLiteral("0"));
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::error);
    QLabel* outcome = f.drive().outcomeLabel();
    QVERIFY(!outcome->isHidden());
    QCOMPARE(outcome->text(), kNoSweepPointsText);
    QCOMPARE(outcome->palette().color(QPalette::WindowText), AppColors::danger());
    QVERIFY(f.drive().solveButton()->isEnabled());
  }

  // A point that fails ends the sweep with its text in the danger colour,
  // the points solved before it stay on the map, and the next Solve clears
  // the text.
  void failedSweepKeepsItsTextAndMap() {
    Fixture f;
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    SimulationResult solved;
    solved.summary.avgTorqueNm = 5.0;
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>(solved));
    f.runner->last->endWith(RunFailure::error(QStringLiteral("Solver diverged")));
    QCOMPARE(f.run().value().phase, PerfRunPhase::error);
    QCOMPARE(f.drive().outcomeLabel()->text(), QStringLiteral("Solver diverged"));
    QVERIFY(!f.drive().outcomeLabel()->isHidden());
    QCOMPARE(f.drive().outcomeLabel()->palette().color(QPalette::WindowText), AppColors::danger());
    QCOMPARE(f.screen->page(), PerformancePage::drive);
    QVERIFY(!f.screen->currentMap()->empty());
    QCOMPARE(f.screen->resultPage()->map()->painter()->points()->size(), f.run().value().map.size());
    QCOMPARE(f.exports().subtitle(), QStringLiteral("%1 map points").arg(f.run().value().map.size()));
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::running);
    QVERIFY(f.drive().outcomeLabel()->isHidden());
  }

  void cancelAsksFirst() {
    Fixture f;
    QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::running);

    struct Answer {
      const char* name;
      std::function<void(CancelSweepDialog*)> give;
    };
    const Answer noes[] = {
        {"Esc", [](CancelSweepDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"Cancel", [](CancelSweepDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }},
        {"outside", [](CancelSweepDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const Answer& a : noes) {
      QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
      CancelSweepDialog* dialog = f.screen->cancelDialog();
      QVERIFY2(dialog && dialog->isVisible(), a.name);
      a.give(dialog);
      QCoreApplication::processEvents();
      QVERIFY2(!f.screen->cancelDialog() || !f.screen->cancelDialog()->isVisible(), a.name);
      QVERIFY2(f.run().value().phase == PerfRunPhase::running, a.name);
    }

    f.runner->last->deliverResult(std::make_shared<const SimulationResult>());  // one point solved
    QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
    QTest::mouseClick(f.screen->cancelDialog()->confirmButton(), Qt::LeftButton);
    QCOMPARE(f.run().value().phase, PerfRunPhase::cancelled);
    QCOMPARE(f.screen->page(), PerformancePage::drive);  // no switch after a cancel
    QCOMPARE(f.drive().outcomeLabel()->text(), kSolveCancelledText);
    QVERIFY(f.drive().cancelButton()->isHidden());
    // The Map page shows the counts of the partial map.
    QLabel* caption = f.screen->resultPage()->caption();
    QVERIFY(!caption->isHidden());
    QCOMPARE(caption->text(), performanceMapCaption(f.run().value()));
  }

  void mapPageFollowsTheSweep() {
    Fixture f;
    ResultPage& map = *f.screen->resultPage();
    QVERIFY(map.caption()->isHidden());
    QVERIFY(map.map()->painter()->points()->empty());  // the empty-map text

    f.run().set(doneWith(smallMap(), 7));
    QCOMPARE(f.screen->page(), PerformancePage::result);
    QCOMPARE(map.caption()->text(), QStringLiteral("20 envelope points \u00b7 7 pre-filtered"));
    QCOMPARE(map.map()->painter()->points()->size(), std::size_t(20));
    QCOMPARE(map.map()->painter()->unit(), QStringLiteral("%"));

    // Another output: the cell and the map's unit follow.
    chooseEntry(map.output(), 10);
    QCOMPARE(f.state.performance.performanceMapFieldProvider.value(), PerformanceMapField::totalLoss);
    QCOMPARE(map.map()->painter()->field(), PerformanceMapField::totalLoss);
    QCOMPARE(map.map()->painter()->unit(), QStringLiteral("W"));
    QCOMPARE(map.output()->button()->shownText(), QStringLiteral("Total loss (W)"));

    // Back to Drive by hand; a second done state after done does not switch.
    clickSegment(f.screen->pageToggle(), 0);
    QCOMPARE(f.screen->page(), PerformancePage::drive);
    f.run().set(doneWith(smallMap(), 1));
    QCOMPARE(f.screen->page(), PerformancePage::drive);
  }

  void switchesToMapWhileAnotherDestinationIsShown() {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
    AppState state{prefs, std::make_shared<ScriptedRunner>()};
    CorvaneApp app{state};
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.resize(1280, 800);
    app.show();
    QCoreApplication::processEvents();
    auto* screen = qobject_cast<PerformanceScreen*>(app.home()->pages()->widget(HomeScreen::kPerformanceTab));
    QVERIFY(screen);
    app.home()->setTabIndex(0);
    state.performance.performanceRunProvider.solve();
    QCOMPARE(state.performance.performanceRunProvider.value().phase, PerfRunPhase::running);
    state.performance.performanceRunProvider.set(doneWith(smallMap()));
    QCOMPARE(screen->page(), PerformancePage::result);
    QCOMPARE(app.home()->tabIndex(), 0);  // the window stays where it was
  }

  void exportButtonsNeedAMapAndFields() {
    Fixture f;
    ExportPage& e = f.exports();
    QCOMPARE(e.subtitle(), QStringLiteral("Run Solve on Drive first"));
    QVERIFY(!e.csvButton()->isEnabled() && !e.imagesButton()->isEnabled());
    f.run().set(doneWith(smallMap()));
    QCOMPARE(e.subtitle(), QStringLiteral("20 map points"));
    QVERIFY(e.csvButton()->isEnabled() && e.imagesButton()->isEnabled());
    QTest::mouseClick(e.noneButton(), Qt::LeftButton);
    QVERIFY(f.state.performance.performanceExportFieldsProvider.value().empty());
    QVERIFY(!e.csvButton()->isEnabled() && !e.imagesButton()->isEnabled());
    for (Chip* chip : e.chips()) QVERIFY(!chip->isSelected());
    QTest::mouseClick(e.allButton(), Qt::LeftButton);
    const PerformanceMapFieldList all(std::begin(kAllPerformanceMapFields), std::end(kAllPerformanceMapFields));
    QCOMPARE(f.state.performance.performanceExportFieldsProvider.value(), all);
    for (Chip* chip : e.chips()) QVERIFY(chip->isSelected());
    // Deselecting keeps the order of the rest.
    QTest::mouseClick(e.chips()[0], Qt::LeftButton);
    QCOMPARE(f.state.performance.performanceExportFieldsProvider.value(),
             PerformanceMapFieldList(all.begin() + 1, all.end()));
  }

  void exportsThroughTheSaveDialog() {
    Fixture f;
    ExportPage& e = f.exports();
    f.run().set(doneWith(smallMap()));
    // "None", then Core loss and Efficiency, in that order; no chip moves or
    // changes its size as they are toggled, so each click lands on its chip.
    auto rects = [&e] {
      QCoreApplication::processEvents();
      std::vector<QRect> r;
      for (const Chip* c : e.chips()) r.push_back(c->geometry());
      return r;
    };
    const std::vector<QRect> allSelected = rects();
    QTest::mouseClick(e.noneButton(), Qt::LeftButton);
    QCOMPARE(rects(), allSelected);
    QTest::mouseClick(e.chips()[6], Qt::LeftButton);
    QCOMPARE(rects(), allSelected);
    QTest::mouseClick(e.chips()[0], Qt::LeftButton);
    QCOMPARE(rects(), allSelected);
    QCOMPARE(f.state.performance.performanceExportFieldsProvider.value(),
             (PerformanceMapFieldList{PerformanceMapField::coreLoss, PerformanceMapField::efficiency}));

    // The CSV, written.
    f.dialogs.answers = {f.path("map.csv")};
    QTest::mouseClick(e.csvButton(), Qt::LeftButton);
    QVERIFY(e.isBusy());
    QVERIFY(!e.csvButton()->isEnabled() && !e.imagesButton()->isEnabled() && !e.busyBar()->isHidden());
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(f.dialogs.asked.back().request.suggestedName, QStringLiteral("performance_map.csv"));
    const QList<QByteArray> lines = readAll(f.path("map.csv")).split('\n');
    QCOMPARE(lines.value(0), QByteArray("speed_rpm,torque_nm,core_loss_w,efficiency_pct"));
    QCOMPARE(lines.value(1), QByteArray("1000.0,5.0,10.0,85.0"));
    QCOMPARE(lines.size(), 22);  // header, 20 points, the empty piece after the last line feed
    QCOMPARE(snackText(f.screen), QStringLiteral("CSV exported"));
    QVERIFY(e.busyBar()->isHidden() && e.csvButton()->isEnabled());

    // The CSV, dialog closed without a choice: no success message.
    SnackBar::current(f.screen)->hide();
    QTest::mouseClick(e.csvButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(snackText(f.screen), QString());

    // The images: one folder dialog, every chosen map written into it under
    // its own name, and the message counts the files.
    f.dialogs.asked.clear();
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("maps")));
    f.dialogs.answers = {f.path("maps")};
    QTest::mouseClick(e.imagesButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
    QVERIFY(f.dialogs.asked[0].folder);
    QCOMPARE(QImage::fromData(readAll(f.path("maps/map_core_loss_w.png")), "PNG").size(), QSize(1024, 768));
    QCOMPARE(QImage::fromData(readAll(f.path("maps/map_efficiency_pct.png")), "PNG").size(), QSize(1024, 768));
    QCOMPARE(snackText(f.screen), QStringLiteral("2 map images exported"));
    // The folder dialog closed without a choice: nothing written, nothing said.
    SnackBar::current(f.screen)->hide();
    f.dialogs.asked.clear();
    QTest::mouseClick(e.imagesButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
    QCOMPARE(snackText(f.screen), QString());

    // A target that cannot be written (a folder of that name): the error
    // names the file, and what was there stays.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("kept.csv")));
    QFile inside(f.path("kept.csv/old.txt"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("old");
    inside.close();
    f.dialogs.answers = {f.path("kept.csv")};
    QTest::mouseClick(e.csvButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QVERIFY2(snackText(f.screen).contains(QStringLiteral("kept.csv")), qPrintable(snackText(f.screen)));
    QVERIFY(QFileInfo(f.path("kept.csv")).isDir());
    QCOMPARE(readAll(f.path("kept.csv/old.txt")), QByteArray("old"));
  }

  void imageThatDoesNotEncodeOpensNoDialog() {
    Fixture f;
    ExportPage& e = f.exports();
    f.run().set(doneWith(smallMap()));
    int rendered = 0;
    e.setRenderer([&](PerformanceMapField, const MapPointList&) -> QByteArray {
      if (++rendered == 2) throw StateError("PNG encode failed");
      return QByteArray("png");
    });
    QTest::mouseClick(e.imagesButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !e.isBusy(); }, 60000));
    QCOMPARE(rendered, 2);
    QVERIFY(f.dialogs.asked.empty());
    QCOMPARE(snackText(f.screen), QStringLiteral("Bad state: PNG encode failed"));
    QVERIFY(e.imagesButton()->isEnabled());
  }

  void exportEndingAfterThePageHasGoneDoesNothing() {
    auto f = std::make_unique<Fixture>();
    f->run().set(doneWith(smallMap()));
    f->dialogs.answers = {f->path("late.csv")};
    QTest::mouseClick(f->exports().csvButton(), Qt::LeftButton);
    delete f->screen;  // the dialog answers later
    QTest::qWait(20);
    QCOMPARE(snackText(&f->window), QString());
    QVERIFY(QFile::exists(f->path("late.csv")));
  }

  // A 3 x 3 sweep of the default design on a coarse mesh, solved for real.
  void endToEndOnTheLocalEngine() {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
    ScriptedDialogs dialogs;
    AppState state{prefs, std::make_shared<LocalEngine>(), nullptr, &dialogs};
    state.meshProvider.set(MeshOptions{}.copyWith({.radialLayers = 16, .angularDivisions = 60, .rotorSteps = 8}));
    state.performance.performanceConfigProvider.set(
        PerformanceConfig{}.copyWith({.peakCurrentRange = SweepRange{20, 60, 3},
                                      .phaseAdvanceRange = SweepRange{0, 0, 1},
                                      .speedRange = SweepRange{1000, 3000, 3}}));
    QWidget window;
    window.resize(1280, 800);
    auto* screen = new PerformanceScreen(state, &window);
    screen->setGeometry(window.rect());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCOMPARE(screen->drivePage()->pointCount()->value(), QStringLiteral("9"));
    QTest::mouseClick(screen->drivePage()->solveButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return state.performance.performanceRunProvider.value().phase != PerfRunPhase::running; },
                    240000));
    const PerformanceRunState& run = state.performance.performanceRunProvider.value();
    QVERIFY2(run.phase == PerfRunPhase::done, qPrintable(run.error.value_or(QStringLiteral("not done"))));
    QCOMPARE(screen->page(), PerformancePage::result);
    QVERIFY(!run.map.empty());
    QCOMPARE(screen->resultPage()->map()->painter()->points()->size(), run.map.size());

    dialogs.answers = {dir.filePath(QStringLiteral("sweep.csv"))};
    QTest::mouseClick(screen->exportPage()->csvButton(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !screen->exportPage()->isBusy(); }, 60000));
    const QList<QByteArray> lines = readAll(dir.filePath(QStringLiteral("sweep.csv"))).trimmed().split('\n');
    QVERIFY(lines.value(0).startsWith("speed_rpm,torque_nm,efficiency_pct,i_rms_a,"));
    QCOMPARE(std::size_t(lines.size()), run.map.size() + 1);

    // Screenshots of the real map, and the field image of a real result.
    for (const bool dark : {true, false}) {
      AppColors::setPalette(dark ? AppPalette::dark() : AppPalette::light());
      const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
      for (const PerformanceMapField field :
           {PerformanceMapField::efficiency, PerformanceMapField::totalLoss, PerformanceMapField::iRms}) {
        QFile png(QDir(artefactDir())
                      .filePath(QStringLiteral("sweep_map_%1_%2.png")
                                    .arg(QString::fromLatin1(PerformanceMapFieldApi::key(field)), theme)));
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(renderContourMapPng(field, screen->currentMap()));
      }
    }
    // The Map page of the real sweep in the main window, with read-outs near
    // the right and near the top edge.
    for (const bool dark : {true, false}) {
      for (const QSize size : {QSize(1280, 800), QSize(600, 900)}) {
        for (const PerformanceMapField field :
             {PerformanceMapField::efficiency, PerformanceMapField::totalLoss, PerformanceMapField::iRms}) {
          AppFixture af(size, dark ? ThemeMode::dark : ThemeMode::light);
          af.env.state.performance.performanceRunProvider.set(run);
          af.env.state.performance.performanceMapFieldProvider.set(field);
          ContourMap* m = af.fixture.screen->resultPage()->map();
          const bool right = field != PerformanceMapField::totalLoss;
          QTest::mouseClick(m, Qt::LeftButton, {},
                            right ? QPoint(m->width() - 60, m->height() / 2) : QPoint(m->width() / 2, 20));
          QTest::qWait(300);
          const QString name = QStringLiteral("performance_sweep_%1_%2x%3_%4.png")
                                   .arg(QString::fromLatin1(PerformanceMapFieldApi::key(field)))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
          QVERIFY(writePng(renderWidgetImage(af.app, size), QDir(artefactDir()).filePath(name)));
        }
      }
    }

    AppColors::setPalette(AppPalette::dark());
    ResultPtr single;
    auto stream = state.simulationRunnerProvider->runWithProgress(
        state.requestPayloadProvider.value(), [&](ResultPtr r) { single = std::move(r); }, [] { return false; });
    bool ended = false;
    QObject::connect(stream.get(), &RunStream::finished, [&] { ended = true; });
    QObject::connect(stream.get(), &RunStream::failed, [&](const RunFailure&) { ended = true; });
    stream->start();
    QVERIFY(waitFor([&] { return ended; }, 120000));
    QVERIFY(single);
    QFile field(QDir(artefactDir()).filePath(QStringLiteral("field_default_design.png")));
    QVERIFY(field.open(QIODevice::WriteOnly));
    field.write(renderFeaPng(single, 0));
  }

  void screenshots() {
    struct Shot {
      const char* name;
      std::function<void(Fixture&)> setUp;
    };
    const Shot shots[] = {
        {"drive", [](Fixture&) {}},
        {"drive_running",
         [](Fixture& f) {
           QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
           for (int k = 0; k < 5; ++k) f.runner->last->deliverResult(std::make_shared<const SimulationResult>());
           f.drive().scrollArea()->ensureWidgetVisible(f.drive().solveButton());
         }},
        {"drive_no_points",
         [](Fixture& f) {
           type(f.drive().maxDcCurrentField(), QStringLiteral("0"));
           QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
           f.drive().scrollArea()->ensureWidgetVisible(f.drive().solveButton());
         }},
        {"cancel_dialog",
         [](Fixture& f) {
           QTest::mouseClick(f.drive().solveButton(), Qt::LeftButton);
           QTest::mouseClick(f.drive().cancelButton(), Qt::LeftButton);
         }},
        {"map_empty", [](Fixture& f) { f.screen->setPage(PerformancePage::result); }},
        {"map_efficiency_readout_right",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           ContourMap* m = f.screen->resultPage()->map();
           QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(m->width() - 70, m->height() / 2));
         }},
        {"map_total_loss_readout_top",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           f.state.performance.performanceMapFieldProvider.set(PerformanceMapField::totalLoss);
           ContourMap* m = f.screen->resultPage()->map();
           QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(m->width() / 3, 30));
         }},
        {"export_chips",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           f.screen->setPage(PerformancePage::export_);
           QTest::mouseClick(f.exports().noneButton(), Qt::LeftButton);
           for (int k : {0, 6, 10}) QTest::mouseClick(f.exports().chips()[std::size_t(k)], Qt::LeftButton);
         }},
        {"export_busy",
         [](Fixture& f) {
           f.run().set(doneWith(smallMap()));
           f.screen->setPage(PerformancePage::export_);
           f.dialogs.hold = true;  // the save dialog stays open
           QTest::mouseClick(f.exports().csvButton(), Qt::LeftButton);
         }},
    };
    for (const bool dark : {true, false}) {
      for (const QSize size : {QSize(1280, 800), QSize(600, 900)}) {
        for (const Shot& shot : shots) {
          // The screen in the main window, themed as the application themes it.
          AppFixture f(size, dark ? ThemeMode::dark : ThemeMode::light);
          shot.setUp(f.fixture);
          QTest::qWait(300);  // toggles finish their animation
          const QImage image = renderWidgetImage(f.app, size);
          const QString name = QStringLiteral("performance_%1_%2x%3_%4.png")
                                   .arg(QString::fromLatin1(shot.name))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
          QVERIFY(writePng(image, QDir(artefactDir()).filePath(name)));
        }
      }
    }
  }
};

QTEST_MAIN(PerformanceScreenTest)
#include "performance_screen_test.moc"
