#pragma once
// The desktop menu bar of the wide layout: brand, File, Edit, Export, View,
// Help, and the signed-in user's e-mail at the right. It only routes a
// choice to AppActions, the edit history, the theme mode or the main
// window's preview toggle; its items follow the sign-in state, the history,
// the theme mode, whether the single run holds a result, and the preview
// flag.
#include <functional>

#include <QList>
#include <QWidget>

class QAction;
class QIcon;
class QKeySequence;
class QLabel;
class QMenu;
class QMenuBar;

namespace corvane {

class AppState;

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
  // The View menu's leading column, in the bar and in the overflow menu:
  // the accent check, or a blank as wide.
  static QIcon checkIcon(bool checked);
  // The keys of a command, by its item text, the first the one its item
  // shows; empty when it has none. The bar and the overflow menu both read
  // them, so their hints are the same.
  static QList<QKeySequence> shortcutsOf(const QString& itemText);
  static QKeySequence shortcutOf(const QString& itemText);
  // The result exports need the single run's result.
  static bool hasResult(const AppState& state);

 private:
  void refresh();
  QMenu* addMenu(const QString& title);
  // An item with the key shortcutOf(text), if any.
  QAction* addItem(QMenu* menu, const QString& text, std::function<void()> run);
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
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QAction* exportFea_ = nullptr;
  QAction* exportCsv_ = nullptr;
  QAction* light_ = nullptr;
  QAction* dark_ = nullptr;
  QAction* preview_ = nullptr;
};

}  // namespace corvane
