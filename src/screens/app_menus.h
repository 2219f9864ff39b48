#pragma once
// The window's commands in two forms: the desktop menu bar of the wide
// layout (brand, File, Edit, Export, View, Help, and the signed-in user's
// e-mail at the right) and the overflow menu of the narrow layout's title
// bar. Both only route a choice to AppActions, the theme mode or the main
// window's preview toggle; their items follow the sign-in state, the theme
// mode, whether the single run holds a result, and the preview flag.
class QWidget;

namespace corvane {

class AppState;
class HomeScreen;

// Puts the menu bar into the main window's menu slot and the overflow menu
// behind its title-bar button. The menu bar's shortcuts become those of
// `keys` (the root window): they act in both layouts and on every page.
void installMenus(HomeScreen& home, AppState& state, QWidget& keys);

}  // namespace corvane
