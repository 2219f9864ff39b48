#include "screens/corvane_app.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QStyleHints>
#include <QVBoxLayout>

#include "screens/home_screen.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

// Fills itself with the page background of the palette in force.
class PageBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
  }
};

}  // namespace

CorvaneApp::CorvaneApp(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setWindowTitle(QStringLiteral("Corvane"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  box_ = new PageBox(this);
  box_->setObjectName(QStringLiteral("pageBox"));
  auto* boxLayout = new QVBoxLayout(box_);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box_);

  connect(&state_.themeModeProvider, &Cell::changed, this, &CorvaneApp::build);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, &CorvaneApp::build);
#else
  desktopScheme_ = new DesktopColorScheme(DesktopColorScheme::desktopSources(), this);
  connect(desktopScheme_, &DesktopColorScheme::changed, this, &CorvaneApp::build);
#endif
  build();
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
  platformOverride_ = brightness;
  build();
}

Brightness CorvaneApp::effectiveBrightness() const {
  switch (state_.themeModeProvider.value()) {
    case ThemeMode::dark: return Brightness::dark;
    case ThemeMode::light: return Brightness::light;
    case ThemeMode::system: return platformBrightness();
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
  if (home_) {
    // The old tree may be inside one of its own handlers (the View menu).
    home_->hide();
    home_->deleteLater();
  }
  home_ = new HomeScreen(state_, setupPage_, box_);
  // A running sweep disables the single run's button.
  home_->watchSweep(&state_.performance.performanceRunProvider, [this] {
    return state_.performance.performanceRunProvider.value().phase == PerfRunPhase::running;
  });
  box_->layout()->addWidget(home_);
  home_->show();
  builtFor_ = brightness;
  ++pageTreeBuilds_;
  box_->update();
}

}  // namespace corvane
