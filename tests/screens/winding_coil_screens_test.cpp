// The Winding and Coil destinations on a real state scope: the handlers by
// clicks, the steppers over lists, the refused delta, the coil inputs and
// read-outs, bad values from a project, and screenshots in both themes.
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

#include "support/app_window.h"
#include "support/scripted_runner.h"
#include "models/awg.h"
#include "providers/app_state.h"
#include "screens/coil_screen.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/list_stepper.h"
#include "screens/winding_screen.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/charts/harmonic_bar_chart.h"
#include "widgets/painters/image_render.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/param_slider.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/chrome/snack_bar.h"

using namespace corvane;
using corvane::testing::ScriptedRunner;

namespace {

// Drives the Winding and Coil screens inside a real application window and checks both the stored
// records and what the widgets show. A window test builds its own Fixture, opens a tab, writes a
// record into a provider, lets the event loop settle, then clicks and reads the record back.
// Settling must come between a provider write and the next look at a widget, since the screens
// catch up with the state there. The formatting and gauge list tests need no window. The last test
// renders whole windows to PNG files.
struct Fixture : corvane::testing::AppWindow {
  // The tab is switched before the page is fetched, so the screen is the current page and laid out
  // by the time a test clicks on it. The page belongs to the window's stacked widget, so the
  // reference must not outlive the fixture.
  WindingScreen& winding() {
    home().setTabIndex(1);
    settle();
    return *qobject_cast<WindingScreen*>(home().pages()->widget(1));
  }
  CoilScreen& coil() {
    home().setTabIndex(2);
    settle();
    return *qobject_cast<CoilScreen*>(home().pages()->widget(2));
  }
  // Copies the current geometry and changes two fields, so the rest of the machine stays as it
  // was. The second argument counts pole pairs, not poles: geometry(12, 2) is a machine with 12
  // slots and 4 poles.
  void geometry(int slots, int polePairs) {
    Geometry g = state.geometryProvider.value();
    g.slots = slots;
    g.polePairs = polePairs;
    state.geometryProvider.set(g);
    settle();
  }
  const WindingConfig& windingConfig() const { return state.windingConfigProvider.value(); }
  const CoilConfig& coilConfig() const { return state.coilConfigProvider.value(); }
};

// The folder sits beside the test program, so the working directory does not matter. mkpath also
// succeeds when the folder exists, and its result is not looked at here: a folder that could not
// be made shows up later as a failed writePng.
QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

// Sends a real mouse click to the middle of the widget, so hit testing and the enabled state count
// as they do for a user. A failed QVERIFY returns from this helper only: the test is marked as
// failed, but its next lines still run.
void click(QWidget* w) {
  QVERIFY(w);
  QVERIFY(w->isEnabled());
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  Fixture::settle();
}

// A segmented toggle is one widget, so the click has to be aimed at the rectangle of the wanted
// segment. Indices start at 0, and the segment's rectangle is in the toggle's own coordinates,
// which is what mouseClick expects.
void clickSegment(QWidget* toggle, int index) {
  auto* t = qobject_cast<SegmentedToggleBase*>(toggle);
  QVERIFY(t);
  QTest::mouseClick(t, Qt::LeftButton, {}, t->segmentRect(index).center());
  Fixture::settle();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class WindingCoilScreensTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test calls this once before the other tests, so the fonts are loaded before the first
  // window is built and its text is measured.
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void pathsByClicks() {
    Fixture f;
    f.geometry(24, 2);  // double layer carries 1, 2, 4 paths
    WindingScreen& s = f.winding();
    f.state.windingConfigProvider.set(
        f.windingConfig().copyWith({.parallelPaths = 2, .visibleParallelPaths = OrderedIntSet{1}}));
    f.settle();
    QCOMPARE(int(s.pathChips().size()), 2);
    // The stepper walks the feasible counts 1, 2, 4 and not the whole numbers, so one click goes
    // from 2 to 4.
    click(s.pathStepper()->plusButton());
    QCOMPARE(f.windingConfig().parallelPaths, 4);
    // Path 0 was hidden and stays hidden, path 1 was shown and stays, and the new paths 2 and 3
    // start out shown. The extra parentheses keep the macro from splitting its arguments at the
    // commas inside the braces.
    QCOMPARE(f.windingConfig().visibleParallelPaths, (OrderedIntSet{1, 2, 3}));
    QCOMPARE(int(s.pathChips().size()), 4);
    QVERIFY(!s.pathChips()[0]->isSelected() && s.pathChips()[3]->isSelected());
    // Down to one path: every path is shown again.
    click(s.pathStepper()->minusButton());
    // The two clicks go from 4 to 2 and from 2 to 1. The shown set shrinks from {1, 2, 3} to {1}
    // and then to nothing, because path 0, the only one left, was hidden. An empty set stands for
    // every path.
    click(s.pathStepper()->minusButton());
    QCOMPARE(f.windingConfig().parallelPaths, 1);
    QCOMPARE(f.windingConfig().visibleParallelPaths, OrderedIntSet{});
    QVERIFY(!s.pathStepper()->minusButton()->isEnabled());
    // Two paths, the only shown one switched off: all chips light.
    click(s.pathStepper()->plusButton());
    // Only the shown set is replaced here; the count of 2 reached by the click before stays in the
    // copied record.
    f.state.windingConfigProvider.set(f.windingConfig().copyWith({.visibleParallelPaths = OrderedIntSet{0}}));
    f.settle();
    click(s.pathChips()[0]);
    QCOMPARE(f.windingConfig().visibleParallelPaths, OrderedIntSet{});
    QVERIFY(s.pathChips()[0]->isSelected() && s.pathChips()[1]->isSelected());
  }

  void layersByClicks() {
    Fixture f;
    f.geometry(12, 2);  // double 1, 2, 4; single 1, 2
    WindingScreen& s = f.winding();
    f.state.windingConfigProvider.set(
        f.windingConfig().copyWith({.parallelPaths = 4, .visibleParallelPaths = OrderedIntSet{1, 3}}));
    f.settle();
    // Segment 0 is the single layer.
    clickSegment(s.layersToggle(), 0);
    QCOMPARE(f.windingConfig().layers, WindingLayers::single);
    // Four paths are not on the single-layer list 1, 2, so the count falls to the largest option
    // below it.
    QCOMPARE(f.windingConfig().parallelPaths, 2);
    // Of the shown paths 1 and 3, only 1 is still a valid index when two paths are left.
    QCOMPARE(f.windingConfig().visibleParallelPaths, OrderedIntSet{1});
    // singleLayerPitch takes poles, so the 2 pole pairs of this geometry are passed as 4.
    QCOMPARE(f.windingConfig().coilPitch, singleLayerPitch(12, 4));
    // There are two pitch steppers and the layer choice decides which one shows: the listed one
    // for a single layer, the plain range for a double layer. isVisibleTo asks about visibility
    // within the screen, whether or not the window itself is on show.
    QVERIFY(s.listedPitchStepper()->isVisibleTo(&s));
    QVERIFY(!s.pitchStepper()->isVisibleTo(&s));
  }

  void pitchSteppers() {
    Fixture f;
    f.geometry(12, 2);
    WindingScreen& s = f.winding();
    // Double layer, 12 slots: 1..6, clamped by the stepper.
    f.state.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 6}));
    f.settle();
    // The click helper insists on an enabled button, so the plus button still takes clicks at the
    // upper limit. It is the value that must hold at 6.
    click(s.pitchStepper()->plusButton());
    QCOMPARE(f.windingConfig().coilPitch, 6);
    f.state.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
    f.settle();
    click(s.pitchStepper()->minusButton());
    QCOMPARE(f.windingConfig().coilPitch, 1);
    // A stored pitch off the single-layer list shows the option below it.
    ListStepper stepper(QStringLiteral("Coil pitch (slots)"));
    int chosen = -1;
    // The value 4 lies between the options 3 and 5. This stepper stands alone without a window, so
    // its buttons are pressed with click() instead of mouse events.
    stepper.setState(4, {1, 3, 5}, [&](int v) { chosen = v; });
    QCOMPARE(stepper.shownValue(), 3);
    stepper.minusButton()->click();
    QCOMPARE(chosen, 1);
    // The callback only records the choice and does not call setState again, so the stepper still
    // stands at 3 after the minus click. Plus therefore gives 5, the option after 3, and not the
    // one after 1.
    stepper.plusButton()->click();
    QCOMPARE(chosen, 5);
    // A value below the whole list stands on its first option, which leaves nothing for the minus
    // button to go to.
    stepper.setState(0, {1, 3, 5}, [&](int v) { chosen = v; });
    QCOMPARE(stepper.shownValue(), 1);
    QVERIFY(!stepper.minusButton()->isEnabled());
  }

  void deltaIsRefusedTwice() {
    Fixture f;
    WindingScreen& s = f.winding();
    // This has to be a copy: windingConfig() hands out a reference to the provider's record, which
    // would be no fixed point to compare with after the clicks.
    const WindingConfig before = f.windingConfig();
    clickSegment(s.connectionToggle(), 1);
    SnackBarView* first = SnackBar::current(&s);
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("Delta (\u0394) connection is not available yet \u2014 using star (Y)."));
    // The second click on the same segment must be answered again. It would go unnoticed if the
    // toggle had stayed on delta after the first refusal and took the click for no change.
    clickSegment(s.connectionToggle(), 1);
    QCOMPARE(SnackBar::current(&s)->text(), first->text());
    // The whole record is compared, so a refusal may not touch the other fields either.
    QCOMPARE(f.windingConfig(), before);
    // A project holding delta shows it until Star is chosen.
    f.state.windingConfigProvider.set(before.copyWith({.connection = WindingConnection::delta}));
    f.settle();
    QCOMPARE(qobject_cast<SegmentedToggleBase*>(s.connectionToggle())->selectedIndex(), 1);
    clickSegment(s.connectionToggle(), 0);
    QCOMPARE(f.windingConfig().connection, WindingConnection::wye);
  }

  void infeasibleAndSingleLayerBanners() {
    Fixture f;
    WindingScreen& s = f.winding();
    f.geometry(12, 3);  // 12 slots, 6 poles: no balanced winding? computed by the layout
    // The expected answer is read from the layout, so this step checks that the banner agrees with
    // the calculation and does not fix the answer for 12 slots and 6 poles.
    const bool feasible = f.state.windingLayoutProvider.value().feasible;
    QCOMPARE(s.infeasibleBanner()->isVisible(), !feasible);
    // Seven slots cannot be shared equally among three phases, so this geometry is certain to be
    // infeasible.
    f.geometry(7, 3);
    QVERIFY(!f.state.windingLayoutProvider.value().feasible);
    QVERIFY(s.infeasibleBanner()->isVisible());
    // The banner takes the place of the content, which is hidden as a whole. isVisible needs every
    // parent to be shown too, and that holds because winding() made this tab the current one.
    QVERIFY(!s.content()->isVisible());
    f.geometry(24, 2);
    QVERIFY(s.content()->isVisible());
    // Both fields are written straight to the provider. A click on the layers toggle would replace
    // the pitch with one that suits a single layer, so the pitch of 5 could not be set up that
    // way.
    f.state.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 5, .layers = WindingLayers::single}));
    f.settle();
    QCOMPARE(s.singleLayerBanner()->isVisibleTo(&s), !f.state.windingLayoutProvider.value().singleLayerPitchOk);
  }

  // The height is not a fixed share of the window: 600 gives 320, more than half, while 1000 gives
  // 400, two fifths. The window is resized before winding() is called, whose settling then lays
  // the page out at the new size.
  void viewerFollowsTheWindowHeight() {
    QCOMPARE(WindingScreen::viewerHeight(600), 320);
    QCOMPARE(WindingScreen::viewerHeight(1000), 400);
    Fixture f;
    f.resize(1280, 1000);
    QCOMPARE(f.winding().viewerBox()->height(), 400);
  }

  void badProjectValues() {
    Fixture f;
    WindingScreen& s = f.winding();
    // These values reach the provider without any check: a pitch of 0, a path count off the
    // feasible list, and a shown path 9 that lies beyond the 7 stored paths.
    f.state.windingConfigProvider.set(
        f.windingConfig().copyWith({.coilPitch = 0, .parallelPaths = 7, .visibleParallelPaths = OrderedIntSet{9, 1}}));
    f.settle();
    QCOMPARE(int(s.pathChips().size()), 7);  // the chips follow the stored count
    // The stepper can only stand on a listed option, so it may show less than the stored 7, but
    // not more.
    QVERIFY(s.pathStepper()->shownValue() <= 7);
    for (WindingView v : {WindingView::radial, WindingView::linear, WindingView::factor, WindingView::harmonics,
                          WindingView::phasors}) {
      f.state.windingViewProvider.set(v);
      f.settle();
      // A non-null image proves little about the drawing itself. The point is that each view gets
      // through painting with these values.
      QVERIFY(!renderWidgetImage(s, QSize(600, 800)).isNull());
    }
    // Nothing was written by drawing it.
    QCOMPARE(f.windingConfig().parallelPaths, 7);

    CoilScreen& c = f.coil();
    // NaN compares false with everything, so plain range checks on the diameter do not catch it.
    // The metric unit is chosen to bring this diameter into use.
    f.state.coilConfigProvider.set(
        f.coilConfig().copyWith({.turnsPerCoil = 0, .unit = ConductorUnit::metric, .conductorDiaMm = std::nan("")}));
    f.settle();
    QVERIFY(!renderWidgetImage(c, QSize(600, 800)).isNull());
    // A stored count of 0 can be stepped out of: one click brings it to 1.
    click(c.turns()->plusButton());
    QCOMPARE(f.coilConfig().turnsPerCoil, 1);
  }

  // ---- coil --------------------------------------------------------------
  void ohmTexts_data() {
    QTest::addColumn<double>("ohms");
    QTest::addColumn<QString>("text");
    // Below one ohm the value is shown in milliohms with one decimal: 0.1234 times 1000 is 123.4.
    QTest::newRow("milli") << 0.1234 << QStringLiteral("123.4 mΩ");
    // The unit is chosen from the value before rounding, so 0.9995 stays in milliohms and does not
    // turn into ohms.
    QTest::newRow("just below one") << 0.9995 << QStringLiteral("999.5 mΩ");
    // Exactly 1 already counts as ohms, which are shown with three decimals.
    QTest::newRow("one") << 1.0 << QStringLiteral("1.000 Ω");
    QTest::newRow("above") << 1.5 << QStringLiteral("1.500 Ω");
    // NaN and infinity have no figure to show, so both become a dash without a unit.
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
      // The diameter is written with three decimals and cut to four characters, so 1.628 is looked
      // for as 1.62. The last digit is left out, and a label may differ from awgToMm there.
      QVERIFY(o.label.contains(QString::number(awgToMm(o.gauge), 'f', 3).left(4)));
    }
    // The list skips some gauges: it has 18 entries for the range 14 to 34, which spans 21. An
    // index therefore cannot be turned into a gauge by adding 14, which would give 29 here and not
    // 30.
    QCOMPARE(options[15].gauge, 30);
  }

  void coilInputsAndReadouts() {
    Fixture f;
    CoilScreen& c = f.coil();
    // 400 turns is the upper limit. Each round stores it again and clicks plus, and the record
    // must hold at 400 every time.
    for (int i = 0; i < 3; ++i) {
      f.state.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 400}));
      f.settle();
      click(c.turns()->plusButton());
      QCOMPARE(f.coilConfig().turnsPerCoil, 400);
    }
    // The strands have their own limit of 20, so the turns are set back to an ordinary 24 before
    // it is tried.
    f.state.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 24, .subConductors = 20}));
    f.settle();
    click(c.strands()->plusButton());
    QCOMPARE(f.coilConfig().subConductors, 20);

    // AWG and metric keep both stored values.
    const int awg = f.coilConfig().awg;
    // Segment 1 is metric. The unit decides which of the two size fields is shown, while the gauge
    // in the record is left alone, so switching back finds it again.
    clickSegment(c.unitToggle(), 1);
    QCOMPARE(f.coilConfig().unit, ConductorUnit::metric);
    QVERIFY(c.diameterField()->isVisibleTo(&c) && !c.gaugeField()->isVisibleTo(&c));
    QCOMPARE(f.coilConfig().awg, awg);

    // Separator only for a double layer; the stored one stays.
    f.state.coilConfigProvider.set(f.coilConfig().copyWith({.separator = "vertical"}));
    // The layer count belongs to the winding record, so the coil screen has to follow a second
    // provider besides its own.
    f.state.windingConfigProvider.set(f.windingConfig().copyWith({.layers = WindingLayers::single}));
    f.settle();
    QVERIFY(!c.separatorField()->isVisibleTo(&c));
    // Hiding the field does not clear the choice, so a return to a double layer finds it as it
    // was.
    QCOMPARE(f.coilConfig().separator, std::string("vertical"));

    // Temperature rounds in the label; aluminium is named.
    f.state.operatingProvider.set(f.state.operatingProvider.value().copyWith({.windingTempC = 24.6}));
    // The stored key is spelled "aluminum" while the label reads "Aluminium". The two are separate
    // texts, and the key is the one that must match the stored data.
    f.state.machineMaterialsProvider.set(f.state.machineMaterialsProvider.value().copyWith({.windingKey = "aluminum"}));
    f.settle();
    QCOMPARE(c.resistanceLabel()->text(), QStringLiteral("R phase (Aluminium @ 25°C)"));
    // The expected text is built from the calculated result, so the test does not depend on
    // material figures. The format itself is covered by ohmTexts.
    QCOMPARE(c.resistance()->text(), formatOhm(f.state.coilResultProvider.value().phaseResistance));
  }

  // Figures without a value (an overflowing wire fill or resistance) read
  // as a dash; the others keep their numbers.
  void readoutsWithoutAValue() {
    Fixture f;
    CoilScreen& c = f.coil();
    // The largest double is about 1.8e308, so doubling or squaring this thickness already
    // overflows to infinity.
    f.state.coilConfigProvider.set(f.coilConfig().copyWith({.insulationMm = 1e308}));
    f.settle();
    QCOMPARE(c.wireFill()->text(), QStringLiteral("\u2014"));
    // The copper fill and the resistance do not depend on the insulation, so they must still show
    // a number and a unit.
    QVERIFY(c.copperFill()->text().endsWith(QStringLiteral(" %")));
    QVERIFY(c.resistance()->text().endsWith(QStringLiteral("Ω")));
    // Now the resistance is made to overflow as well, through the end winding length that goes
    // into the wire length.
    f.state.emSolveProvider.set(f.state.emSolveProvider.value().copyWith({.endWindingLengthMultiplier = 1e308}));
    f.settle();
    QCOMPARE(c.resistance()->text(), QStringLiteral("\u2014"));
  }

  void conductorsThatDoNotFit() {
    Fixture f;
    CoilScreen& c = f.coil();
    // The starting record must fit, or the hidden banner below would prove nothing.
    QVERIFY(f.state.coilResultProvider.value().allFit);
    QVERIFY(!c.fitBanner()->isVisibleTo(&c));
    // The banner's room is kept: the inputs below it do not move as it comes
    // and goes, so repeated clicks on a stepper keep landing on it.
    QWidget* turns = c.findChild<QWidget*>(QStringLiteral("turnsPerCoil"));
    QVERIFY(turns);
    // The position is taken relative to the screen while the banner is hidden, and serves as the
    // reference for both later states.
    const QPoint at = turns->mapTo(&c, QPoint(0, 0));
    // 400 turns of 20 strands make 8000 conductors in a coil, far more than the slot can take.
    f.state.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 400, .subConductors = 20}));
    f.settle();
    QVERIFY(!f.state.coilResultProvider.value().allFit);
    QVERIFY(c.fitBanner()->isVisibleTo(&c));
    QCOMPARE(turns->mapTo(&c, QPoint(0, 0)), at);
    f.state.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 10, .subConductors = 1}));
    f.settle();
    QVERIFY(!c.fitBanner()->isVisibleTo(&c));
    QCOMPARE(turns->mapTo(&c, QPoint(0, 0)), at);
    // The state that does not fit is brought back, because the dimmed copper fill is checked for
    // that state.
    f.state.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 400, .subConductors = 20}));
    f.settle();
    QCOMPARE(c.copperFill()->palette().color(QPalette::WindowText), AppColors::textDim());
    QVERIFY(c.caption()->text().endsWith(QStringLiteral(" mm bare")));
  }

  void screenshots() {
    // The name alone need not be unique: coil_default occurs twice, and the theme in the file name
    // keeps the two images apart.
    struct Case {
      const char* name;
      ThemeMode mode;
      QSize size;
      int tab;
      std::function<void(Fixture&)> setUp;
    };
    // The inner lambda takes v by value because it runs long after view() has returned; a
    // reference would be dangling by then.
    auto view = [](WindingView v) { return [v](Fixture& f) { f.state.windingViewProvider.set(v); }; };
    const std::vector<Case> cases = {
        {.name = "winding_radial",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp = view(WindingView::radial)},
        {.name = "winding_linear",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp = view(WindingView::linear)},
        {.name = "winding_kw",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp = view(WindingView::factor)},
        {.name = "winding_mmf",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp = view(WindingView::harmonics)},
        {.name = "winding_phasors",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp = view(WindingView::phasors)},
        {.name = "winding_12s10p_paths",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               // Five pole pairs are 10 poles, hence 12s10p in the name. The geometry is set first
               // and the winding record is then changed on top of it.
               f.geometry(12, 5);
               f.state.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1, .parallelPaths = 2}));
             }},
        {.name = "winding_phase_b_hidden",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               // Phases are numbered from 0, so leaving out 1 hides the second one, B.
               f.state.windingConfigProvider.set(f.windingConfig().copyWith({.visiblePhases = OrderedIntSet{0, 2}}));
             }},
        {.name = "winding_single_banner",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               f.state.windingConfigProvider.set(
                   f.windingConfig().copyWith({.coilPitch = 5, .layers = WindingLayers::single}));
             }},
        {.name = "winding_infeasible",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 1,
         .setUp = [](Fixture& f) { f.geometry(7, 3); }},
        {.name = "winding_radial_narrow",
         .mode = ThemeMode::light,
         .size = {600, 900},
         .tab = 1,
         .setUp = view(WindingView::radial)},
        {.name = "coil_default", .mode = ThemeMode::dark, .size = {1280, 800}, .tab = 2, .setUp = [](Fixture&) {}},
        {.name = "coil_default", .mode = ThemeMode::light, .size = {1280, 800}, .tab = 2, .setUp = [](Fixture&) {}},
        {.name = "coil_no_fit",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 2,
         .setUp = [](Fixture& f) { f.state.coilConfigProvider.set(f.coilConfig().copyWith({.turnsPerCoil = 90})); }},
        {.name = "coil_metric_aluminium",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 2,
         .setUp =
             [](Fixture& f) {
               f.state.coilConfigProvider.set(f.coilConfig().copyWith({.unit = ConductorUnit::metric}));
               f.state.machineMaterialsProvider.set(
                   f.state.machineMaterialsProvider.value().copyWith({.windingKey = "aluminum"}));
             }},
        {.name = "coil_narrow", .mode = ThemeMode::dark, .size = {600, 900}, .tab = 2, .setUp = [](Fixture&) {}},
        {.name = "coil_no_value",
         .mode = ThemeMode::light,
         .size = {600, 900},
         .tab = 2,
         .setUp =
             [](Fixture& f) {
               // The same two overflows as in readoutsWithoutAValue, here to show how the dashes
               // look on the page.
               f.state.coilConfigProvider.set(f.coilConfig().copyWith({.insulationMm = 1e308}));
               f.state.emSolveProvider.set(
                   f.state.emSolveProvider.value().copyWith({.endWindingLengthMultiplier = 1e308}));
             }},
    };
    // Each case gets a new window, so a view, geometry or material set by one case cannot leak
    // into the next image.
    for (const Case& c : cases) {
      Fixture f;
      f.state.themeModeProvider.set(c.mode);
      f.resize(c.size.width(), c.size.height());
      f.home().setTabIndex(c.tab);
      // The set-up runs with the tab already open, so the screen takes up the change the same way
      // as in the click tests.
      c.setUp(f);
      f.settle();
      QTest::qWait(200);  // let the toggles finish their selection animation
      const QImage image = renderWidgetImage(f.app, c.size);
      // Size and theme are part of the name, as in winding_radial_1280x800_dark.png. Two cases
      // that agree in name, size and theme would overwrite each other.
      const QString name = QStringLiteral("%1_%2x%3_%4.png")
                               .arg(QLatin1String(c.name))
                               .arg(c.size.width())
                               .arg(c.size.height())
                               .arg(c.mode == ThemeMode::dark ? "dark" : "light");
      // A failed write ends the whole test, so the cases after it leave no image.
      QVERIFY(writePng(image, QDir(artefactDir()).filePath(name)));
    }
  }
};

QTEST_MAIN(WindingCoilScreensTest)
#include "winding_coil_screens_test.moc"
