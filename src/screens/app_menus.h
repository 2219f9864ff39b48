#pragma once
// The window's commands in two forms: the desktop menu bar of the wide
// layout (brand, File, Edit, Export, View, Help, and the signed-in user's
// e-mail at the right) and the overflow menu of the narrow layout's title
// bar. Both only route a choice to AppActions, the theme mode or the main
// window's preview toggle; their items follow the sign-in state, the theme
// mode, whether the single run holds a result, and the preview flag.
#include <functional>

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QAction;
class QLabel;
#include <QMenu>
class QMenuBar;

namespace corvane {

class AppState;
class HomeScreen;

class DesktopMenuBar : public QWidget {
  Q_OBJECT
 public:
  DesktopMenuBar(AppState& state, bool showPreview, std::function<void(bool)> onTogglePreview,
                 QWidget* parent = nullptr);

  void setShowPreview(bool show);
  QMenuBar* menuBar() const { return bar_; }
  QMenu* menu(const QString& title) const;
  // The item with this text in any menu, or null.
  QAction* action(const QString& text) const;
  QString emailText() const;
  // Every item that has a shortcut.
  QList<QAction*> shortcutActions() const;

  // The about dialog.
  static void showAbout(QWidget* parent);

 private:
  void refresh();
  QMenu* addMenu(const QString& title);
  QAction* addItem(QMenu* menu, const QString& text, std::function<void()> run, const QKeySequence& shortcut = {});
  // The bar's row and its menus, built once by the constructor in this order.
  void buildRow(QWidget* frame);
  void addFileMenu();
  void addEditMenu();
  void addExportMenu();
  void addViewMenu();
  void addHelpMenu();

  AppState& state_;
  bool showPreview_;
  std::function<void(bool)> onTogglePreview_;
  QMenuBar* bar_;
  QLabel* email_;
  QAction* signInOut_ = nullptr;
  QAction* exportFea_ = nullptr;
  QAction* exportCsv_ = nullptr;
  QAction* light_ = nullptr;
  QAction* dark_ = nullptr;
  QAction* preview_ = nullptr;
};

// The overflow menu behind a title-bar button: every command of the menu
// bar, so that the narrow layout reaches all of them. Its items are built
// anew each time it opens.
class AppMenuButton : public QObject {
  Q_OBJECT
 public:
  // `showPreview` reads the preview flag, `onTogglePreview` sets it (both may
  // be empty: no preview item).
  AppMenuButton(QAbstractButton* button, AppState& state, std::function<bool()> showPreview = {},
                std::function<void(bool)> onTogglePreview = {});
  // Builds the menu as it would open now (the caller owns it).
  QMenu* buildMenu(QWidget* parent) const;
  // The menu on screen, or null.
  QMenu* openMenu() const { return open_; }
  void popup();

 private:
  QAbstractButton* button_;
  AppState& state_;
  std::function<bool()> showPreview_;
  std::function<void(bool)> onTogglePreview_;
  QPointer<QMenu> open_;
};

// Puts the menu bar into the main window's menu slot and the overflow menu
// behind its title-bar button. The menu bar's shortcuts are the window's in
// both layouts, also while the narrow one hides the bar.
void installMenus(HomeScreen& home, AppState& state);

}  // namespace corvane
