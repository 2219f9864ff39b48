#include "screens/results/results_screen.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "logic/field_quantities.h"
#include "logic/run_input.h"
#include "providers/run_state.h"
#include "screens/results/numerical_page.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/progress_ring.h"
#include "screens/sub_page_bar.h"
#include "models/number_text.h"
#include "theme/app_colors.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/chrome/placeholder_page.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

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
  pages_ = new QStackedWidget(pagesView_);
  feaPage_ = new FeaResultsPage(*this, pages_);
  pages_->addWidget(feaPage_);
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

QWidget* ResultsScreen::buildProgress() {
  ring_ = new ProgressRing();
  progressLabel_ = textLabel(QString(), 15, 400, AppColors::text());
  progressLabel_->setObjectName(QStringLiteral("progressText"));
  QLabel* sub = textLabel(QStringLiteral("Magnetic transient \u00B7 rotor stepping"), 12, 400, AppColors::textDim());
  return centred(views_, {ring_, progressLabel_, sub}, {16, 6});
}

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
  QWidget* page = centred(views_, {icon, title, body}, {10, 6});
  // The message wraps within the page rather than pushing it wider.
  body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  static_cast<QVBoxLayout*>(page->layout())->setAlignment(body, Qt::Alignment());
  return page;
}

void ResultsScreen::setNumericalPageBuilder(PageBuilder builder) {
  numericalBuilder_ = std::move(builder);
  rebuildSidePages();
}

void ResultsScreen::setGraphicsPageBuilder(PageBuilder builder) {
  graphicsBuilder_ = std::move(builder);
  rebuildSidePages();
}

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

void ResultsScreen::rebuild() {
  const SimulationState& s = run_.simulationController.value();
  ResultPtr next;
  if (s.phase == RunPhase::running) {
    ring_->setProgress(s.progress);
    const double pct = std::isfinite(s.progress) ? s.progress * 100 : 0;
    progressLabel_->setText(
        QStringLiteral("Solving FEA \u00B7 %1%").arg(QString::fromStdString(formatFixedShown(pct, 0))));
    views_->setCurrentWidget(progressView_);
  } else if (s.phase == RunPhase::error) {
    errorMessage_->setText(s.error && !s.error->isEmpty() ? *s.error : QStringLiteral("Unknown error"));
    views_->setCurrentWidget(errorView_);
  } else if (!s.result) {
    views_->setCurrentWidget(emptyView_);
  } else {
    next = s.result;
  }
  if (s.phase != RunPhase::running) ring_->setProgress(1);  // no spinning out of sight

  const bool changed = next != shown_;
  shown_ = next;
  if (!shown_) {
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

void ResultsScreen::refreshFea() {
  if (shown_) feaPage_->refresh();
}

void ResultsScreen::choosePage(ResultsPage page) {
  view_.page = page;
  toggle_->setValue(page);
  pages_->setCurrentIndex(static_cast<int>(page));
}

void ResultsScreen::restoreView(const ResultsViewState& view) {
  view_ = view;
  rebuildSidePages();
  refreshFea();
  choosePage(view.page);
}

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
    const int sectors = skewSectorCount(*shown_);
    frames = static_cast<int>(
        sectors >= 2
            ? (*shown_->sectorFieldFrames)[static_cast<std::size_t>(std::clamp(view_.sectorIndex, 0, sectors - 1))]
                  .size()
            : shown_->fieldFrames.size());
  }
  p.frameIndex = clampFrameIndex(run_.frameIndexProvider.value(), frames);
  p.onFrameChanged = [this](int i) { run_.frameIndexProvider.set(i); };
  p.onSectorChanged = [this](int i) {
    view_.sectorIndex = i;
    run_.frameIndexProvider.set(0);  // rebuilds the page with the new sector
  };
  return p;
}

ResultsScreen::View ResultsScreen::currentView() const {
  QWidget* w = views_->currentWidget();
  if (w == progressView_) return View::progress;
  if (w == errorView_) return View::error;
  if (w == emptyView_) return View::empty;
  return View::pages;
}

QString ResultsScreen::progressText() const { return progressLabel_->text(); }

QString ResultsScreen::errorText() const { return errorMessage_->text(); }

QWidget* ResultsScreen::currentPage() const { return pages_->currentWidget(); }

SegmentedToggleBase* ResultsScreen::pageToggle() const { return toggle_; }

}  // namespace corvane
