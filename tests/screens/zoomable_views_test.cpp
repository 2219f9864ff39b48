// Every zoomable view of the real window (the motor preview, the radial and
// axial sections, the winding diagrams and the field viewer) takes a click, a
// double click and a drag: the window lives on after each, and a click
// reaches the drawing under the view exactly once, whether the drawing
// takes it or not.
#include <functional>

#include <QMouseEvent>
#include <QTest>

#include "support/app_window.h"
#include "support/field_result.h"
#include "screens/home_screen.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/views/field_view.h"
#include "widgets/views/zoomable_view.h"

namespace zoomable_views_test {
namespace {

using namespace corvane;
using corvane::testing::AppWindow;

// Counts the presses and releases a widget receives.
class ClickCounter : public QObject {
 public:
  // The count is taken by an event filter, which sees each event before the target handles it. A
  // press the widget then ignores is therefore counted as well.
  explicit ClickCounter(QObject* target) : target_(target) { target->installEventFilter(this); }
  ~ClickCounter() override {
    // A click may destroy the widget under test. The QPointer is null by then, and there is no
    // filter left to remove.
    if (target_) target_->removeEventFilter(this);
  }
  int presses = 0, releases = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // A double click has an event type of its own, MouseButtonDblClick, which is not counted as a
    // press.
    if (e->type() == QEvent::MouseButtonPress) ++presses;
    if (e->type() == QEvent::MouseButtonRelease) ++releases;
    // False passes the event on, so the widget behaves as it would without the counter.
    return false;
  }

 private:
  QPointer<QObject> target_;
};

struct Place {
  const char* name;
  std::function<void(AppWindow&)> show;
};

// Searches the whole widget tree, so views on hidden pages are found too and have to be dropped by
// isVisible(). The size test drops views that are 20 pixels or less either way.
std::vector<QWidget*> visibleViews(QWidget& window) {
  std::vector<QWidget*> out;
  for (ZoomableView* v : window.findChildren<ZoomableView*>())
    if (v->isVisible() && v->width() > 20 && v->height() > 20) out.push_back(v);
  for (FieldView* v : window.findChildren<FieldView*>())
    if (v->isVisible() && v->width() > 20 && v->height() > 20) out.push_back(v);
  return out;
}

class ZoomableViewsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void clickDoubleClickAndDragOnEveryView() {
    const auto tab = [](AppWindow& w, int index) {
      w.home().setTabIndex(index);
      w.settle();
    };
    const Place places[] = {
        {"preview and general page", [&](AppWindow& w) { tab(w, 0); }},
        {"radial section",
         [&](AppWindow& w) {
           tab(w, 0);
           w.state.design.geometryViewProvider.set(GeometryView::radial);
           w.settle();
         }},
        {"axial section",
         [&](AppWindow& w) {
           tab(w, 0);
           w.state.design.geometryViewProvider.set(GeometryView::axial);
           w.settle();
         }},
        {"radial winding diagram",
         [&](AppWindow& w) {
           tab(w, 1);
           w.state.design.windingViewProvider.set(WindingView::radial);
           w.settle();
         }},
        {"linear winding diagram",
         [&](AppWindow& w) {
           tab(w, 1);
           w.state.design.windingViewProvider.set(WindingView::linear);
           w.settle();
         }},
        {"field viewer",
         [&](AppWindow& w) {
           // The order matters: the run has to be started before a result can be delivered through
           // the runner's last run, and the result is there before its tab opens.
           w.state.run.simulationController.run();
           w.runner->last->deliverResult(corvane::testing::fieldResult());
           tab(w, HomeScreen::kResultsTab);
         }},
    };
    for (const Place& place : places) {
      // A window of its own for each place, so no tab, view choice or result carries over from the
      // place before.
      AppWindow w;
      place.show(w);
      const std::vector<QWidget*> views = visibleViews(w.app);
      // With no view found the loop below would pass without testing anything.
      QVERIFY2(!views.empty(), place.name);
      for (QWidget* view : views) {
        // Turns null if the view is deleted while it handles the mouse, so the checks below never
        // touch a dead pointer.
        QPointer<QWidget> guard(view);
        auto* zoomable = qobject_cast<ZoomableView*>(view);
        // For a ZoomableView the counter sits on the child, the drawing that the click has to
        // reach. A FieldView is watched itself, but its counts are not checked.
        ClickCounter counter(zoomable ? zoomable->child() : view);
        const QPoint centre = view->rect().center();
        const QString where = QString::fromLatin1(place.name) + " / " + view->objectName();

        QTest::mouseClick(view, Qt::LeftButton, {}, centre);
        w.settle();
        QVERIFY2(guard && w.app.isVisible(), qPrintable(where + ": click"));
        if (zoomable) {
          // Fails at 0, when the view keeps the click to itself, as well as at 2, when the drawing
          // gets it twice.
          QVERIFY2(counter.presses == 1 && counter.releases == 1,
                   qPrintable(where + QStringLiteral(": %1 presses, %2 releases after one click")
                                          .arg(counter.presses)
                                          .arg(counter.releases)));
        }

        QTest::mouseDClick(view, Qt::LeftButton, {}, centre + QPoint(5, 3));
        w.settle();
        QVERIFY2(guard && w.app.isVisible(), qPrintable(where + ": double click"));

        // The counts run on through the click and the double click, so the drag is measured from
        // here and not from zero.
        const int pressesBefore = counter.presses;
        QTest::mousePress(view, Qt::LeftButton, {}, centre);
        // Five steps from (8, 5) to (40, 25) off the centre. The release comes at the last of
        // these points and adds no movement.
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(view, centre + QPoint(8 * i, 5 * i));
        QTest::mouseRelease(view, Qt::LeftButton, {}, centre + QPoint(40, 25));
        w.settle();
        QVERIFY2(guard && w.app.isVisible(), qPrintable(where + ": drag"));
        // A drag pans; it is no click on the drawing.
        if (zoomable) QVERIFY2(counter.presses == pressesBefore, qPrintable(where + ": drag"));
      }
    }
  }
};

CORVANE_TEST_CLASS(ZoomableViewsTest)

}  // namespace
}  // namespace zoomable_views_test
#include "zoomable_views_test.moc"
