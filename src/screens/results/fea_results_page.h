#pragma once
#include <QWidget>

#include "widgets/chrome/floating_button.h"

class QScrollArea;

namespace corvane {

class FeaFieldViewer;
class ResultsScreen;

// The FEA output page: the viewer filling the page from 700 px of width,
// in a scrolling list below.
class FeaResultsPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideFrom = 700;
  static constexpr int kWideBottomInset = FloatingButton::kPageEndRoom;
  FeaResultsPage(ResultsScreen& screen, QWidget* parent = nullptr);
  FeaFieldViewer* viewer() const { return viewer_; }
  bool isWide() const { return wide_; }
  // Builds the viewer for the screen's result, or updates the one shown.
  void refresh();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  ResultsScreen& screen_;
  FeaFieldViewer* viewer_ = nullptr;
  QWidget* wideHost_;
  QScrollArea* scroll_;
  QWidget* scrollHost_;
  bool wide_ = true;
  bool placed_ = false;
};

}  // namespace corvane
