/*
 * Keeps one Setup page alive at a time, chosen by the page cell. A press on the toggle only writes
 * the cell; the cell's change then leads to showPage(), which deletes the old page with its scroll
 * area and builds the new one, so anything held only in a page's widgets is lost on leaving it.
 * The materials page goes through placeDatabase() instead, which also runs after resizes and
 * either adjusts the charts or rebuilds the page.
 */
#include "screens/setup/setup_screen.h"

#include <algorithm>

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "screens/setup/database_page.h"
#include "screens/setup/em_solve_page.h"
#include "screens/setup/losses_page.h"
#include "screens/setup/setup_form.h"
#include "screens/setup/study_page.h"
#include "screens/setup/weight_page.h"
#include "screens/sub_page_bar.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"

namespace corvane {

using namespace setup_form;

double SetupScreen::databaseChartHeight(double width, double height) {
  // The negated comparison sends NaN to the narrow form too. At 700 px or wider, a body 800 px
  // high gives 400, and one 1000 px high is held at 460.
  if (!(width >= kWideBodyFrom)) return 250;
  return std::min(0.5 * height, 460.0);
}

SetupScreen::SetupScreen(DesignState& design, RunState& run, SetupPageNotifier& page, QWidget* parent)
    : QWidget(parent), design_(design), run_(run), pageCell_(page) {
  setObjectName(QStringLiteral("setupScreen"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(0);
  auto* toggle = new SegmentedToggle<SetupPage>({{std::nullopt, QStringLiteral("Study"), SetupPage::study},
                                                 {std::nullopt, QStringLiteral("EM solve"), SetupPage::emSolve},
                                                 {std::nullopt, QStringLiteral("Losses"), SetupPage::losses},
                                                 {std::nullopt, QStringLiteral("Weight"), SetupPage::weight},
                                                 {std::nullopt, QStringLiteral("Materials"), SetupPage::database}},
                                                pageCell_.value(), [this](SetupPage p) { pageCell_.set(p); });
  toggle->setObjectName(QStringLiteral("setupPages"));
  toggle_ = toggle;
  c->addWidget(new SubPageBar(toggle));
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("setupBody"));
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  c->addWidget(body_, 1);
  // Deferred to the event loop, because showPage() deletes the page in view and must not do so
  // inside the signal that led to it.
  connect(&pageCell_, &Cell::changed, this, [this] { QTimer::singleShot(0, this, &SetupScreen::showPage); });
  showPage();
}

QSize SetupScreen::bodySize() const { return body_->size(); }

void SetupScreen::showPage() {
  const SetupPage p = pageCell_.value();
  // Brings the buttons in line when the cell was set from somewhere other than the toggle.
  static_cast<SegmentedToggle<SetupPage>*>(toggle_)->setValue(p);
  if (built_ && p == shown_ && p != SetupPage::database) return;
  if (built_ && p == shown_ && p == SetupPage::database) {
    placeDatabase();
    return;
  }
  // The page sits inside the holder and goes with it. Both pointers are cleared at once, since
  // placeDatabase() tests page_ and deletes holder_ again.
  delete holder_;
  holder_ = nullptr;
  page_ = nullptr;
  shown_ = p;
  built_ = true;
  switch (p) {
    case SetupPage::study:
      page_ = new StudyPage(design_);
      break;
    case SetupPage::emSolve:
      page_ = new EmSolvePage(design_);
      break;
    case SetupPage::losses:
      page_ = new LossesPage(design_, run_);
      break;
    case SetupPage::weight:
      page_ = new WeightPage(design_);
      break;
    case SetupPage::database:
      placeDatabase();
      return;
  }
  holder_ = scrolling(page_);
  body_->layout()->addWidget(holder_);
}

// The materials page has 250-px charts below 700 px of body width and charts
// of half the body's height (at most 460) from 700; a crossing rebuilds it,
// which starts it afresh.
void SetupScreen::placeDatabase() {
  // A call queued by a resize can arrive after another page was chosen.
  if (shown_ != SetupPage::database) return;
  const QSize size = bodySize();
  const bool scrolls = !(size.width() >= kWideBodyFrom);
  const double chartHeight = databaseChartHeight(size.width(), size.height());
  auto* existing = dynamic_cast<DatabasePage*>(page_);
  // Within the same form only the chart height changes, so the page keeps its state; going from
  // 690 to 710 px of width fails this test and rebuilds it.
  if (existing && holder_ && scrolls == databaseScrolls_) {
    existing->setChartHeight(chartHeight);
    return;
  }
  delete holder_;
  databaseScrolls_ = scrolls;
  auto* page = new DatabasePage(design_, chartHeight);
  page_ = page;
  // The wide form sizes its charts from the height it is given; it still sits
  // in a scroll area, so that a short window cuts nothing off.
  holder_ = scrolling(page);
  body_->layout()->addWidget(holder_);
}

void SetupScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Queued rather than run here, since placing the page may delete and create child widgets in the
  // middle of the resize.
  if (shown_ == SetupPage::database && built_) QTimer::singleShot(0, this, &SetupScreen::placeDatabase);
}

}  // namespace corvane
