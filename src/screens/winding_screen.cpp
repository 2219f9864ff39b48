/*
 * Shows the winding page and keeps it in step with the design state. The controls write to the
 * state's cells, and a change in one of the four watched cells runs refresh, which reads them all
 * again and passes the values to the toggles, steppers, chips, charts and painters. The
 * constructor builds the widgets before it connects the cells and calls refresh, because refresh
 * uses those widgets without checking them. When the layout is not feasible, a banner page
 * replaces the whole content.
 */
#include "screens/winding_screen.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "models/field_limits.h"
#include "providers/design_state.h"
#include "logic/winding_logic.h"
#include "screens/aspect_zoom_box.h"
#include "screens/list_stepper.h"
#include "screens/winding_edits.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/charts/harmonic_bar_chart.h"
#include "widgets/painters/painter_host.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/forms/scroll_form.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/text_label.h"
#include "widgets/painters/winding_linear_painter.h"
#include "widgets/painters/winding_phasor_painter.h"
#include "widgets/painters/winding_radial_painter.h"

namespace corvane {

namespace {

constexpr char kInfeasible[] =
    "This slot/pole combination has no balanced 3-phase winding. Adjust the slot count in the Geometry section.";
const QString kSingleLayerNote = QStringLiteral(
    "A single-layer winding needs an even slot count and each \"+\" slot must pair with a same-phase \"\u2212\" "
    "slot at the coil pitch. Switch to a double-layer winding for this slot/pole combination.");
const QString kDeltaRefused = QStringLiteral("Delta (\u0394) connection is not available yet \u2014 using star (Y).");

std::set<int> asSet(const OrderedIntSet& v) { return {v.begin(), v.end()}; }

}  // namespace

// A window 1000 high gives 400. Below a height of 800 the 40 % share would fall under 320, so the
// floor applies: 700 gives 320, not 280.
int WindingScreen::viewerHeight(int windowHeight) {
  return std::max(static_cast<int>(std::lround(0.4 * windowHeight)), 320);
}

WindingScreen::WindingScreen(DesignState& design, QWidget* parent) : QWidget(parent), design_(design) {
  setObjectName(QStringLiteral("windingScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget;
  root->addWidget(pages_);
  pages_->addWidget(buildInfeasiblePage());

  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildViewSection());
  column->addWidget(buildSettings(), 1);
  pages_->addWidget(content_);

  // Refresh reads all the cells whichever one changed, so one slot serves the four. The direct
  // call after the loop fills the widgets for the first time, before a cell has changed.
  for (Cell* cell : std::initializer_list<Cell*>{&design_.geometryProvider, &design_.windingConfigProvider,
                                                 &design_.windingViewProvider, &design_.windingLayoutProvider}) {
    connect(cell, &Cell::changed, this, &WindingScreen::refresh);
  }
  refresh();
}

// The infeasible combination: the banner alone.
QWidget* WindingScreen::buildInfeasiblePage() {
  infeasible_ = new QWidget;
  infeasible_->setObjectName(QStringLiteral("windingInfeasible"));
  auto* infeasibleLayout = new QVBoxLayout(infeasible_);
  infeasibleLayout->setContentsMargins(14, 10, 14, 24);
  infeasibleLayout->addWidget(new BannerMessage(QString::fromUtf8(kInfeasible), true, false));
  infeasibleLayout->addStretch(1);
  return infeasible_;
}

// The view toggle above the viewer box.
QWidget* WindingScreen::buildViewSection() {
  auto* viewSection = new QWidget;
  auto* viewLayout = new QVBoxLayout(viewSection);
  viewLayout->setContentsMargins(16, 8, 16, 6);
  viewLayout->setSpacing(0);
  // Choosing a view only writes the cell. The drawing and the chips under it switch when the
  // change arrives in refresh.
  view_ = new SegmentedToggle<WindingView>({{std::nullopt, QStringLiteral("Radial"), WindingView::radial},
                                            {std::nullopt, QStringLiteral("Linear"), WindingView::linear},
                                            {std::nullopt, QStringLiteral("kw"), WindingView::factor},
                                            {std::nullopt, QStringLiteral("MMF"), WindingView::harmonics},
                                            {std::nullopt, QStringLiteral("Phasors"), WindingView::phasors}},
                                           design_.windingViewProvider.value(),
                                           [this](WindingView v) { design_.windingViewProvider.set(v); });
  view_->setObjectName(QStringLiteral("windingView"));
  viewLayout->addWidget(view_);
  viewLayout->addSpacing(8);
  viewLayout->addWidget(buildViewer());
  return viewSection;
}

// The panel holding the five drawings, one at a time, and the chips under them.
QWidget* WindingScreen::buildViewer() {
  // The panel's height is fixed from the window by placeViewerHeight. The drawings have the
  // stretch, so they take what the chips leave and grow when the chips are hidden.
  viewer_ = new DecoratedBox(&AppDecor::panel);
  viewer_->setObjectName(QStringLiteral("windingViewer"));
  auto* viewerLayout = new QVBoxLayout(viewer_);
  viewerLayout->setContentsMargins(10, 8, 10, 8);
  viewerLayout->setSpacing(0);
  viewerLayout->addWidget(buildDrawings(), 1);
  viewerLayout->addWidget(buildChips());
  return viewer_;
}

QWidget* WindingScreen::buildDrawings() {
  drawings_ = new QStackedWidget;
  radial_ = new AspectZoomBox(1);
  radial_->setObjectName(QStringLiteral("windingRadial"));
  linear_ = new AspectZoomBox(1.6);
  linear_->setObjectName(QStringLiteral("windingLinear"));
  phasors_ = new AspectZoomBox(1);
  phasors_->setObjectName(QStringLiteral("windingPhasors"));
  factor_ = new HarmonicBarChart;
  factor_->setObjectName(QStringLiteral("windingFactorChart"));
  factor_->setTitle(QStringLiteral("Winding factor kw (harmonics 1\u201330)"));
  factor_->setYMax(1.0);
  factor_->setDecimals(3);
  mmf_ = new HarmonicBarChart;
  mmf_->setObjectName(QStringLiteral("windingMmfChart"));
  // The three phases' MMF, orders in pole pairs of the fundamental (1 is the
  // working wave, below 1 the sub-harmonics); orders under 1 % left out.
  mmf_->setTitle(
      QStringLiteral("Three-phase MMF space harmonics, order in pole pairs of the fundamental "
                     "[PU of full-pitch fundamental; under 1 % not shown]"));
  mmf_->setYMax(1.0);
  mmf_->setDecimals(3);
  mmf_->setPlacement(BarPlacement::listed);
  // Refresh uses the numeric value of the view as the page index, so this order has to agree with
  // the enumerators of WindingView. Another view needs its page at the matching place here and a
  // higher upper bound in refresh's clamp.
  for (QWidget* w : {static_cast<QWidget*>(radial_), static_cast<QWidget*>(linear_), static_cast<QWidget*>(factor_),
                     static_cast<QWidget*>(mmf_), static_cast<QWidget*>(phasors_)})
    drawings_->addWidget(w);
  return drawings_;
}

// The phase chips, the row the path chips are rebuilt into, and the note on
// the path shades.
QWidget* WindingScreen::buildChips() {
  chips_ = new QWidget;
  auto* chipsLayout = new QVBoxLayout(chips_);
  chipsLayout->setContentsMargins(0, 8, 0, 0);
  chipsLayout->setSpacing(0);
  chipsLayout->addLayout(buildPhaseChipRow());
  // Stays empty until refresh calls rebuildPathChips, because the number of chips depends on the
  // stored path count.
  pathRow_ = new QWidget;
  pathLayout_ = new QHBoxLayout(pathRow_);
  pathLayout_->setContentsMargins(0, 8, 0, 0);
  pathLayout_->setSpacing(8);
  chipsLayout->addWidget(pathRow_);
  pathNote_ =
      textLabel(QStringLiteral("Lighter shades = parallel paths of the same phase"), 11, 400, AppColors::textDim());
  pathNote_->setAlignment(Qt::AlignHCenter);
  pathNote_->setContentsMargins(0, 6, 0, 0);
  chipsLayout->addWidget(pathNote_);
  return chips_;
}

QBoxLayout* WindingScreen::buildPhaseChipRow() {
  auto* phaseRow = new QHBoxLayout;
  phaseRow->setSpacing(8);
  phaseRow->addStretch(1);
  // Refresh indexes these chips from 0 to 2 without a size check, so exactly three must be made
  // here. Each handler keeps its phase by value but reads the record at the moment of the click,
  // so a tap builds on the latest edits and not on those present at construction.
  for (int ph = 0; ph < 3; ++ph) {
    auto* chip = new Chip(QStringLiteral("Phase ") + phaseLetter(ph), ChipLook::dotFilter(phaseColor(ph)));
    chip->setSelected(true);
    connect(chip, &QAbstractButton::clicked, this,
            [this, ph] { setConfig(windingWithPhaseToggled(design_.windingConfigProvider.value(), ph)); });
    chip->setObjectName(QStringLiteral("phaseChip%1").arg(ph));
    phaseChips_.push_back(chip);
    phaseRow->addWidget(chip);
  }
  phaseRow->addStretch(1);
  return phaseRow;
}

// The winding settings, scrolling under the view.
QWidget* WindingScreen::buildSettings() {
  const ScrollForm settings = scrollForm(QMargins(16, 0, 16, 28), QStringLiteral("windingSettings"));
  QVBoxLayout* form = settings.column;
  addLayerRows(form);
  form->addSpacing(6);
  addPitchAndPathRows(form);
  form->addSpacing(6);
  addConnectionRows(form);
  form->addStretch(1);
  return settings.area;
}

// The layer toggle and the note shown under it for a single layer.
void WindingScreen::addLayerRows(QVBoxLayout* form) {
  layers_ = new SegmentedToggle<WindingLayers>(
      {{std::nullopt, QStringLiteral("Single layer"), WindingLayers::single},
       {std::nullopt, QStringLiteral("Double layer"), WindingLayers::double_}},
      design_.windingConfigProvider.value().layers, [this](WindingLayers l) {
        // Slots and pole pairs are read when the toggle is used, since the geometry may have
        // changed after this form was built. Both decide the single-layer pitch and which path
        // counts are possible.
        const Geometry& g = design_.geometryProvider.value();
        setConfig(windingWithLayers(design_.windingConfigProvider.value(), l, g.slots, g.polePairs));
      });
  layers_->setObjectName(QStringLiteral("windingLayers"));
  form->addWidget(layers_);
  // The box carries the 10 px gap above the note. Refresh hides the box and not just the banner,
  // so no empty gap is left under the toggle.
  auto* bannerBox = new QWidget;
  auto* bannerLayout = new QVBoxLayout(bannerBox);
  bannerLayout->setContentsMargins(0, 10, 0, 0);
  singleBanner_ = new BannerMessage(kSingleLayerNote, true, false);
  bannerLayout->addWidget(singleBanner_);
  singleBanner_->setObjectName(QStringLiteral("singleLayerBanner"));
  form->addWidget(bannerBox);
  connect(singleBanner_, &QObject::destroyed, bannerBox, &QObject::deleteLater);
}

// The coil pitch (a listed stepper for a single layer, a plain one in its own
// slot for a double layer) and the parallel paths.
void WindingScreen::addPitchAndPathRows(QVBoxLayout* form) {
  // Both pitch rows edit the same coilPitch field, and refresh shows one of them according to the
  // layer choice. They differ in their values: the listed one steps through a set of pitches, the
  // plain one through each whole number up to its bound.
  listedPitch_ = new ListStepper(QStringLiteral("Coil pitch (slots)"));
  listedPitch_->setObjectName(QStringLiteral("listedPitch"));
  form->addWidget(listedPitch_);
  // A layout of its own keeps the place in the form. A stepper that is replaced later lands here
  // again, between the listed pitch and the parallel paths, and not at the end of the form.
  pitchSlot_ = new QVBoxLayout;
  pitchSlot_->setContentsMargins(0, 0, 0, 0);
  form->addLayout(pitchSlot_);
  // The row must exist before the first refresh, which sets its visibility even when a single
  // layer is stored.
  placePitchRow(doubleLayerPitchMax(design_.geometryProvider.value().slots));
  pathStepper_ = new ListStepper(QStringLiteral("Parallel paths"));
  pathStepper_->setObjectName(QStringLiteral("parallelPaths"));
  form->addWidget(pathStepper_);
}

// The connection toggle and the note that only star is computed.
void WindingScreen::addConnectionRows(QVBoxLayout* form) {
  connection_ = new SegmentedToggle<WindingConnection>(
      {{std::nullopt, QStringLiteral("Star (Y)"), WindingConnection::wye},
       {std::nullopt, QStringLiteral("Delta (\u0394)"), WindingConnection::delta}},
      design_.windingConfigProvider.value().connection, [this](WindingConnection c) { chooseConnection(c); });
  connection_->setObjectName(QStringLiteral("windingConnection"));
  form->addWidget(connection_);
  QLabel* note = textLabel(QStringLiteral("Delta (\u0394) is shown as an option but not available yet \u2014 the "
                                          "machine is always computed in star (Y)."),
                           11, 400, AppColors::textDim());
  note->setWordWrap(true);
  note->setContentsMargins(0, 6, 0, 0);
  form->addWidget(note);
}

QWidget* WindingScreen::viewToggle() const { return view_; }
QWidget* WindingScreen::layersToggle() const { return layers_; }
QWidget* WindingScreen::connectionToggle() const { return connection_; }

// Writes the cell and touches no widget; the controls follow through refresh. A new edit should
// take this way too, so that the drawings and the controls show the same record.
void WindingScreen::setConfig(const WindingConfig& c) { design_.windingConfigProvider.set(c); }

void WindingScreen::chooseConnection(WindingConnection connection) {
  // Delta is not written to the record, so no change of the cell would bring the toggle back from
  // the option just tapped. That is why it is set by hand here.
  if (connection == WindingConnection::delta) {
    SnackBar::show(this, kDeltaRefused, 2000);
    // The record is unchanged: show it again as it is.
    connection_->setValue(design_.windingConfigProvider.value().connection);
    return;
  }
  setConfig(design_.windingConfigProvider.value().copyWith({.connection = WindingConnection::wye}));
}

void WindingScreen::rebuildPathChips(int requested, const OrderedIntSet& shown) {
  // One chip per path of a design a form could hold; a count from anywhere
  // else never makes more widgets than that.
  const int count = std::min(requested, static_cast<int>(field_limits::kParallelPaths.max));
  // The chips are made again only when their number changes, since the shades are spread over the
  // whole count and a new count recolours them all. Otherwise just the selection below is updated,
  // and a tap on a chip keeps the chips in place.
  if (count != pathChipCount_) {
    // The old chips live on until control returns to the event loop, so the list is cleared now to
    // keep the selection loop off them. Deleting the layout items removes the two stretches and
    // the chips' places but not the chip widgets, which deleteLater takes care of.
    for (Chip* chip : pathChips_) chip->deleteLater();
    pathChips_.clear();
    while (QLayoutItem* item = pathLayout_->takeAt(0)) delete item;
    pathLayout_->addStretch(1);
    // A single path gets no chip, as there is nothing to choose between. Labels count from 1 while
    // the record counts from 0: with 4 paths, "Path 4" toggles member 3.
    for (int i = 0; i < count && count > 1; ++i) {
      auto* chip = new Chip(QStringLiteral("Path %1").arg(i + 1), ChipLook::dotFilter(phaseShade(0, i, count)));
      connect(chip, &QAbstractButton::clicked, this, [this, i] {
        const WindingConfig& c = design_.windingConfigProvider.value();
        setConfig(windingWithPathToggled(c, i, c.parallelPaths));
      });
      chip->setObjectName(QStringLiteral("pathChip%1").arg(i));
      pathChips_.push_back(chip);
      pathLayout_->addWidget(chip);
    }
    pathLayout_->addStretch(1);
    pathChipCount_ = count;
  }
  const std::set<int> on = asSet(shown);
  for (int i = 0; i < static_cast<int>(pathChips_.size()); ++i) pathChips_[i]->setSelected(on.count(i) > 0);
}

void WindingScreen::refresh() {
  const Geometry& g = design_.geometryProvider.value();
  const WindingConfig& w = design_.windingConfigProvider.value();
  const WindingView view = design_.windingViewProvider.value();
  const WindingLayout& layout = design_.windingLayoutProvider.value();

  pages_->setCurrentWidget(layout.feasible ? content_ : infeasible_);
  // The controls keep their former values behind the banner. They catch up in the refresh that
  // finds a feasible layout again, because that one passes through all the steps below.
  if (!layout.feasible) return;

  // The layout draws the fallback path count; the chips follow the stored one.
  const std::set<int> phases = asSet(w.visiblePhases);
  const std::set<int> paths = asSet(w.resolvedVisibleParallelPaths(layout.parallelPaths));
  radial_->host()->setPainter(std::make_shared<WindingRadialPainter>(layout, phases, paths));
  linear_->host()->setPainter(std::make_shared<WindingLinearPainter>(layout, phases, paths));
  phasors_->host()->setPainter(std::make_shared<WindingPhasorPainter>(layout, phases, paths));
  factor_->setColor(AppColors::accent2());
  factor_->setData(layout.kw);
  mmf_->setColor(AppColors::accent());
  // The chart needs pole pairs, not poles: 10 poles give a divisor of 5.
  mmf_->setOrderDivisor(layout.poles / 2);
  mmf_->setData(layout.mmfPu);

  view_->setValue(view);
  const int index = static_cast<int>(view);
  // The clamp keeps the index within the five pages added in buildDrawings.
  drawings_->setCurrentIndex(std::clamp(index, 0, 4));
  // The two bar charts take their data from the whole layout and ignore the phase and path
  // selection, so the chips are hidden for them.
  chips_->setVisible(view == WindingView::radial || view == WindingView::linear || view == WindingView::phasors);
  for (int ph = 0; ph < 3; ++ph) phaseChips_[ph]->setSelected(phases.count(ph) > 0);
  const bool manyPaths = w.parallelPaths > 1;
  pathRow_->setVisible(manyPaths);
  pathNote_->setVisible(manyPaths);
  // A count of 0 stands for a single path here and clears the chips left from a larger count.
  rebuildPathChips(manyPaths ? w.parallelPaths : 0, w.resolvedVisibleParallelPaths(w.parallelPaths));

  layers_->setValue(w.layers);
  const bool single = w.layers == WindingLayers::single;
  // The note needs both conditions: a double layer never shows it, and neither does a single layer
  // whose pitch the layout accepts.
  singleBanner_->parentWidget()->setVisible(single && !layout.singleLayerPitchOk);
  listedPitch_->setVisible(single);
  pitchRow_->setVisible(!single);
  if (single) {
    // The list is worked out again on each refresh because it depends on slots and pole pairs,
    // which are edited elsewhere.
    listedPitch_->setState(w.coilPitch, singleLayerPitchOptions(g.slots, g.polePairs), [this](int p) {
      setConfig(design_.windingConfigProvider.value().copyWith({.coilPitch = p}));
    });
  } else {
    // The bound is settled before the value is set, so that the value reaches the stepper that
    // stays. With a single layer this is skipped and the hidden row may keep an older bound until
    // the double layer is chosen. Going from 24 slots to 36 raises the bound from 12 to 18 and
    // replaces the row.
    placePitchRow(doubleLayerPitchMax(g.slots));
    pitchRow_->setValue(w.coilPitch);
  }
  // The layer choice counts here as well as the geometry, so switching layers can change which
  // path counts the stepper offers.
  pathStepper_->setState(w.parallelPaths, feasibleParallelPaths(g.slots, g.polePairs, w.layers),
                         [this](int n) { setConfig(windingWithPaths(design_.windingConfigProvider.value(), n)); });
  connection_->setValue(w.connection);
}

// The double-layer pitch runs from 1 to its bound; a new bound (another slot
// count) gets a new stepper.
void WindingScreen::placePitchRow(int max) {
  // Returning early for an unchanged bound also protects the stepper in use. Its callback writes
  // the pitch, which leads through refresh back to here; the slot count is the same, so the row is
  // not deleted while its own callback is still running.
  if (pitchRow_ && pitchMax_ == max) return;
  // isHidden tells whether this row itself was hidden. isVisible would also be false while the
  // page or the window is not on screen, and the new row would then wrongly start hidden.
  const bool shown = pitchRow_ ? !pitchRow_->isHidden() : true;
  delete pitchRow_;
  pitchRow_ =
      new StepperRow(QStringLiteral("Coil pitch (slots)"), design_.windingConfigProvider.value().coilPitch, 1, max, 1,
                     [this](int p) { setConfig(design_.windingConfigProvider.value().copyWith({.coilPitch = p})); });
  pitchRow_->setObjectName(QStringLiteral("coilPitch"));
  pitchRow_->setVisible(shown);
  pitchSlot_->addWidget(pitchRow_);
  pitchMax_ = max;
}

// The height is taken from the window and not from the viewer's own layout, so fixing it during a
// resize does not feed back into the next result.
void WindingScreen::placeViewerHeight() {
  const QWidget* win = window();
  viewer_->setFixedHeight(viewerHeight(win ? win->height() : height()));
}

void WindingScreen::resizeEvent(QResizeEvent* event) {
  placeViewerHeight();
  QWidget::resizeEvent(event);
}

// A show can come without a resize, for instance when the window's height changed while this
// screen was hidden, so the height is worked out here too.
void WindingScreen::showEvent(QShowEvent* event) {
  placeViewerHeight();
  QWidget::showEvent(event);
}

}  // namespace corvane
