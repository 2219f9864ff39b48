/*
 * Builds the Geometry page: a toggle above four stacked pages, three with forms and one with a
 * frame for a 3D view. The geometry and the chosen view live in the design state's cells, not in
 * the widgets. A control makes a changed copy of the geometry and passes it to edit, which stores
 * it and adjusts the winding if needed; the cell's change signal then runs sync, which writes the
 * stored values back into the controls. The build functions must run before the first sync,
 * because it uses the widgets they create.
 */
#include "screens/geometry_screen.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/design_state.h"
#include "logic/winding_logic.h"
#include "models/field_limits.h"
#include "models/number_text.h"
#include "screens/axial_preview.h"
#include "screens/radial_preview.h"
#include "screens/sub_page_bar.h"
#include "screens/winding_edits.h"
#include "theme/app_colors.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/chrome/banner_room.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/forms/param_slider.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

constexpr int kWideFrom = 820;  // the main window's desktop layout

QString fixed(double v, int decimals) { return QString::fromStdString(formatFixedShown(v, decimals)); }

// A scrolling column on the page background.
QScrollArea* scrolling(QWidget* content) {
  // The resizable setting makes the content follow the viewport's width, so its labels wrap
  // instead of running on. With the horizontal bar switched off, content with a larger minimum
  // width than the viewport would be cut off at the right.
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  area->setWidget(content);
  area->setAutoFillBackground(false);
  // A slim bar in the stroke colour instead of the platform's.
  const QString stroke = AppColors::stroke().name(QColor::HexArgb);
  // The colour name includes alpha, so a translucent stroke stays translucent in the style sheet.
  // Sub-controls that are not styled here would fall back to a default look, hence the explicit
  // rules for the arrow buttons and the page areas.
  area->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                     "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
          .arg(stroke));
  return area;
}

// The shared look of this screen's dropdowns. The decoration is a function, not a finished box, so
// the colours are looked up when it is called and not fixed when the style is made.
DropdownStyle bannerDropdownStyle() {
  DropdownStyle s;
  s.decoration = [] {
    BoxDecoration d;
    d.fill = AppColors::surface();
    d.border = BoxDecoration::Border::all;
    d.borderColor = AppColors::stroke();
    d.radius = 8;
    return d;
  };
  s.horizontalPadding = 8;
  s.height = 36;
  s.textPx = 12;
  s.entryPx = 12;
  s.expand = true;
  return s;
}

// Entry i stands for 6 + 3i slots, from 6 at index 0 to 96 at index 30. The slots dropdown's edit
// and slotIndex repeat this rule in each direction, so a change of range or step has to be made in
// all three places.
std::vector<DropdownEntry> slotEntries() {
  std::vector<DropdownEntry> e;
  for (int n = 6; n <= 96; n += 3) e.push_back({QStringLiteral("%1 slots").arg(n)});
  return e;
}

// Lists pole counts, while the geometry stores pole pairs: index 3 reads "8 poles" and stands for
// 4 pairs. The limit of 50 pairs is repeated in sync, which selects nothing beyond it.
std::vector<DropdownEntry> poleEntries() {
  std::vector<DropdownEntry> e;
  for (int k = 1; k <= 50; ++k) e.push_back({QStringLiteral("%1 poles").arg(2 * k)});
  return e;
}

// Index i stands for i + 1 sectors. The first entry, one sector, is the unskewed rotor; the upper
// end of 12 is checked again in sync.
std::vector<DropdownEntry> sectorCountEntries() {
  std::vector<DropdownEntry> e;
  for (int n = 1; n <= 12; ++n) e.push_back({QStringLiteral("%1 sectors").arg(n)});
  return e;
}

// The inverse of slotEntries, or -1 for a count the list does not offer. 36 slots give (36 - 6) /
// 3 = 10, and entry 10 is 6 + 30 = 36 again. 37 leaves a remainder of 1 and gives -1, so no
// neighbouring entry is shown in its place. The range test comes first because 3 slots, for
// instance, would pass the remainder test and yield index -1 only by accident.
int slotIndex(int slots) { return slots >= 6 && slots <= 96 && (slots - 6) % 3 == 0 ? (slots - 6) / 3 : -1; }

}  // namespace

// --- GeometryScreen ------------------------------------------------------------

GeometryScreen::GeometryScreen(DesignState& design, QWidget* parent) : QWidget(parent), design_(design) {
  setObjectName(QStringLiteral("geometryScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The toggle's callback writes the view cell and does not turn the page itself. The page changes
  // in sync, which follows the cell, so a view set from elsewhere moves both the toggle and the
  // page in the same way.
  toggle_ = new SegmentedToggle<GeometryView>({{IconGlyph::tune, QStringLiteral("General"), GeometryView::general},
                                               {IconGlyph::disc, QStringLiteral("Radial"), GeometryView::radial},
                                               {IconGlyph::viewStream, QStringLiteral("Axial"), GeometryView::axial},
                                               {IconGlyph::threeDRotation, QStringLiteral("3D"), GeometryView::threeD}},
                                              design_.geometryViewProvider.value(),
                                              [this](GeometryView v) { design_.geometryViewProvider.set(v); });
  toggle_->setObjectName(QStringLiteral("geometryViewToggle"));
  column->addWidget(new SubPageBar(toggle_));

  pages_ = new QStackedWidget;
  // The order of the pages matters: sync uses the numeric value of the GeometryView as the page
  // index, so each page must be added at the position its enum value has.
  pages_->addWidget(buildGeneral());
  pages_->addWidget(radialPage_ = buildRadial());
  pages_->addWidget(axialPage_ = buildAxial());
  pages_->addWidget(buildThreeD());
  column->addWidget(pages_, 1);

  // Both cells lead to the same full refresh, so sync must not depend on which of them changed.
  // Passing this screen as receiver lets Qt end the connections when the screen is destroyed.
  connect(&design_.geometryProvider, &Cell::changed, this, &GeometryScreen::sync);
  connect(&design_.geometryViewProvider, &Cell::changed, this, &GeometryScreen::sync);
  // The dropdowns were built with index -1 and the banners with empty text, so this first call is
  // what fills them. It has to come after the pages are built, since sync uses their widgets
  // without null checks.
  sync();
}

// The common way in for geometry changes from this screen's controls. It takes a complete record,
// not a single value, and stores it before checking the winding against it.
void GeometryScreen::edit(const Geometry& g) {
  design_.geometryProvider.update(g);
  // A new slot or pole count can leave the winding with a pitch beyond the
  // slots or a path count its layout cannot lay: the winding follows, as it
  // does when its layers change, so that the design (and a file saved from
  // it) never holds a winding the analysis would lay otherwise.
  const WindingConfig& w = design_.windingConfigProvider.value();
  // The winding cell is written only on a breach, so a winding that still suits the new slots and
  // poles stays as the user set it. The layer count is passed on unchanged; windingWithLayers gets
  // the new slots and pole pairs to work with.
  if (firstWindingBreach(g, w)) {
    WindingConfig snapped = windingWithLayers(w, w.layers, g.slots, g.polePairs);
    // A last bound on the pitch: if it is still 9 when the geometry has 6 slots, it becomes 6. The
    // lower bound of 1 keeps the pitch positive even for a slot count of zero or less.
    if (snapped.coilPitch > g.slots) snapped = snapped.copyWith({.coilPitch = std::max(g.slots, 1)});
    design_.windingConfigProvider.set(snapped);
  }
}

// Makes one form row from two functions: read takes the shown value out of a geometry, and change
// returns a copy with a new value in it. The two must be about the same quantity, because sync
// calls read after an edit and would otherwise replace the typed value with another one.
NumberField* GeometryScreen::field(const QString& label, const QString& unit, int decimals,
                                   std::function<Geometry(const Geometry&, double)> change,
                                   std::function<double(const Geometry&)> read, const FieldLimit& limit) {
  // The callback reads the cell at the time of the edit rather than keeping the geometry from when
  // the field was built. Otherwise an edit here would undo what other controls had changed since.
  auto* f = new NumberField(
      label, unit, read(design_.geometryProvider.value()),
      [this, change](double v) { edit(change(design_.geometryProvider.value(), v)); }, decimals);
  f->setObjectName(QStringLiteral("field:") + label);
  f->setLimit(limit);
  // An edit that keeps the value inside its own limit can still move a
  // derived one out (an outer rotor's deeper teeth shrink its inner
  // diameter): the record as a whole must stay one a project file may hold.
  f->setCheck([this, change](double v) {
    const Geometry& now = design_.geometryProvider.value();
    // Without this exit, a design with two values out of range could not be repaired one field at
    // a time: correcting the first would still leave the second as a breach, and the correction
    // would be refused.
    if (firstBreach(now)) return QString();  // already outside: leave it to the banner
    const auto breach = firstBreach(change(now, v));
    return breach ? QStringLiteral("Refused: ") + QString::fromStdString(breach->message()) : QString();
  });
  // Registration makes the field take part in sync and in numberField. The read function is moved
  // here, so its use for the initial value above has to come first.
  fields_.emplace_back(f, std::move(read));
  return f;
}

// Puts the label at the left, where it takes the spare width and may wrap, and a button of fixed
// width at the right, so the buttons line up from row to row. The label also goes into the object
// name that dropdown searches for, so labels have to be distinct within the screen.
QWidget* GeometryScreen::labeledDropdown(const QString& label, DropdownButton* button) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 6);
  QLabel* name = textLabel(label, 13.5, 400, AppColors::text());
  name->setWordWrap(true);
  layout->addWidget(name, 1);
  button->setFixedWidth(150);
  button->setObjectName(QStringLiteral("dropdown:") + label);
  layout->addWidget(button, 0, Qt::AlignVCenter);
  return row;
}

// Searches the whole widget tree below this screen by object name, whatever page is shown. The
// result is null when no dropdown was built with this label; a translated or reworded label
// changes the key too.
DropdownButton* GeometryScreen::dropdown(const QString& label) const {
  return findChild<DropdownButton*>(QStringLiteral("dropdown:") + label);
}

QWidget* GeometryScreen::buildGeneral() {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 8, 16, 28);
  col->setSpacing(0);
  col->addWidget(buildDefinitionCard());
  col->addSpacing(12);
  col->addWidget(buildSkewCard());
  col->addStretch(1);
  QScrollArea* list = scrolling(content);
  list->setObjectName(QStringLiteral("generalList"));
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("generalPage"));
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(0, 0, 0, 0);
  pageColumn->setSpacing(0);
  pageColumn->addWidget(list, 1);
  // The banner sits below the scrolling list and not inside it, so it stays in view wherever the
  // list is scrolled. Its text and visibility come from sync, which treats the radial and axial
  // banners alike.
  generalBanner_ = new BannerMessage(QString(), true, false);
  generalBanner_->setObjectName(QStringLiteral("generalBanner"));
  pageColumn->addWidget(new BannerRoom(generalBanner_));
  return page;
}

// Wraps a dropdown's choice as an edit. The change is applied to a copy, so the stored geometry
// stays untouched until edit replaces it as a whole, followed by the winding check.
std::function<void(int)> GeometryScreen::choiceEdit(std::function<void(Geometry&, int)> apply) {
  return [this, apply = std::move(apply)](int index) {
    Geometry g = design_.geometryProvider.value();
    apply(g, index);
    edit(g);
  };
}

// Topology, magnet type, airgap, slots and poles, and the note shown when the
// slots and poles admit no winding.
QWidget* GeometryScreen::buildDefinitionCard() {
  auto* def = new QWidget;
  auto* dl = new QVBoxLayout(def);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->setSpacing(0);
  // Built with no selection, since sync picks the entry from the geometry. The entry order is a
  // contract with sync, which selects 1 for an outer rotor and 0 otherwise.
  topology_ = new DropdownButton(
      {{QStringLiteral("Inner Rotor")}, {QStringLiteral("Outer Rotor")}}, -1, choiceEdit([](Geometry& g, int i) {
        g = g.copyWith({.topology = i == 0 ? MotorTopology::innerRotor : MotorTopology::outerRotor});
      }),
      bannerDropdownStyle());
  dl->addWidget(labeledDropdown(QStringLiteral("Topology"), topology_));
  magnetType_ = new DropdownButton(
      {{QStringLiteral("Breadloaf")},
       {QStringLiteral("Radial (arc)")},
       {QStringLiteral("Flat")},
       {QStringLiteral("IPM — Coming soon"), false},
       {QStringLiteral("SynRM — Coming soon"), false}},
      -1, choiceEdit([](Geometry& g, int i) {
        // The last two entries have no magnet type behind them, and the index test keeps them from
        // reading past this table. The order must also agree with the enum's numeric values,
        // because sync uses the magnet type's value directly as the entry index.
        static const MagnetType types[] = {MagnetType::breadloaf, MagnetType::radial, MagnetType::flat};
        if (i >= 0 && i < 3) g = g.copyWith({.magnetType = types[i]});
      }),
      bannerDropdownStyle());
  dl->addWidget(labeledDropdown(QStringLiteral("Magnet type"), magnetType_));
  dl->addWidget(field(
      QStringLiteral("Airgap"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.airgapMm = v}); },
      [](const Geometry& g) { return g.airgapMm; }, field_limits::kLengthMm));
  // Turns the index back into a count by the rule of slotEntries: index 2 gives 6 + 3 * 2 = 12
  // slots. Choosing another count goes through edit, so the winding is checked as well.
  slots_ = new DropdownButton(slotEntries(), -1,
                              choiceEdit([](Geometry& g, int i) { g = g.copyWith({.slots = 6 + 3 * i}); }),
                              bannerDropdownStyle());
  dl->addWidget(labeledDropdown(QStringLiteral("Stator slots"), slots_));
  poles_ = new DropdownButton(poleEntries(), -1,
                              choiceEdit([](Geometry& g, int i) { g = g.copyWith({.polePairs = i + 1}); }),
                              bannerDropdownStyle());
  dl->addWidget(labeledDropdown(QStringLiteral("Poles"), poles_));
  dl->addWidget(buildInfeasibleNote());
  return new SectionCard(QStringLiteral("Motor definition"),
                         QStringLiteral("Topology, magnet, airgap, slots and poles"), IconGlyph::motor, def);
}

// Builds the row with an empty text. It is filled and shown by sync, which keeps it hidden while
// the geometry has a validation error, so the user is not given two messages about the same input
// at once.
QWidget* GeometryScreen::buildInfeasibleNote() {
  infeasible_ = new QWidget;
  infeasible_->setObjectName(QStringLiteral("infeasibleWinding"));
  auto* il = new QHBoxLayout(infeasible_);
  il->setContentsMargins(0, 8, 0, 0);
  il->setSpacing(8);
  il->addWidget(new IconView(IconGlyph::warningRounded, 16, [] { return AppColors::danger(); }), 0, Qt::AlignTop);
  infeasibleText_ = textLabel(QString(), 12, 400, AppColors::danger());
  infeasibleText_->setWordWrap(true);
  il->addWidget(infeasibleText_, 1);
  return infeasible_;
}

// The sector count and angle, the hint for an unskewed rotor and the sectors'
// offsets.
QWidget* GeometryScreen::buildSkewCard() {
  auto* skew = new QWidget;
  auto* sl = new QVBoxLayout(skew);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(0);
  skewSectors_ = new DropdownButton(sectorCountEntries(), -1,
                                    choiceEdit([](Geometry& g, int i) { g = g.copyWith({.skewSectors = i + 1}); }),
                                    bannerDropdownStyle());
  sl->addWidget(labeledDropdown(QStringLiteral("Skew sectors"), skewSectors_));
  // Kept in a member, unlike most fields, because sync hides it while the rotor has a single
  // sector and there is no step between sectors to set. The stored angle is not reset by that, so
  // it is back when sectors are added.
  skewAngle_ = field(
      QStringLiteral("Angle between sectors"), QStringLiteral("elec°"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.skewInterSectorAngleDeg = v}); },
      [](const Geometry& g) { return g.skewInterSectorAngleDeg; }, field_limits::kSkewStepDeg);
  sl->addWidget(skewAngle_);
  skewHint_ = textLabel(QStringLiteral("Uniform rotor (no skew). Increase sectors to define a stepped skew."), 12, 400,
                        AppColors::textDim());
  skewHint_->setObjectName(QStringLiteral("skewHint"));
  skewHint_->setWordWrap(true);
  skewHint_->setContentsMargins(0, 4, 0, 0);
  sl->addWidget(skewHint_);
  skewOffsets_ = textLabel(QString(), 12, 400, AppColors::textDim());
  skewOffsets_->setObjectName(QStringLiteral("skewOffsets"));
  skewOffsets_->setWordWrap(true);
  skewOffsets_->setContentsMargins(0, 4, 0, 0);
  sl->addWidget(skewOffsets_);
  return new SectionCard(QStringLiteral("Rotor skew"),
                         QStringLiteral("N axial slices (each 1/N of stack); d-axis at skew span centre"),
                         IconGlyph::rotateRight, skew);
}

// Holds the stator fields of both topologies at once. Those that suit just one are entered in
// innerOnly_ or outerOnly_, and sync shows the matching list; a field in neither list stays
// visible for both. Switching topology therefore builds no widgets.
QWidget* GeometryScreen::buildStatorGroup() {
  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  NumberField* bore = field(
      QStringLiteral("Stator bore Ø"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.withStatorBoreMm(v); },
      [](const Geometry& g) { return g.effectiveStatorOuterDmm(); }, field_limits::kLengthMm);
  // This field goes through withStatorBoreMm and effectiveStatorOuterDmm, whereas the inner
  // rotor's "Outer Ø" reads and writes statorOuterDmm directly. Hiding one of the two by topology
  // keeps them from standing side by side.
  outerOnly_.push_back(bore);
  l->addWidget(bore);
  // For an outer rotor the stator's inner diameter is a result, so it is shown as a readout. For
  // an inner rotor the same statorInnerDmm is an input, edited through "Inner (bore) Ø" below.
  statorInner_ = new ReadoutField(QStringLiteral("Slot bottom Ø (calc.)"), QString());
  outerOnly_.push_back(statorInner_);
  l->addWidget(statorInner_);
  // An outer rotor's stator yoke runs from the slot bottoms down to the shaft.
  NumberField* shaft = field(
      QStringLiteral("Shaft Ø"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.rotorInnerDmm = v}); },
      [](const Geometry& g) { return g.rotorInnerDmm; }, field_limits::kLengthOrZeroMm);
  // Writes rotorInnerDmm, the same value as "Rotor inner Ø" in the rotor group. The two are in
  // opposite lists, so one of them is hidden for either topology.
  outerOnly_.push_back(shaft);
  l->addWidget(shaft);
  NumberField* od = field(
      QStringLiteral("Outer Ø"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.statorOuterDmm = v}); },
      [](const Geometry& g) { return g.statorOuterDmm; }, field_limits::kLengthMm);
  innerOnly_.push_back(od);
  l->addWidget(od);
  NumberField* id = field(
      QStringLiteral("Inner (bore) Ø"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.statorInnerDmm = v}); },
      [](const Geometry& g) { return g.statorInnerDmm; }, field_limits::kLengthMm);
  innerOnly_.push_back(id);
  l->addWidget(id);
  l->addWidget(field(
      QStringLiteral("Tooth width"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.toothWidthMm = v}); },
      [](const Geometry& g) { return g.toothWidthMm; }, field_limits::kLengthMm));
  l->addWidget(field(
      QStringLiteral("Tooth depth"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.withToothDepthMm(v); },
      [](const Geometry& g) { return g.toothDepthMm; }, field_limits::kLengthMm));
  l->addWidget(field(
      QStringLiteral("Slot opening"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.slotOpeningMm = v}); },
      [](const Geometry& g) { return g.slotOpeningMm; }, field_limits::kLengthMm));
  l->addWidget(field(
      QStringLiteral("Tooth tip depth"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.toothTipDepthMm = v}); },
      [](const Geometry& g) { return g.toothTipDepthMm; }, field_limits::kLengthOrZeroMm));
  l->addWidget(field(
      QStringLiteral("Tooth angle"), QStringLiteral("°"), 1,
      [](const Geometry& g, double v) { return g.copyWith({.toothAngleDeg = v}); },
      [](const Geometry& g) { return g.toothAngleDeg; }, field_limits::kToothAngleDeg));
  l->addWidget(field(
      QStringLiteral("Slot bottom fillet"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.slotFilletMm = v}); },
      [](const Geometry& g) { return g.slotFilletMm; }, field_limits::kLengthOrZeroMm));
  return new SectionCard(QStringLiteral("Stator"), std::nullopt, IconGlyph::inputComponent, body);
}

// Follows the same scheme as the stator group: yoke width and outer diameter for an outer rotor,
// inner diameter for an inner one, and the magnet controls for both.
QWidget* GeometryScreen::buildRotorGroup() {
  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  NumberField* yoke = field(
      QStringLiteral("Rotor yoke width"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.rotorYokeWidthMm = v}); },
      [](const Geometry& g) { return g.rotorYokeWidthMm; }, field_limits::kLengthMm);
  outerOnly_.push_back(yoke);
  l->addWidget(yoke);
  NumberField* rod = field(
      QStringLiteral("Rotor outer Ø"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.rotorOuterDmm = v}); },
      [](const Geometry& g) { return g.rotorOuterDmm; }, field_limits::kLengthMm);
  outerOnly_.push_back(rod);
  l->addWidget(rod);
  NumberField* rid = field(
      QStringLiteral("Rotor inner Ø"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.rotorInnerDmm = v}); },
      [](const Geometry& g) { return g.rotorInnerDmm; }, field_limits::kLengthOrZeroMm);
  innerOnly_.push_back(rid);
  l->addWidget(rid);
  l->addWidget(field(
      QStringLiteral("Magnet thickness / depth"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.magnetHeightMm = v}); },
      [](const Geometry& g) { return g.magnetHeightMm; }, field_limits::kLengthMm));
  l->addWidget(field(
      QStringLiteral("Magnet angular extent"), QStringLiteral("elec°"), 1,
      [](const Geometry& g, double v) { return g.copyWith({.magnetArcDeg = v}); },
      [](const Geometry& g) { return g.magnetArcDeg; }, field_limits::kMagnetArcDeg));
  // A slider is not a NumberField, so it is not in fields_ and sync has to set it separately. It
  // runs from 0 to 1 and, like the fields, changes a fresh copy of the stored geometry.
  reduction_ = new ParamSlider(
      QStringLiteral("Magnet reduction curve"), QString(), design_.geometryProvider.value().magnetReduction, 0, 1,
      [this](double v) { edit(design_.geometryProvider.value().copyWith({.magnetReduction = v})); }, 2);
  l->addWidget(reduction_);
  return new SectionCard(QStringLiteral("Rotor"), std::nullopt, IconGlyph::blurCircular, body);
}

// Stacks the drawing, the form and the banner. Only the form scrolls and takes the spare height,
// so the drawing stays in view while its dimensions are edited. The drawing's size is set by
// sizeViewers.
QWidget* GeometryScreen::buildRadial() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("radialPage"));
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  radial_ = new RadialPreview(design_);
  col->addWidget(radial_);

  auto* content = new QWidget;
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(16, 10, 16, 28);
  cl->setSpacing(0);
  cl->addWidget(buildStatorGroup());
  cl->addSpacing(10);
  cl->addWidget(buildRotorGroup());
  cl->addSpacing(10);
  cl->addStretch(1);
  QScrollArea* panel = scrolling(content);
  col->addWidget(panel, 1);
  radialBanner_ = new BannerMessage(QString(), true, false);
  radialBanner_->setObjectName(QStringLiteral("radialBanner"));
  col->addWidget(new BannerRoom(radialBanner_));
  return page;
}

// Arranged like the radial page, with the two axial lengths as its form. Both fields register
// themselves through field, so sync needs no line of its own for them.
QWidget* GeometryScreen::buildAxial() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("axialPage"));
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  axial_ = new AxialPreview(design_);
  col->addWidget(axial_);

  auto* content = new QWidget;
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(16, 10, 16, 28);
  cl->setSpacing(0);
  cl->addWidget(field(
      QStringLiteral("Stack length"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.stackLengthMm = v}); },
      [](const Geometry& g) { return g.stackLengthMm; }, field_limits::kLengthMm));
  cl->addWidget(field(
      QStringLiteral("End-winding extension"), QStringLiteral("mm"), 2,
      [](const Geometry& g, double v) { return g.copyWith({.endWindingExtensionMm = v}); },
      [](const Geometry& g) { return g.endWindingExtensionMm; }, field_limits::kLengthOrZeroMm));
  cl->addStretch(1);
  QScrollArea* panel = scrolling(content);
  col->addWidget(panel, 1);
  axialBanner_ = new BannerMessage(QString(), true, false);
  axialBanner_->setObjectName(QStringLiteral("axialBanner"));
  col->addWidget(new BannerRoom(axialBanner_));
  return page;
}

namespace {

// The 3-D page's frame: surface fill, stroke border, radius 3.
class FrameBox : public QWidget {
 protected:
  // The half-pixel inset centres the one-pixel pen on the outermost pixels; on the bare rectangle,
  // half of the line would fall outside the widget and be clipped. The colours are fetched at each
  // paint, so a repaint is enough to pick up new ones.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(AppColors::stroke(), 1));
    p.setBrush(AppColors::surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
};

}  // namespace

// Builds the frame around an empty slot, which setThreeDView fills later. The page is complete
// without a view, so this class needs to know nothing about how one is made.
QWidget* GeometryScreen::buildThreeD() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("threeDPage"));
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(16, 8, 16, 24);
  auto* frame = new FrameBox;
  frame->setObjectName(QStringLiteral("threeDFrame"));
  auto* fl = new QVBoxLayout(frame);
  fl->setContentsMargins(2, 2, 2, 4);
  fl->setSpacing(0);
  // The three-dimensional view goes here (setThreeDView).
  threeDSlot_ = new QWidget;
  threeDSlot_->setObjectName(QStringLiteral("threeDSlot"));
  // This layout has to exist before setThreeDView is called, as that function fetches it from the
  // slot and uses it unchecked. The zero margins let the view fill the slot.
  auto* slotLayout = new QVBoxLayout(threeDSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(threeDSlot_, 1);
  QLabel* cap = textLabel(QStringLiteral("Drag · pinch · cube presets · Ortho/Persp"), 10.5, 400, AppColors::textDim());
  cap->setObjectName(QStringLiteral("viewerCaption"));
  cap->setAlignment(Qt::AlignCenter);
  fl->addWidget(cap);
  col->addWidget(frame, 1);
  return page;
}

// Replaces whatever the slot holds. Adding the view to the layout gives it the slot as parent, so
// the screen then owns it; null just empties the slot. Do not pass the view that is already there,
// because it would be deleted before being added again.
void GeometryScreen::setThreeDView(QWidget* view) {
  QLayout* l = threeDSlot_->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    // Taking an item out of a layout hands over the item but leaves its widget a child of the
    // slot, and deleting the item does not delete the widget. Both deletions are therefore needed,
    // the widget first, while the item can still name it.
    delete item->widget();
    delete item;
  }
  if (view) l->addWidget(view);
}

SegmentedToggleBase* GeometryScreen::viewToggle() const { return toggle_; }

QWidget* GeometryScreen::currentPage() const { return pages_->currentWidget(); }

DropdownButton* GeometryScreen::sectorPicker() const { return radial_->sectorPicker(); }

GeometryViewer* GeometryScreen::radialViewer() const { return radial_->viewer(); }

GeometryViewer* GeometryScreen::axialViewer() const { return axial_->viewer(); }

// Finds a field by label, leaving out those that sync has hidden for the present topology or skew.
// The test is isHidden and not isVisible, because a field on a page that is not shown is invisible
// without being hidden itself, and should still be found. "Shaft Ø", for example, gives null for
// an inner rotor.
NumberField* GeometryScreen::numberField(const QString& label) const {
  for (const auto& [f, read] : fields_)
    if (f->label() == label && !f->isHidden()) return f;
  return nullptr;
}

// Applies the rule of numberField to the single readout: null for another label, and null for an
// inner rotor, where the readout is hidden.
ReadoutField* GeometryScreen::readout(const QString& label) const {
  return statorInner_->label() == label && !statorInner_->isHidden() ? statorInner_ : nullptr;
}

// Brings the whole screen in line with the two cells. It reads everything from them and nothing
// from the widgets, so it can be run at any time after construction and repeated without harm.
void GeometryScreen::sync() {
  const Geometry& g = design_.geometryProvider.value();
  const std::optional<std::string> error = g.validationError();
  const QString errorText = error ? QString::fromStdString(*error) : QString();
  const bool feasible = isWindingFeasible(g.slots, g.polePairs);
  const GeometryView view = design_.geometryViewProvider.value();
  toggle_->setValue(view);
  pages_->setCurrentIndex(static_cast<int>(view));
  // Only the page shown asks for room: the others' drawings were sized for
  // other widths.
  for (int i = 0; i < pages_->count(); ++i) {
    // A stacked widget's size hint is the largest over its pages, and a page with an Ignored
    // policy counts as zero in it. The current index must already be set at this point, or the
    // previous page would be the one that counts.
    const bool shown = i == pages_->currentIndex();
    pages_->widget(i)->setSizePolicy(shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                     shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  }

  for (BannerMessage* b : {generalBanner_, radialBanner_, axialBanner_}) {
    b->setText(errorText);
    b->setVisible(error.has_value());
  }

  // General.
  topology_->setSelectedIndex(g.isOuterRotor() ? 1 : 0);
  magnetType_->setSelectedIndex(static_cast<int>(g.magnetType));
  // A count that the list does not offer selects nothing, but stays in the geometry as it is. The
  // poles and skew sectors below are handled in the same way.
  slots_->setSelectedIndex(slotIndex(g.slots));
  poles_->setSelectedIndex(g.polePairs >= 1 && g.polePairs <= 50 ? g.polePairs - 1 : -1);
  infeasible_->setVisible(!feasible && !error);
  infeasibleText_->setText(
      QStringLiteral("No feasible 3-phase winding for %1S/%2P.").arg(g.slots).arg(2LL * g.polePairs));
  skewSectors_->setSelectedIndex(g.skewSectors >= 1 && g.skewSectors <= 12 ? g.skewSectors - 1 : -1);
  const bool skewed = g.skewSectors >= 2;
  skewAngle_->setVisible(skewed);
  skewHint_->setVisible(!skewed);
  skewOffsets_->setVisible(skewed);
  if (skewed) {
    QStringList offsets;
    // The number of offsets to write out comes from skewSectorsListed and not from the stored
    // sector count, so the length of this text is decided there.
    const int listed = skewSectorsListed(g);
    for (int i = 0; i < listed; ++i) offsets << fixed(skewSectorOffsetDeg(g, i), 1) + QStringLiteral("°");
    skewOffsets_->setText(QStringLiteral("Sector offsets: ") + offsets.join(QStringLiteral(", ")));
  }

  // Fields.
  for (const auto& [f, read] : fields_) f->setValue(read(g));
  // Changing the topology takes effect here: one list is shown and the other hidden. Hidden fields
  // have received their values in the loop above as well, so they are up to date when the topology
  // changes back.
  for (QWidget* w : innerOnly_) w->setVisible(!g.isOuterRotor());
  for (QWidget* w : outerOnly_) w->setVisible(g.isOuterRotor());
  statorInner_->setValue(fixed(g.statorInnerDmm, 2) + QStringLiteral(" mm"));
  reduction_->setValue(g.magnetReduction);

  // Called here as well as on resize, so that the constructor's sync already gives both drawings a
  // size.
  sizeViewers();
}

void GeometryScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  sizeViewers();
}

// Works out both drawing sizes from the page's width and, in the wide layout, the window's height.
// A narrow page 392 wide has 360 available; the axial height is 360 / 1.8 = 200, so the radial
// drawing is 200 by 200 and the axial one 356 by 200.
void GeometryScreen::sizeViewers() {
  // The lower bound keeps the sizes from turning negative on a page less than 32 wide.
  const int available = std::max(0, width() - 32);
  const int axialHeight = static_cast<int>(std::lround(available / 1.8));
  const QWidget* w = window();
  // Narrow, a square as wide as the page would leave the form below it a
  // sliver: the drawing is no taller than the axial page's, so the form keeps
  // the room it has there.
  int side = std::min(available, axialHeight);
  // In a wide window the height sets the limit: 800 high allows 0.45 * 800 = 360, so a page with
  // 600 available gets a square of 360. With only 300 available the side is 300, and the inset
  // below then makes the drawing 296 wide and 300 high.
  if (w && w->width() >= kWideFrom) side = std::min(available, static_cast<int>(0.45 * w->height()));
  // The frame's insets take 4 px of the width.
  radial_->setDrawingSize(QSize(std::min(side, std::max(0, available - 4)), side));
  axial_->setDrawingSize(QSize(std::max(0, available - 4), axialHeight));
}

}  // namespace corvane
