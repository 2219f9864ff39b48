/*
 * Builds the main window's shell and keeps it in step with the window's width, the chosen tab and
 * the state cells. The wide and the narrow layout share one stack of pages, which relayout moves
 * into the layout that fits. placeContent decides whether the preview stands beside the page, and
 * refreshRunButton decides whether the run button shows and what it offers; tab changes and
 * resizes go through both. setTabIndex changes the tab for both navigation bars and for a finished
 * run.
 */
#include "screens/home_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/app_state.h"
#include "screens/destination_pages.h"
#include "theme/app_colors.h"
#include "theme/app_theme.h"
#include "widgets/chrome/app_chrome.h"
#include "widgets/chrome/bottom_nav_bar.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/chrome/floating_button.h"
#include "widgets/chrome/icon_button.h"
#include "widgets/views/motor_preview_panel.h"
#include "widgets/chrome/nav_rail.h"
#include "widgets/chrome/rail_brand.h"
#include "widgets/chrome/snack_bar.h"

namespace corvane {

namespace {

// The position in this list is the tab index used by the pages and both navigation bars. A new
// order must be matched in kResultsTab, kPerformanceTab and the plain 0 and 3 in
// pageTakesFullWidth.
const std::vector<NavDestination>& destinations() {
  static const std::vector<NavDestination> items = {
      {IconGlyph::architecture, IconGlyph::architecture, QStringLiteral("Geometry")},
      {IconGlyph::cable, IconGlyph::cable, QStringLiteral("Winding")},
      {IconGlyph::donutLarge, IconGlyph::donutLarge, QStringLiteral("Coil")},
      {IconGlyph::tune, IconGlyph::tune, QStringLiteral("Setup")},
      {IconGlyph::insights, IconGlyph::insights, QStringLiteral("Results")},
      {IconGlyph::mapOutlined, IconGlyph::mapFilled, QStringLiteral("Performance")},
  };
  return items;
}

// The shell's rail sets its own sizes over the theme's.
NavRailTheme shellRailStyle() {
  // Works on a copy, so the theme itself stays unchanged and whatever is not set here follows it.
  NavRailTheme s = AppTheme::current().navRail;
  s.background = AppColors::surface();
  s.indicator = withOpacity(AppColors::palette().accent, 0.18);
  s.indicatorRadius = 12;
  s.iconSize = 20;
  s.selectedIcon = AppColors::accent();
  s.unselectedIcon = AppColors::textDim();
  s.selectedLabel.size = 11;
  s.selectedLabel.weight = 600;
  s.selectedLabel.color = AppColors::palette().accent;
  s.unselectedLabel.size = 11;
  s.unselectedLabel.color = AppColors::palette().textDim;
  return s;
}

// Takes a function instead of a colour, so the box looks the colour up whenever it asks for its
// decoration.
QWidget* fill(std::function<QColor()> color) {
  return new DecoratedBox([color = std::move(color)] {
    BoxDecoration d;
    d.fill = color();
    return d;
  });
}

QWidget* verticalDivider() {
  QWidget* line = fill([] { return AppColors::stroke(); });
  line->setFixedWidth(1);
  return line;
}

}  // namespace

RunButtonMode runButtonMode(RunPhase phase, bool windingFeasible) {
  // Running is tested first, so a run can still be cancelled if the winding becomes infeasible
  // meanwhile.
  if (phase == RunPhase::running) return RunButtonMode::cancel;
  return windingFeasible ? RunButtonMode::run : RunButtonMode::disabled;
}

HomeScreen::HomeScreen(AppState& state, SetupPageNotifier& setupPage, QWidget* parent)
    : QWidget(parent), state_(state), setupPage_(setupPage) {
  setObjectName(QStringLiteral("homeScreen"));
  setAutoFillBackground(true);
  // Starting from the current phase keeps a run that was already done from counting as newly
  // finished at the first change.
  lastPhase_ = state_.run.simulationController.value().phase;

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("pages"));
  const DestinationContext context{state_, setupPage_, *this};
  // The pages receive this screen while its rail, bottom bar and run button are still null, so a
  // page must not call setTabIndex while it is being built.
  for (int i = 0; i < static_cast<int>(destinations().size()); ++i)
    pages_->addWidget(buildDestinationPage(i, destinations()[i].label, context));

  layouts_ = new QStackedWidget(this);
  wideRoot_ = buildWide();
  narrowRoot_ = buildNarrow();
  layouts_->addWidget(wideRoot_);
  layouts_->addWidget(narrowRoot_);
  // Neither layout holds the window at its size: a window narrowed from the
  // wide layout (page column fixed beside the preview) switches to the
  // narrow one in the same resize instead of being kept wide.
  wideRoot_->setMinimumSize(1, 1);
  narrowRoot_->setMinimumSize(1, 1);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(layouts_);

  runButton_ = new FloatingButton(this);
  runButton_->setObjectName(QStringLiteral("runButton"));
  connect(runButton_, &QAbstractButton::clicked, this, &HomeScreen::runPressed);
  // Snack bars of every page float here, above the bottom bar when narrow
  // and above the run button, which they never cover.
  SnackBar::installHost(this, [this] {
    int inset = wide_ ? 0 : bottomShell_->sizeHint().height();
    // With a visible button 48 px high, the inset is 48 + 8 = 56 px in the wide layout; the narrow
    // one adds the bottom bar's height.
    if (runButton_->isVisible()) inset += runButton_->sizeHint().height() + 8;
    return inset;
  });

  connect(&state_.run.simulationController, &Cell::changed, this, &HomeScreen::simulationChanged);
  connect(&state_.design.geometryProvider, &Cell::changed, this, &HomeScreen::refreshRunButton);
  connect(&state_.design.windingLayoutProvider, &Cell::changed, this, &HomeScreen::refreshRunButton);
  // The geometry view and the setup page both affect pageTakesFullWidth, so a change in either can
  // show or hide the preview without a tab change.
  connect(&state_.design.geometryViewProvider, &Cell::changed, this, &HomeScreen::placeContent);
  connect(&setupPage_, &Cell::changed, this, &HomeScreen::placeContent);

  // Needs the pages, both layouts and the run button to exist. This first call also gives the page
  // stack its parent.
  relayout();
}

QWidget* HomeScreen::buildWide() {
  auto* wide = new QWidget;
  wide->setObjectName(QStringLiteral("wideLayout"));
  auto* column = new QVBoxLayout(wide);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The desktop menu bar goes here.
  menuBarSlot_ = new QWidget;
  menuBarSlot_->setObjectName(QStringLiteral("menuBarSlot"));
  auto* menuLayout = new QVBoxLayout(menuBarSlot_);
  menuLayout->setContentsMargins(0, 0, 0, 0);
  menuBarSlot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  column->addWidget(menuBarSlot_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  rail_ = new NavRail(destinations(), shellRailStyle);
  rail_->setObjectName(QStringLiteral("rail"));
  rail_->setMinWidth(76);
  rail_->setGroupAlignment(-0.85);
  brand_ = new RailBrand(false);
  brand_->setObjectName(QStringLiteral("railBrand"));
  rail_->setLeading(brand_);
  connect(rail_, &NavRail::destinationSelected, this, &HomeScreen::setTabIndex);
  body->addWidget(rail_);
  body->addWidget(verticalDivider());

  pageColumn_ = new QWidget;
  pageColumn_->setObjectName(QStringLiteral("pageColumn"));
  pageColumnLayout_ = new QVBoxLayout(pageColumn_);
  pageColumnLayout_->setContentsMargins(0, 0, 0, 0);
  // Page column and preview have equal stretch, but beside the preview the column is held at a
  // fixed width, so the preview gets the rest. With the preview hidden the column fills the body.
  body->addWidget(pageColumn_, 1);
  previewDivider_ = verticalDivider();
  body->addWidget(previewDivider_);
  // The motor preview panel goes here; until then its surface alone.
  preview_ = fill([] { return AppColors::surfaceAlt(); });
  preview_->setObjectName(QStringLiteral("previewSlot"));
  preview_->setLayout(new QVBoxLayout);
  preview_->layout()->setContentsMargins(0, 0, 0, 0);
  preview_->layout()->addWidget(new MotorPreviewPanel(state_.design));
  body->addWidget(preview_, 1);
  column->addLayout(body, 1);
  return wide;
}

QWidget* HomeScreen::buildNarrow() {
  auto* narrow = new QWidget;
  narrow->setObjectName(QStringLiteral("narrowLayout"));
  auto* column = new QVBoxLayout(narrow);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* overflow = new IconButton(IconGlyph::moreVert, AppTheme::current().appBar.iconSize,
                                  [] { return AppTheme::current().appBar.iconColor; });
  overflow->setObjectName(QStringLiteral("overflowMenuButton"));
  overflowButton_ = overflow;
  auto* gap = new QWidget;
  gap->setFixedWidth(10);
  titleBar_ = AppChrome::appBar({overflow, gap});
  column->addWidget(titleBar_);

  auto* pageHolder = new QWidget;
  narrowPageLayout_ = new QVBoxLayout(pageHolder);
  narrowPageLayout_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pageHolder, 1);

  bottomNav_ = new BottomNavBar(destinations());
  bottomNav_->setObjectName(QStringLiteral("bottomNav"));
  connect(bottomNav_, &BottomNavBar::destinationSelected, this, &HomeScreen::setTabIndex);
  // The run button and the snack bars measure this shell, not the bar inside it, to stay clear of
  // the bottom edge.
  bottomShell_ = AppChrome::bottomNavShell(bottomNav_);
  column->addWidget(bottomShell_);
  return narrow;
}

void HomeScreen::watchSweep(Cell* sweepState, std::function<bool()> sweepRunning) {
  // Drops the connection to the previous cell, so that cell must still exist when this is called
  // again. A null cell is allowed and simply leaves nothing to listen to.
  if (sweepCell_) disconnect(sweepCell_, nullptr, this, nullptr);
  sweepCell_ = sweepState;
  sweepRunning_ = std::move(sweepRunning);
  if (sweepCell_) connect(sweepCell_, &Cell::changed, this, &HomeScreen::refreshRunButton);
  refreshRunButton();
}

// An index outside the list is ignored. Both navigation bars are updated, though only one is on
// screen, so that the selection is right after a switch of layout.
void HomeScreen::setTabIndex(int index) {
  if (index < 0 || index >= static_cast<int>(destinations().size())) return;
  tabIndex_ = index;
  pages_->setCurrentIndex(index);
  rail_->setSelectedIndex(index);
  bottomNav_->setSelectedIndex(index);
  placeContent();
  refreshRunButton();
}

void HomeScreen::setShowPreview(bool show) {
  const bool changed = show != showPreview_;
  showPreview_ = show;
  placeContent();
  // Sent after the content has been placed, so listeners find the new arrangement, and only on a
  // real change.
  if (changed) Q_EMIT showPreviewChanged(show);
}

// The narrow layout has no preview, so the answer there is always true. In the wide one, index 3
// is Setup, which needs the full width for its database page, and index 0 is Geometry, which needs
// it for the radial view.
bool HomeScreen::pageTakesFullWidth() const {
  if (!wide_) return true;
  return !showPreview_ || tabIndex_ == kResultsTab || tabIndex_ == kPerformanceTab ||
         (tabIndex_ == 3 && setupPage_.value() == SetupPage::database) ||
         (tabIndex_ == 0 && state_.design.geometryViewProvider.value() == GeometryView::radial);
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void HomeScreen::relayout() {
  const bool wide = width() >= kWideFrom;
  // wide_ starts as true, so a first call at 820 px or more would see no change; the missing
  // parent is what makes it place the pages then.
  const bool layoutChanged = wide != wide_ || !pages_->parentWidget();
  wide_ = wide;
  if (layoutChanged) {
    if (wide_) {
      pageColumnLayout_->addWidget(pages_);
    } else {
      narrowPageLayout_->addWidget(pages_);
    }
    // Qt hides a widget when its parent changes, so it has to be shown again. This must follow
    // addWidget, because a widget shown without a parent becomes a window of its own.
    pages_->show();
    layouts_->setCurrentWidget(wide_ ? wideRoot_ : narrowRoot_);
  }
  const bool extended = width() >= kExtendedRailFrom;
  rail_->setExtended(extended);
  brand_->setExtended(extended);
  rail_->setLeading(brand_);  // re-placed at its new height
  placeContent();
  refreshRunButton();
}

void HomeScreen::placeContent() {
  const bool full = pageTakesFullWidth();
  if (full) {
    // setFixedWidth sets both the minimum and the maximum, so both have to be released here or the
    // column would stay at 500 px.
    pageColumn_->setMinimumWidth(0);
    pageColumn_->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    pageColumn_->setFixedWidth(kPageColumnWidth);
  }
  previewDivider_->setVisible(!full);
  preview_->setVisible(!full);
}

void HomeScreen::refreshRunButton() {
  // Until watchSweep supplies a function there is none to call, and that counts as no sweep
  // running.
  const bool sweepRunning = sweepRunning_ && sweepRunning_();
  const bool shown = tabIndex_ == kResultsTab && !sweepRunning;
  runButton_->setVisible(shown);
  // A hidden button is not positioned; each path that shows it again runs on to placeRunButton
  // below.
  if (!shown) return;
  const bool feasible = state_.design.windingLayoutProvider.value().feasible;
  switch (runButtonMode(state_.run.simulationController.value().phase, feasible)) {
    case RunButtonMode::cancel:
      runButton_->setText(QStringLiteral("Cancel"));
      runButton_->setGlyph(IconGlyph::stopRounded);
      runButton_->setBackground([] { return AppColors::danger(); });
      runButton_->setEnabled(true);
      break;
    case RunButtonMode::run:
      runButton_->setText(QStringLiteral("Run"));
      runButton_->setGlyph(IconGlyph::playRounded);
      runButton_->setBackground([] { return AppColors::accent(); });
      runButton_->setEnabled(true);
      break;
    case RunButtonMode::disabled:
      runButton_->setText(QStringLiteral("Run"));
      runButton_->setGlyph(IconGlyph::playRounded);
      runButton_->setBackground([] { return AppColors::stroke(); });
      runButton_->setEnabled(false);
      break;
  }
  // Comes after the text and glyph are set, because the button is placed by its size hint.
  placeRunButton();
}

void HomeScreen::placeRunButton() {
  constexpr int kMargin = 16;
  const QSize size = runButton_->sizeHint();
  int bottom = height() - kMargin;
  if (!wide_) bottom -= bottomShell_->sizeHint().height();  // floats above the bottom bar
  // In a wide 1000 by 700 window, a 100 by 48 button has its left edge at 1000 - 16 - 100 = 884
  // and its top at 700 - 16 - 48 = 636.
  runButton_->setGeometry(width() - kMargin - size.width(), bottom - size.height(), size.width(), size.height());
  // The button is a sibling of the layouts and not part of them, so it has to be kept on top.
  runButton_->raise();
}

void HomeScreen::simulationChanged() {
  const RunPhase phase = state_.run.simulationController.value().phase;
  const RunPhase before = lastPhase_;
  lastPhase_ = phase;
  // Only the step into done opens Results. Further changes while the phase stays done leave the
  // user on the chosen tab.
  if (phase == RunPhase::done && before != RunPhase::done) setTabIndex(kResultsTab);
  refreshRunButton();
}

void HomeScreen::runPressed() {
  const bool feasible = state_.design.windingLayoutProvider.value().feasible;
  // The mode is worked out again from the current state by the same rule that labels the button,
  // not read back from its text.
  switch (runButtonMode(state_.run.simulationController.value().phase, feasible)) {
    case RunButtonMode::cancel:
      state_.run.simulationController.cancel();
      break;
    case RunButtonMode::run:
      // The frame index is reset before the run starts, so it does not carry over from the
      // previous run.
      state_.run.frameIndexProvider.set(0);
      state_.run.simulationController.run();
      break;
    case RunButtonMode::disabled:
      break;
  }
}

void HomeScreen::mousePressEvent(QMouseEvent* event) {
  // A press that no control took: whatever holds the keyboard focus in this
  // window lets it go.
  QWidget* focused = QApplication::focusWidget();
  // Nothing may have the focus, and isAncestorOf is false for a widget in another window, so a
  // dialog's focus is left alone.
  if (focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace corvane
