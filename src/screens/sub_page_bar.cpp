/*
 * Puts a sub-page toggle in a row and caps its width by the width of the window as well as that of
 * the bar. The cap is worked out at construction and again on each resize of the bar.
 */
#include "screens/sub_page_bar.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QResizeEvent>

#include "screens/home_screen.h"

namespace corvane {

SubPageBar::SubPageBar(QWidget* toggle, QWidget* parent) : QWidget(parent), toggle_(toggle) {
  setObjectName(QStringLiteral("subPageBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSide, kTop, kSide, 0);
  row->setSpacing(0);
  row->addWidget(toggle_, 1);
  row->addStretch(0);
  place();
}

// A bar 20 wide leaves 20 - 32, which is raised to 0, so the result is not negative.
int SubPageBar::toggleWidth(int barWidth, int windowWidth) {
  const int free = std::max(0, barWidth - 2 * kSide);
  if (windowWidth < HomeScreen::kWideFrom) return free;
  return std::min(free, HomeScreen::kPageColumnWidth - 2 * kSide);
}

void SubPageBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void SubPageBar::place() {
  const QWidget* top = window();
  const int w = toggleWidth(width(), top ? top->width() : width());
  // Only the wide window caps it: the toggle may still shrink with the bar.
  toggle_->setMaximumWidth(w < width() - 2 * kSide ? w : QWIDGETSIZE_MAX);
}

}  // namespace corvane
