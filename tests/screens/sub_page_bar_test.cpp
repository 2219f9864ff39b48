// The sub-page toggles stay under the pointer: on every page of a screen the
// toggle has one place and width in the window, in the wide window (where
// some pages sit beside the motor preview and others take the whole width)
// and in the narrow one, and the Geometry and Setup pages start right below
// it. Screenshots of every page in both themes and widths.
#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include <QStackedWidget>
#include <QTest>

#include "screens/performance/performance_screen.h"
#include "screens/sub_page_bar.h"
#include "support/app_window.h"
#include "support/screenshots.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/section_card.h"

namespace sub_page_bar_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// QtTest runs each private slot as a test. The first test checks the width rule by itself as plain
// numbers; the second checks the laid-out toggles in real windows, page by page and then screen
// against screen.
class SubPageBarTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs once before the tests, so the windows they build are laid out with the application's own
  // fonts.
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // The width is asked for from two numbers only, so no window is built here. Pages that give the
  // bar different room in one window must still get the same answer.
  void toggleWidthFollowsTheWindowNotThePage() {
    struct Row {
      int bar, window, width;
    };
    // The expected widths are the bar less 32 px, never below 0, and at most 468 once the window
    // is 820 px wide. So a bar of 1203 in a window of 1280 gives 468, 780 in 780 gives 748, and 20
    // gives 0. The rows 819 and 820 hold the two sides of the boundary.
    const Row rows[] = {
        {.bar = 500, .window = 1280, .width = 468},   // beside the preview
        {.bar = 1203, .window = 1280, .width = 468},  // a page of the whole width
        {.bar = 780, .window = 780, .width = 748},    // narrow: the whole width
        {.bar = 819, .window = 819, .width = 787},   {.bar = 743, .window = 820, .width = 468},
        {.bar = 20, .window = 1280, .width = 0},
    };
    for (const Row& r : rows) QCOMPARE(SubPageBar::toggleWidth(r.bar, r.window), r.width);
  }

  void togglesKeepTheirPlaceOnEveryPage() {
    // `name` goes into the screenshot's file name and the failure message; `show` brings the page
    // up in a given window.
    struct Page {
      const char* name;
      std::function<void(AppWindow&)> show;
    };
    // `tab` is the index in the home screen's stack, and `toggle` is the object name by which the
    // toggle is found below that page.
    struct Screen {
      int tab;
      const char* toggle;
      std::vector<Page> pages;
    };
    // The returned function holds the view by value, since it is stored in the table and called
    // long after this one has returned.
    const auto geometry = [](GeometryView v) {
      return [v](AppWindow& w) { w.state.design.geometryViewProvider.set(v); };
    };
    const auto setup = [](SetupPage p) { return [p](AppWindow& w) { w.app.setupPageProvider().set(p); }; };
    // This page has no provider to set here, so the screen itself is told. It relies on the
    // stack's widget at this tab being the PerformanceScreen, not a wrapper around it.
    const auto performance = [](PerformancePage p) {
      return [p](AppWindow& w) {
        qobject_cast<PerformanceScreen*>(w.home().pages()->widget(HomeScreen::kPerformanceTab))->setPage(p);
      };
    };
    const std::vector<Screen> screens = {
        {0,
         "geometryViewToggle",
         {{"general", geometry(GeometryView::general)},
          {"radial", geometry(GeometryView::radial)},
          {"axial", geometry(GeometryView::axial)},
          {"3d", geometry(GeometryView::threeD)}}},
        {3,
         "setupPages",
         {{"study", setup(SetupPage::study)},
          {"em", setup(SetupPage::emSolve)},
          {"losses", setup(SetupPage::losses)},
          {"weight", setup(SetupPage::weight)},
          {"materials", setup(SetupPage::database)}}},
        {HomeScreen::kPerformanceTab,
         "performancePages",
         {{"drive", performance(PerformancePage::drive)},
          {"map", performance(PerformancePage::result)},
          {"export", performance(PerformancePage::export_)}}},
    };
    // Four windows, each built afresh, and twelve pages in each.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
      for (QSize size : {QSize(1280, 800), QSize(780, 700)}) {
        AppWindow w(size);
        w.state.session.themeModeProvider.set(mode);
        w.settle();
        const QString where = QStringLiteral("%1x%2 %3")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(mode == ThemeMode::dark ? "dark" : "light");
        // One rectangle per screen, for the comparison between screens at the end.
        std::vector<QRect> firsts;
        for (const Screen& s : screens) {
          w.home().setTabIndex(s.tab);
          w.settle();
          // Empty again for each screen: the first page shown sets the reference, the later ones
          // are held against it.
          std::optional<QRect> first;
          for (const Page& p : s.pages) {
            p.show(w);
            w.settle();
            // Back to the nominal size before measuring, so that all pages are compared in the
            // same window.
            w.resize(size.width(), size.height());
            QWidget* screen = w.home().pages()->widget(s.tab);
            auto* toggle = screen->findChild<QWidget*>(QLatin1String(s.toggle));
            QVERIFY2(toggle && toggle->isVisible(), s.toggle);
            // In the window's coordinates, because a position within the parent would not show a
            // parent that moved.
            const QRect at(toggle->mapTo(&w.app, QPoint(0, 0)), toggle->size());
            const QString name = where + QLatin1Char(' ') + QLatin1String(p.name);
            if (!first) first = at;
            // Saved before the comparison, which leaves the test on failure, so the image of a
            // misplaced toggle is there to look at.
            QVERIFY(saveScreenshot(w.app, QStringLiteral("subpages_%1_%2_%3x%4_%5.png")
                                              .arg(s.tab)
                                              .arg(QLatin1String(p.name))
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(mode == ThemeMode::dark ? "dark" : "light")));
            QVERIFY2(at == *first, qPrintable(name + QStringLiteral(": %1,%2 %3x%4 against %5,%6 %7x%8")
                                                         .arg(at.x())
                                                         .arg(at.y())
                                                         .arg(at.width())
                                                         .arg(at.height())
                                                         .arg(first->x())
                                                         .arg(first->y())
                                                         .arg(first->width())
                                                         .arg(first->height())));
            // The first card of the pages that open on one right below the
            // toggle: 8 px of inset (12 on the Setup pages), never an empty
            // band.
            if ((s.tab == 0 && QLatin1String(p.name) == QLatin1String("general")) || s.tab == 3) {
              // INT_MAX stands for no visible card, and the gap is then not checked. The search
              // also finds cards of pages that are hidden, hence the visibility test.
              int top = INT_MAX;
              for (SectionCard* card : screen->findChildren<SectionCard*>()) {
                if (card->isVisible()) top = std::min(top, card->mapTo(&w.app, QPoint(0, 0)).y());
              }
              if (top != INT_MAX) {
                // QRect::bottom() is the last row inside the rectangle, so one more is taken off.
                // A toggle at y 100 and 40 high has its bottom at 139; a card at 148 leaves 148 -
                // 139 - 1 = 8 px.
                const int gap = top - at.bottom() - 1;
                QVERIFY2(gap <= 24, qPrintable(name + QStringLiteral(": %1 px above the first card").arg(gap)));
              }
            }
          }
          firsts.push_back(*first);
        }
        // The same place on every screen too.
        for (const QRect& r : firsts) {
          // The height is left out here: it has to agree between the pages of one screen, but not
          // between screens.
          QCOMPARE(r.x(), firsts.front().x());
          QCOMPARE(r.y(), firsts.front().y());
          QCOMPARE(r.width(), firsts.front().width());
        }
      }
    }
  }
};

CORVANE_TEST_CLASS(SubPageBarTest)

}  // namespace
}  // namespace sub_page_bar_test
#include "sub_page_bar_test.moc"
