#pragma once
// The main window's content: six destinations, a wide layout (menu bar slot,
// navigation rail, page column beside the motor preview) from 820 px and a
// narrow one (title bar, page, bottom bar) below, and the button that starts
// and cancels the analysis on the Results destination.
#include <functional>

#include <QWidget>

#include "providers/simulation_providers.h"
#include "screens/setup/setup_screen.h"

class QBoxLayout;
class QStackedWidget;

namespace corvane {

class AppState;

class BottomNavBar;
class FloatingButton;
class NavRail;
class RailBrand;

// What the run button offers.
enum class RunButtonMode { cancel, run, disabled };

// Cancel while the single run is running; Run when the winding is feasible
// and nothing runs; else a disabled Run. A geometry that cannot be built
// keeps Run: the run refuses it and the Results page says why.
RunButtonMode runButtonMode(RunPhase phase, bool windingFeasible);

class HomeScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideFrom = 820;
  static constexpr int kExtendedRailFrom = 1180;
  static constexpr int kPageColumnWidth = 500;
  static constexpr int kResultsTab = 4;
  static constexpr int kPerformanceTab = 5;

  HomeScreen(AppState& state, SetupPageNotifier& setupPage, QWidget* parent = nullptr);

  // The sweep's state cell and whether it is running: while it runs, Results
  // shows no run button.
  void watchSweep(Cell* sweepState, std::function<bool()> sweepRunning);

  int tabIndex() const { return tabIndex_; }
  void setTabIndex(int index);
  bool showPreview() const { return showPreview_; }
  // The View menu's way to hide and show the motor preview.
  void setShowPreview(bool show);

  bool isWide() const { return wide_; }
  // True when the page takes the content's whole width (no preview beside it).
  bool pageTakesFullWidth() const;

  // Parts, for the menu bar and preview panel that plug in, and for tests.
  NavRail* rail() const { return rail_; }
  RailBrand* railBrand() const { return brand_; }
  BottomNavBar* bottomNav() const { return bottomNav_; }
  FloatingButton* runButton() const { return runButton_; }
  QStackedWidget* pages() const { return pages_; }
  QWidget* pageColumn() const { return pageColumn_; }
  QWidget* previewSlot() const { return preview_; }
  QWidget* menuBarSlot() const { return menuBarSlot_; }
  QWidget* titleBar() const { return titleBar_; }
  QWidget* overflowButton() const { return overflowButton_; }

 Q_SIGNALS:
  void showPreviewChanged(bool show);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* buildWide();
  QWidget* buildNarrow();
  void relayout();
  void placeContent();
  void refreshRunButton();
  void placeRunButton();
  void simulationChanged();
  void runPressed();

  AppState& state_;
  SetupPageNotifier& setupPage_;
  Cell* sweepCell_ = nullptr;
  std::function<bool()> sweepRunning_;

  int tabIndex_ = 0;
  bool showPreview_ = true;
  bool wide_ = true;
  RunPhase lastPhase_ = RunPhase::idle;

  QStackedWidget* layouts_ = nullptr;  // the wide and the narrow layout
  QWidget* wideRoot_ = nullptr;
  QWidget* narrowRoot_ = nullptr;
  QWidget* menuBarSlot_ = nullptr;
  NavRail* rail_ = nullptr;
  RailBrand* brand_ = nullptr;
  QWidget* pageColumn_ = nullptr;
  QBoxLayout* pageColumnLayout_ = nullptr;
  QWidget* previewDivider_ = nullptr;
  QWidget* preview_ = nullptr;
  QWidget* titleBar_ = nullptr;
  QWidget* overflowButton_ = nullptr;
  QBoxLayout* narrowPageLayout_ = nullptr;
  QWidget* bottomShell_ = nullptr;
  BottomNavBar* bottomNav_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  FloatingButton* runButton_ = nullptr;
};

}  // namespace corvane
