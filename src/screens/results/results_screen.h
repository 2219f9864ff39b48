#pragma once
// The Results destination: the state of the single analysis (progress while
// it runs, the failure, or nothing yet) and, after a finished run, the result
// pages under a page toggle: the field viewer ("FEA output"), the numerical
// page and the graphics page. The view choices of all three pages live here
// and survive runs and visits to other destinations.
#include <functional>
#include <memory>

#include <QWidget>

#include "services/simulation_runner.h"
#include "widgets/views/fea_field_viewer.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class QStackedWidget;

namespace corvane {

class RunState;
class BannerMessage;
class Chip;
class FeaResultsPage;
class ProgressRing;
class SegmentedToggleBase;
template <typename T>
class SegmentedToggle;

enum class ResultsPage { fea, numerical, graphics };
enum class NumericalCategory { torque, power, flux, losses, voltage, bField, inductance, winding };
enum class ResultsDomain { elecAngle, time, frequency };

// The screen's view choices, read and written by its pages.
struct ResultsViewState {
  ResultsPage page = ResultsPage::fea;
  NumericalCategory category = NumericalCategory::torque;
  ResultsDomain domain = ResultsDomain::elecAngle;
  bool lineToLine = false;
  bool showBr = true;
  bool showBt = true;
  bool showBmag = true;
  int sectorIndex = 0;  // skew sector of the FEA output page, as chosen
};

class ResultsScreen : public QWidget {
  Q_OBJECT
 public:
  enum class View { progress, error, refused, empty, pages };

  explicit ResultsScreen(RunState& run, QWidget* parent = nullptr);
  ~ResultsScreen() override;

  // The numerical and graphics pages plug in here; until they do, each shows
  // an empty page with its title. A builder is called whenever a result is
  // shown and returns the page (taken by the screen).
  using PageBuilder = std::function<QWidget*(ResultsScreen&, const ResultPtr&)>;
  void setNumericalPageBuilder(PageBuilder builder);
  void setGraphicsPageBuilder(PageBuilder builder);
  // The RMS current density (A/mm^2) the chosen cooling carries, read for
  // each result shown; natural cooling's until set.
  void setCurrentDensityLimit(std::function<double()> limit);

  ResultsViewState& viewState() { return view_; }
  const ResultsViewState& viewState() const { return view_; }
  // The result on show (none outside the pages view).
  const ResultPtr& result() const { return shown_; }

  // The viewer's inputs for the result on show.
  FeaFieldViewerProps feaProps(std::optional<double> viewerHeight);
  // The page toggle's choice, as a click on it makes it.
  void choosePage(ResultsPage page);
  // Takes over every view choice (a page tree built again) and shows them.
  void restoreView(const ResultsViewState& view);

  // What is shown, for tests.
  View currentView() const;
  QString progressText() const;
  ProgressRing* progressRing() const { return ring_; }
  // The failure's few lines as shown, and the whole cleaned text behind
  // the details control.
  QString errorText() const;
  QString errorDetailsText() const;
  Chip* errorDetailsToggle() const { return detailsToggle_; }
  QWidget* errorDetails() const;
  // Why the run was refused, as shown.
  QString refusalText() const;
  // The notices over the result pages, in order.
  QStringList noticeTexts() const;
  FeaResultsPage* feaPage() const { return feaPage_; }
  QWidget* currentPage() const;
  SegmentedToggleBase* pageToggle() const;

 private:
  void rebuild();
  void refreshFea();
  QWidget* buildProgress();
  QWidget* buildMessage(bool failure);
  QWidget* buildRefused();
  void showFailure(const QString& text);
  void refreshNotices();
  QWidget* buildPagesView();
  void rebuildSidePages();

  RunState& run_;
  ResultsViewState view_;
  ResultPtr shown_;
  PageBuilder numericalBuilder_, graphicsBuilder_;

  QStackedWidget* views_;
  QWidget* progressView_;
  ProgressRing* ring_;
  QLabel* progressLabel_;
  QWidget* errorView_;
  QLabel* errorMessage_;
  Chip* detailsToggle_ = nullptr;
  QPlainTextEdit* errorDetails_ = nullptr;
  QWidget* refusedView_;
  QLabel* refusalMessage_;
  QWidget* notices_;
  QVBoxLayout* noticeLayout_;
  std::function<double()> currentDensityLimit_;
  QWidget* emptyView_;
  QWidget* pagesView_;
  SegmentedToggle<ResultsPage>* toggle_;
  QStackedWidget* pages_;
  FeaResultsPage* feaPage_;
  QWidget* numericalSlot_;
  QWidget* graphicsSlot_;
};

}  // namespace corvane
