/*
 * Builds the root window's content for the theme in force and ties it to the application state.
 * The constructor sets up the box and the page stack, then build() creates the home screen. A
 * change of theme mode or platform brightness calls build() again, which replaces an existing
 * screen only when the effective brightness differs. Changes to the design cells are gathered by
 * scheduleTitle() into one refreshTitle(), where the baseline decides whether the window is marked
 * modified. closeEvent() asks the same baseline whether a question is due before closing.
 */
#include "screens/corvane_app.h"

#include "providers/app_state.h"
#include "widgets/chrome/snack_bar.h"

#include <algorithm>
#include <cstdint>

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QVBoxLayout>

#include "screens/app_actions.h"
#include "screens/app_menus.h"
#include "screens/home_screen.h"
#include "screens/view_memory.h"
#include "widgets/chrome/page_stack.h"
#include <QCloseEvent>
#include <QKeyEvent>
#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

// Fills itself with the page background of the palette in force.
class PageBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Reads the palette at paint time, so after a switch build() only has to call update() on this
  // box.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
  }
};

// Counts the mouse presses the application sees: the edit history takes
// the edits of one press held down (a slider dragged) as one step.
class PressCounter : public QObject {
 public:
  using QObject::QObject;
  // Gives 0 while no button is held, so a keyboard edit does not carry the number of an earlier
  // press. Only a difference between two numbers matters, not the step: one physical press can
  // pass the filter several times on its way through the widgets.
  std::uint64_t gesture() const { return QGuiApplication::mouseButtons() == Qt::NoButton ? 0 : presses_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++presses_;
    return QObject::eventFilter(watched, event);
  }

 private:
  std::uint64_t presses_ = 0;
};

}  // namespace

CorvaneApp::CorvaneApp(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  // Comes first because objects that use the default locale take it when they are constructed.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  box_ = new PageBox(this);
  box_->setObjectName(QStringLiteral("pageBox"));
  auto* boxLayout = new QVBoxLayout(box_);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  stack_ = new PageStack;
  boxLayout->addWidget(stack_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box_);

  connect(&state_.session.themeModeProvider, &Cell::changed, this, &CorvaneApp::build);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, &CorvaneApp::build);
#else
  desktopScheme_ = new DesktopColorScheme(DesktopColorScheme::desktopSources(), this);
  connect(desktopScheme_, &DesktopColorScheme::changed, this, &CorvaneApp::build);
#endif
  // On Qt before 6.5 the desktop scheme reader must exist by now, since platformBrightness() may
  // dereference it from here.
  build();
  // The callback goes in before the first mark, so that this mark already queues a title update.
  baseline_.setOnMark([this] { scheduleTitle(); });
  baseline_.mark(state_);
  // A cell missing here would leave the title stale after an edit to it. The project meta cell is
  // listed because the title shows the name, although the baseline ignores it.
  const Cell* records[] = {&state_.design.geometryProvider,
                           &state_.design.windingConfigProvider,
                           &state_.design.coilConfigProvider,
                           &state_.design.machineMaterialsProvider,
                           &state_.design.operatingProvider,
                           &state_.design.meshProvider,
                           &state_.design.emSolveProvider,
                           &state_.design.lossesProvider,
                           &state_.run.performance.performanceConfigProvider,
                           &state_.session.projectMetaProvider};
  for (const Cell* cell : records) connect(cell, &Cell::changed, this, &CorvaneApp::scheduleTitle);
  auto* presses = new PressCounter(this);
  qApp->installEventFilter(presses);
  // The state is held by reference and can outlive this window, so the function keeps a guarded
  // pointer and answers 0 once the counter is gone.
  state_.history.setGestureKey(
      [presses = QPointer<PressCounter>(presses)] { return presses ? presses->gesture() : std::uint64_t{0}; });
  refreshTitle();

  // Without a platform credential store the sign-in lasts for this session
  // only; say so once, as plain text, when the store turns out unreachable.
  auto& notice = state_.session.authController.noticeProvider;
  // The flag is set only when the text is really shown, so a call without a notice or a home
  // screen leaves a later one free to show it.
  auto sayNotice = [this, &notice] {
    if (!notice.value() || noticeShown_ || !home()) return;
    noticeShown_ = true;
    SnackBar::show(home(), *notice.value(), 8000);
  };
  connect(&notice, &Cell::changed, this, sayNotice);
  // Covers a notice that was set before the connection above existed.
  sayNotice();
}

CorvaneApp* CorvaneApp::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* root = qobject_cast<const CorvaneApp*>(w)) return const_cast<CorvaneApp*>(root);
  }
  return nullptr;
}

// A name of blanks counts as none. For the file "motor.v2.json" the result is then "motor.v2", as
// only the last suffix is dropped; a file called ".json" leaves nothing and ends as "Untitled", as
// does an unnamed design kept in the cloud.
QString CorvaneApp::designName(const QString& projectName, const DesignPlace& place) {
  const QString name = projectName.trimmed();
  if (!name.isEmpty()) return name;
  if (place.kind == DesignPlace::Kind::file) {
    const QString base = QFileInfo(place.path).completeBaseName();
    if (!base.isEmpty()) return base;
  }
  return QStringLiteral("Untitled");
}

void CorvaneApp::scheduleTitle() {
  if (titlePending_) return;
  titlePending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the refresh, so a change that arrives from here on queues a new update.
    titlePending_ = false;
    refreshTitle();
  });
}

void CorvaneApp::refreshTitle() {
  // Qt puts the mark where "[*]" stands, and nothing there while unmodified.
  setWindowTitle(designName(state_.session.projectMetaProvider.value().name, baseline_.place()) +
                 QStringLiteral("[*] — Corvane"));
  setWindowModified(baseline_.changed(state_));
}

// Closing takes two passes. The first refuses the event and asks; on a yes the answer sets
// closeConfirmed_ and calls close() again, which then takes the branch at the top. closeAsked_
// keeps repeated close requests from stacking up questions.
void CorvaneApp::closeEvent(QCloseEvent* event) {
  if (closeConfirmed_ || !baseline_.changed(state_)) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  if (closeAsked_) return;
  closeAsked_ = true;
  // The answer may come after the window is gone, hence the guarded pointer.
  QPointer<CorvaneApp> self(this);
  AppActions::confirmDiscard(this, state_, [self](bool go) {
    if (!self) return;
    self->closeAsked_ = false;
    if (!go) return;
    self->closeConfirmed_ = true;
    self->close();
  });
}

QRect CorvaneApp::openingGeometry(const QRect& available, QSize preferred) {
  if (available.isEmpty()) return QRect(QPoint(0, 0), preferred);
  // The frame and title bar the window system adds around the client area.
  constexpr int kFrameRoom = 48;
  const QSize room(std::max(1, available.width() - kFrameRoom), std::max(1, available.height() - kFrameRoom));
  // Width and height are limited separately: a free area of 1366 x 728 leaves room for 1318 x 680,
  // so 1280 x 800 becomes 1280 x 680.
  const QSize size = preferred.boundedTo(room);
  QRect r(QPoint(0, 0), size);
  r.moveCenter(available.center());
  return r;
}

void CorvaneApp::placeOnScreen() {
  const QScreen* s = screen();
  if (!s) s = QGuiApplication::primaryScreen();
  setGeometry(openingGeometry(s ? s->availableGeometry() : QRect()));
}

void CorvaneApp::keyPressEvent(QKeyEvent* event) {
  // popTop() stands last in the test, so a page is popped only for Esc without modifiers; when it
  // returns false the key goes on to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && stack_->popTop()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

Brightness CorvaneApp::platformBrightness() const {
  if (platformOverride_) return *platformOverride_;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark) return Brightness::dark;
  return Brightness::light;
#else
  return desktopScheme_->brightness();
#endif
}

void CorvaneApp::setPlatformBrightness(std::optional<Brightness> brightness) {
  // An empty value lifts the override and returns to the platform's own report.
  platformOverride_ = brightness;
  build();
}

Brightness CorvaneApp::effectiveBrightness() const {
  switch (state_.session.themeModeProvider.value()) {
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::system:
      return platformBrightness();
  }
  return Brightness::dark;
}

void CorvaneApp::applyTheme(const AppThemeData& theme) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  app->setFont(AppFonts::sans(theme.textTheme.bodyMedium.size));
  app->setPalette(theme.qtPalette());
  app->setStyleSheet(theme.styleSheet());
}

void CorvaneApp::build() {
  const Brightness brightness = effectiveBrightness();
  // Before anything below builds or paints.
  AppColors::setPalette(brightness == Brightness::light ? AppPalette::light() : AppPalette::dark());
  const AppThemeData light = AppTheme::light();
  const AppThemeData dark = AppTheme::dark();
  if (builtFor_ == brightness && home_) return;  // the mode in force again: nothing changes on screen

  applyTheme(brightness == Brightness::light ? light : dark);
  // The new tree shows what the old one showed.
  const std::optional<ViewMemory> seen = home_ ? std::optional(ViewMemory::capture(*home_)) : std::nullopt;
  // The old tree may be inside one of its own handlers (the View menu): the
  // stack deletes it later, after closing every page pushed over it.
  home_ = new HomeScreen(state_, setupPage_);
  installMenus(*home_, state_, *this);
  // A running sweep disables the single run's button.
  home_->watchSweep(&state_.run.performance.performanceRunController, [this] {
    return state_.run.performance.performanceRunController.value().phase == PerfRunPhase::running;
  });
  // The order counts: the old screen was captured while home_ still pointed to it, and the
  // remembered view is restored only once the new screen is in the stack and shown.
  stack_->setBase(home_);
  home_->show();
  if (seen) seen->restore(*home_);
  builtFor_ = brightness;
  ++pageTreeBuilds_;
  box_->update();
}

}  // namespace corvane
