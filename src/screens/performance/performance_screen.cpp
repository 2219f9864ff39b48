/*
 * Puts the three pages behind one toggle and passes run state changes on to the pages that show
 * the map. Each change of performanceRunController reaches runStateChanged, which renews the
 * shared map if needed, refreshes the result and export pages, closes an outdated cancel question
 * and moves to the map when a sweep finishes. The drive page starts and cancels sweeps through the
 * two callbacks it is given.
 */
#include "screens/performance/performance_screen.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "services/export_service.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/section_card.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/text_label.h"

#include "providers/performance_providers.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/export_page.h"
#include "screens/performance/result_page.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "screens/performance/performance_form.h"
#include "screens/sub_page_bar.h"

namespace corvane {

using namespace performance_form;

PerformanceScreen::PerformanceScreen(DesignState& design, PerformanceState& performance, ProjectService& projects,
                                     QWidget* parent)
    : QWidget(parent), performance_(performance), map_(std::make_shared<const std::vector<PerformanceMapPoint>>()) {
  setObjectName(QStringLiteral("performanceScreen"));
  auto* l = column(this);
  toggle_ = new SegmentedToggle<PerformancePage>({{std::nullopt, QStringLiteral("Drive"), PerformancePage::drive},
                                                  {std::nullopt, QStringLiteral("Map"), PerformancePage::result},
                                                  {std::nullopt, QStringLiteral("Export"), PerformancePage::export_}},
                                                 page_, [this](PerformancePage p) { setPage(p); });
  toggle_->setObjectName(QStringLiteral("performancePages"));
  l->addWidget(new SubPageBar(toggle_));
  auto* stack = new QStackedWidget;
  pages_ = stack;
  drive_ = new DrivePage(
      design, performance_, [this] { performance_.performanceRunController.solve(); }, [this] { confirmCancel(); });
  result_ = new ResultPage(performance_);
  export_ = new ExportPage(performance_, projects);
  // The pages are added in the order of the PerformancePage values, because setPage uses the value
  // as the stack index: drive 0, result 1, export_ 2.
  stack->addWidget(drive_);
  stack->addWidget(result_);
  stack->addWidget(export_);
  l->addWidget(stack, 1);

  const PerformanceRunState& run = performance_.performanceRunController.value();
  // The present phase is taken over before listening begins. If a sweep was already done when the
  // screen is built, a later change that is still done is not mistaken for a new finish, and the
  // screen stays on Drive.
  lastPhase_ = run.phase;
  map_ = std::make_shared<const std::vector<PerformanceMapPoint>>(run.map);
  result_->refresh(map_);
  export_->refresh(map_);
  connect(&performance_.performanceRunController, &Cell::changed, this, &PerformanceScreen::runStateChanged);
}

// Serves both the toggle's callback and the jump after a sweep, so it sets the toggle as well as
// the stack.
void PerformanceScreen::setPage(PerformancePage page) {
  page_ = page;
  toggle_->setValue(page);
  pages_->setCurrentIndex(static_cast<int>(page));
}

void PerformanceScreen::runStateChanged() {
  const PerformanceRunState& run = performance_.performanceRunController.value();
  // The maps are compared by content, and an equal one keeps the same shared list, so a change of
  // progress alone does not copy the points. When they differ a new list is made and the old one
  // is left intact for those still holding it, such as an export under way.
  if (!map_ || *map_ != run.map) map_ = std::make_shared<const std::vector<PerformanceMapPoint>>(run.map);
  // Saved before it is overwritten, since the switch of page at the end needs both phases.
  const PerfRunPhase previous = lastPhase_;
  lastPhase_ = run.phase;
  result_->refresh(map_);
  export_->refresh(map_);
  // The sweep ended before the question was answered: there is nothing left
  // to cancel, and a late "Confirm" must not raise the cancel flag for
  // whatever runs next.
  if (run.phase != PerfRunPhase::running) {
    if (CancelSweepDialog* d = cancelDialog()) d->answer(false);
  }
  // Only the step into done changes the page: running to done opens the map, while done to done
  // leaves the user on the page they chose. A cancelled sweep does not switch.
  if (run.phase == PerfRunPhase::done && previous != PerfRunPhase::done) setPage(PerformancePage::result);
}

void PerformanceScreen::confirmCancel() {
  if (cancelDialog()) return;  // one question at a time
  // The dialog is given the window rather than this screen, so its answer may come when the screen
  // no longer exists.
  QPointer<PerformanceScreen> self(this);
  dialog_ = new CancelSweepDialog(window(), [self](bool yes) {
    // A dismissed dialog counts as no; a screen that has gone does nothing.
    if (yes && self) self->performance_.performanceRunController.cancel();
  });
}

}  // namespace corvane
