#pragma once
// The Setup destination: how the machine is analysed. Five pages chosen by a
// row of page buttons: the study (operating point), the EM solve factors and
// the solver mesh, the loss models with their bearing and windage curves, the
// material of each component with its mass, and the material library.
// The page in view is a state cell that lives for the whole run; the main
// window watches it, because the materials page takes the full width.
#include <QWidget>

#include "providers/state.h"

class QScrollArea;
class QStackedWidget;

namespace corvane {

class DesignState;
class RunState;

enum class SetupPage { study, emSolve, losses, weight, database };

using SetupPageNotifier = StateCell<SetupPage>;

class SetupScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideBodyFrom = 700;

  SetupScreen(DesignState& design, RunState& run, SetupPageNotifier& page, QWidget* parent = nullptr);

  // Chart height of the materials page for a body of `width` x `height`: 250
  // below 700 px of width (or NaN), else min(0.5 x height, 460).
  static double databaseChartHeight(double width, double height);

  QWidget* pageToggle() const { return toggle_; }
  // The page widget in view (inside its scroll area where it scrolls).
  QWidget* currentPage() const { return page_; }
  // Whether the materials page is in its scrolling (narrow) form.
  bool databaseScrolls() const { return databaseScrolls_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showPage();
  void placeDatabase();
  QSize bodySize() const;

  DesignState& design_;
  RunState& run_;
  SetupPageNotifier& pageCell_;
  QWidget* toggle_;
  QWidget* body_;
  QWidget* holder_ = nullptr;  // the scroll area or the fixed page
  QWidget* page_ = nullptr;
  SetupPage shown_ = SetupPage::study;
  bool built_ = false;
  bool databaseScrolls_ = true;
};

}  // namespace corvane
