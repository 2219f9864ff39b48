// The Geometry destination on a real state scope: the page toggle, the
// topology's field sets, the outer-rotor bore and tooth-depth edits, the
// derived coil pitch, the skew rows and the sector picker's clamp, dropdowns
// whose stored value is not listed, banners and report icons for an invalid
// geometry, the viewer's size rule at the desktop breakpoint, the motor
// preview's figures and zoom, and screenshots in both themes.
#include <limits>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/dialog_env.h"

#include "support/app_window.h"
#include "support/machine_geometries.h"
#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/geometry_screen.h"
#include "screens/geometry_viewer.h"
#include "screens/home_screen.h"
#include "support/test_class.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/painters/geometry_radial_painter.h"
#include "widgets/painters/image_render.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/views/motor_preview_panel.h"
#include "widgets/chrome/nav_rail.h"
#include "widgets/painters/painter.h"
#include "widgets/painters/painter_host.h"
#include "widgets/forms/param_slider.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/views/zoomable_view.h"
#include "models/number_text.h"
#include "logic/design_calculations.h"
#include "logic/winding_logic.h"

namespace geometry_screen_test {
namespace {

using namespace corvane;
using corvane::testing::ScriptedRunner;

// Works the Geometry screen in a whole main window and checks that the stored geometry, the form,
// the drawings and the preview panel agree. Values enter in two ways: set() and view() write the
// state cells directly, which also reaches values the form would refuse, while type(), clicks and
// key presses take the user's path through the widgets. The three helpers end in settle(), so
// layout and text have caught up before the next check; a test that writes a cell or presses a key
// itself has to settle on its own. g() hands out a reference, so tests copy the geometry before
// changing it and give it back through set().
struct Fixture : corvane::testing::AppWindow {
  HomeScreen& home() { return *app.home(); }
  GeometryScreen& screen() { return *qobject_cast<GeometryScreen*>(home().pages()->widget(0)); }
  MotorPreviewPanel& preview() { return *home().previewSlot()->findChild<MotorPreviewPanel*>(); }
  const Geometry& g() { return state.design.geometryProvider.value(); }
  void set(const Geometry& g) {
    state.design.geometryProvider.update(g);
    settle();
  }
  void view(GeometryView v) {
    state.design.geometryViewProvider.set(v);
    settle();
  }
  // Types `text` into the field's editor and presses Enter.
  void type(const QString& label, const QString& text) {
    NumberField* f = screen().numberField(label);
    // A label that numberField() does not find comes back as null. The check then records the
    // failure and leaves this helper, not the test that called it.
    QVERIFY2(f, qPrintable(label));
    NumberEditorSheet* sheet = f->openEditor();
    // The typed text has to replace what the field held and not add to it: with a tooth depth of
    // 20 stored, typing 25 must give 25.0.
    QTest::keyClicks(sheet->editor(), text);
    QTest::keyClick(sheet->editor(), Qt::Key_Return);
    settle();
  }
};

using corvane::testing::artefactDir;
using corvane::testing::invalidGeometry;
using corvane::testing::outerRotor;

class GeometryScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The fonts are loaded before the first window is built, because the tests below measure text:
  // whether a value fits its box and how high a wrapped banner gets.
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void toggleChoosesThePage() {
    Fixture f;
    SegmentedToggleBase* toggle = f.screen().viewToggle();
    QCOMPARE(f.screen().currentPage()->objectName(), QStringLiteral("generalPage"));
    const char* names[] = {"generalPage", "radialPage", "axialPage", "threeDPage"};
    // The index i is the segment clicked, the number of the GeometryView value and the place in
    // names, so the three orders have to match. The screen starts on page 0, so the first click is
    // a real change, and the last two steps return to pages already visited.
    for (int i : {1, 2, 3, 0, 1}) {
      QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->segmentRect(i).center());
      f.settle();
      QCOMPARE(static_cast<int>(f.state.design.geometryViewProvider.value()), i);
      QCOMPARE(f.screen().currentPage()->objectName(), QLatin1String(names[i]));
    }
    // A 3-D view plugs into its page's frame.
    auto* view = new QLabel(QStringLiteral("3d"));
    // The label is created without a parent and gets one here, after which Qt's parent ownership
    // deletes it together with the slot.
    f.screen().setThreeDView(view);
    QCOMPARE(view->parentWidget(), f.screen().threeDSlot());
  }

  void topologySwapsTheFieldSets() {
    Fixture f;
    f.view(GeometryView::radial);
    GeometryScreen& s = f.screen();
    const QStringList inner = {QStringLiteral("Outer Ø"), QStringLiteral("Inner (bore) Ø"),
                               QStringLiteral("Rotor inner Ø")};
    const QStringList outer = {QStringLiteral("Stator bore Ø"), QStringLiteral("Shaft Ø"),
                               QStringLiteral("Rotor yoke width"), QStringLiteral("Rotor outer Ø")};
    const QStringList both = {QStringLiteral("Tooth width"),
                              QStringLiteral("Tooth depth"),
                              QStringLiteral("Slot opening"),
                              QStringLiteral("Tooth tip depth"),
                              QStringLiteral("Tooth angle"),
                              QStringLiteral("Slot bottom fillet"),
                              QStringLiteral("Magnet thickness / depth"),
                              QStringLiteral("Magnet angular extent")};
    // Fields of the other topology must be absent, not merely hidden: numberField() has to return
    // null for them. The shared fields must both exist and be visible, and the calculated slot
    // bottom belongs to the outer rotor alone.
    const auto check = [&](bool isOuter) {
      for (const QString& l : inner) QVERIFY2((s.numberField(l) != nullptr) == !isOuter, qPrintable(l));
      for (const QString& l : outer) QVERIFY2((s.numberField(l) != nullptr) == isOuter, qPrintable(l));
      for (const QString& l : both) QVERIFY2(s.numberField(l) && s.numberField(l)->isVisible(), qPrintable(l));
      QCOMPARE(s.readout(QStringLiteral("Slot bottom Ø (calc.)")) != nullptr, isOuter);
      QVERIFY(s.reductionSlider()->isVisible());
    };
    check(false);
    const double statorOuter = f.g().statorOuterDmm;
    QTest::keyClick(s.dropdown(QStringLiteral("Topology")), Qt::Key_Down);  // "Outer Rotor", at once
    f.settle();
    QCOMPARE(f.g().topology, MotorTopology::outerRotor);
    check(true);
    QCOMPARE(f.g().statorOuterDmm, statorOuter);  // the other topology's values stay
    QTest::keyClick(s.dropdown(QStringLiteral("Topology")), Qt::Key_Up);
    f.settle();
    check(false);
  }

  // With an outer rotor, the geometry stores the slot bottom in statorInnerDmm, and the bore field
  // shows that diameter plus two tooth depths. Bore 100 with depth 20 gives a slot bottom of 100 -
  // 2 · 20 = 60. Depth 25 keeps the bore and moves the slot bottom to 50; bore 110 then keeps the
  // depth and moves it to 110 - 2 · 25 = 60.
  void outerRotorBoreAndToothDepth() {
    Fixture f;
    f.set(outerRotor());  // bore 100, tooth depth 20
    f.view(GeometryView::radial);
    GeometryScreen& s = f.screen();
    const auto readout = [&] { return s.readout(QStringLiteral("Slot bottom Ø (calc.)"))->value(); };
    QCOMPARE(s.numberField(QStringLiteral("Stator bore Ø"))->shownText(), QStringLiteral("100.00"));
    QCOMPARE(readout(), QStringLiteral("60.00 mm"));
    f.type(QStringLiteral("Tooth depth"), QStringLiteral("25"));
    QCOMPARE(f.g().toothDepthMm, 25.0);
    QCOMPARE(s.numberField(QStringLiteral("Stator bore Ø"))->shownText(), QStringLiteral("100.00"));
    QCOMPARE(readout(), QStringLiteral("50.00 mm"));
    f.type(QStringLiteral("Stator bore Ø"), QStringLiteral("110"));
    QCOMPARE(f.g().statorInnerDmm, 60.0);
    QCOMPARE(f.g().toothDepthMm, 25.0);
    QCOMPARE(readout(), QStringLiteral("60.00 mm"));
    // The preview names the same diameter from the stator's side: slot bottom 60 plus two tooth
    // depths of 25 is 110.
    QCOMPARE(f.preview().figure(QStringLiteral("Stator outer Ø")), QStringLiteral("110.0 mm"));
    // The stator's yoke runs down to the shaft, held in the shaft field.
    QCOMPARE(s.numberField(QStringLiteral("Shaft Ø"))->shownText(), QStringLiteral("16.00"));
    f.type(QStringLiteral("Shaft Ø"), QStringLiteral("30"));
    // Under this topology the shaft field writes rotorInnerDmm. The slot bottom must stay at 60,
    // since it depends on the bore and the tooth depth and not on the shaft.
    QCOMPARE(f.g().rotorInnerDmm, 30.0);
    QCOMPARE(f.g().statorInnerDmm, 60.0);
  }

  void slotCountAndPolesFromTheDropdowns() {
    Fixture f;
    GeometryScreen& s = f.screen();
    DropdownButton* slots = s.dropdown(QStringLiteral("Stator slots"));
    // The list runs from 6 to 96 slots in steps of 3, which makes (96 - 6) / 3 + 1 = 31 entries.
    // The same rule turns a slot count into its index further down: 36 slots is entry (36 - 6) / 3
    // = 10.
    QCOMPARE(slots->entries().size(), std::size_t(31));
    QCOMPARE(slots->entries().back().label, QStringLiteral("96 slots"));
    QCOMPARE(s.dropdown(QStringLiteral("Poles"))->entries().back().label, QStringLiteral("100 poles"));
    QCOMPARE(s.dropdown(QStringLiteral("Skew sectors"))->entries().front().label, QStringLiteral("1 sectors"));
    slots->openMenu();
    slots->menu()->actions().at((36 - 6) / 3)->trigger();
    f.settle();
    QCOMPARE(f.g().slots, 36);
    const WindingConfig& w = f.state.design.windingConfigProvider.value();
    // Choosing a slot count has to rewrite the winding as well. The coil pitch is compared with
    // the one derived from 36 slots, the stored pole pairs and the stored number of layers.
    QCOMPARE(w.coilPitch, derivedCoilPitch(36, f.g().polePairs, w.layers));
    // The caption counts poles, not pole pairs, and q is the slots per pole and phase: 36 / (3 ·
    // 4) = 3.00. For the 12 slots and 12 poles below it is 12 / (3 · 12) = 0.33.
    QCOMPARE(s.radialViewer()->caption(), QStringLiteral("36S/4P · q=3.00"));

    // 12 slots with 6 pole pairs: no feasible winding, said on General.
    Geometry g = f.g();
    g.slots = 12;
    g.polePairs = 6;
    f.set(g);
    // A geometry without a feasible winding still passes validationError(). The infeasible line is
    // therefore a report of its own, separate from the warning banner.
    QVERIFY(!f.g().validationError());
    QVERIFY(s.infeasibleLine()->isVisible());
    QCOMPARE(s.infeasibleText()->text(), QStringLiteral("No feasible 3-phase winding for 12S/12P."));
    QCOMPARE(s.radialViewer()->caption(), QStringLiteral("12S/12P · q=0.33"));
    // Not while the geometry is otherwise invalid.
    g.toothWidthMm = -1;
    f.set(g);
    QVERIFY(!s.infeasibleLine()->isVisible());
  }

  void valuesOutsideTheListsShowNoEntry() {
    struct Case {
      const char* label;
      Geometry g;
      int index;
      const char* shown;
    };
    // These values go straight into the state cell, because the dropdowns do not offer them: 100
    // slots lies past the last entry of 96, and 60 pole pairs are 120 poles where the list ends at
    // 100.
    Geometry slots100;
    slots100.slots = 100;
    Geometry poles60;
    poles60.polePairs = 60;
    Geometry ipm;
    ipm.magnetType = MagnetType::ipm;
    Geometry skew20;
    skew20.skewSectors = 20;
    // A value that is not listed must give index -1 and an empty text, not the nearest entry. IPM
    // is listed at index 3, so a stored IPM is shown even though it cannot be picked. The last
    // case goes back to a listed value, to show that the selection returns: 24 slots is entry (24
    // - 6) / 3 = 6.
    const Case cases[] = {
        {.label = "Stator slots", .g = slots100, .index = -1, .shown = ""},
        {.label = "Poles", .g = poles60, .index = -1, .shown = ""},
        {.label = "Magnet type", .g = ipm, .index = 3, .shown = "IPM — Coming soon"},
        {.label = "Skew sectors", .g = skew20, .index = -1, .shown = ""},
        {.label = "Stator slots", .g = Geometry{}, .index = 6, .shown = "24 slots"},
    };
    Fixture f;
    for (const Case& c : cases) {
      f.set(c.g);
      DropdownButton* d = f.screen().dropdown(QString::fromUtf8(c.label));
      QCOMPARE(d->selectedIndex(), c.index);
      QCOMPARE(d->shownText(), QString::fromUtf8(c.shown));
    }
    // IPM and SynRM cannot be chosen.
    DropdownButton* magnets = f.screen().dropdown(QStringLiteral("Magnet type"));
    f.set(Geometry{});
    magnets->openMenu();
    QVERIFY(!magnets->menu()->actions().at(3)->isEnabled());
    QVERIFY(!magnets->menu()->actions().at(4)->isEnabled());
    // Triggering a disabled QAction does nothing, so the entry chosen right after it is the one
    // that must end up stored.
    magnets->menu()->actions().at(4)->trigger();
    magnets->menu()->actions().at(0)->trigger();
    f.settle();
    QCOMPARE(f.g().magnetType, MagnetType::breadloaf);
  }

  void skewRowsAndTheSectorPicker() {
    Fixture f;
    GeometryScreen& s = f.screen();
    QVERIFY(s.skewHint()->isVisible());
    // With one sector there is nothing to set an angle between, so the field does not exist and
    // the hint stands in its place. It has to appear once the count rises, or type() below would
    // not find it.
    QVERIFY(!s.numberField(QStringLiteral("Angle between sectors")));
    QTest::keyClick(s.dropdown(QStringLiteral("Skew sectors")), Qt::Key_Down);
    QTest::keyClick(s.dropdown(QStringLiteral("Skew sectors")), Qt::Key_Down);  // 3 sectors
    f.settle();
    QCOMPARE(f.g().skewSectors, 3);
    f.type(QStringLiteral("Angle between sectors"), QStringLiteral("10"));
    QVERIFY(!s.skewHint()->isVisible());
    // The offsets are centred on zero: sector i of n lies at (i - (n - 1) / 2) · angle, with i
    // counted from 0. For three sectors 10° apart that is -10°, 0° and 10°.
    QCOMPARE(s.skewOffsets()->text(), QStringLiteral("Sector offsets: -10.0°, 0.0°, 10.0°"));
    f.view(GeometryView::radial);
    // This pointer is used to the end of the test while the sector count changes, so the screen
    // has to refill or hide this one picker and not build a new one.
    DropdownButton* picker = s.sectorPicker();
    QVERIFY(picker->isVisible());
    QStringList labels;
    for (const DropdownEntry& e : picker->entries()) labels << e.label;
    QCOMPARE(labels, (QStringList{QStringLiteral("Sector 1 (-10.0 elec°)"), QStringLiteral("Sector 2 (0.0 elec°)"),
                                  QStringLiteral("Sector 3 (10.0 elec°)")}));
    picker->openMenu();
    picker->menu()->actions().at(2)->trigger();
    f.settle();
    // The preview cell counts from 0, so Sector 3 is stored as 2.
    QCOMPARE(f.state.design.geometrySkewPreviewProvider.value(), 2);

    // Preview sector 5 while the count drops from 6 to 3: Sector 3 shows, the cell keeps 5.
    Geometry g = f.g();
    g.skewSectors = 6;
    f.set(g);
    // Index 5 is the last of six sectors. With three left the highest index is 2, so picker and
    // drawing must both fall back to Sector 3. The clamp applies to what is shown; the cell itself
    // is not rewritten.
    f.state.design.geometrySkewPreviewProvider.set(5);
    g.skewSectors = 3;
    f.set(g);
    QCOMPARE(picker->shownText(), QStringLiteral("Sector 3 (10.0 elec°)"));
    QCOMPARE(f.state.design.geometrySkewPreviewProvider.value(), 5);
    // The painter is asked directly, because the picker's text does not prove which sector is
    // drawn. The cast gives null for another kind of painter, hence the check before it is used.
    const auto* drawn = dynamic_cast<const GeometryRadialPainter*>(s.radialViewer()->drawing()->painter().get());
    QVERIFY(drawn);
    QCOMPARE(drawn->drawnSector(), 2);
    // One sector: no picker.
    g.skewSectors = 1;
    f.set(g);
    QVERIFY(!picker->isVisible());
  }

  void invalidGeometryIsStoredAndReported() {
    Fixture f;
    GeometryScreen& s = f.screen();
    // Where a field of each page sits on screen: a banner that comes or goes
    // must not move it (the next click would miss it).
    struct Spot {
      GeometryView view;
      const char* label;
    };
    const Spot spots[] = {{GeometryView::general, "Airgap"},
                          {GeometryView::radial, "Tooth width"},
                          {GeometryView::axial, "Stack length"}};
    // Shows each page before measuring it, since a page that is not on screen need not be laid
    // out. A missing field is entered as (-1, -1), so the lists keep the same length and order.
    // The window is left on the axial page, which is why the general page is selected again before
    // the next entry is typed.
    auto places = [&] {
      std::vector<QPoint> at;
      for (const Spot& p : spots) {
        f.view(p.view);
        NumberField* field = s.numberField(QString::fromLatin1(p.label));
        at.push_back(field ? field->mapTo(&s, QPoint(0, 0)) : QPoint(-1, -1));
      }
      return at;
    };
    const std::vector<QPoint> valid = places();
    f.view(GeometryView::general);
    // A length no machine has is refused by its field, which says what it takes.
    f.type(QStringLiteral("Airgap"), QStringLiteral("-1"));
    // The refused entry must leave the stored airgap at its default; the editor stays open and
    // carries the reason.
    QCOMPARE(f.g().airgapMm, Geometry{}.airgapMm);
    NumberEditorSheet* refused = s.numberField(QStringLiteral("Airgap"))->openSheet();
    QVERIFY(refused && refused->isVisible());
    QCOMPARE(refused->note(), QStringLiteral("Must be from 0.001 to 100000 mm (it is -1)"));
    // The refused editor is still open at this point, so it is closed before type() opens one for
    // the next value.
    refused->dismiss();
    f.settle();
    // A length that does not fit the rest of the machine is held, and the
    // banners say why.
    f.type(QStringLiteral("Airgap"), QStringLiteral("30"));
    QCOMPARE(f.g().airgapMm, 30.0);
    QCOMPARE(places(), valid);
    const QString message = QString::fromStdString(*f.g().validationError());
    QCOMPARE(message, QStringLiteral("Airgap exceeds bore radius"));
    struct Page {
      GeometryView view;
      BannerMessage* banner;
    };
    for (const Page& p : {Page{GeometryView::general, s.generalBanner()}, Page{GeometryView::radial, s.radialBanner()},
                          Page{GeometryView::axial, s.axialBanner()}}) {
      f.view(p.view);
      QVERIFY(p.banner->isVisible());
      QCOMPARE(p.banner->text(), message);
      QVERIFY(p.banner->isWarning());
    }
    // Slots and poles are not what is wrong here, so the captions go on showing them with q = 24 /
    // (3 · 4) = 2.00, while the icon marks the drawing as invalid.
    for (GeometryViewer* v : {s.radialViewer(), s.axialViewer()}) {
      QVERIFY(v->showsReportIcon());
      QCOMPARE(v->caption(), QStringLiteral("24S/4P · q=2.00"));
    }
    QVERIFY(f.preview().showsInvalid());
    QCOMPARE(f.preview().figure(QStringLiteral("Airgap")), QStringLiteral("30.00 mm"));
    // The design's own values stay; its mass, which it does not have, is a dash.
    QCOMPARE(f.preview().figure(QStringLiteral("Total mass")), QStringLiteral("\u2014"));
    // Back to valid: banners go, drawings return.
    f.view(GeometryView::general);
    f.type(QStringLiteral("Airgap"), QStringLiteral("0.8"));
    QVERIFY(!s.axialBanner()->isVisible());
    QCOMPARE(places(), valid);
    QVERIFY(!s.axialViewer()->showsReportIcon());
    QVERIFY(!f.preview().showsInvalid());
  }

  // The warning banner takes no room while the geometry is valid (the first
  // card starts at the list's inset); when it shows, the page makes room for
  // it under the list: it is opaque, outside what the list shows, so no form
  // row is ever under it, the rows on screen stay where they were, and the
  // page's last field scrolls into view above it, in both widths and themes.
  void bannerNeverCoversAFormRow() {
    // A window 780 px wide lies below the 820 px breakpoint and gets the narrow layout, and 1280
    // px gets the wide one. Each combination starts with its own window, so the positions recorded
    // for the valid geometry belong to that size and theme.
    for (const bool light : {false, true}) {
      for (const QSize size : {QSize(1280, 800), QSize(780, 700)}) {
        Fixture f;
        f.resize(size.width(), size.height());
        if (light) f.state.session.themeModeProvider.set(ThemeMode::light);
        GeometryScreen& s = f.screen();
        f.view(GeometryView::general);
        auto* general = s.findChild<QScrollArea*>(QStringLiteral("generalList"));
        QVERIFY(general);
        auto* card = general->widget()->findChild<QWidget*>(QStringLiteral("sectionCard"));
        QVERIFY(card);
        // A hidden banner that still held its room would push this card below the list's inset of
        // 8 px.
        QCOMPARE(card->mapTo(general->viewport(), QPoint(0, 0)).y(), 8);
        struct Page {
          GeometryView view;
          BannerMessage* banner;
          const char* lastField;
        };
        const Page pages[] = {{GeometryView::general, s.generalBanner(), "Airgap"},
                              {GeometryView::radial, s.radialBanner(), "Magnet angular extent"},
                              {GeometryView::axial, s.axialBanner(), "End-winding extension"}};
        // Where every row is on screen while the geometry is valid, and how
        // tall each page's list is then.
        std::vector<std::vector<QPoint>> rows;
        std::vector<int> lists;
        for (const Page& p : pages) {
          // A page has to be shown to be measured: isVisible() is false for widgets on the other
          // pages, which keeps their lists and rows out of the record. rows and lists are filled
          // in the order of pages, so index k means the same page in all three.
          f.view(p.view);
          int list = 0;
          for (QScrollArea* a : s.findChildren<QScrollArea*>())
            if (a->isVisible()) list = a->height();
          lists.push_back(list);
          std::vector<QPoint> at;
          for (NumberField* field : s.findChildren<NumberField*>())
            if (field->isVisible()) at.push_back(field->mapTo(&s, QPoint(0, 0)));
          rows.push_back(at);
        }
        f.set(invalidGeometry());
        for (std::size_t k = 0; k < std::size(pages); ++k) {
          const Page& p = pages[k];
          f.view(p.view);
          QVERIFY(p.banner->isVisible());
          QScrollArea* area = nullptr;
          for (QScrollArea* a : s.findChildren<QScrollArea*>())
            if (a->isVisible() && a->widget()->isAncestorOf(s.numberField(QString::fromLatin1(p.lastField)))) area = a;
          QVERIFY(area);
          QWidget* viewport = area->viewport();
          // If the banner were inside the viewport, it would scroll with the rows and could lie
          // over them.
          QVERIFY(!viewport->isAncestorOf(p.banner));
          // Both rectangles are converted to the screen's coordinates, as they have different
          // parents and could not be compared otherwise.
          const QRect banner(p.banner->mapTo(&s, QPoint(0, 0)), p.banner->size());
          const QRect shown(viewport->mapTo(&s, QPoint(0, 0)), viewport->size());
          QVERIFY2(!banner.intersects(shown), p.lastField);
          QVERIFY(banner.bottom() <= s.height());
          // Tall enough for its text at the width it has (its wrapped text's
          // size hint is taken at another width).
          QVERIFY(banner.height() >= p.banner->heightForWidth(banner.width()));
          // No visible part of any row lies under the banner.
          for (NumberField* field : s.findChildren<NumberField*>()) {
            if (!field->isVisible()) continue;
            // The row is first cut to the part the viewport shows. A row scrolled out of sight may
            // have coordinates below the list, where the banner is, without being covered by it.
            const QRect row(field->mapTo(&s, QPoint(0, 0)), field->size());
            QVERIFY2(!row.intersected(shown).intersects(banner), qPrintable(field->label()));
          }
          // The rows on screen did not move, wherever the list could give the
          // banner's room (a narrow page's list at its least already gets it
          // from the drawing above).
          std::vector<QPoint> at;
          for (NumberField* field : s.findChildren<NumberField*>())
            if (field->isVisible()) at.push_back(field->mapTo(&s, QPoint(0, 0)));
          // The room given up is the height of the banner's parent, which can be more than that of
          // the banner. The list pays for it down to its minimum height. As an example, with a
          // room of 60 and a minimum of 100, a list of 400 shrinks to 340 and its rows must not
          // move, while a list of 120 stops at 100 and its rows may move, as the rest comes from
          // elsewhere on the page.
          const int bannerRoom = p.banner->parentWidget()->height();
          if (lists[k] - bannerRoom >= area->minimumSizeHint().height()) QVERIFY2(at == rows[k], p.lastField);
          QCOMPARE(area->height(), std::max(area->minimumSizeHint().height(), lists[k] - bannerRoom));
          // Opaque: its fill is the same colour whatever is behind it.
          const QImage image = p.banner->grab().toImage();
          QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 3).alpha(), 255);
          // Scrolled to its end, the list must bring the page's last field clear of the banner;
          // otherwise that field could not be reached while the geometry is invalid.
          area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
          f.settle();
          NumberField* last = s.numberField(QString::fromLatin1(p.lastField));
          QVERIFY(last);
          // This is the first pixel row below the field, not its last one, so being equal to the
          // banner's top still means that they do not overlap.
          const int bottom = last->mapTo(&s, QPoint(0, last->height())).y();
          QVERIFY2(bottom <= banner.top(), p.lastField);
          if (p.view == GeometryView::radial)
            corvane::testing::screenshot(&f.app, QStringLiteral("geometry_banner_radial_%1_%2")
                                                     .arg(light ? QStringLiteral("light") : QStringLiteral("dark"))
                                                     .arg(size.width()));
          // The positions recorded for the valid geometry are those of an unscrolled list, so the
          // list goes back to the top before the next page is compared.
          area->verticalScrollBar()->setValue(0);
          f.settle();
        }
      }
    }
  }

  void radialViewerSizeAtTheBreakpoint() {
    struct Case {
      int width, height;
      bool limitedByHeight;
    };
    // 820 and 819 stand on either side of the breakpoint at the same height, so a shift of one
    // pixel in the rule shows. The wide cases are limited by the window's height and the narrow
    // ones by the width.
    for (const Case& c : {Case{820, 800, true}, Case{819, 800, false}, Case{1280, 800, true}, Case{600, 900, false},
                          Case{700, 900, false}}) {
      Fixture f;
      f.resize(c.width, c.height);
      f.view(GeometryView::radial);
      const int available = f.screen().width() - 32;
      // Narrow, the drawing is no taller than the axial page's.
      const int side = c.limitedByHeight ? std::min(available, static_cast<int>(0.45 * c.height))
                                         : std::min(available, static_cast<int>(std::lround(available / 1.8)));
      ZoomableView* z = f.screen().radialViewer()->zoomable();
      QCOMPARE(z->height(), side);
      // The height keeps the full side, but the width stops 4 px short of what is available. The
      // drawing is therefore square unless the side comes within those 4 px.
      QCOMPARE(z->width(), std::min(side, available - 4));
    }
  }

  void narrowRadialPageLeavesTheFormItsRoom() {
    // The form's scrolling column below the drawing, on the radial and on the
    // axial page of the narrow layout.
    const auto formHeight = [](Fixture& f, GeometryView v) {
      // The search starts at the page now shown, so the lists of the other pages are not measured
      // by mistake. A page without a scroll area gives -1, which the check for at least 80 px
      // turns into a failure.
      f.view(v);
      QWidget* page = f.screen().currentPage();
      QScrollArea* form = page->findChild<QScrollArea*>();
      return form ? form->height() : -1;
    };
    for (const QSize size : {QSize(700, 900), QSize(600, 900), QSize(819, 700)}) {
      Fixture f;
      f.resize(size.width(), size.height());
      const int axial = formHeight(f, GeometryView::axial);
      const int radial = formHeight(f, GeometryView::radial);
      // Comparing with the axial page alone would let both forms shrink together, so the radial
      // form also needs at least 80 px. 819 x 700 is the hardest of these sizes for it: the widest
      // narrow window, where the drawing is largest, with the least height.
      QVERIFY2(radial >= axial && radial >= 80, qPrintable(QStringLiteral("%1x%2: radial %3, axial %4")
                                                               .arg(size.width())
                                                               .arg(size.height())
                                                               .arg(radial)
                                                               .arg(axial)));
      // The drawing takes the width that remains beside nothing: the page's.
      QVERIFY(f.screen().radialViewer()->zoomable()->height() > 0);
    }
  }

  void numbersTypedAsAnEngineerTypesThem() {
    struct Case {
      const char* typed;
      double airgap;  // the stored airgap afterwards
      bool open;      // the editor still open
      QString note;
    };
    // The airgap a new design starts with. A refused entry has to leave exactly this value stored.
    const double start = Geometry{}.airgapMm;
    // A comma counts as a decimal point and an exponent is read as such, so "2.5e-1" is 0.25.
    // Anything else is refused as a whole and not stripped down to its digits. The note names each
    // foreign character once, in the order typed: "0.5 mm" gives a space and one m, and "5 cm"
    // gives a space, c and m.
    const Case cases[] = {
        {.typed = "0,5", .airgap = 0.5, .open = false, .note = {}},
        {.typed = "0.7", .airgap = 0.7, .open = false, .note = {}},
        {.typed = "1.2.3",
         .airgap = start,
         .open = true,
         .note = QStringLiteral("A number has one decimal point at most.")},
        {.typed = "mm", .airgap = start, .open = true, .note = foreignCharactersNote(QStringLiteral("m"))},
        {.typed = "2.5e-1", .airgap = 0.25, .open = false, .note = {}},
        // "1e3" was once kept as 13 and "0.5 mm" as 0.5 without a word.
        {.typed = "0.5 mm", .airgap = start, .open = true, .note = foreignCharactersNote(QStringLiteral(" m"))},
        // "5 cm" was once shown as "5" and then refused until retyped.
        {.typed = "5 cm", .airgap = start, .open = true, .note = foreignCharactersNote(QStringLiteral(" cm"))},
    };
    for (const Case& c : cases) {
      Fixture f;
      f.view(GeometryView::radial);
      NumberField* airgap = f.screen().numberField(QStringLiteral("Airgap"));
      // The editor is opened with a click on the value box, as a user does it, and then fetched
      // through openSheet().
      QTest::mouseClick(airgap->valueBox(), Qt::LeftButton);
      NumberEditorSheet* sheet = airgap->openSheet();
      QVERIFY(sheet);
      QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      f.settle();
      QCOMPARE(f.g().airgapMm, c.airgap);
      // After an accepted entry there may be no sheet left or one that is no longer visible; both
      // count as closed.
      QCOMPARE(airgap->openSheet() != nullptr && airgap->openSheet()->isVisible(), c.open);
      if (!c.open) continue;
      // The text as typed, with its reason, until it is corrected.
      QCOMPARE(airgap->openSheet()->editor()->text(), QString::fromLatin1(c.typed));
      QCOMPARE(airgap->openSheet()->note(), c.note);
      // One refused entry is followed through to its correction. Three backspaces take away "m",
      // "c" and the space, which leaves "5". The note has to vanish with the edit itself, before
      // Enter is pressed, and Enter must then store 5.0.
      if (QByteArray(c.typed) != "5 cm") continue;
      for (int k = 0; k < 3; ++k) QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
      QVERIFY(sheet->note().isEmpty());
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      f.settle();
      QCOMPARE(f.g().airgapMm, 5.0);
    }
  }

  void valueBoxesShowTheirLongestValues() {
    // The cut values met at the desk, then every field at the longest value
    // its box is made for (four whole digits with decimals, negative).
    Fixture f;
    f.set(Geometry{}.copyWith({.statorOuterDmm = 100, .magnetArcDeg = 180}));
    f.view(GeometryView::radial);
    for (const char* label : {"Outer Ø", "Magnet angular extent"}) {
      NumberField* field = f.screen().numberField(QString::fromUtf8(label));
      QVERIFY2(field, label);
      QVERIFY2(field->showsWholeText(), qPrintable(field->shownText()));
    }
    // findChildren() also returns the fields on pages that are not on screen, so their boxes are
    // measured as well.
    for (NumberField* field : f.screen().findChildren<NumberField*>()) {
      // The longest value depends on the field's decimals: with two it is -(10000 - 0.01) =
      // -9999.99, with none it is -9999. It is set on the field itself, because an editor may
      // refuse such a value, as the airgap's does with -1.
      field->setValue(-(9999 + 1 - std::pow(10.0, -field->decimals())));
      QVERIFY2(field->showsWholeText(), qPrintable(field->label() + QStringLiteral(": ") + field->shownText()));
    }
  }

  void previewFiguresAndZoom() {
    struct Case {
      int slots, polePairs;
      const char* slotsPoles;
      const char* q;
    };
    Fixture f;
    // The preview shows the number of poles, which is twice the pole pairs, and q = slots / (3 ·
    // poles). 24 slots with 8 poles give 1.00, 36 with 10 give 36 / 30 = 1.20, and 24 with 4 give
    // 2.00.
    for (const Case& c : {Case{.slots = 24, .polePairs = 4, .slotsPoles = "24S / 8P", .q = "1.00"},
                          Case{.slots = 36, .polePairs = 5, .slotsPoles = "36S / 10P", .q = "1.20"},
                          Case{.slots = 24, .polePairs = 2, .slotsPoles = "24S / 4P", .q = "2.00"}}) {
      Geometry g;
      g.slots = c.slots;
      g.polePairs = c.polePairs;
      f.set(g);
      QCOMPARE(f.preview().figure(QStringLiteral("Slots / poles")), QLatin1String(c.slotsPoles));
      QCOMPARE(f.preview().figure(QStringLiteral("q")), QLatin1String(c.q));
    }
    QCOMPARE(f.preview().figure(QStringLiteral("Topology")), QStringLiteral("Inner Rotor"));
    QCOMPARE(f.preview().figure(QStringLiteral("Stack length")), QStringLiteral("50.0 mm"));
    // The unit alone is checked: it shows that a figure stands there and not the dash, without
    // tying the test to a particular mass.
    QCOMPARE(f.preview().figure(QStringLiteral("Total mass")).right(3), QStringLiteral(" kg"));
    // A mass without a value (no stack) reads as a dash.
    f.set(Geometry{}.copyWith({.stackLengthMm = 0.0}));
    QCOMPARE(f.preview().figure(QStringLiteral("Total mass")), QStringLiteral("\u2014"));
    f.set(Geometry{});
    // The outer rotor's effective stator diameter right after the switch.
    Geometry g = f.g();
    f.set(g.copyWith({.topology = MotorTopology::outerRotor}));
    QCOMPARE(f.preview().figure(QStringLiteral("Topology")), QStringLiteral("Outer Rotor"));
    // Switching the topology leaves the inner rotor's lengths stored, so the expected text is
    // built from them: the stator's inner diameter, now the slot bottom, plus two tooth depths.
    QCOMPARE(f.preview().figure(QStringLiteral("Stator outer Ø")),
             QString::fromStdString(formatFixed(g.statorInnerDmm + 2 * g.toothDepthMm, 1)) + QStringLiteral(" mm"));
    // Zoom survives a geometry change and a skew sector; a double click resets it.
    f.set(Geometry{});
    ZoomableView* z = f.preview().viewer();
    // The zoom is set before the geometry and the preview sector change. A panel that built a new
    // viewer, or fitted the drawing again on an update, would lose the factor of 2.5.
    z->viewport().zoomAbout(QPointF(50, 50), 2.5);
    f.set(Geometry{}.copyWith({.airgapMm = 0.7}));
    f.state.design.geometrySkewPreviewProvider.set(1);
    f.settle();
    QCOMPARE(z->viewport().scale(), 2.5);
    QTest::mouseDClick(z, Qt::LeftButton, {}, QPoint(20, 20));
    // Zooming about (50, 50) also shifts the drawing, so the reset is checked as a whole and not
    // by the scale alone.
    QVERIFY(z->viewport().isIdentity());
  }

  void degenerateGeometriesNeverBreakTheScreen() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Geometry> bad;
    const auto add = [&](auto change) { corvane::testing::addOnBothRotors(bad, change); };
    add([](Geometry& g) { g.slots = 0; });
    add([](Geometry& g) { g.polePairs = 0; });
    add([](Geometry& g) { g.polePairs = -3; });
    // Twice this count, the number of poles that captions and preview show, does not fit into an
    // int.
    add([](Geometry& g) { g.polePairs = std::numeric_limits<int>::max(); });
    add([&](Geometry& g) {
      // An ordered comparison with NaN is false, so a range check written as "x < limit" lets it
      // through; it has to be caught in a different way.
      g.statorOuterDmm = nan;
      g.statorInnerDmm = nan;
      g.rotorOuterDmm = nan;
    });
    add([](Geometry& g) {
      g.statorInnerDmm = -50;
      g.rotorInnerDmm = -5;
    });
    add([](Geometry& g) { g.statorInnerDmm = 400; });  // the bore outside the stator
    add([](Geometry& g) {
      // One picker entry or one text per sector would mean more than two billion of them, so the
      // screen has to cope without walking through the full count.
      g.skewSectors = std::numeric_limits<int>::max();
      g.skewInterSectorAngleDeg = 3;
    });
    add([](Geometry& g) { g.skewSectors = -4; });
    add([](Geometry& g) {
      // The ring is made huge along with the slot count, which leaves about π · 9e6 / 3e6 = 9.4 mm
      // of bore for each slot. The case is therefore about the sheer number of slots and not about
      // slots too narrow to draw.
      g.slots = 3 * 1000 * 1000;
      g.statorOuterDmm = 1e7;
      g.statorInnerDmm = 9e6;
    });
    Fixture f;
    // The preview sector stays at the lowest int throughout, so the clamp is tried at its lower
    // end with every geometry. One window takes all the geometries in turn, so it must also
    // recover from each before the next.
    f.state.design.geometrySkewPreviewProvider.set(std::numeric_limits<int>::min());
    for (const Geometry& g : bad) {
      f.set(g);
      // Rendering the whole window makes the widgets of the shown page and the preview paint,
      // which is where a zero count or a NaN would do harm.
      for (GeometryView v : {GeometryView::general, GeometryView::radial, GeometryView::axial, GeometryView::threeD}) {
        f.view(v);
        QVERIFY(!renderWidgetImage(f.app, QSize(1280, 800)).isNull());
      }
      // The test does not assume which of these geometries are invalid. It asks the model and
      // requires the banner to agree in both directions: shown with the same text when there is an
      // error, hidden when there is none.
      const std::optional<std::string> error = g.validationError();
      f.view(GeometryView::general);
      QCOMPARE(f.screen().generalBanner()->isVisible(), error.has_value());
      if (error) {
        QCOMPARE(f.screen().generalBanner()->text(), QString::fromStdString(*error));
        QVERIFY(f.screen().radialViewer()->showsReportIcon());
        QVERIFY(f.preview().showsInvalid());
      }
    }
  }

  void screenshots() {
    // One picture: the theme, the window, the page and the state to show. sector counts from 0,
    // and editor asks for the Airgap editor to be open with a refused entry in it.
    struct Case {
      ThemeMode mode;
      QSize size;
      GeometryView view;
      Geometry geometry;
      int sector;
      bool editor;
      const char* name;
    };
    // Three sectors 10° apart lie at -10°, 0° and 10°. Sector 2 in the cases below is the last one
    // and sector 1 the middle one.
    Geometry skewed;
    skewed.skewSectors = 3;
    skewed.skewInterSectorAngleDeg = 10;
    Geometry breadloaf;
    breadloaf.magnetType = MagnetType::breadloaf;
    breadloaf.magnetReduction = 0.5;
    std::vector<Case> cases;
    // The sixteen cases are added once for each theme, 32 pictures in all. Their names are the
    // same in both rounds; the theme is added when the file is written.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      const char* t = mode == ThemeMode::dark ? "dark" : "light";
      const auto name = [t](const char* base) {
        return QStringLiteral("geometry_%1_%2.png").arg(QLatin1String(base), QLatin1String(t));
      };
      (void)name;
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::general,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = false,
                       .name = "general_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::radial,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = false,
                       .name = "radial_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::radial,
                       .geometry = skewed,
                       .sector = 2,
                       .editor = false,
                       .name = "radial_skew3_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::radial,
                       .geometry = breadloaf,
                       .sector = 0,
                       .editor = false,
                       .name = "radial_breadloaf_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::axial,
                       .geometry = skewed,
                       .sector = 0,
                       .editor = false,
                       .name = "axial_skew3_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::general,
                       .geometry = invalidGeometry(),
                       .sector = 0,
                       .editor = false,
                       .name = "general_invalid_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::radial,
                       .geometry = invalidGeometry(),
                       .sector = 0,
                       .editor = false,
                       .name = "radial_invalid_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::radial,
                       .geometry = outerRotor(),
                       .sector = 0,
                       .editor = false,
                       .name = "radial_outer_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::axial,
                       .geometry = outerRotor(),
                       .sector = 0,
                       .editor = false,
                       .name = "axial_outer_1280"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::general,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = true,
                       .name = "editor_1280"});
      // Airgap is a field of the radial page as well as of the general one, so the editor can be
      // opened here in the narrow layout too.
      cases.push_back({.mode = mode,
                       .size = {700, 900},
                       .view = GeometryView::radial,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = true,
                       .name = "editor_radial_700"});
      cases.push_back({.mode = mode,
                       .size = {700, 900},
                       .view = GeometryView::radial,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = false,
                       .name = "radial_700"});
      cases.push_back({.mode = mode,
                       .size = {1280, 800},
                       .view = GeometryView::threeD,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = false,
                       .name = "threed_1280"});
      cases.push_back({.mode = mode,
                       .size = {600, 900},
                       .view = GeometryView::general,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = false,
                       .name = "general_600"});
      cases.push_back({.mode = mode,
                       .size = {600, 900},
                       .view = GeometryView::radial,
                       .geometry = skewed,
                       .sector = 1,
                       .editor = false,
                       .name = "radial_600"});
      // 820 px is the first width that gets the wide layout, so this picture shows it at its
      // tightest.
      cases.push_back({.mode = mode,
                       .size = {820, 800},
                       .view = GeometryView::radial,
                       .geometry = Geometry{},
                       .sector = 0,
                       .editor = false,
                       .name = "radial_820"});
    }
    // A new window for each picture keeps the theme, size and open editor of one case out of the
    // next. The sector goes straight into its cell, and the view() call after it settles the
    // window for both.
    for (const Case& c : cases) {
      Fixture f;
      f.state.session.themeModeProvider.set(c.mode);
      f.resize(c.size.width(), c.size.height());
      f.set(c.geometry);
      f.state.design.geometrySkewPreviewProvider.set(c.sector);
      f.view(c.view);
      // "1.2.3" has two decimal points and is refused on Enter, so the editor stays open and the
      // picture shows it with its note. A valid number would close it.
      if (c.editor) {
        NumberEditorSheet* sheet = f.screen().numberField(QStringLiteral("Airgap"))->openEditor();
        QTest::keyClicks(sheet->editor(), QStringLiteral("1.2.3"));
        QTest::keyClick(sheet->editor(), Qt::Key_Return);
      }
      QTest::qWait(200);  // the toggle's look settles
      f.settle();
      const QImage image = renderWidgetImage(f.app, c.size);
      QCOMPARE(image.size(), c.size);
      // The theme is part of the file name, without which the light picture would overwrite the
      // dark one of the same case.
      const QString name = QStringLiteral("geometry_%1_%2.png")
                               .arg(QLatin1String(c.name), QLatin1String(c.mode == ThemeMode::dark ? "dark" : "light"));
      QVERIFY(writePng(image, QDir(artefactDir()).filePath(name)));
    }
  }
};

CORVANE_TEST_CLASS(GeometryScreenTest)

}  // namespace
}  // namespace geometry_screen_test
#include "geometry_screen_test.moc"
