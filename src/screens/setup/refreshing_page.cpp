/*
 * Gathers any number of cell changes within one event into a single refresh(), run from the event
 * loop.
 */
#include "screens/setup/refreshing_page.h"

#include <QTimer>

#include "providers/state.h"

namespace corvane {

void RefreshingPage::watch(std::initializer_list<Cell*> cells) {
  for (Cell* c : cells) QObject::connect(c, &Cell::changed, this, [this] { schedule(); });
}

void RefreshingPage::schedule() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before refresh(), so that a change made during it can queue another pass.
    pending_ = false;
    refresh();
  });
}

}  // namespace corvane
