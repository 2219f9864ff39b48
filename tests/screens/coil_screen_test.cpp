// The Coil destination on a real state scope: the resistance and gauge
// texts, the inputs and read-outs by clicks, figures without a value,
// conductors that do not fit, bad values from a project, and screenshots in
// both themes.
#include <cmath>
#include <limits>

#include <QLabel>
#include <QTest>

#include "support/test_class.h"
#include "support/machine_geometries.h"
#include "support/winding_coil_fixture.h"
#include "models/awg.h"
#include "providers/coil_mass_cells.h"
#include "screens/coil_screen.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/stepper_row.h"

namespace coil_screen_test {
namespace {

using namespace corvane;
using corvane::testing::click;
using corvane::testing::clickSegment;
using Fixture = corvane::testing::WindingCoilWindow;

class CoilScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void ohmTexts_data() {
    QTest::addColumn<double>("ohms");
    QTest::addColumn<QString>("text");
    QTest::newRow("milli") << 0.1234 << QStringLiteral("123.4 mΩ");
    QTest::newRow("just below one") << 0.9995 << QStringLiteral("999.5 mΩ");
    QTest::newRow("one") << 1.0 << QStringLiteral("1.000 Ω");
    QTest::newRow("above") << 1.5 << QStringLiteral("1.500 Ω");
    QTest::newRow("nan") << std::nan("") << QStringLiteral("\u2014");
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("\u2014");
  }

  void ohmTexts() {
    QFETCH(double, ohms);
    QFETCH(QString, text);
    QCOMPARE(formatOhm(ohms), text);
  }

  void gaugeLabels() {
    const auto& options = wireGaugeOptions();
    QCOMPARE(int(options.size()), 18);
    QCOMPARE(options.front().label, QStringLiteral("AWG 14 (1.628 mm)"));
    QCOMPARE(options.back().label, QStringLiteral("AWG 34 (0.160 mm)"));
    for (const WireGaugeOption& o : options) {
      QVERIFY(o.label.contains(QString::number(awgToMm(o.gauge), 'f', 3).left(4)));
    }
    QCOMPARE(options[15].gauge, 30);
  }

  void coilInputsAndReadouts() {
    Fixture f;
    CoilScreen& c = f.coil();
    for (int i = 0; i < 3; ++i) {
      f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 400}));
      f.settle();
      click(c.turns()->plusButton());
      QCOMPARE(f.coilConfig().turnsPerCoil, 400);
    }
    f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 24, .subConductors = 20}));
    f.settle();
    click(c.strands()->plusButton());
    QCOMPARE(f.coilConfig().subConductors, 20);

    // AWG and metric keep both stored values.
    const int awg = f.coilConfig().awg;
    clickSegment(c.unitToggle(), 1);
    QCOMPARE(f.coilConfig().unit, ConductorUnit::metric);
    QVERIFY(c.diameterField()->isVisibleTo(&c) && !c.gaugeField()->isVisibleTo(&c));
    QCOMPARE(f.coilConfig().awg, awg);

    // Separator only for a double layer; the stored one stays.
    f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.separator = "vertical"}));
    f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.layers = WindingLayers::single}));
    f.settle();
    QVERIFY(!c.separatorField()->isVisibleTo(&c));
    QCOMPARE(f.coilConfig().separator, std::string("vertical"));

    // Temperature rounds in the label; aluminium is named. The coil fits its
    // slot again (20 strands did not), so its resistance reads.
    f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.subConductors = 1}));
    f.state.design.operatingProvider.set(f.state.design.operatingProvider.value().copyWith({.windingTempC = 24.6}));
    f.state.design.machineMaterialsProvider.set(
        f.state.design.machineMaterialsProvider.value().copyWith({.windingKey = "aluminum"}));
    f.settle();
    QCOMPARE(c.resistanceLabel()->text(), QStringLiteral("R phase (Aluminium @ 25°C)"));
    QCOMPARE(c.resistance()->text(), formatOhm(f.state.design.coilMass().coilResultProvider.value().phaseResistance));
  }

  // Figures without a value (an overflowing resistance) read as a dash; the
  // others keep their numbers. A coil that cannot be built (insulation that
  // leaves the slot no room, a 7 mm liner, conductors that do not fit) has
  // no figure at all: fills and resistance read as a dash, never 1.56e9 %.
  void readoutsWithoutAValue() {
    Fixture f;
    CoilScreen& c = f.coil();
    for (const CoilConfig& bad :
         {f.coilConfig().copyWith({.insulationMm = 1e308}), f.coilConfig().copyWith({.linerMm = 7.0}),
          f.coilConfig().copyWith({.turnsPerCoil = 400, .subConductors = 20})}) {
      f.state.design.coilConfigProvider.set(bad);
      f.settle();
      for (QLabel* v : {c.copperFill(), c.wireFill(), c.resistance()}) QCOMPARE(v->text(), QStringLiteral("\u2014"));
    }
    f.state.design.coilConfigProvider.set(CoilConfig{});
    f.settle();
    QVERIFY(c.copperFill()->text().endsWith(QStringLiteral(" %")));
    QVERIFY(c.resistance()->text().endsWith(QStringLiteral("Ω")));
    f.state.design.emSolveProvider.set(
        f.state.design.emSolveProvider.value().copyWith({.endWindingLengthMultiplier = 1e308}));
    f.settle();
    QCOMPARE(c.resistance()->text(), QStringLiteral("\u2014"));
  }

  // The liner and the insulation fields refuse a thickness that leaves the
  // slot no room for copper, naming it as typed; the file's default design
  // has 6.834 mm of slot at its widest.
  void linerAndInsulationLeaveRoom() {
    Fixture f;
    CoilScreen& c = f.coil();
    auto* liner = c.findChild<NumberField*>(QStringLiteral("linerThickness"));
    auto* insulation = c.findChild<NumberField*>(QStringLiteral("insulationThickness"));
    QVERIFY(liner && insulation);
    f.state.design.coilConfigProvider.set(CoilConfig{});
    f.settle();
    QCOMPARE(liner->refusal(7.0), QStringLiteral("Must leave room for the conductor: twice the liner and twice the "
                                                 "insulation take 14.08 mm of the slot's 6.834 mm (it is 7)"));
    QVERIFY(liner->refusal(0.3).isEmpty());
    QVERIFY(insulation->refusal(4.0).startsWith(QStringLiteral("Must leave room for the conductor")));
    QVERIFY(insulation->refusal(0.05).isEmpty());
  }

  void conductorsThatDoNotFit() {
    Fixture f;
    CoilScreen& c = f.coil();
    QVERIFY(f.state.design.coilMass().coilResultProvider.value().allFit);
    QVERIFY(!c.fitBanner()->isVisibleTo(&c));
    // The banner's room is kept: the inputs below it do not move as it comes
    // and goes, so repeated clicks on a stepper keep landing on it.
    QWidget* turns = c.findChild<QWidget*>(QStringLiteral("turnsPerCoil"));
    QVERIFY(turns);
    const QPoint at = turns->mapTo(&c, QPoint(0, 0));
    f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 400, .subConductors = 20}));
    f.settle();
    QVERIFY(!f.state.design.coilMass().coilResultProvider.value().allFit);
    QVERIFY(c.fitBanner()->isVisibleTo(&c));
    QCOMPARE(turns->mapTo(&c, QPoint(0, 0)), at);
    f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 10, .subConductors = 1}));
    f.settle();
    QVERIFY(!c.fitBanner()->isVisibleTo(&c));
    QCOMPARE(turns->mapTo(&c, QPoint(0, 0)), at);
    f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 400, .subConductors = 20}));
    f.settle();
    QCOMPARE(c.copperFill()->palette().color(QPalette::WindowText), AppColors::textDim());
    QVERIFY(c.caption()->text().contains(QStringLiteral(" mm bare · slot ")));
    QVERIFY(c.caption()->text().endsWith(QStringLiteral(" mm²")));
  }

  void badProjectValues() {
    Fixture f;
    // The project's winding holds bad values too.
    f.state.design.windingConfigProvider.set(
        f.windingConfig().copyWith({.coilPitch = 0, .parallelPaths = 7, .visibleParallelPaths = OrderedIntSet{9, 1}}));
    f.settle();
    CoilScreen& c = f.coil();
    f.state.design.coilConfigProvider.set(
        f.coilConfig().copyWith({.turnsPerCoil = 0, .unit = ConductorUnit::metric, .conductorDiaMm = std::nan("")}));
    f.settle();
    QVERIFY(!renderWidgetImage(c, QSize(600, 800)).isNull());
    click(c.turns()->plusButton());
    QCOMPARE(f.coilConfig().turnsPerCoil, 1);
  }

  void screenshots() {
    const std::vector<corvane::testing::WindingCoilShot> cases = {
        {.name = "coil_default", .mode = ThemeMode::dark, .size = {1280, 800}, .tab = 2, .setUp = [](Fixture&) {}},
        {.name = "coil_default", .mode = ThemeMode::light, .size = {1280, 800}, .tab = 2, .setUp = [](Fixture&) {}},
        {.name = "coil_no_fit",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 2,
         .setUp =
             [](Fixture& f) { f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 90})); }},
        {.name = "coil_metric_aluminium",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 2,
         .setUp =
             [](Fixture& f) {
               f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.unit = ConductorUnit::metric}));
               f.state.design.machineMaterialsProvider.set(
                   f.state.design.machineMaterialsProvider.value().copyWith({.windingKey = "aluminum"}));
             }},
        {.name = "coil_narrow", .mode = ThemeMode::dark, .size = {600, 900}, .tab = 2, .setUp = [](Fixture&) {}},
        // An outer-rotor hub's slot as drawn: its chamfered tips by the bore,
        // narrowing to filleted corners at its bottom.
        {.name = "coil_hub_outer_rotor",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 2,
         .setUp = [](Fixture& f) { f.state.design.geometryProvider.set(corvane::testing::hub18Slot20Pole()); }},
        {.name = "coil_hub_outer_rotor",
         .mode = ThemeMode::light,
         .size = {780, 700},
         .tab = 2,
         .setUp = [](Fixture& f) { f.state.design.geometryProvider.set(corvane::testing::hub18Slot20Pole()); }},
        {.name = "coil_no_value",
         .mode = ThemeMode::light,
         .size = {600, 900},
         .tab = 2,
         .setUp =
             [](Fixture& f) {
               f.state.design.coilConfigProvider.set(f.coilConfig().copyWith({.insulationMm = 1e308}));
               f.state.design.emSolveProvider.set(
                   f.state.design.emSolveProvider.value().copyWith({.endWindingLengthMultiplier = 1e308}));
             }},
    };
    corvane::testing::writeWindingCoilScreenshots(cases);
  }
};

CORVANE_TEST_CLASS(CoilScreenTest)

}  // namespace
}  // namespace coil_screen_test
#include "coil_screen_test.moc"
