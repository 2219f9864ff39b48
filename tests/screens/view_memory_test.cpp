// The theme switch builds the page tree again; the user stays where they
// were: the destination, the sub-page, the zoom of a drawing or a chart and
// the scroll position, in both layouts, switched from the View menu or the
// overflow menu by clicks. Screenshots before and after.
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "support/app_test_env.h"
#include "screens/geometry_screen.h"
#include "screens/geometry_viewer.h"
#include "screens/results/results_readouts.h"
#include "screens/results/fea_results_page.h"
#include "screens/results/graphics_page.h"
#include "screens/results/numerical_page.h"
#include "screens/results/progress_ring.h"
#include "screens/results/results_screen.h"
#include "screens/setup/setup_screen.h"
#include "screens/performance/action_button.h"
#include "screens/performance/cancel_sweep_dialog.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/export_page.h"
#include "screens/performance/linear_progress.h"
#include "screens/performance/performance_screen.h"
#include "screens/performance/range_fields.h"
#include "screens/performance/result_page.h"
#include "support/test_class.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/charts/waveform_chart.h"
#include "widgets/views/zoomable_view.h"

namespace view_memory_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// The scroll area of the page on show at `tab`: the one with the most room
// to scroll.
QScrollArea* pageScroll(HomeScreen& home, int tab) {
  // Stays null when the page has no visible scroll area; callers test for that.
  QScrollArea* best = nullptr;
  for (QScrollArea* a : home.pages()->widget(tab)->findChildren<QScrollArea*>()) {
    // Sub-pages that are not on show can have scroll areas too, and one of them could otherwise
    // win with its longer range.
    if (!a->isVisible()) continue;
    // Only a longer range replaces the choice, so among equals the first found stays.
    if (!best || a->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()) best = a;
  }
  return best;
}

// Sends one wheel event at the middle of the widget. Qt counts 120 units to a notch, so 3 notches
// arrive as a single delta of 360. The event is handled before sendEvent returns, so it can live
// on the stack.
void wheel(QWidget* w, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                false);
  QCoreApplication::sendEvent(w, &e);
}

// The stack's widget at a tab may be the wanted type itself or hold it somewhere below. Null when
// neither is so, as for a sub-page that is not in the tree.
template <typename T>
T* screenAt(AppEnv& env, int tab) {
  QWidget* page = env.home()->pages()->widget(tab);
  if (auto* self = qobject_cast<T*>(page)) return self;
  return page->findChild<T*>();
}

// A single test drives a table of places through both layouts. Each place is set up, recorded, put
// through a theme switch by menu, and then looked for again in the new page tree.
class ViewMemoryTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void themeSwitchKeepsThePlace() {
    // `go` runs once, before the switch; `same` runs before and after it. Both look their widgets
    // up through the environment on each call, because pointers into the old tree are of no use
    // once it has been rebuilt.
    struct Row {
      const char* name;
      int tab;
      std::function<void(AppEnv&)> go;    // to the sub-page, zoomed
      std::function<bool(AppEnv&)> same;  // the sub-page and zoom again
    };
    const Row rows[] = {
        {.name = "geometry_radial_zoomed",
         .tab = 0,
         .go =
             [](AppEnv& env) {
               // The view is set and settled first, so that the wheel reaches a viewer that is on
               // show and laid out.
               env.state->design.geometryViewProvider.set(GeometryView::radial);
               AppEnv::settle();
               wheel(screenAt<GeometryScreen>(env, 0)->radialViewer()->zoomable(), 3);
             },
         .same =
             [](AppEnv& env) {
               ZoomableView* z = screenAt<GeometryScreen>(env, 0)->radialViewer()->zoomable();
               // Each notch zooms by 1.2, so three give 1.728. The small tolerance allows for
               // rounding in the multiplications.
               return env.state->design.geometryViewProvider.value() == GeometryView::radial &&
                      std::fabs(z->viewport().scale() - 1.2 * 1.2 * 1.2) < 1e-9;
             }},
        {.name = "setup_losses",
         .tab = 3,
         .go = [](AppEnv& env) { env.app->setupPageProvider().set(SetupPage::losses); },
         .same = [](AppEnv& env) { return env.app->setupPageProvider().value() == SetupPage::losses; }},
        {.name = "results_graphics_zoomed",
         .tab = HomeScreen::kResultsTab,
         .go =
             [](AppEnv& env) {
               screenAt<ResultsScreen>(env, HomeScreen::kResultsTab)->choosePage(ResultsPage::graphics);
               AppEnv::settle();
               auto* page = screenAt<GraphicsPage>(env, HomeScreen::kResultsTab);
               // The chart is zoomed with Ctrl held, unlike the drawing above, which takes the
               // plain wheel.
               wheel(page->charts().value(0)->area(), 2, Qt::ControlModifier);
             },
         .same =
             [](AppEnv& env) {
               auto* screen = screenAt<ResultsScreen>(env, HomeScreen::kResultsTab);
               auto* page = screenAt<GraphicsPage>(env, HomeScreen::kResultsTab);
               // The page is looked for below the results screen and may be null, so it is tested
               // before its charts are asked. Only the fact of a zoom is compared, not its range.
               return screen->viewState().page == ResultsPage::graphics && page && page->charts().value(0)->isZoomed();
             }},
        {.name = "results_numerical_winding",
         .tab = HomeScreen::kResultsTab,
         .go =
             [](AppEnv& env) {
               screenAt<ResultsScreen>(env, HomeScreen::kResultsTab)->choosePage(ResultsPage::numerical);
               AppEnv::settle();
               // A real click on the chip, so the category reaches the screen's view state the way
               // a user's choice does.
               QTest::mouseClick(
                   screenAt<NumericalPage>(env, HomeScreen::kResultsTab)->chip(NumericalCategory::winding),
                   Qt::LeftButton);
             },
         .same =
             [](AppEnv& env) {
               auto* screen = screenAt<ResultsScreen>(env, HomeScreen::kResultsTab);
               return screen->viewState().page == ResultsPage::numerical &&
                      screen->viewState().category == NumericalCategory::winding;
             }},
        {.name = "performance_export",
         .tab = HomeScreen::kPerformanceTab,
         .go =
             [](AppEnv& env) {
               screenAt<PerformanceScreen>(env, HomeScreen::kPerformanceTab)->setPage(PerformancePage::export_);
             },
         .same =
             [](AppEnv& env) {
               return screenAt<PerformanceScreen>(env, HomeScreen::kPerformanceTab)->page() == PerformancePage::export_;
             }},
    };
    // Counted over both layouts, ten runs in all.
    int scrolledPages = 0;
    for (const QSize size : {QSize(1400, 900), QSize(700, 900)}) {
      const bool wide = size.width() >= HomeScreen::kWideFrom;
      for (const Row& row : rows) {
        const QString tag =
            QString::fromLatin1(row.name) + (wide ? QStringLiteral("_wide") : QStringLiteral("_narrow"));
        // A new environment for each run: the switch to light made in one must not be the starting
        // point of the next.
        AppEnv env(size);
        env.finishRun();
        env.home()->setTabIndex(row.tab);
        AppEnv::settle();
        row.go(env);
        AppEnv::settle();
        // Checked before the switch as well, so that a place never reached is not mistaken for one
        // that was lost.
        QVERIFY2(row.same(env), qPrintable(tag));
        // Down the page, as far as it goes or 120 px.
        int scrolled = 0;
        if (QScrollArea* a = pageScroll(*env.home(), row.tab)) {
          // A page with only 75 px to scroll goes to 75, a longer one to 120. The value is read
          // back from the bar, so the later comparison uses the position really reached.
          a->verticalScrollBar()->setValue(std::min(120, a->verticalScrollBar()->maximum()));
          scrolled = a->verticalScrollBar()->value();
        }
        if (scrolled > 0) ++scrolledPages;
        QTest::qWait(200);  // the page toggle's look settles
        screenshot(env.app.get(), QStringLiteral("theme_before_") + tag + QStringLiteral("_dark"));
        // Read just before the menu is used, so the wait below sees the rebuild this switch causes
        // and not an earlier one.
        const int builds = env.app->pageTreeBuilds();
        // The wide layout has the menu bar and the narrow one the overflow menu, so each layout
        // takes its own way to the same command.
        QVERIFY(wide ? env.chooseFromMenuBar(QStringLiteral("View"), QStringLiteral("Light mode"))
                     : env.chooseFromOverflow(QStringLiteral("View/Light mode")));
        QVERIFY(QTest::qWaitFor([&] { return env.app->pageTreeBuilds() == builds + 1; }, 60000));
        QTest::qWait(50);  // the deferred part: zoom and scroll after layout
        QCOMPARE(env.home()->tabIndex(), row.tab);
        QVERIFY2(row.same(env), qPrintable(tag));
        // Searched for again in the new tree. A page that could not scroll has to come back at 0.
        if (QScrollArea* a = pageScroll(*env.home(), row.tab)) {
          QCOMPARE(a->verticalScrollBar()->value(), scrolled);
        }
        QTest::qWait(200);
        screenshot(env.app.get(), QStringLiteral("theme_after_") + tag + QStringLiteral("_light"));
      }
    }
    // Without this the test could pass with every page at 0, where keeping and losing the position
    // look alike.
    QVERIFY(scrolledPages >= 4);  // the scroll position was put to the test
  }
};

CORVANE_TEST_CLASS(ViewMemoryTest)

}  // namespace
}  // namespace view_memory_test
#include "view_memory_test.moc"
