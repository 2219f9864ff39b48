/*
 * Builds the window's top row and keeps its menu items in step with the application state. The
 * constructor lays out the row, fills the menus through addItem(), which looks up shortcuts by the
 * item's text, and then connects four state cells to refresh(). Items hand their work to
 * AppActions, the edit history or the theme cell and do not update the bar themselves; the
 * resulting cell change brings refresh() round. The preview flag is the exception: it belongs to
 * the owner, who reports it through setShowPreview().
 */
#include "screens/desktop_menu_bar.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>

#include "providers/app_state.h"
#include "screens/app_actions.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/dialogs/app_dialog.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

// HexArgb writes the alpha first, as in "#80ff0000", a form Qt style sheets understand; the plain
// name would drop the transparency.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QWidget* brand() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* mark = new DecoratedBox([] { return AppDecor::brandMark(2); });
  mark->setFixedSize(20, 20);
  auto* markLayout = new QVBoxLayout(mark);
  markLayout->setContentsMargins(0, 0, 0, 0);
  markLayout->addWidget(new IconView(IconGlyph::bolt, 13, [] { return AppColors::accent(); }), 0, Qt::AlignCenter);
  row->addWidget(mark);
  QLabel* word = textLabel(QStringLiteral("CORVANE"), 11, 600, AppColors::text());
  word->setFont(AppFonts::sans(11, 600, 0.8));
  row->addWidget(word);
  return box;
}

// qVersion() reports the Qt library loaded at run time, which can be newer than the one compiled
// against.
QString licencesText() {
  return QStringLiteral(
             "Corvane is built with the Qt toolkit (version %1), used under the GNU Lesser General Public "
             "License, version 3 (LGPL-3.0). Qt is a trademark of The Qt Company Ltd.\n\n"
             "Its text is set in IBM Plex Sans and IBM Plex Mono, Copyright © IBM Corp., used under the SIL Open "
             "Font License, version 1.1 (OFL-1.1).\n\n"
             "It also uses Eigen (MPL-2.0), nlohmann/json (MIT) and QtKeychain (BSD-3-Clause).")
      .arg(QString::fromLatin1(qVersion()));
}

}  // namespace

// buildRow() must run first, since the menus are added to the bar it creates, and refresh() last,
// since it uses the e-mail label and the item pointers the add methods store, without null checks.
DesktopMenuBar::DesktopMenuBar(AppState& state, bool showPreview, std::function<void(bool)> onTogglePreview,
                               QWidget* parent)
    : QWidget(parent), state_(state), showPreview_(showPreview), onTogglePreview_(std::move(onTogglePreview)) {
  setObjectName(QStringLiteral("desktopMenuBar"));
  setFixedHeight(38);
  auto* frame = new DecoratedBox([] { return AppDecor::titleBar(); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  buildRow(frame);
  addFileMenu();
  addEditMenu();
  addExportMenu();
  addViewMenu();
  addHelpMenu();

  // Whichever cell changes, refresh() works out the whole bar again, so the order in which they
  // change does not matter.
  connect(&state_.session.authController, &Cell::changed, this, &DesktopMenuBar::refresh);
  connect(&state_.run.simulationController, &Cell::changed, this, &DesktopMenuBar::refresh);
  connect(&state_.session.themeModeProvider, &Cell::changed, this, &DesktopMenuBar::refresh);
  connect(&state_.history.statusProvider, &Cell::changed, this, &DesktopMenuBar::refresh);
  refresh();
}

// The brand, a thin rule, the menus and the signed-in account's e-mail.
void DesktopMenuBar::buildRow(QWidget* frame) {
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 0, 0, 1);
  row->setSpacing(0);
  row->addWidget(brand());
  row->addSpacing(8);
  auto* rule = new DecoratedBox([] {
    BoxDecoration d;
    d.fill = AppColors::stroke();
    return d;
  });
  rule->setFixedSize(1, 18);
  row->addWidget(rule);

  bar_ = new QMenuBar;
  bar_->setObjectName(QStringLiteral("menuBar"));
  // Keeps the menus in this row on platforms that would otherwise move them to a bar shared by the
  // whole desktop.
  bar_->setNativeMenuBar(false);
  bar_->setFont(AppFonts::sans(12, 500, 0.3));
  bar_->setStyleSheet(QStringLiteral("QMenuBar { background: transparent; }"));
  row->addWidget(bar_, 1, Qt::AlignVCenter);
  email_ = new QLabel;
  email_->setObjectName(QStringLiteral("menuBarEmail"));
  // The address comes from the account, so it is shown letter for letter and not read as rich
  // text.
  email_->setTextFormat(Qt::PlainText);
  email_->setFont(AppFonts::mono(10.5, 400, 0.2));
  email_->setStyleSheet(QStringLiteral("color: %1;").arg(css(AppColors::textDim())));
  // A long address can take no more than this from the menus.
  email_->setMaximumWidth(320);
  row->addWidget(email_, 0, Qt::AlignVCenter);
  row->addSpacing(14);
}

void DesktopMenuBar::addFileMenu() {
  QMenu* file = addMenu(QStringLiteral("File"));
  addItem(file, QStringLiteral("New project"), [this] { AppActions::newProject(this, state_); });
  addItem(file, QStringLiteral("My projects…"), [this] { AppActions::openProjects(this, state_); });
  addItem(file, QStringLiteral("Open from file…"), [this] { AppActions::importFile(this, state_); });
  file->addSeparator();
  addItem(file, QStringLiteral("Save"), [this] { AppActions::saveDesign(this, state_); });
  addItem(file, QStringLiteral("Save to cloud"), [this] { AppActions::saveCloud(this, state_); });
  addItem(file, QStringLiteral("Export to file…"), [this] { AppActions::exportFile(this, state_); });
  file->addSeparator();
  // Kept because refresh() switches its label between "Sign in" and "Sign out"; the same handler
  // serves both.
  signInOut_ = addItem(file, QStringLiteral("Sign in"), [this] { AppActions::signInOut(this, state_); });
  file->addSeparator();
  // Closes the top-level window instead of quitting the application, so that its closeEvent() runs
  // and can ask about unsaved work.
  addItem(file, QStringLiteral("Exit"), [this] { window()->close(); });
}

void DesktopMenuBar::addEditMenu() {
  QMenu* edit = addMenu(QStringLiteral("Edit"));
  undo_ = addItem(edit, QStringLiteral("Undo"), [this] { state_.history.undo(); });
  redo_ = addItem(edit, QStringLiteral("Redo"), [this] { state_.history.redo(); });
  edit->addSeparator();
  // Runs the same action as "New project". Its text has no entry in the shortcut table, so Ctrl+N
  // stays with a single item.
  addItem(edit, QStringLiteral("Reset inputs to defaults"), [this] { AppActions::newProject(this, state_); });
}

void DesktopMenuBar::addExportMenu() {
  QMenu* exports = addMenu(QStringLiteral("Export"));
  addItem(exports, QStringLiteral("Winding pattern (CSV)"), [this] { AppActions::exportWinding(this, state_); });
  addItem(exports, QStringLiteral("Geometry radial (DXF)"), [this] { AppActions::exportDxf(this, state_); });
  // This item and the next are kept because refresh() enables them only while there is a result;
  // the two above stay enabled regardless.
  exportFea_ =
      addItem(exports, QStringLiteral("FEA field image (PNG)"), [this] { AppActions::exportFea(this, state_); });
  exportCsv_ = addItem(exports, QStringLiteral("Results (CSV)"), [this] { AppActions::exportCsv(this, state_); });
}

void DesktopMenuBar::addViewMenu() {
  QMenu* view = addMenu(QStringLiteral("View"));
  // Sets only the theme cell. The tick follows through refresh(), and the root window listens to
  // the same cell to rebuild its content.
  light_ =
      addItem(view, QStringLiteral("Light mode"), [this] { state_.session.themeModeProvider.set(ThemeMode::light); });
  dark_ = addItem(view, QStringLiteral("Dark mode"), [this] { state_.session.themeModeProvider.set(ThemeMode::dark); });
  view->addSeparator();
  // One item that carries its state, as a check box does: the label stays,
  // the check says whether the preview is shown.
  preview_ = addItem(view, QStringLiteral("Motor preview"), [this] {
    if (onTogglePreview_) onTogglePreview_(!showPreview_);
  });
  preview_->setCheckable(true);
}

void DesktopMenuBar::addHelpMenu() {
  QMenu* help = addMenu(QStringLiteral("Help"));
  addItem(help, QStringLiteral("About Corvane"), [this] { showAbout(this); });
}

QMenu* DesktopMenuBar::addMenu(const QString& title) {
  QMenu* menu = bar_->addMenu(title);
  // Gives names such as "menuFile", built from the title.
  menu->setObjectName(QStringLiteral("menu") + title);
  menu->setFont(AppFonts::sans(12.5));
  return menu;
}

// The match is on the exact text, down to the "…" character, which is why the table is read as
// UTF-8. If an item is renamed in its add method but not here, it loses its keys without any
// error.
QList<QKeySequence> DesktopMenuBar::shortcutsOf(const QString& itemText) {
  // The keys every desktop editor gives these commands; the cloud list has
  // one of its own beside the file's.
  struct Keys {
    const char* text;
    QList<QKeySequence> keys;
  };
  static const Keys table[] = {
      {"New project", {QKeySequence(Qt::CTRL | Qt::Key_N)}},
      {"Open from file…", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
      {"My projects…", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
      {"Save", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
      {"Undo", {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
      {"Redo", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}},
      {"Exit", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
  };
  for (const Keys& k : table)
    if (itemText == QString::fromUtf8(k.text)) return k.keys;
  return {};
}

// The first key listed is the main one: "Redo" gives Ctrl+Shift+Z although Ctrl+Y works too. Text
// without an entry gives an empty sequence.
QKeySequence DesktopMenuBar::shortcutOf(const QString& itemText) {
  const QList<QKeySequence> keys = shortcutsOf(itemText);
  return keys.isEmpty() ? QKeySequence() : keys.front();
}

QAction* DesktopMenuBar::addItem(QMenu* menu, const QString& text, std::function<void()> run) {
  QAction* a = menu->addAction(text);
  // The object name stays as first given, so the sign-in item is still named "Sign in" after its
  // label has changed.
  a->setObjectName(text);
  if (const QList<QKeySequence> keys = shortcutsOf(text); !keys.isEmpty()) {
    a->setShortcuts(keys);
    // The keys work wherever the focus is in the window, without the menu being open.
    a->setShortcutContext(Qt::WindowShortcut);
  }
  // With the bar as context the connection ends when the bar is destroyed, so the captured `this`
  // of the handlers is not used after that.
  connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  return a;
}

void DesktopMenuBar::setShowPreview(bool show) {
  showPreview_ = show;
  refresh();
}

QMenu* DesktopMenuBar::menu(const QString& title) const {
  for (QAction* a : bar_->actions()) {
    if (a->text() == title) return a->menu();
  }
  return nullptr;
}

// Compares the text shown now: once signed in, the account item is found as "Sign out" and no
// longer as "Sign in". It looks one level deep, which suffices as the menus here have no submenus.
QAction* DesktopMenuBar::action(const QString& text) const {
  for (QAction* top : bar_->actions()) {
    if (!top->menu()) continue;
    for (QAction* a : top->menu()->actions()) {
      if (a->text() == text) return a;
    }
  }
  return nullptr;
}

QList<QAction*> DesktopMenuBar::shortcutActions() const {
  QList<QAction*> out;
  for (QAction* top : bar_->actions()) {
    if (!top->menu()) continue;
    for (QAction* a : top->menu()->actions()) {
      // Tests the main key only, so an item with two, such as "Redo", is still listed once.
      if (!a->shortcut().isEmpty()) out << a;
    }
  }
  return out;
}

// isHidden() reflects the explicit setHidden() in refresh(), so the answer also holds before the
// window is on screen, when isVisible() would be false.
QString DesktopMenuBar::emailText() const { return email_->isHidden() ? QString() : email_->text(); }

void DesktopMenuBar::refresh() {
  const auto& auth = state_.session.authController.value();
  signInOut_->setText(auth.signedIn() ? QStringLiteral("Sign out") : QStringLiteral("Sign in"));
  // The user is read only when signed in; otherwise the label is emptied as well as hidden, so no
  // old address stays behind.
  email_->setText(auth.signedIn() ? auth.user->email : QString());
  email_->setHidden(!auth.signedIn());
  const HistoryStatus& history = state_.history.statusProvider.value();
  undo_->setEnabled(history.canUndo);
  redo_->setEnabled(history.canRedo);
  const bool result = hasResult(state_);
  exportFea_->setEnabled(result);
  exportCsv_->setEnabled(result);
  // In system mode neither of the two items gets a tick, since each one stands for a fixed choice.
  const ThemeMode mode = state_.session.themeModeProvider.value();
  light_->setIcon(checkIcon(mode == ThemeMode::light));
  dark_->setIcon(checkIcon(mode == ThemeMode::dark));
  preview_->setChecked(showPreview_);
  preview_->setIcon(checkIcon(showPreview_));
}

// The licences page has the About dialog as its parent and opens over it; its own Close button
// accepts only that page, which leaves the About dialog open beneath.
void DesktopMenuBar::showAbout(QWidget* parent) {
  auto* dialog = new AppDialog(parent, QStringLiteral("About Corvane"), AppDialog::Dismiss::never);
  dialog->setObjectName(QStringLiteral("aboutDialog"));
  dialog->content()->addWidget(textLabel(QStringLiteral("Corvane"), 20, 600, AppColors::text()));
  dialog->content()->addSpacing(4);
  dialog->content()->addWidget(textLabel(QStringLiteral("0.1.0"), 13, 400, AppColors::textDim()));
  dialog->content()->addSpacing(12);
  dialog->content()->addWidget(
      textLabel(QStringLiteral("2D nonlinear FEA for surface-PM motors."), 13, 400, AppColors::text()));
  QPushButton* licences = dialog->addTextButton(QStringLiteral("View licenses"));
  QPushButton* close = dialog->addFilledButton(QStringLiteral("Close"));
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(licences, &QPushButton::clicked, dialog, [dialog] {
    auto* page = new AppDialog(dialog, QStringLiteral("Licenses"), AppDialog::Dismiss::never);
    page->setObjectName(QStringLiteral("licensesDialog"));
    QLabel* text = textLabel(licencesText(), 12, 400, AppColors::text());
    text->setWordWrap(true);
    // Together with word wrap this gives the long text a fixed column to break in, instead of
    // letting it set the width of the dialog.
    text->setFixedWidth(420);
    page->content()->addWidget(text);
    QPushButton* back = page->addFilledButton(QStringLiteral("Close"));
    QObject::connect(back, &QPushButton::clicked, page, &QDialog::accept);
    page->present();
  });
  dialog->present();
}

// An unchecked item gets an empty picture of the same size, not a null icon, so that both states
// take up the same room.
QIcon DesktopMenuBar::checkIcon(bool checked) {
  QPixmap pm(32, 32);
  // At ratio 2 the 32 pixels make 16 x 16 logical units, in which the painter then works: the
  // 15-unit tick starts at 0.5 and leaves half a unit free on each side.
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  if (checked) {
    // The painter lives in this block so that it has finished with the pixmap before the icon is
    // made from it.
    QPainter p(&pm);
    paintIconGlyph(p, IconGlyph::check, QRectF(0.5, 0.5, 15, 15), AppColors::accent());
  }
  return QIcon(pm);
}

// Looks at the result pointer alone, so the two result exports stay enabled for as long as the
// controller's value holds a result.
bool DesktopMenuBar::hasResult(const AppState& state) {
  return state.run.simulationController.value().result != nullptr;
}

}  // namespace corvane
