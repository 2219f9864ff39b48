#pragma once
// The theme of one appearance, built from its palette alone: the colour
// scheme, the text styles, the settings of the components the application
// paints itself (app bar, navigation rail and bar, floating button), the
// QPalette for the Fusion style and the style sheet for the stock widgets.
#include <optional>

#include <QColor>
#include <QMargins>
#include <QPalette>
#include <QString>

#include "theme/app_color_scheme.h"
#include "theme/app_palette.h"
#include "theme/app_text_theme.h"
#include "theme/brightness.h"
#include "theme/input_decoration.h"

namespace corvane {

struct AppBarTheme {
  QColor background;
  double iconSize = 20;
  QColor iconColor;
  double titleSpacing = 16;
  double toolbarHeight = 34;
  TextStyle title;
};

struct NavRailTheme {
  QColor background;
  TextStyle unselectedLabel, selectedLabel;
  double iconSize = 22;
  QColor unselectedIcon, selectedIcon;
  QColor indicator;
  double indicatorRadius = 2;
};

struct BottomNavTheme {
  double height = 58;
  QColor background;
  QColor indicator;
  double indicatorRadius = 2;
  TextStyle selectedLabel, unselectedLabel;
  double iconSize = 22;
  QColor selectedIcon, unselectedIcon;
};

struct FloatingButtonTheme {
  QColor foreground, background, border;
  double radius = 2;
  QMargins extendedPadding{20, 0, 20, 0};
};

struct SnackBarTheme {
  QColor background, border;
  TextStyle content;
  double radius = 2;  // floating above the content
};

struct DialogTheme {
  QColor background, border;
  double radius = 2;
  TextStyle title;
};

struct BottomSheetTheme {
  QColor background;
  double topRadius = 3;  // bottom corners square
};

struct AppThemeData {
  Brightness brightness = Brightness::dark;
  AppPalette palette = AppPalette::dark();
  AppColorScheme colorScheme;
  AppTextTheme textTheme;
  AppBarTheme appBar;
  NavRailTheme navRail;
  BottomNavTheme bottomNav;
  FloatingButtonTheme floatingButton;
  SnackBarTheme snackBar;
  DialogTheme dialog;
  BottomSheetTheme bottomSheet;

  // Window, base, text and highlight roles of the Fusion style.
  QPalette qtPalette() const;
  // Menu bar and menus, popup menus (property corvaneRole="popup"), text
  // fields, filled buttons, sliders, dividers, dialogs, tool tips.
  QString styleSheet() const;
};

class AppTheme {
 public:
  AppTheme() = delete;

  static AppThemeData light();
  static AppThemeData dark();
  // The theme of the palette in force (what the root handed to the toolkit).
  static AppThemeData current();

  static InputDecoration inputDecoration(const QString& labelText = {}, const QString& suffixText = {},
                                         bool isDense = false, std::optional<QMargins> contentPadding = {});

 private:
  static AppThemeData build(Brightness brightness, const AppPalette& p);
};

}  // namespace corvane
