/*
 * Builds the overflow menu each time its button is clicked and opens it below the button.
 * buildMenu() takes a snapshot of the sign-in, history, result, theme and preview state, and an
 * open menu does not follow later changes. Most items pass the choice to AppActions with the
 * button as the starting widget; undo, redo and the theme act on the state directly. Item texts
 * have to match those DesktopMenuBar knows, since shortcut hints are looked up by text.
 */
#include "screens/app_menu_button.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include "providers/app_state.h"
#include "screens/app_actions.h"
#include "screens/desktop_menu_bar.h"
#include "theme/app_colors.h"
#include "widgets/forms/text_label.h"

namespace corvane {

// The button is also the QObject parent, so this object goes away with it and `button_` stays
// valid for as long as the object lives. The button must not be null.
AppMenuButton::AppMenuButton(QAbstractButton* button, AppState& state, std::function<bool()> showPreview,
                             std::function<void(bool)> onTogglePreview)
    : QObject(button),
      button_(button),
      state_(state),
      showPreview_(std::move(showPreview)),
      onTogglePreview_(std::move(onTogglePreview)) {
  connect(button_, &QAbstractButton::clicked, this, &AppMenuButton::popup);
}

QMenu* AppMenuButton::buildMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("overflowMenu"));
  menu->setProperty("corvaneRole", QStringLiteral("popup"));
  menu->setStyleSheet(
      QStringLiteral("QMenu::item { min-height: 40px; padding: 4px 16px; font-size: 13px; }"
                     "QMenu::separator { height: 1px; margin: 7px 0px; }"));
  const auto& auth = state_.session.authController.value();
  if (auth.signedIn()) {
    // A caption, never a choice.
    auto* caption = new QWidgetAction(menu);
    QLabel* email = textLabel(auth.user->email, 11, 400, AppColors::textDim());
    email->setObjectName(QStringLiteral("overflowEmail"));
    email->setContentsMargins(16, 0, 16, 0);
    email->setFixedHeight(48);
    // The action takes ownership of the label, so it is deleted along with the menu.
    caption->setDefaultWidget(email);
    caption->setEnabled(false);
    caption->setText(auth.user->email);
    menu->addAction(caption);
  }
  QWidget* origin = button_;
  AppState& state = state_;
  const bool result = DesktopMenuBar::hasResult(state_);
  const QString style = menu->styleSheet();
  // Adds one command to `in` and returns its action, so that the caller can add an icon or a tick.
  // The object name is the visible text, which makes an item findable by that text.
  auto item = [&](QMenu* in, const QString& text, std::function<void()> run, bool enabled = true) {
    QAction* a = in->addAction(text);
    a->setObjectName(text);
    a->setEnabled(enabled);
    // The menu bar's key as a hint. It acts only while this menu has the
    // focus, so the window's own shortcut stays the one for the key.
    if (const QKeySequence key = DesktopMenuBar::shortcutOf(text); !key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WidgetShortcut);
    }
    // Commands capture the button as a plain pointer; this guard is tested before `run`, so none
    // of them starts with a button that has been destroyed.
    QPointer<QWidget> o(origin);
    QObject::connect(a, &QAction::triggered, menu, [o, run = std::move(run)] {
      if (o) run();
    });
    return a;
  };
  auto submenu = [&](const QString& title) {
    QMenu* sub = menu->addMenu(title);
    // The title keeps the names apart: "View" gives "overflowMenuView", while the main menu is
    // plain "overflowMenu".
    sub->setObjectName(QStringLiteral("overflowMenu") + title);
    sub->setProperty("corvaneRole", QStringLiteral("popup"));
    sub->setStyleSheet(style);
    return sub;
  };
  // The menu bar's File, Edit, Export, View and Help: the commands that
  // change the design in the column, the exports and the view choices in a
  // submenu each, so that the column fits a small screen.
  item(menu, QStringLiteral("New project"), [origin, &state] { AppActions::newProject(origin, state); });
  item(menu, QStringLiteral("My projects…"), [origin, &state] { AppActions::openProjects(origin, state); });
  item(menu, QStringLiteral("Open from file…"), [origin, &state] { AppActions::importFile(origin, state); });
  item(menu, QStringLiteral("Save"), [origin, &state] { AppActions::saveDesign(origin, state); });
  item(menu, QStringLiteral("Save to cloud"), [origin, &state] { AppActions::saveCloud(origin, state); });
  item(menu, QStringLiteral("Export to file…"), [origin, &state] { AppActions::exportFile(origin, state); });
  // Undo and redo are enabled by the history at build time; the menu is built anew at each
  // opening, which keeps them current.
  const HistoryStatus& history = state_.history.statusProvider.value();
  item(
      menu, QStringLiteral("Undo"), [&state] { state.history.undo(); }, history.canUndo);
  item(
      menu, QStringLiteral("Redo"), [&state] { state.history.redo(); }, history.canRedo);
  // Runs the same command as New project, including the question about unsaved changes and the
  // loss of the recorded save place.
  item(menu, QStringLiteral("Reset inputs to defaults"), [origin, &state] { AppActions::newProject(origin, state); });
  menu->addSeparator();
  QMenu* exports = submenu(QStringLiteral("Export"));
  item(exports, QStringLiteral("Winding pattern (CSV)"),
       [origin, &state] { AppActions::exportWinding(origin, state); });
  item(exports, QStringLiteral("Geometry radial (DXF)"), [origin, &state] { AppActions::exportDxf(origin, state); });
  // Needs a simulation result, as does the results export below; the winding and geometry exports
  // need only the design and stay enabled.
  item(
      exports, QStringLiteral("FEA field image (PNG)"), [origin, &state] { AppActions::exportFea(origin, state); },
      result);
  item(
      exports, QStringLiteral("Results (CSV)"), [origin, &state] { AppActions::exportCsv(origin, state); }, result);
  QMenu* view = submenu(QStringLiteral("View"));
  const ThemeMode mode = state_.session.themeModeProvider.value();
  // The tick is an icon and not a checked state, so choosing the current mode again cannot clear
  // it.
  item(view, QStringLiteral("Light mode"), [&state] {
    state.session.themeModeProvider.set(ThemeMode::light);
  })->setIcon(DesktopMenuBar::checkIcon(mode == ThemeMode::light));
  item(view, QStringLiteral("Dark mode"), [&state] {
    state.session.themeModeProvider.set(ThemeMode::dark);
  })->setIcon(DesktopMenuBar::checkIcon(mode == ThemeMode::dark));
  // Both callbacks are needed: one gives the tick, the other carries out the change.
  if (showPreview_ && onTogglePreview_) {
    view->addSeparator();
    const bool shown = showPreview_();
    auto toggle = onTogglePreview_;
    // This menu serves the narrow layout, which has no room for the
    // preview: the item says that its tick is for a wide window.
    QAction* preview = item(view, kNarrowPreviewItemText, [toggle, shown] { toggle(!shown); });
    preview->setCheckable(true);
    preview->setChecked(shown);
    preview->setIcon(DesktopMenuBar::checkIcon(shown));
  }
  menu->addSeparator();
  // The text follows the sign-in state at build time, but signInOut() reads the state again when
  // clicked.
  item(menu, auth.signedIn() ? QStringLiteral("Sign out") : QStringLiteral("Sign in"),
       [origin, &state] { AppActions::signInOut(origin, state); });
  item(menu, QStringLiteral("About Corvane"), [origin] { DesktopMenuBar::showAbout(origin); });
  // Closing goes through the window's close event, so the window can still refuse it.
  item(menu, QStringLiteral("Exit"), [origin] { origin->window()->close(); });
  return menu;
}

void AppMenuButton::popup() {
  // At most one menu is on screen: an earlier one is closed before its pointer is replaced.
  if (open_) open_->close();
  QMenu* menu = buildMenu(button_->window());
  // The menu deletes itself once closed, and `open_`, a QPointer, then becomes null by itself.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  open_ = menu;
  const QSize size = menu->sizeHint();
  const QPoint corner = button_->mapToGlobal(QPoint(button_->width(), button_->height()));
  // Aligns the menu's right edge with the button's: a corner at x = 800 and a menu 220 wide put
  // its left edge at 580.
  menu->popup(QPoint(corner.x() - size.width(), corner.y()));
}

}  // namespace corvane
