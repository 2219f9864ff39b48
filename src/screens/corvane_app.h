#pragma once
// The application's root window. It follows the theme mode, makes the
// matching palette the one in force, hands the theme to Qt and holds the main
// window's content; when the effective brightness flips it throws that
// content away and builds it again, so that everything is drawn in the new
// palette. The state cells live above it and keep their values.
#include <optional>

#include <QPointer>
#include <QWidget>

#include "screens/design_baseline.h"
#include "screens/home_screen.h"
#include "screens/setup/setup_screen.h"
#include "theme/app_theme.h"
#include "theme/brightness.h"
#include "theme/desktop_color_scheme.h"

namespace corvane {

class AppState;

class PageStack;

class CorvaneApp : public QWidget {
  Q_OBJECT
 public:
  explicit CorvaneApp(AppState& state, QWidget* parent = nullptr);

  Brightness effectiveBrightness() const;
  HomeScreen* home() const { return home_; }
  SetupPageNotifier& setupPageProvider() { return setupPage_; }
  // The pages pushed over the main window.
  PageStack* pageStack() const { return stack_; }
  // The design as last opened, saved or reset (for the unsaved-work question).
  DesignBaseline& designBaseline() { return baseline_; }
  // The root window `widget` belongs to, or null.
  static CorvaneApp* of(const QWidget* widget);
  // The design's name in the title bar: the project's name, else the base
  // name of the file it was opened from or saved to, else "Untitled".
  static QString designName(const QString& projectName, const DesignPlace& place);

  // Where the window opens on a screen whose free area (without panels and
  // docks, in the screen's own logical pixels, so at any display scale) is
  // `available`: `preferred` where it fits, else as much of it as fits with
  // room for the window frame, centred in the area.
  static QRect openingGeometry(const QRect& available, QSize preferred = QSize(1280, 800));
  // Sizes and places the window on the screen it is on.
  void placeOnScreen();

  // How many times the page tree was built (1 after construction).
  int pageTreeBuilds() const { return pageTreeBuilds_; }

  // The platform's brightness as this window sees it; the system mode follows
  // it. Qt reports it from 6.5 on; before that it is read from the desktop's
  // settings (DesktopColorScheme); where nothing says, it is light. Tests and
  // platform hooks may set it.
  Brightness platformBrightness() const;
  void setPlatformBrightness(std::optional<Brightness> brightness);

 protected:
  // Closing a changed design asks first (Save / Discard / Cancel).
  void closeEvent(QCloseEvent* event) override;
  // Esc with nothing focused leaves the page pushed on top.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void applyTheme(const AppThemeData& theme);
  // "name[*] — Corvane", the mark shown while the design differs from the
  // one last opened or saved; many edits in one turn of the event loop
  // update it once.
  void scheduleTitle();
  void refreshTitle();

  AppState& state_;
  SetupPageNotifier setupPage_{SetupPage::study};
  QWidget* box_ = nullptr;  // fills the window on the page background
  PageStack* stack_ = nullptr;
  DesignBaseline baseline_;
  bool closeConfirmed_ = false;
  bool closeAsked_ = false;
  QPointer<HomeScreen> home_;
  std::optional<Brightness> builtFor_;
  std::optional<Brightness> platformOverride_;
  DesktopColorScheme* desktopScheme_ = nullptr;  // Qt before 6.5
  int pageTreeBuilds_ = 0;
  bool noticeShown_ = false;
  bool titlePending_ = false;
};

}  // namespace corvane
