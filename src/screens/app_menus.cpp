#include "screens/app_menus.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPointer>

#include "screens/app_menu_button.h"
#include "screens/desktop_menu_bar.h"
#include "screens/home_screen.h"

namespace corvane {

void installMenus(HomeScreen& home, AppState& state) {
  QPointer<HomeScreen> h(&home);
  auto* bar = new DesktopMenuBar(state, home.showPreview(), [h](bool show) {
    if (h) h->setShowPreview(show);
  });
  home.menuBarSlot()->layout()->addWidget(bar);
  QObject::connect(&home, &HomeScreen::showPreviewChanged, bar, &DesktopMenuBar::setShowPreview);
  // The home screen is on screen in both layouts: its shortcuts live while
  // the narrow layout hides the bar. The same actions, so never two for a key.
  home.addActions(bar->shortcutActions());
  if (auto* button = qobject_cast<QAbstractButton*>(home.overflowButton())) {
    new AppMenuButton(
        button, state, [h] { return h && h->showPreview(); },
        [h](bool show) {
          if (h) h->setShowPreview(show);
        });
  }
}

}  // namespace corvane
