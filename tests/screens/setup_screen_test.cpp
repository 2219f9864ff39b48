// The Setup destination on a real state scope: the page frame and its
// breakpoints, the study page's rows, the solver steppers, the loss curves
// against the calculations they come from, the masses, the material library,
// the line chart's arithmetic and screenshots in both themes.
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/result_fixture.h"
#include "support/app_window.h"
#include "support/scripted_runner.h"
#include "logic/bearing_loss.h"
#include "logic/windage_loss.h"
#include "models/material_db.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/setup/setup_screen.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/image_render.h"
#include "widgets/forms/inputs.h"
#include "widgets/charts/line_chart.h"
#include "widgets/forms/param_slider.h"

using namespace corvane;
using corvane::testing::ScriptedRunner;

namespace {

// Runs the Setup screen inside a full application window and checks it from both ends: clicks and
// typed text must reach the state providers, and provider writes must reach the widgets. The
// Fixture opens the Setup tab and finds widgets by object name; the click helpers settle the
// window before they return, while direct provider writes need a settle() from the test. Loss
// curves are compared with the same calculation functions called here with the expected arguments.
// The chart arithmetic is tested on plain configs without a window, and the last slot writes
// pictures to the artefact folder.
struct Fixture : corvane::testing::AppWindow {
  explicit Fixture(QSize size = {1280, 800}) : AppWindow(size) {
    home().setTabIndex(3);
    settle();
  }
  // Looked up on every call instead of being kept, because a theme change can rebuild the window
  // and leave an old reference dangling. It relies on the Setup screen being page 3, the index the
  // constructor selects.
  SetupScreen& setup() { return *qobject_cast<SetupScreen*>(home().pages()->widget(3)); }
  // Writes the page provider directly, so tests of a page's content do not depend on the toggle;
  // pagesAndPreview covers the toggle itself.
  void page(SetupPage p) {
    app.setupPageProvider().set(p);
    settle();
  }
  template <typename T>
  T* find(const char* name) {
    // Searches all descendants for a matching object name and type. The result is null when either
    // differs, so renaming an object in the screen breaks the lookups here.
    return setup().findChild<T*>(QLatin1String(name));
  }
  // Handed out by reference, so a test that needs the earlier values has to copy them before it
  // changes anything.
  const OperatingPoint& op() const { return state.operatingProvider.value(); }
};

QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

// Clicks the middle of the segment's rectangle, so the toggle's own mouse handling is part of the
// test. A failed QVERIFY in a helper returns from the helper alone; the calling slot carries on.
void clickSegment(QWidget* toggle, int index) {
  auto* t = qobject_cast<SegmentedToggleBase*>(toggle);
  QVERIFY(t);
  QTest::mouseClick(t, Qt::LeftButton, {}, t->segmentRect(index).center());
  Fixture::settle();
}

void click(QWidget* w) {
  QVERIFY(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  Fixture::settle();
}

// The two lists may differ in length; chartBounds uses that to check how unpaired values are
// treated.
LineSeries series(std::vector<double> xs, std::vector<double> ys, QString label = QStringLiteral("s")) {
  return {std::move(xs), std::move(ys), QColor(Qt::red), std::move(label), false};
}

}  // namespace

class SetupScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this once before the other slots, so the fonts are loaded before a window lays
  // out its text.
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // ---- frame -------------------------------------------------------------
  void pagesAndPreview() {
    Fixture f;
    QVERIFY(f.setup().currentPage()->objectName() == QStringLiteral("studyPage"));
    // Segment 4 is the database page and segment 1 the EM solve page. The database page takes the
    // full window width, and leaving it has to give that width back.
    clickSegment(f.setup().pageToggle(), 4);
    QCOMPARE(f.app.setupPageProvider().value(), SetupPage::database);
    QVERIFY(f.home().pageTakesFullWidth());
    clickSegment(f.setup().pageToggle(), 1);
    QVERIFY(!f.home().pageTakesFullWidth());
    QCOMPARE(f.setup().currentPage()->objectName(), QStringLiteral("emSolvePage"));
  }

  void databaseBreakpoints() {
    // The first argument is the width, and 700 already counts as wide: 699 gives 250 where 700
    // gives 460. On the wide side the height matters too, with 600 giving 300 instead of 460. A
    // NaN width has to land on the narrow side.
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

  // ---- study -------------------------------------------------------------
  void studyRows() {
    Fixture f;
    auto* load = f.find<QWidget>("loadRows");
    auto* note = f.find<QWidget>("openCircuitNote");
    // isVisibleTo() asks whether the widget would show if the Setup screen did, so the result does
    // not depend on the window being on screen.
    QVERIFY(load->isVisibleTo(&f.setup()) && !note->isVisibleTo(&f.setup()));
    const OperatingPoint before = f.op();
    clickSegment(f.find<QWidget>("studyType"), 1);
    QCOMPARE(f.op().studyType, StudyType::openCircuit);
    QVERIFY(!load->isVisibleTo(&f.setup()) && note->isVisibleTo(&f.setup()));
    // The current survives the switch to open circuit; the rows are hidden, not reset. That is why
    // the Iq field can show the old value after switching back.
    QCOMPARE(f.op().iqA, before.iqA);
    clickSegment(f.find<QWidget>("studyType"), 0);
    QVERIFY(load->isVisibleTo(&f.setup()));
    QCOMPARE(f.find<NumberField>("iq")->value(), before.iqA);

    // Phase advance: the magnitude is the Iq value and writes it.
    clickSegment(f.find<QWidget>("currentMode"), 1);
    auto* magnitude = f.find<NumberField>("currentMagnitude");
    QVERIFY(magnitude->isVisibleTo(&f.setup()));
    QCOMPARE(magnitude->value(), before.iqA);
    magnitude->openEditor();
    magnitude->openSheet()->editor()->setText(QStringLiteral("33"));
    magnitude->openSheet()->submit();
    f.settle();
    QCOMPARE(f.op().iqA, 33.0);
    clickSegment(f.find<QWidget>("currentMode"), 0);
    QCOMPARE(f.find<NumberField>("iq")->shownText(), QStringLiteral("33.0"));

    // No check, no clamp: a negative speed is stored.
    auto* speed = f.find<NumberField>("speed");
    speed->openEditor();
    speed->openSheet()->editor()->setText(QStringLiteral("-120"));
    speed->openSheet()->submit();
    f.settle();
    QCOMPARE(f.op().speedRpm, -120.0);
  }

  void currentDensityReadout() {
    Fixture f;
    auto* density = f.find<ReadoutField>("currentDensity");
    QVERIFY(density->value().endsWith(QStringLiteral(" A/mm²")));
    // The expected text is built from the provider's unrounded value, so this checks the two
    // decimals and the unit, not the density formula.
    QCOMPARE(density->value(),
             QString::number(*f.state.currentDensityProvider.value(), 'f', 2) + QStringLiteral(" A/mm²"));
    // A zero conductor diameter leaves the density without a value. The readout must then show a
    // bare dash, with no unit behind it.
    f.state.coilConfigProvider.set(
        f.state.coilConfigProvider.value().copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 0}));
    f.settle();
    QCOMPARE(density->value(), QStringLiteral("\u2014"));
  }

  void driveSelectorIsInert() {
    Fixture f;
    auto* drive = f.find<DropdownButton>("driveType");
    QCOMPARE(drive->shownText(), QStringLiteral("Three phase inverter drive \u2014 Coming soon"));
    for (const DropdownEntry& e : drive->entries()) QVERIFY(!e.enabled);
  }

  // ---- EM solve ----------------------------------------------------------
  void emSolveDefaultsAndSteppers() {
    Fixture f;
    f.page(SetupPage::emSolve);
    QCOMPARE(f.find<NumberField>("stackingFactor")->shownText(), QStringLiteral("0.970"));
    QCOMPARE(f.find<NumberField>("endEffectsTorqueMultiplier")->shownText(), QStringLiteral("1.000"));
    QCOMPARE(f.find<StepperRow>("radialLayers")->value(), 32);
    QCOMPARE(f.find<StepperRow>("angularDivisions")->value(), 168);
    struct Case {
      const char* stepper;
      MeshOptions start;
      bool plus;
      // A pointer to member lets one loop read back whichever mesh option the case is about.
      int MeshOptions::*field;
      int expected;
    };
    const MeshOptions d;
    // The steps are 12 for angular divisions (168 to 180 or 156), 2 for rotor steps and 4 for
    // radial layers. Radial layers stay within 16 to 120. Starting from 500 angular divisions,
    // both buttons end at 480: even 500 - 12 = 488 is above the ceiling, so the limit applies to
    // the result of the step.
    const Case cases[] = {
        {.stepper = "angularDivisions",
         .start = d,
         .plus = true,
         .field = &MeshOptions::angularDivisions,
         .expected = 180},
        {.stepper = "angularDivisions",
         .start = d,
         .plus = false,
         .field = &MeshOptions::angularDivisions,
         .expected = 156},
        {.stepper = "rotorSteps", .start = d, .plus = true, .field = &MeshOptions::rotorSteps, .expected = 42},
        {.stepper = "rotorSteps", .start = d, .plus = false, .field = &MeshOptions::rotorSteps, .expected = 38},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 30}),
         .plus = true,
         .field = &MeshOptions::radialLayers,
         .expected = 34},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 30}),
         .plus = false,
         .field = &MeshOptions::radialLayers,
         .expected = 26},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 16}),
         .plus = false,
         .field = &MeshOptions::radialLayers,
         .expected = 16},
        {.stepper = "radialLayers",
         .start = d.copyWith({.radialLayers = 120}),
         .plus = true,
         .field = &MeshOptions::radialLayers,
         .expected = 120},
        {.stepper = "angularDivisions",
         .start = d.copyWith({.angularDivisions = 500}),
         .plus = true,
         .field = &MeshOptions::angularDivisions,
         .expected = 480},
        {.stepper = "angularDivisions",
         .start = d.copyWith({.angularDivisions = 500}),
         .plus = false,
         .field = &MeshOptions::angularDivisions,
         .expected = 480},
    };
    for (const Case& c : cases) {
      // Every case writes its whole start value, so the click of the case before has no effect on
      // it.
      f.state.meshProvider.set(c.start);
      f.settle();
      auto* s = f.find<StepperRow>(c.stepper);
      click(c.plus ? s->plusButton() : s->minusButton());
      QCOMPARE(f.state.meshProvider.value().*(c.field), c.expected);
    }
  }

  // ---- losses ------------------------------------------------------------
  void bearingCurves() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 1);
    auto* front = f.find<InteractiveLineChart>("frontBearingChart");
    QVERIFY(front && front->isVisibleTo(&f.setup()));
    const Geometry& g = f.state.geometryProvider.value();
    const LossesSettings& l = f.state.lossesProvider.value();
    const std::vector<double> speeds = speedSamples(l.bearingGraphMaxSpeedRpm);
    // Against the reference torque of 10.00 N·m checked below, these are 0, 25, 50 and 100
    // percent, in the order of the chart's series.
    const double fractions[4] = {0, 2.5, 5, 10};
    for (int i = 0; i < 4; ++i) {
      // The bearing's outer size is taken as 1.8 times the bore but at least 25. The vectors are
      // compared element by element without a tolerance, so the page has to pass the same
      // arguments, including the 0.001 scaling of rShaft().
      const std::vector<double> expected = bearingLossCurveW(
          l.bearingType, speeds, g.rotorInnerDmm, l.bearingLoadMultiplierFront, std::max(1.8 * g.rotorInnerDmm, 25.0),
          g.rShaft() * 0.001, f.op().bearingTempC, fractions[i]);
      QCOMPARE(front->config().series[i].ys, expected);
    }
    QCOMPARE(f.find<ReadoutField>("referenceTorque")->value(), QStringLiteral("10.00 N·m"));

    // A held result sets the reference torque by magnitude.
    SimulationResult result = SimulationResult::fromJson(corvane::testing::validResultJson());
    // A negative average torque shows that the readout takes the magnitude: -12.3 must appear as
    // 12.30.
    result.summary.avgTorqueNm = -12.3;
    // The run has to start first, because the result is delivered through the runner's most recent
    // run.
    f.state.simulationProvider.run();
    f.runner->last->deliverResult(std::make_shared<const SimulationResult>(result));
    f.settle();
    QCOMPARE(f.find<ReadoutField>("referenceTorque")->value(), QStringLiteral("12.30 N·m"));
  }

  void bearingSwitchesAndMultipliers() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 1);
    f.state.lossesProvider.set(
        f.state.lossesProvider.value().copyWith({.bearingLossFront = false, .bearingLossRear = false}));
    f.settle();
    auto* front = f.find<InteractiveLineChart>("frontBearingChart");
    auto* rear = f.find<InteractiveLineChart>("rearBearingChart");
    QVERIFY(!front->isVisibleTo(&f.setup()) && !rear->isVisibleTo(&f.setup()));
    // The switches are turned back on one at a time to show that each chart follows its own switch
    // and not the other's.
    f.state.lossesProvider.set(f.state.lossesProvider.value().copyWith({.bearingLossRear = true}));
    f.settle();
    QVERIFY(!front->isVisibleTo(&f.setup()) && rear->isVisibleTo(&f.setup()));
    f.state.lossesProvider.set(f.state.lossesProvider.value().copyWith({.bearingLossFront = true}));
    f.settle();
    // auto without a reference makes a copy here. A reference into the chart's config would change
    // along with the chart and make the comparison below meaningless.
    const auto rearBefore = rear->config().series;
    f.state.lossesProvider.set(f.state.lossesProvider.value().copyWith({.bearingLoadMultiplierFront = 2.0}));
    f.settle();
    QCOMPARE(rear->config().series, rearBefore);
    // The front multiplier of 2 must move the front curves and leave the rear ones as they were,
    // so the front is checked against the rear's earlier curves.
    QVERIFY(front->config().series != rearBefore);
    // A maximum speed of 0: one point per series.
    f.state.lossesProvider.set(f.state.lossesProvider.value().copyWith({.bearingGraphMaxSpeedRpm = 0}));
    f.settle();
    for (const LineSeries& s : front->config().series) QCOMPARE(int(s.xs.size()), 1);
  }

  void leverRadiusAndBearingSize() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 1);
    Geometry g = f.state.geometryProvider.value();
    // A bore of 10 brings the lower limit into play: 1.8 * 10 = 18 is below 25, so the expected
    // curve is computed with 25.
    g.rotorInnerDmm = 10;
    f.state.geometryProvider.set(g);
    f.settle();
    auto* front = f.find<InteractiveLineChart>("frontBearingChart");
    const LossesSettings& l = f.state.lossesProvider.value();
    const std::vector<double> speeds = speedSamples(l.bearingGraphMaxSpeedRpm);
    // Series 3 is the one at the full reference torque, hence the final 10. The 1.0 is the front
    // load multiplier in its default state, and rShaft() is read from the changed geometry.
    QCOMPARE(front->config().series[3].ys,
             bearingLossCurveW(l.bearingType, speeds, 10, 1.0, 25, g.rShaft() * 0.001, f.op().bearingTempC, 10));
  }

  void windageCurves() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 2);
    auto* chart = f.find<InteractiveLineChart>("windageChart");
    QVERIFY(chart->isVisibleTo(&f.setup()));  // whatever the enable switch says
    QCOMPARE(int(chart->config().series.size()), 4);
    const auto before = chart->config().series;
    // The multiplier is a plain factor on the loss, so going to 2.0 doubles each point of the four
    // curves, whatever the speed or temperature.
    f.state.lossesProvider.set(f.state.lossesProvider.value().copyWith({.windageLossMultiplier = 2.0}));
    f.settle();
    for (int i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < before[i].ys.size(); ++j)
        QCOMPARE(chart->config().series[i].ys[j], before[i].ys[j] * 2.0);
    // Setting the bearing temperature to 25 makes two of the curves share a temperature. Both
    // stay, with the same label, so the series count and indices do not depend on the temperatures
    // chosen.
    f.state.operatingProvider.set(f.op().copyWith({.bearingTempC = 25}));
    f.settle();
    QCOMPARE(chart->config().series[1].label, QStringLiteral("25 °C"));
    QCOMPARE(chart->config().series[2].label, QStringLiteral("25 °C"));
  }

  void subPageResetsWhenLeft() {
    Fixture f;
    f.page(SetupPage::losses);
    clickSegment(f.find<QWidget>("lossSubPage"), 2);
    f.page(SetupPage::weight);
    f.page(SetupPage::losses);
    // The toggle is looked up after the return to the page. The choice of sub-page is not
    // remembered: index 2 was selected, and leaving for the weight page puts it back to 0.
    QCOMPARE(qobject_cast<SegmentedToggleBase*>(f.find<QWidget>("lossSubPage"))->selectedIndex(), 0);
  }

  // ---- weight ------------------------------------------------------------
  void weightRows() {
    Fixture f;
    f.page(SetupPage::weight);
    QCOMPARE(f.find<DropdownFieldBase>("materialStatorCore")->button()->shownText(), QStringLiteral("M-19 29 Ga (NO)"));
    QCOMPARE(f.find<DropdownFieldBase>("materialRotorCore")->button()->shownText(), QStringLiteral("M-19 29 Ga (NO)"));
    QCOMPARE(f.find<DropdownFieldBase>("materialMagnets")->button()->shownText(), QStringLiteral("NdFeB N42UH"));
    QCOMPARE(f.find<DropdownFieldBase>("materialWinding")->button()->shownText(), QStringLiteral("Copper"));
    // Cuts the three characters of " kg" before parsing, so "0.000 kg" becomes 0.000. A dash would
    // parse as 0, so this suits rows that have a mass.
    auto massOf = [&](const char* name) { return f.find<QLabel>(name)->text().chopped(3).toDouble(); };
    const double copper = massOf("massWinding");
    const double total = f.find<ReadoutField>("totalMass")->value().chopped(3).toDouble();
    const double magnets = massOf("massMagnets");
    f.state.machineMaterialsProvider.set(
        f.state.machineMaterialsProvider.value().copyWith({.windingKey = "aluminum", .magnetKey = "N35"}));
    f.settle();
    // The winding volume does not change, so the mass follows the density ratio 2700 / 8960, about
    // 0.30. The tolerance covers the rounding of the displayed figures, which are all the test can
    // read.
    QVERIFY(std::fabs(massOf("massWinding") - copper * 2700 / 8960) < 0.002);
    QVERIFY(std::fabs(f.find<ReadoutField>("totalMass")->value().chopped(3).toDouble() -
                      (total - copper + massOf("massWinding"))) < 0.002);
    // Going to N35 leaves the magnet mass as it was, so the change in the total comes from the
    // winding alone.
    QCOMPARE(massOf("massMagnets"), magnets);
    // An unknown key shows no entry; the masses use the fallback grade.
    f.state.machineMaterialsProvider.set(f.state.machineMaterialsProvider.value().copyWith({.statorSteelKey = "x"}));
    f.settle();
    QCOMPARE(f.find<DropdownFieldBase>("materialStatorCore")->button()->selectedIndex(), -1);
  }

  // A stack length of 0 leaves the winding (its end windings are counted per
  // unit of stack) and the total without a value: a dash, never "NaN".
  void massesWithoutAValue() {
    Fixture f;
    f.page(SetupPage::weight);
    // Negative zero compares equal to zero but keeps its sign through arithmetic and formatting,
    // so both are tried.
    for (double stack : {0.0, -0.0}) {
      f.state.geometryProvider.set(Geometry{}.copyWith({.stackLengthMm = stack}));
      f.settle();
      QCOMPARE(f.find<QLabel>("massWinding")->text(), QStringLiteral("\u2014"));
      QCOMPARE(f.find<ReadoutField>("totalMass")->value(), QStringLiteral("\u2014"));
      // The magnets have a real mass of zero here, not a missing one, so they show a figure. It
      // must read the same for -0.0, without a minus sign.
      QCOMPARE(f.find<QLabel>("massMagnets")->text(), QStringLiteral("0.000 kg"));
    }
  }

  // ---- materials ---------------------------------------------------------
  void magnetTab() {
    Fixture f;
    f.page(SetupPage::database);
    auto* chart = f.find<InteractiveLineChart>("magnetChart");
    const auto& s = chart->config().series;
    // Seven temperatures with two curves each. The pairs sit side by side, so even indices start a
    // temperature, and the second curve of the first pair is dashed.
    QCOMPARE(int(s.size()), 14);
    // Every temperature its own colour (B and J of one temperature share it).
    for (int i = 0; i < 14; i += 2) {
      QCOMPARE(s[i + 1].color, s[i].color);
      for (int k = 0; k < i; k += 2) QVERIFY2(s[k].color != s[i].color, qPrintable(s[i].label + " / " + s[k].label));
    }
    QVERIFY(s[1].dashed && !s[0].dashed);
    // A grade limited to 80 degC: three temperatures.
    for (const MagnetGrade& g : magnetGrades()) {
      if (g.maxOperatingTempC == 80) {
        f.state.machineMaterialsProvider.set(f.state.machineMaterialsProvider.value().copyWith({.magnetKey = g.key}));
        f.settle();
        // Three temperatures at two curves each give 6 series. The chart is looked up again
        // because the page may have replaced it after the grade changed.
        QCOMPARE(int(f.find<InteractiveLineChart>("magnetChart")->config().series.size()), 6);
        break;
      }
    }
  }

  void coreTabInspectsOnly() {
    Fixture f;
    f.page(SetupPage::database);
    clickSegment(f.find<QWidget>("matKind"), 1);
    const MachineMaterials before = f.state.machineMaterialsProvider.value();
    const auto bhBefore = f.find<InteractiveLineChart>("steelBhChart")->config().series;
    // Finds the first steel that is not assigned to the stator. The index is then used on the
    // menu's actions, so the menu has to list the steels in the order of steelGrades().
    int other = 0;
    while (steelGrades()[other].key == before.statorSteelKey) ++other;
    DropdownButton* pick = f.find<DropdownFieldBase>("steelGrade")->button();
    pick->openMenu();
    pick->menu()->actions()[other]->trigger();
    f.settle();
    QCOMPARE(f.state.machineMaterialsProvider.value(), before);  // nothing written
    QVERIFY(f.find<InteractiveLineChart>("steelBhChart")->config().series != bhBefore);
    // Choosing a steel here changes the curves on view, while the assigned steel shown beside them
    // stays the stator's own.
    QCOMPARE(f.find<ReadoutField>("statorAssigned")->value(),
             QString::fromStdString(steelByKey(before.statorSteelKey).label));
    QVERIFY(f.find<InteractiveLineChart>("steelMuChart")->config().yLog10);
    // A steel without loss tables shows two charts.
    for (const SteelGrade& g : steelGrades()) {
      if (!g.lossCurves.empty()) continue;
      // The distance from the first element gives the grade's index. This needs g to be a
      // reference into the list, not a copy, and steelGrades() to return the same storage on each
      // call.
      const int index = int(&g - steelGrades().data());
      pick = f.find<DropdownFieldBase>("steelGrade")->button();
      pick->openMenu();
      pick->menu()->actions()[index]->trigger();
      f.settle();
      // The loss chart stays in the widget tree and is hidden, so the lookup still finds it.
      QVERIFY(!f.find<InteractiveLineChart>("steelLossChart")->isVisibleTo(&f.setup()));
      break;
    }
  }

  void conductorTab() {
    Fixture f;
    f.page(SetupPage::database);
    clickSegment(f.find<QWidget>("matKind"), 2);
    auto* chart = f.find<InteractiveLineChart>("resistivityChart");
    const LineSeries& rho = chart->config().series.front();
    QCOMPARE(int(rho.xs.size()), 9);
    QVERIFY(std::fabs(conductorByKey("copper").resistivity20OhmM * 1e9 - 17.2) < 0.05);
    // A set width, followed by a settle, gives the plot its final size before the tap position is
    // worked out from it.
    chart->resize(600, chart->height());
    f.settle();
    // Tap the point at 25 degC.
    const LineChartBounds b = line_chart::bounds(chart->config());
    const QRectF plot = line_chart::plotRect(QSizeF(chart->plot()->width(), chart->config().height));
    // Goes from data to pixels with the chart's own functions. Pixel y grows downwards, so the y
    // fraction is taken off the bottom edge. Point 1 of the curve is the one at 25 degrees.
    const QPointF at(plot.left() + line_chart::xFrac(b, false, 25) * plot.width(),
                     plot.bottom() - line_chart::yFrac(b, false, rho.ys[1]) * plot.height());
    QTest::mouseClick(chart->plot(), Qt::LeftButton, {}, at.toPoint());
    // The curve is already held in nΩ·m, so its value goes into the expected text with one decimal
    // and no scaling.
    QCOMPARE(chart->chipText(),
             QStringLiteral("ρ(T): H=25, ρ=") + QString::number(rho.ys[1], 'f', 1) + QStringLiteral(" nΩ·m"));
  }

  // ---- line chart --------------------------------------------------------
  void chartBounds() {
    LineChartConfig c;
    c.series = {series({0, 1, 2}, {5, 5, 5})};
    LineChartBounds b = line_chart::bounds(c);
    // A flat curve still gets a range with some height: 5 becomes 3.88 to 6.12, which is 1.12 to
    // either side.
    QVERIFY(std::fabs(b.minY - 3.88) < 1e-12 && std::fabs(b.maxY - 6.12) < 1e-12);
    c.series = {series({0, 1, 2}, {1, 4, 9})};
    c.yMin = 0;
    b = line_chart::bounds(c);
    QCOMPARE(b.minY, 0.0);
    // With the lower end fixed at 0, the upper end sits exactly on the largest value, 9, with no
    // margin added.
    QCOMPARE(b.maxY, 9.0);
    // Non-finite values are skipped; the shorter list decides the count.
    c = {};
    c.series = {series({0, 1, 2, 3}, {1, std::nan(""), HUGE_VAL})};
    b = line_chart::bounds(c);
    // The fourth x has no partner and is dropped, otherwise this would be 3. The x of the infinite
    // point still counts: it is the value that is skipped, not the whole point.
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
    // The lower edge is not the data minimum of 0.5: x = 1 already sits at fraction 0.
    QCOMPARE(line_chart::xFrac(logB, true, 1), 0.0);
    QCOMPARE(line_chart::xFrac(logB, true, -3), 0.0);
  }

  void chartTaps() {
    LineChartConfig c;
    c.series = {series({0, 10}, {0, 10}, QStringLiteral("a")), series({0, 5}, {0, 3}, QStringLiteral("b"))};
    const QSizeF size(460, 228);  // plot 52..452 x 6..200
    const LineChartBounds b = line_chart::bounds(c);
    const QRectF plot = line_chart::plotRect(size);
    // Turns data coordinates into a position in the plot, so the taps below can be given as pixel
    // offsets from known points.
    auto pos = [&](double x, double y) {
      return QPointF(plot.left() + line_chart::xFrac(b, false, x) * plot.width(),
                     plot.bottom() - line_chart::yFrac(b, false, y) * plot.height());
    };
    // A shared point goes to the earlier series.
    QCOMPARE(line_chart::nearest(c, pos(0, 0), size), (LineSelection{std::make_pair(0, 0)}));
    const QPointF p = pos(10, 10);
    QCOMPARE(line_chart::nearest(c, p + QPointF(0, 39), size), (LineSelection{std::make_pair(0, 1)}));
    // The reach lies between 39 and 41 px and is measured to the points, not to the line joining
    // them. This tap is at most about 18 px from that line and still selects nothing.
    QCOMPARE(line_chart::nearest(c, p + QPointF(-41, 0), size), std::nullopt);

    InteractiveLineChart chart(c);
    chart.resize(460, 300);
    // The chart is never shown, so the plot is sized by hand to the 460 x 228 for which p was
    // computed.
    chart.plot()->resize(460, 228);
    chart.tapAt(p);
    QVERIFY(chart.shownSelection());
    QCOMPARE(chart.legendItemCount(), 2);
    // Data shrinks below the selected index: nothing shown, nothing fails.
    LineChartConfig shorter = c;
    shorter.series = {series({0}, {0})};
    // The selected point has index 1, and the new series holds a single point. The selection has
    // to be dropped when read, and painting the chart must cope with it as well.
    chart.setConfig(shorter);
    QVERIFY(!chart.shownSelection());
    QVERIFY(chart.chipText().isEmpty());
    QVERIFY(!renderWidgetImage(chart, QSize(460, 300)).isNull());
  }

  // Qt Test feeds these rows to chipXText, one call per row; the column names must match the names
  // in its QFETCH lines. On the log axis 1500 is shortened to 1.5k although decimals is 0, so that
  // count does not govern the shortened figures. On the linear axis it does: 1.2 with 2 decimals
  // gives 1.20.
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

  // ---- pictures ----------------------------------------------------------
  void screenshots() {
    struct Case {
      const char* name;
      SetupPage page;
      int sub;  // sub-page or tab, -1 none
      // Runs after the page and tab are selected, so it can work on widgets that are already in
      // view.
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
               // Taps at 70 percent of the plot's width so that the picture can include a selected
               // point and its chip.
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
          // A new window for every picture: 2 sizes, 2 themes and 12 cases make 48, and no change
          // made by one case shows up in another.
          Fixture f(size);
          // The theme comes first because changing it rebuilds the window; a tab or page chosen
          // earlier could be lost.
          f.state.themeModeProvider.set(mode);
          f.settle();
          f.home().setTabIndex(3);  // a brightness flip rebuilt the window
          f.settle();
          f.page(c.page);
          if (c.sub >= 0) {
            // The losses and database pages name their inner toggles differently, and cases with a
            // sub-page belong to one of these two.
            const char* toggle = c.page == SetupPage::losses ? "lossSubPage" : "matKind";
            clickSegment(f.find<QWidget>(toggle), c.sub);
          }
          c.setUp(f);
          f.settle();
          // qWait() keeps the event loop running while it waits, so pending timers and repaints
          // are handled before the picture is taken.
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
    // At 690 px, the width databaseBreakpoints also uses, the page is in its scrolling layout,
    // which the 1280 px pictures do not show.
    f.page(SetupPage::database);
    QTest::qWait(200);
    QVERIFY(writePng(renderWidgetImage(f.app, QSize(690, 800)),
                     QDir(artefactDir()).filePath(QStringLiteral("setup_materials_body_narrow_690x800_dark.png"))));
  }
};

QTEST_MAIN(SetupScreenTest)
#include "setup_screen_test.moc"
