/*
 * Records the view state of one page tree and applies it to another. Capture walks the widgets by
 * type and stores their zoom, range or scroll position under a path string; restore looks up the
 * same paths in the new tree. The work of restore is split: tab and sub-pages are set at once,
 * while zoom and scroll wait for a zero timer. A path with no entry leaves its widget as the new
 * tree built it.
 */
#include "screens/view_memory.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>

#include "screens/home_screen.h"
#include "widgets/views/field_view.h"
#include "widgets/views/geometry_3d_view.h"
#include "widgets/charts/waveform_chart.h"
#include "widgets/views/zoomable_view.h"

namespace corvane {

namespace {

// "Class#name[rank]/..." from `root` down to `w`: the rank counts the
// earlier siblings of the same class and name.
QString pathOf(const QWidget* root, const QWidget* w) {
  // The root itself is left out, so paths start at its children. Two unnamed plain widgets under
  // one parent end in "QWidget#[0]" and "QWidget#[1]"; a change in the order of like siblings
  // changes their keys.
  QStringList parts;
  for (const QWidget* at = w; at && at != root; at = at->parentWidget()) {
    const QObject* parent = at->parent();
    int rank = 0;
    if (parent) {
      for (const QObject* sibling : parent->children()) {
        if (sibling == at) break;
        if (sibling->metaObject() == at->metaObject() && sibling->objectName() == at->objectName()) ++rank;
      }
    }
    parts.prepend(QString::fromLatin1(at->metaObject()->className()) + QLatin1Char('#') + at->objectName() +
                  QLatin1Char('[') + QString::number(rank) + QLatin1Char(']'));
  }
  return parts.join(QLatin1Char('/'));
}

template <typename T, typename F>
void eachIn(const QWidget& root, F f) {
  for (T* w : root.findChildren<T*>()) f(pathOf(&root, w), w);
}

}  // namespace

ViewMemory ViewMemory::capture(const HomeScreen& home) {
  ViewMemory m;
  m.tab_ = home.tabIndex();
  if (auto* results = home.findChild<ResultsScreen*>()) m.results_ = results->viewState();
  if (auto* performance = home.findChild<PerformanceScreen*>()) m.performance_ = performance->page();
  // Drawings and field views share one map, which works because the class name is part of the
  // path. A viewport at identity is not stored.
  eachIn<ZoomableView>(home, [&](const QString& path, ZoomableView* v) {
    if (!v->viewport().isIdentity()) m.zooms_[path] = {v->viewport().scale(), v->viewport().translation()};
  });
  eachIn<FieldView>(home, [&](const QString& path, FieldView* v) {
    if (!v->viewport().isIdentity()) m.zooms_[path] = {v->viewport().scale(), v->viewport().translation()};
  });
  eachIn<WaveformChart>(home, [&](const QString& path, WaveformChart* c) {
    if (c->isZoomed()) m.charts_[path] = {c->xMinShown(), c->xMaxShown()};
  });
  eachIn<Geometry3DView>(home, [&](const QString& path, Geometry3DView* v) { m.zooms3d_[path] = v->zoom(); });
  eachIn<QAbstractScrollArea>(home, [&](const QString& path, QAbstractScrollArea* a) {
    const QPoint at(a->horizontalScrollBar()->value(), a->verticalScrollBar()->value());
    if (!at.isNull()) m.scrolls_[path] = at;
  });
  return m;
}

void ViewMemory::restore(HomeScreen& home) const {
  home.setTabIndex(tab_);
  if (auto* results = home.findChild<ResultsScreen*>(); results && results_) results->restoreView(*results_);
  if (auto* performance = home.findChild<PerformanceScreen*>(); performance && performance_)
    performance->setPage(*performance_);
  // Sizes are known once the tree's posted layouts ran.
  QPointer<HomeScreen> target(&home);
  // The lambda holds a copy of the memory, since the caller's object may be gone when the timer
  // fires. Layout requests still queued are delivered first, so that the sizes are settled before
  // anything is set.
  QTimer::singleShot(0, &home, [memory = *this, target] {
    if (!target) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    memory.restoreGeometry(*target);
  });
}

void ViewMemory::restoreGeometry(HomeScreen& home) const {
  const auto setZoom = [](ViewportTransform& viewport, const Zoom& z) {
    // Scaling comes before panning, because the pan is the difference between the saved
    // translation and the one that scaling has left.
    viewport.reset();
    viewport.setScaleAbout(QPointF(0, 0), z.scale);
    viewport.panBy(z.translation - viewport.translation());
  };
  eachIn<ZoomableView>(home, [&](const QString& path, ZoomableView* v) {
    if (auto it = zooms_.find(path); it != zooms_.end()) {
      setZoom(v->viewport(), it->second);
      v->update();
    }
  });
  eachIn<FieldView>(home, [&](const QString& path, FieldView* v) {
    if (auto it = zooms_.find(path); it != zooms_.end()) {
      setZoom(v->viewport(), it->second);
      v->update();
    }
  });
  eachIn<WaveformChart>(home, [&](const QString& path, WaveformChart* c) {
    if (auto it = charts_.find(path); it != charts_.end()) c->showRange(it->second.lo, it->second.hi);
  });
  eachIn<Geometry3DView>(home, [&](const QString& path, Geometry3DView* v) {
    if (auto it = zooms3d_.find(path); it != zooms3d_.end()) v->setZoom(it->second);
  });
  // A scroll bar cuts a value to its current range, so a position set before the layout has given
  // the page its full range would be lost.
  eachIn<QAbstractScrollArea>(home, [&](const QString& path, QAbstractScrollArea* a) {
    if (auto it = scrolls_.find(path); it != scrolls_.end()) {
      a->horizontalScrollBar()->setValue(it->second.x());
      a->verticalScrollBar()->setValue(it->second.y());
    }
  });
}

}  // namespace corvane
