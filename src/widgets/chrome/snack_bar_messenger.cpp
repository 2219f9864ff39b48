/*
 * Looks up the host's bar by object name and creates it on the first message, so later messages
 * reuse the same widget.
 */
#include "widgets/chrome/snack_bar_messenger.h"

#include <QLatin1String>

#include "widgets/chrome/snack_bar_host.h"
#include "widgets/chrome/snack_bar_view.h"

namespace corvane {

void SnackBarMessenger::show(const QString& text, int ms) const {
  if (!host_) return;
  auto* bar = host_->findChild<SnackBarView*>(QLatin1String(snack_bar_host::kBarName), Qt::FindDirectChildrenOnly);
  if (!bar) bar = new SnackBarView(host_);
  bar->present(text, ms);
}

}  // namespace corvane
