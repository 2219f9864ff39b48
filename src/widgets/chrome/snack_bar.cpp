#include "widgets/chrome/snack_bar.h"

#include <utility>

#include <QLatin1String>

#include "widgets/chrome/snack_bar_host.h"

namespace corvane {

namespace {

QWidget* nearestHost(QWidget* w) {
  for (QWidget* x = w; x; x = x->parentWidget()) {
    if (x->property(snack_bar_host::kHostProperty).toBool()) return x;
    if (x->isWindow()) return x;
  }
  return nullptr;
}

// The host the user sees in `window`: a page pushed over a host hides it,
// and a key that acts from the hidden page must still be answered where the
// user is looking. The last shown host found wins (a pushed page is made
// after the page it covers).
QWidget* shownHostIn(QWidget* window) {
  QWidget* shown = nullptr;
  for (QWidget* x : window->findChildren<QWidget*>()) {
    if (x->property(snack_bar_host::kHostProperty).toBool() && x->isVisible()) shown = x;
  }
  return shown;
}

}  // namespace

QWidget* SnackBar::hostOf(QWidget* w) {
  QWidget* host = nearestHost(w);
  if (host && !host->isWindow() && !host->isVisible() && host->window()->isVisible()) {
    if (QWidget* shown = shownHostIn(host->window())) return shown;
  }
  return host;
}

void SnackBar::installHost(QWidget* host, std::function<int()> bottomInset) {
  if (!host) return;
  host->setProperty(snack_bar_host::kHostProperty, true);
  delete snack_bar_host::insetOf(host);
  new snack_bar_host::HostInset(host, std::move(bottomInset));
}

SnackBarMessenger SnackBar::of(QWidget* w) { return SnackBarMessenger(hostOf(w)); }

void SnackBar::show(QWidget* w, const QString& text, int ms) { of(w).show(text, ms); }

SnackBarView* SnackBar::current(QWidget* w) {
  QWidget* host = hostOf(w);
  if (!host) return nullptr;
  auto* bar = host->findChild<SnackBarView*>(QLatin1String(snack_bar_host::kBarName), Qt::FindDirectChildrenOnly);
  return bar && bar->isVisible() ? bar : nullptr;
}

}  // namespace corvane
