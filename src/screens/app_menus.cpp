#include "screens/app_menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QLayout>
#include <QPointer>

#include "screens/app_menu_button.h"
#include "screens/desktop_menu_bar.h"
#include "screens/home_screen.h"

namespace corvane {

void installMenus(HomeScreen& home, AppState& state, QWidget& keys) {
  QPointer<HomeScreen> h(&home);
  auto* bar = new DesktopMenuBar(state, home.showPreview(), [h](bool show) {
    if (h) h->setShowPreview(show);
  });
  home.menuBarSlot()->layout()->addWidget(bar);
  QObject::connect(&home, &HomeScreen::showPreviewChanged, bar, &DesktopMenuBar::setShowPreview);
  // The window holds the keys: they act in both layouts (the narrow one
  // hides the bar) and over every page pushed above the home screen, which
  // hides it. The same actions as the bar's; those of a bar built earlier
  // go first, so that no key has two.
  for (QAction* a : keys.actions()) keys.removeAction(a);
  keys.addActions(bar->shortcutActions());
  if (auto* button = qobject_cast<QAbstractButton*>(home.overflowButton())) {
    new AppMenuButton(
        button, state, [h] { return h && h->showPreview(); },
        [h](bool show) {
          if (h) h->setShowPreview(show);
        });
  }
}

}  // namespace corvane
