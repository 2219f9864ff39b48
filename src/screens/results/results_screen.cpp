/*
 * Shows one simulation run as exactly one of five stacked views: progress, failure, refusal,
 * nothing yet, or the result pages. The constructor builds all five once, and from then on a
 * change of the run's state leads to rebuild, which picks the view and decides whether a result is
 * on show. That result, held in shown_, feeds the notices, the FEA page and the two side pages,
 * which injected builders make. The chosen page and sector live in view_ and outlast a run, while
 * the field frame index lives in the run state.
 */
#include "screens/results/results_screen.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "logic/field_quantities.h"
#include "logic/run_input.h"
#include "providers/run_state.h"
#include "screens/results/results_readouts.h"
#include "screens/results/run_message.h"
#include "screens/results/numerical_page.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/progress_ring.h"
#include "screens/sub_page_bar.h"
#include "models/number_text.h"
#include "theme/app_colors.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/chrome/placeholder_page.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// Stacks the items in a column, each centred sideways, with equal stretches above and below that
// keep the group in the middle. gaps[i - 1] is the space before item i, so gaps needs at least one
// entry fewer than items: {16, 6} for three items puts 16 px after the first and 6 px after the
// second. Adding the items to the layout makes them children of the page, so callers may create
// them without a parent.
QWidget* centred(QWidget* parent, const std::vector<QWidget*>& items, const std::vector<int>& gaps) {
  auto* page = new QWidget(parent);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(28, 28, 28, 28);
  outer->addStretch(1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) outer->addSpacing(gaps[i - 1]);
    outer->addWidget(items[i], 0, Qt::AlignHCenter);
  }
  outer->addStretch(1);
  return page;
}

}  // namespace

// The views come first and the connections and the first rebuild last, because rebuild writes to
// widgets of nearly every view. That direct call is needed to show the state the run already has,
// since the connections report only later changes.
ResultsScreen::ResultsScreen(RunState& run, QWidget* parent) : QWidget(parent), run_(run) {
  setObjectName(QStringLiteral("resultsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  views_ = new QStackedWidget(this);
  layout->addWidget(views_);

  progressView_ = buildProgress();
  views_->addWidget(progressView_);
  errorView_ = buildMessage(true);
  views_->addWidget(errorView_);
  refusedView_ = buildRefused();
  views_->addWidget(refusedView_);
  emptyView_ = buildMessage(false);
  views_->addWidget(emptyView_);

  views_->addWidget(buildPagesView());

  connect(&run_.simulationController, &Cell::changed, this, &ResultsScreen::rebuild);
  connect(&run_.frameIndexProvider, &Cell::changed, this, &ResultsScreen::refreshFea);
  rebuild();
}

ResultsScreen::~ResultsScreen() = default;

// The page toggle over the three result pages; the numerical and graphics
// pages are filled into their slots anew for each result shown.
QWidget* ResultsScreen::buildPagesView() {
  pagesView_ = new QWidget(views_);
  auto* column = new QVBoxLayout(pagesView_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toggle_ = new SegmentedToggle<ResultsPage>(
      {{std::nullopt, QStringLiteral("FEA output"), ResultsPage::fea},
       {std::nullopt, QStringLiteral("Numerical"), ResultsPage::numerical},
       {std::nullopt, QStringLiteral("Graphics"), ResultsPage::graphics}},
      view_.page, [this](ResultsPage p) { choosePage(p); }, pagesView_);
  toggle_->setObjectName(QStringLiteral("resultsPageToggle"));
  column->addWidget(new SubPageBar(toggle_));
  // The notices of the result on show, above every page: opaque banners in
  // the column, never over a page's rows.
  notices_ = new QWidget(pagesView_);
  notices_->setObjectName(QStringLiteral("resultNotices"));
  noticeLayout_ = new QVBoxLayout(notices_);
  noticeLayout_->setContentsMargins(16, 8, 16, 0);
  noticeLayout_->setSpacing(6);
  notices_->setVisible(false);
  column->addWidget(notices_);
  // The pages go in the order FEA, numerical, graphics. That order has to match the values of
  // ResultsPage, because rebuild and choosePage cast the enum straight to a stack index.
  pages_ = new QStackedWidget(pagesView_);
  feaPage_ = new FeaResultsPage(*this, pages_);
  pages_->addWidget(feaPage_);
  // The slot stays in the stack for good and only its content is replaced, so the stack indices
  // hold while no result is on show.
  numericalSlot_ = new QWidget(pages_);
  numericalSlot_->setLayout(new QVBoxLayout());
  numericalSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  pages_->addWidget(numericalSlot_);
  graphicsSlot_ = new QWidget(pages_);
  graphicsSlot_->setLayout(new QVBoxLayout());
  graphicsSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  pages_->addWidget(graphicsSlot_);
  column->addWidget(pages_, 1);
  return pagesView_;
}

// Keeps the ring and the label as members for rebuild to update on each progress change; the line
// below them is fixed text.
QWidget* ResultsScreen::buildProgress() {
  ring_ = new ProgressRing();
  progressLabel_ = textLabel(QString(), 15, 400, AppColors::text());
  progressLabel_->setObjectName(QStringLiteral("progressText"));
  QLabel* sub = textLabel(QStringLiteral("Magnetic transient \u00B7 rotor stepping"), 12, 400, AppColors::textDim());
  return centred(views_, {ring_, progressLabel_, sub}, {16, 6});
}

// Builds the failure view or the empty view from one layout. Only the failure variant sets
// errorMessage_, detailsToggle_ and errorDetails_, which showFailure and the text getters use
// without a null check, so it has to be built before the first rebuild.
QWidget* ResultsScreen::buildMessage(bool failure) {
  auto* icon = failure ? new IconView(IconGlyph::errorOutline, 40, [] { return AppColors::danger(); })
                       : new IconView(IconGlyph::science, 40, [] { return AppColors::textDim(); });
  QLabel* title = textLabel(failure ? QStringLiteral("Simulation failed") : QStringLiteral("No results yet"), 16, 600,
                            AppColors::text());
  QLabel* body = textLabel(failure ? QString() : QStringLiteral("Configure the motor and run a simulation."), 13, 400,
                           AppColors::textDim());
  body->setWordWrap(true);
  body->setAlignment(Qt::AlignHCenter);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (failure) {
    body->setObjectName(QStringLiteral("errorMessage"));
    errorMessage_ = body;
  }
  std::vector<QWidget*> items{icon, title, body};
  std::vector<int> gaps{10, 6};
  if (failure) {
    // The whole text, cleaned, behind a toggle: a long worker message never
    // fills the page.
    detailsToggle_ = new Chip(QStringLiteral("Details"), ChipLook::choice(16, QMargins(10, 5, 10, 5), 11));
    detailsToggle_->setObjectName(QStringLiteral("errorDetailsToggle"));
    errorDetails_ = new QPlainTextEdit;
    errorDetails_->setObjectName(QStringLiteral("errorDetails"));
    errorDetails_->setReadOnly(true);
    errorDetails_->setMaximumHeight(220);
    errorDetails_->setVisible(false);
    connect(detailsToggle_, &QAbstractButton::clicked, this, [this] {
      const bool show = !errorDetails_->isVisible();
      errorDetails_->setVisible(show);
      detailsToggle_->setSelected(show);
    });
    items.push_back(detailsToggle_);
    items.push_back(errorDetails_);
    gaps.push_back(10);
    gaps.push_back(6);
  }
  QWidget* page = centred(views_, items, gaps);
  // The message wraps within the page rather than pushing it wider.
  body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Clearing the centring that centred gave lets the label take the full width of the column. With
  // it, the label would stay at its own preferred width and wrap there.
  static_cast<QVBoxLayout*>(page->layout())->setAlignment(body, Qt::Alignment());
  if (errorDetails_) static_cast<QVBoxLayout*>(page->layout())->setAlignment(errorDetails_, Qt::Alignment());
  return page;
}

// Same arrangement as the failure view, without the details toggle: the refusal text is shown in
// full. The label gives up its centring so that it wraps at the page's width.
QWidget* ResultsScreen::buildRefused() {
  auto* icon = new IconView(IconGlyph::errorOutline, 40, [] { return AppColors::danger(); });
  QLabel* title = textLabel(QStringLiteral("This design cannot be analysed"), 16, 600, AppColors::text());
  refusalMessage_ = textLabel(QString(), 13, 400, AppColors::textDim());
  refusalMessage_->setObjectName(QStringLiteral("refusalMessage"));
  refusalMessage_->setWordWrap(true);
  refusalMessage_->setAlignment(Qt::AlignHCenter);
  refusalMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QWidget* page = centred(views_, {icon, title, refusalMessage_}, {10, 6});
  refusalMessage_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  static_cast<QVBoxLayout*>(page->layout())->setAlignment(refusalMessage_, Qt::Alignment());
  return page;
}

// Puts the shortened message on the page and the whole cleaned text in the details box. Text with
// nothing left after cleaning reads "Unknown error". The toggle is offered only when the short
// form leaves something out, and without it the details are hidden as well, since the user would
// have no way to close them.
void ResultsScreen::showFailure(const QString& text) {
  const QString plain = plainRunMessage(text);
  errorMessage_->setText(plain.isEmpty() ? QStringLiteral("Unknown error") : shortRunMessage(text));
  errorDetails_->setPlainText(plain);
  const bool cut = runMessageIsCut(text);
  detailsToggle_->setVisible(cut);
  if (!cut) errorDetails_->setVisible(false);
  detailsToggle_->setSelected(errorDetails_->isVisible());
}

// Stores the function rather than a number, so each refresh of the notices asks for the limit
// anew. The refresh here applies it to a result already on show.
void ResultsScreen::setCurrentDensityLimit(std::function<double()> limit) {
  currentDensityLimit_ = std::move(limit);
  refreshNotices();
}

// Replaces all banners with those of the result on show. Without a result, or when
// numericalInputsOf gives no inputs for it, the list stays empty and the strip is hidden, so its
// margins take no space above the pages.
void ResultsScreen::refreshNotices() {
  // takeAt hands over the layout item, and deleting that does not delete its widget, hence the two
  // deletes. Deleting at once rather than with deleteLater also keeps noticeTexts from finding old
  // banners.
  while (QLayoutItem* item = noticeLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  std::vector<ResultNotice> notices;
  if (shown_) {
    if (const std::optional<NumericalInputs> in = numericalInputsOf(*shown_)) {
      // The bus voltage is the one the run was solved with, while the performance settings are
      // read as they stand at this refresh.
      const double usable =
          run_.performance.performanceConfigProvider.value().maxPeakLineVoltageV(in->op.dcBusVoltageV);
      // Until a limit function is set, the natural cooling figure applies.
      const double limit = currentDensityLimit_ ? currentDensityLimit_() : kNaturalCoolingCurrentDensity;
      notices = resultNoticesOf(*shown_, *in, usable, limit);
    }
  }
  for (const ResultNotice& n : notices) {
    auto* banner = new BannerMessage(QString::fromStdString(n.text), true, true);
    banner->setObjectName(QStringLiteral("resultNotice"));
    noticeLayout_->addWidget(banner);
  }
  notices_->setVisible(!notices.empty());
}

// Rebuilding at once lets a builder that arrives after a result replace the placeholder. Both side
// pages are made anew, not just this one.
void ResultsScreen::setNumericalPageBuilder(PageBuilder builder) {
  numericalBuilder_ = std::move(builder);
  rebuildSidePages();
}

void ResultsScreen::setGraphicsPageBuilder(PageBuilder builder) {
  graphicsBuilder_ = std::move(builder);
  rebuildSidePages();
}

// Empties both slots and, if a result is on show, fills them again. Widgets of the old pages are
// destroyed here, so no pointer to them may be kept across a call. A missing builder gives a
// placeholder, and a builder that returns null leaves its slot empty.
void ResultsScreen::rebuildSidePages() {
  const auto fill = [this](QWidget* slot, const PageBuilder& builder, const QString& title) {
    QLayoutItem* old;
    while ((old = slot->layout()->takeAt(0)) != nullptr) {
      delete old->widget();
      delete old;
    }
    if (!shown_) return;
    QWidget* page = builder ? builder(*this, shown_) : new PlaceholderPage(title);
    if (page) slot->layout()->addWidget(page);
  };
  fill(numericalSlot_, numericalBuilder_, QStringLiteral("Numerical"));
  fill(graphicsSlot_, graphicsBuilder_, QStringLiteral("Graphics"));
}

// Maps the run's phase to a view. next stays null in every branch but the last, so a result still
// stored in the state during a new run, a failure or a refusal is not shown.
void ResultsScreen::rebuild() {
  const SimulationState& s = run_.simulationController.value();
  ResultPtr next;
  if (s.phase == RunPhase::running) {
    ring_->setProgress(s.progress);
    // A progress that is NaN or infinite reads as 0 %; a progress of 0.42 gives 42.
    const double pct = std::isfinite(s.progress) ? s.progress * 100 : 0;
    progressLabel_->setText(
        QStringLiteral("Solving FEA \u00B7 %1%").arg(QString::fromStdString(formatFixedShown(pct, 0))));
    views_->setCurrentWidget(progressView_);
  } else if (s.phase == RunPhase::error) {
    showFailure(s.error.value_or(QString()));
    views_->setCurrentWidget(errorView_);
  } else if (s.phase == RunPhase::refused) {
    refusalMessage_->setText(plainRunMessage(s.error.value_or(QString())));
    views_->setCurrentWidget(refusedView_);
  } else if (!s.result) {
    views_->setCurrentWidget(emptyView_);
  } else {
    next = s.result;
  }
  if (s.phase != RunPhase::running) ring_->setProgress(1);  // no spinning out of sight

  // Compared before shown_ is overwritten, and by handle, not by content. Progress steps of a run
  // leave it null on both sides, so the costly side pages are not rebuilt at each step.
  const bool changed = next != shown_;
  shown_ = next;
  // Has to follow the assignment, since refreshNotices reads shown_, and precede the early return,
  // so that the banners go when the result does.
  if (changed) refreshNotices();
  if (!shown_) {
    // The result has just gone: the FEA page is refreshed without one and the side slots are
    // emptied, so that neither keeps showing the old run.
    if (changed) {
      feaPage_->refresh();
      rebuildSidePages();
    }
    return;
  }
  toggle_->setValue(view_.page);
  pages_->setCurrentIndex(static_cast<int>(view_.page));
  views_->setCurrentWidget(pagesView_);
  if (changed) rebuildSidePages();
  feaPage_->refresh();
}

// Runs on each change of the frame index and touches the FEA page alone, so stepping through
// frames does not rebuild the side pages.
void ResultsScreen::refreshFea() {
  if (shown_) feaPage_->refresh();
}

// Records the page in view_ as well as switching to it, which is how rebuild returns to the same
// page for the next result.
void ResultsScreen::choosePage(ResultsPage page) {
  view_.page = page;
  toggle_->setValue(page);
  pages_->setCurrentIndex(static_cast<int>(page));
}

// The whole state is stored before anything is rebuilt, because the side page builders receive
// this screen and may read it.
void ResultsScreen::restoreView(const ResultsViewState& view) {
  view_ = view;
  rebuildSidePages();
  refreshFea();
  choosePage(view.page);
}

// Gathers what the field viewer needs from the result, its run input, the view state and the
// shared frame index. The callbacks capture this screen, so the props must not be used after it is
// gone.
FeaFieldViewerProps ResultsScreen::feaProps(std::optional<double> viewerHeight) {
  FeaFieldViewerProps p;
  p.result = shown_;
  // The grades and stacking factor the shown field was solved with: a grade
  // chosen after the run does not recolour it. A result without its input
  // draws only what needs none of them.
  if (const RunInputPtr run = shown_ ? runInputOf(*shown_) : nullptr) {
    p.steelGrade = run->statorSteel;
    p.rotorSteelGrade = run->rotorSteel;
    p.stackingFactor = run->emSolve.stackingFactor;
    p.magnetMuR = run->magnet.recoilMuR;
    p.magnetConductivity = run->magnet.conductivitySM;
  } else {
    p.materialsKnown = false;
  }
  p.viewerHeight = viewerHeight;
  p.sectorIndex = view_.sectorIndex;
  // The frame list that bounds the stored frame index; the cell keeps its value.
  int frames = 0;
  if (shown_) {
    // With two or more skew sectors the frames of the chosen sector count, otherwise the plain
    // frame list. The clamp keeps a sector index left from another result within this one: index 5
    // with 3 sectors reads sector 2. Without a result the count stays 0.
    const int sectors = skewSectorCount(*shown_);
    frames = static_cast<int>(
        sectors >= 2
            ? (*shown_->sectorFieldFrames)[static_cast<std::size_t>(std::clamp(view_.sectorIndex, 0, sectors - 1))]
                  .size()
            : shown_->fieldFrames.size());
  }
  p.frameIndex = clampFrameIndex(run_.frameIndexProvider.value(), frames);
  // The viewer's choice goes into the shared cell, and its change signal comes back through
  // refreshFea, so the screen keeps no frame index of its own.
  p.onFrameChanged = [this](int i) { run_.frameIndexProvider.set(i); };
  p.onSectorChanged = [this](int i) {
    view_.sectorIndex = i;
    run_.frameIndexProvider.set(0);  // rebuilds the page with the new sector
  };
  return p;
}

// Derived from the stack itself rather than from a separate flag. A new view needs its own test
// here, or it would be reported as pages.
ResultsScreen::View ResultsScreen::currentView() const {
  QWidget* w = views_->currentWidget();
  if (w == progressView_) return View::progress;
  if (w == errorView_) return View::error;
  if (w == refusedView_) return View::refused;
  if (w == emptyView_) return View::empty;
  return View::pages;
}

// The label keeps its last text after the run has left this phase, as do the error and refusal
// labels, so read these together with currentView.
QString ResultsScreen::progressText() const { return progressLabel_->text(); }

// The short form as shown on the page; errorDetailsText gives the whole cleaned text, whether or
// not the details are open.
QString ResultsScreen::errorText() const { return errorMessage_->text(); }

QString ResultsScreen::errorDetailsText() const { return errorDetails_->toPlainText(); }

QWidget* ResultsScreen::errorDetails() const { return errorDetails_; }

QString ResultsScreen::refusalText() const { return refusalMessage_->text(); }

// Finds the banners by the object name refreshNotices gives them, so the two names must stay the
// same.
QStringList ResultsScreen::noticeTexts() const {
  QStringList out;
  for (const BannerMessage* b : notices_->findChildren<BannerMessage*>(QStringLiteral("resultNotice")))
    out << b->text();
  return out;
}

// The page selected within the result pages, even while another view, such as progress, covers
// them.
QWidget* ResultsScreen::currentPage() const { return pages_->currentWidget(); }

SegmentedToggleBase* ResultsScreen::pageToggle() const { return toggle_; }

}  // namespace corvane
