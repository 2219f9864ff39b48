#include "screens/results/fea_results_page.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/results/results_screen.h"
#include "widgets/views/fea_field_viewer.h"

namespace corvane {

FeaResultsPage::FeaResultsPage(ResultsScreen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
  setObjectName(QStringLiteral("feaResultsPage"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  wideHost_ = new QWidget(this);
  auto* wide = new QVBoxLayout(wideHost_);
  // Below the controls, room for the main window's Run button, which floats
  // over the bottom right corner and would otherwise cover the overlay
  // toggles and the end of the slider.
  wide->setContentsMargins(14, 10, 14, kWideBottomInset);
  stack->addWidget(wideHost_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("feaScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollHost_ = new QWidget();
  auto* narrow = new QVBoxLayout(scrollHost_);
  // The scrolling list ends above the Run button (see place()).
  narrow->setContentsMargins(14, 10, 14, 14);
  narrow->addStretch(1);
  scroll_->setWidget(scrollHost_);
  scroll_->viewport()->setAutoFillBackground(false);
  scrollHost_->setAutoFillBackground(false);
  stack->addWidget(scroll_);
  scroll_->hide();
}

void FeaResultsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void FeaResultsPage::place() {
  const bool wide = width() >= kWideFrom;
  if (placed_ && wide == wide_) return;
  placed_ = true;
  wide_ = wide;
  wideHost_->setVisible(wide);
  scroll_->setVisible(!wide);
  // The scrolling view stops above the strip of the floating Run button, so
  // that it covers nothing at any scroll position; the wide layout keeps its
  // own room below the controls.
  layout()->setContentsMargins(0, 0, 0, wide ? 0 : FloatingButton::kFootprint);
  if (!viewer_) return;
  if (wide) {
    static_cast<QVBoxLayout*>(wideHost_->layout())->insertWidget(0, viewer_, 1);
  } else {
    static_cast<QVBoxLayout*>(scrollHost_->layout())->insertWidget(0, viewer_, 0);
  }
  viewer_->show();
}

void FeaResultsPage::refresh() {
  if (!screen_.result()) {
    delete viewer_;  // a later result starts with a fresh viewer
    viewer_ = nullptr;
    return;
  }
  const bool wide = width() >= kWideFrom;
  // The available height of the page, less 8, in the wide layout; the
  // viewer's own height in the scrolling one.
  const std::optional<double> viewerHeight = wide ? std::optional<double>(std::max(0, height() - 8)) : std::nullopt;
  if (!viewer_) {
    viewer_ = new FeaFieldViewer(screen_.feaProps(viewerHeight), this);
    placed_ = false;
  } else {
    viewer_->setProps(screen_.feaProps(viewerHeight));
  }
  place();
}

}  // namespace corvane
