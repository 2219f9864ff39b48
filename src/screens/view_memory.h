#pragma once
// What the user was looking at in one page tree: the destination, each
// screen's sub-page, the zoom and pan of every drawing, field view and chart,
// and the position of every scrolling page. A tree built again from the same
// state (the theme switch throws the old one away) takes it over, so the
// user stays where they were.
//
//   const ViewMemory seen = ViewMemory::capture(*oldHome);
//   seen.restore(*newHome);
//
// Widgets are matched by their place in the tree (class, object name and
// rank among like siblings at every level), which two trees built by the
// same code from the same state share.
#include <map>
#include <optional>

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>

#include "screens/performance/performance_screen.h"
#include "screens/results/results_screen.h"

namespace corvane {

class HomeScreen;

class ViewMemory {
 public:
  static ViewMemory capture(const HomeScreen& home);
  // The destination and the sub-pages at once; zoom and scroll positions
  // once the new tree has been laid out (they are bounded by its sizes).
  void restore(HomeScreen& home) const;

 private:
  struct Zoom {
    double scale = 1;
    QPointF translation;
  };
  struct ChartWindow {
    double lo = 0, hi = 0;
  };
  void restoreGeometry(HomeScreen& home) const;

  int tab_ = 0;
  std::optional<ResultsViewState> results_;
  std::optional<PerformancePage> performance_;
  std::map<QString, Zoom> zooms_;
  std::map<QString, ChartWindow> charts_;
  std::map<QString, double> zooms3d_;
  std::map<QString, QPoint> scrolls_;
};

}  // namespace corvane
