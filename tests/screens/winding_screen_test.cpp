// The Winding destination on a real state scope: the handlers by clicks,
// the steppers over lists, the refused delta, the banners, the viewer's
// height, bad values from a project, and screenshots in both themes.
#include <QAbstractButton>
#include <QTest>

#include "support/test_class.h"
#include "support/winding_coil_fixture.h"
#include "models/field_limits.h"
#include "screens/list_stepper.h"
#include "screens/winding_screen.h"
#include "theme/app_fonts.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/stepper_row.h"

namespace winding_screen_test {
namespace {

using namespace corvane;
using corvane::testing::click;
using corvane::testing::clickSegment;
using Fixture = corvane::testing::WindingCoilWindow;

// Exercises the winding screen in a real window: a test puts a record into the design state, lets
// the window settle, clicks, and compares the record and the widgets. Clicks go through the
// screen's own handlers, while direct provider writes skip them and so can set up states that no
// click would produce. Each window test starts from a new fixture, so the order of the tests does
// not matter to the state. The final test only describes its images as a table of set-up steps and
// passes it on to a shared writer.
class WindingScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The fonts have to be there before the first window is built, since the positions and sizes of
  // widgets depend on text widths.
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void pathsByClicks() {
    Fixture f;
    f.geometry(24, 2);  // double layer carries 1, 2, 4 paths
    WindingScreen& s = f.winding();
    // The count and the shown paths are set together, so that path 0 is hidden and path 1 shown
    // when the stepper is used.
    f.state.design.windingConfigProvider.set(
        f.windingConfig().copyWith({.parallelPaths = 2, .visibleParallelPaths = OrderedIntSet{1}}));
    f.settle();
    QCOMPARE(int(s.pathChips().size()), 2);
    // From 2 the next entry in the list 1, 2, 4 is 4; there is no stop at 3.
    click(s.pathStepper()->plusButton());
    QCOMPARE(f.windingConfig().parallelPaths, 4);
    // Paths that did not exist before are added as shown, which gives 2 and 3 next to the old 1.
    // The hidden path 0 is not brought back.
    QCOMPARE(f.windingConfig().visibleParallelPaths, (OrderedIntSet{1, 2, 3}));
    QCOMPARE(int(s.pathChips().size()), 4);
    QVERIFY(!s.pathChips()[0]->isSelected() && s.pathChips()[3]->isSelected());
    // Down to one path: every path is shown again.
    click(s.pathStepper()->minusButton());
    // On the way down from 4 to 2 to 1 the shown set loses the paths that vanish: {1, 2, 3}, then
    // {1}, then empty.
    click(s.pathStepper()->minusButton());
    QCOMPARE(f.windingConfig().parallelPaths, 1);
    QCOMPARE(f.windingConfig().visibleParallelPaths, OrderedIntSet{});
    // One path is the first entry of the list, so the minus button has nowhere to go and is
    // disabled.
    QVERIFY(!s.pathStepper()->minusButton()->isEnabled());
    // Two paths, the only shown one switched off: all chips light.
    click(s.pathStepper()->plusButton());
    f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.visibleParallelPaths = OrderedIntSet{0}}));
    f.settle();
    // Taking 0 out of {0} would leave nothing to draw. The empty set is read as every path
    // instead, so both chips are lit after the click.
    click(s.pathChips()[0]);
    QCOMPARE(f.windingConfig().visibleParallelPaths, OrderedIntSet{});
    QVERIFY(s.pathChips()[0]->isSelected() && s.pathChips()[1]->isSelected());
  }

  // A path count that never passed a file's check (a record made in code)
  // makes no more chips or list entries than the largest count a design
  // can hold.
  void uncheckedPathCountsSizeNothing() {
    // A default record shows every path, so resolving it would list one entry for each path of the
    // count. With the largest int that would exhaust memory, so the size must stop at the field's
    // limit.
    QCOMPARE(WindingConfig{}.resolvedVisibleParallelPaths(2147483647).size(),
             static_cast<std::size_t>(field_limits::kParallelPaths.max));
    Fixture f;
    f.geometry(24, 2);
    WindingScreen& s = f.winding();
    // The second value is the largest int, where even adding 1 to the count would overflow. Both
    // go through the whole screen and not just the record.
    for (int count : {100000, 2147483647}) {
      f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.parallelPaths = count}));
      f.settle();
      // There is one chip for each path up to the limit, so a huge count costs no more widgets
      // than the largest permitted one.
      QCOMPARE(int(s.pathChips().size()), static_cast<int>(field_limits::kParallelPaths.max));
    }
  }

  void layersByClicks() {
    Fixture f;
    f.geometry(12, 2);  // double 1, 2, 4; single 1, 2
    WindingScreen& s = f.winding();
    f.state.design.windingConfigProvider.set(
        f.windingConfig().copyWith({.parallelPaths = 4, .visibleParallelPaths = OrderedIntSet{1, 3}}));
    f.settle();
    // Segment 0 stands for a single layer. The click changes four things in one edit: the layers,
    // the path count, the shown paths and the pitch.
    clickSegment(s.layersToggle(), 0);
    QCOMPARE(f.windingConfig().layers, WindingLayers::single);
    // A single layer allows 1 or 2 paths here, so 4 comes down to 2, and shown path 3 goes with
    // it.
    QCOMPARE(f.windingConfig().parallelPaths, 2);
    QCOMPARE(f.windingConfig().visibleParallelPaths, OrderedIntSet{1});
    // The second argument is the number of poles, twice the 2 pole pairs given to geometry().
    QCOMPARE(f.windingConfig().coilPitch, singleLayerPitch(12, 4));
    // A single layer offers only certain pitches, so the list stepper replaces the range stepper.
    // Just one of the two may be shown.
    QVERIFY(s.listedPitchStepper()->isVisibleTo(&s));
    QVERIFY(!s.pitchStepper()->isVisibleTo(&s));
  }

  void pitchSteppers() {
    Fixture f;
    f.geometry(12, 2);
    WindingScreen& s = f.winding();
    // Double layer, 12 slots: 1..6, clamped by the stepper.
    f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 6}));
    f.settle();
    // At the limit the button still accepts the click, but the stored pitch does not move. The
    // same holds for minus at 1.
    click(s.pitchStepper()->plusButton());
    QCOMPARE(f.windingConfig().coilPitch, 6);
    f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
    f.settle();
    click(s.pitchStepper()->minusButton());
    QCOMPARE(f.windingConfig().coilPitch, 1);
    // A stored pitch off the single-layer list shows the option below it.
    ListStepper stepper(QStringLiteral("Coil pitch (slots)"));
    int chosen = -1;
    // The pitch 4 is not on the list, so the stepper stands on 3. Stepping starts from the option
    // shown and not from the stored 4.
    stepper.setState(4, {1, 3, 5}, [&](int v) { chosen = v; });
    QCOMPARE(stepper.shownValue(), 3);
    stepper.minusButton()->click();
    QCOMPARE(chosen, 1);
    // The callback writes only to chosen, so the stepper was not moved by the minus click. It
    // still stands on 3, and the next option up is 5.
    stepper.plusButton()->click();
    QCOMPARE(chosen, 5);
    stepper.setState(0, {1, 3, 5}, [&](int v) { chosen = v; });
    QCOMPARE(stepper.shownValue(), 1);
    // With 0 stored the first option is shown, so there is no lower one and minus is off.
    QVERIFY(!stepper.minusButton()->isEnabled());
  }

  void deltaIsRefusedTwice() {
    Fixture f;
    WindingScreen& s = f.winding();
    // Kept as a copy, because the record behind windingConfig() can change with each click.
    const WindingConfig before = f.windingConfig();
    clickSegment(s.connectionToggle(), 1);
    SnackBarView* first = SnackBar::current(&s);
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("Delta (\u0394) connection is not available yet \u2014 using star (Y)."));
    // A second try must bring the message again and leave the record alone, as the first one did.
    clickSegment(s.connectionToggle(), 1);
    QCOMPARE(SnackBar::current(&s)->text(), first->text());
    QCOMPARE(f.windingConfig(), before);
    // A project holding delta shows it until Star is chosen.
    f.state.design.windingConfigProvider.set(before.copyWith({.connection = WindingConnection::delta}));
    f.settle();
    // The toggle reports what is stored, even a connection it would not let the user choose.
    QCOMPARE(qobject_cast<SegmentedToggleBase*>(s.connectionToggle())->selectedIndex(), 1);
    clickSegment(s.connectionToggle(), 0);
    QCOMPARE(f.windingConfig().connection, WindingConnection::wye);
  }

  void infeasibleAndSingleLayerBanners() {
    Fixture f;
    WindingScreen& s = f.winding();
    f.geometry(12, 3);  // 12 slots, 6 poles: no balanced winding? computed by the layout
    // The layout decides whether 12 slots and 6 poles can work, and the banner only has to say the
    // same.
    const bool feasible = f.state.design.windingLayoutProvider.value().feasible;
    QCOMPARE(s.infeasibleBanner()->isVisible(), !feasible);
    // Seven slots do not divide by three phases, so no balanced winding exists and the content has
    // to give way to the banner.
    f.geometry(7, 3);
    QVERIFY(!f.state.design.windingLayoutProvider.value().feasible);
    QVERIFY(s.infeasibleBanner()->isVisible());
    QVERIFY(!s.content()->isVisible());
    // Back at a feasible geometry the content must return by itself, without the tab being opened
    // again.
    f.geometry(24, 2);
    QVERIFY(s.content()->isVisible());
    // The pitch and layers are written as a pair to the provider. The layers toggle would pick its
    // own pitch and so would not leave 5 in place.
    f.state.design.windingConfigProvider.set(
        f.windingConfig().copyWith({.coilPitch = 5, .layers = WindingLayers::single}));
    f.settle();
    // The banner shows exactly when the layout reports that the pitch does not suit a single
    // layer.
    QCOMPARE(s.singleLayerBanner()->isVisibleTo(&s), !f.state.design.windingLayoutProvider.value().singleLayerPitchOk);
  }

  void viewerFollowsTheWindowHeight() {
    QCOMPARE(WindingScreen::viewerHeight(600), 320);
    QCOMPARE(WindingScreen::viewerHeight(1000), 400);
    Fixture f;
    // The size is set before the page is opened, so the height read below comes from a page laid
    // out for 1000.
    f.resize(1280, 1000);
    QCOMPARE(f.winding().viewerBox()->height(), 400);
  }

  void badProjectValues() {
    Fixture f;
    WindingScreen& s = f.winding();
    // None of these has to be feasible: a pitch of 0, 7 paths, and a shown index 9 although the
    // paths end at 6.
    f.state.design.windingConfigProvider.set(
        f.windingConfig().copyWith({.coilPitch = 0, .parallelPaths = 7, .visibleParallelPaths = OrderedIntSet{9, 1}}));
    f.settle();
    QCOMPARE(int(s.pathChips().size()), 7);  // the chips follow the stored count
    // The stepper shows a feasible count no larger than the stored one, while the chips above
    // follow the raw 7.
    QVERIFY(s.pathStepper()->shownValue() <= 7);
    for (WindingView v : {WindingView::radial, WindingView::linear, WindingView::factor, WindingView::harmonics,
                          WindingView::phasors}) {
      f.state.design.windingViewProvider.set(v);
      f.settle();
      // The check is that painting finishes and yields an image; what is in it is not compared.
      QVERIFY(!renderWidgetImage(s, QSize(600, 800)).isNull());
    }
    // Nothing was written by drawing it.
    QCOMPARE(f.windingConfig().parallelPaths, 7);
  }

  void screenshots() {
    // v is captured by value because the returned lambda is called later, when this call is long
    // over.
    auto view = [](WindingView v) { return [v](Fixture& f) { f.state.design.windingViewProvider.set(v); }; };
    // Three pole pairs give 36 slots and 6 poles, that is 6 slots to a pole. Four of the cases
    // share this set-up and differ only in theme and size.
    auto linear36 = [](Fixture& f) {
      f.geometry(36, 3);
      f.state.design.windingViewProvider.set(WindingView::linear);
    };
    const std::vector<corvane::testing::WindingCoilShot> cases = {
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
        // 36 slots: the slot table's cells are narrow, and every phase is labelled.
        {.name = "winding_linear_36s_dark", .mode = ThemeMode::dark, .size = {1280, 800}, .tab = 1, .setUp = linear36},
        {.name = "winding_linear_36s_light",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 1,
         .setUp = linear36},
        {.name = "winding_linear_36s_narrow_dark",
         .mode = ThemeMode::dark,
         .size = {780, 700},
         .tab = 1,
         .setUp = linear36},
        {.name = "winding_linear_36s_narrow_light",
         .mode = ThemeMode::light,
         .size = {780, 700},
         .tab = 1,
         .setUp = linear36},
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
        {.name = "winding_mmf_24s22p_dark",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               // Eleven pole pairs are 22 poles. A pole then spans 24/22, about 1.09 slots, so a
               // coil pitch of 1 is the nearest whole step.
               f.geometry(24, 11);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
        {.name = "winding_mmf_24s22p_narrow_dark",
         .mode = ThemeMode::dark,
         .size = {780, 700},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               // The same winding as in the wide shot, in a window of 780 by 700, where the
               // harmonics have less room.
               f.geometry(24, 11);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
        {.name = "winding_mmf_24s22p_light",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               f.geometry(24, 11);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
        {.name = "winding_mmf_24s22p_narrow_light",
         .mode = ThemeMode::light,
         .size = {780, 700},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               f.geometry(24, 11);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
        {.name = "winding_mmf_12s10p_dark",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               // Twelve slots and 10 poles give 1.2 slots to a pole, so the pitch is again 1. It
               // is written after the geometry, on top of the record as it then stands.
               f.geometry(12, 5);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
        {.name = "winding_mmf_12s10p_narrow_dark",
         .mode = ThemeMode::dark,
         .size = {780, 700},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               f.geometry(12, 5);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
        {.name = "winding_mmf_12s10p_light",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               f.geometry(12, 5);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
        {.name = "winding_mmf_12s10p_narrow_light",
         .mode = ThemeMode::light,
         .size = {780, 700},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               f.geometry(12, 5);
               f.state.design.windingConfigProvider.set(f.windingConfig().copyWith({.coilPitch = 1}));
               f.state.design.windingViewProvider.set(WindingView::harmonics);
             }},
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
               f.geometry(12, 5);
               // The view is not set here, so this image shows the two paths in the view a new
               // window starts with.
               f.state.design.windingConfigProvider.set(
                   f.windingConfig().copyWith({.coilPitch = 1, .parallelPaths = 2}));
             }},
        {.name = "winding_phase_b_hidden",
         .mode = ThemeMode::light,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               // Index 1 is the phase left out, and the others stay shown.
               f.state.design.windingConfigProvider.set(
                   f.windingConfig().copyWith({.visiblePhases = OrderedIntSet{0, 2}}));
             }},
        {.name = "winding_single_banner",
         .mode = ThemeMode::dark,
         .size = {1280, 800},
         .tab = 1,
         .setUp =
             [](Fixture& f) {
               // The pitch is set past the layers toggle, which would have replaced it, so that
               // the banner has something to report.
               f.state.design.windingConfigProvider.set(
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
    };
    // The cases are only descriptions up to this point; building the windows and saving the images
    // is left to the shared writer.
    corvane::testing::writeWindingCoilScreenshots(cases);
  }
};

CORVANE_TEST_CLASS(WindingScreenTest)

}  // namespace
}  // namespace winding_screen_test
#include "winding_screen_test.moc"
