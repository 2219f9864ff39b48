#pragma once
// The compact title bar with the brand row, and the shell of the bottom
// navigation bar. Each call builds new widgets in the palette in force.
#include <QList>

class QWidget;

namespace corvane {

class AppChrome {
 public:
  AppChrome() = delete;

  static constexpr int kAppBarHeight = 36;  // 34 of bar, 1 of accent underline, 1 of the bar's border

  // A bar 36 px high and as wide as it is given: the 34-px toolbar on the
  // title-bar decoration (leading widget, the title or else the compact brand
  // row, the actions on the right), then the 1-px accent underline. The bar
  // takes ownership of the widgets passed.
  static QWidget* appBar(const QList<QWidget*>& actions, QWidget* leading = nullptr, QWidget* title = nullptr);

  // Brand box with the bolt, "Corvane", and the "PMSM" badge.
  static QWidget* titleRow(bool compact);

  // The bar inside the navigation-bar shell (surface, stroke along the top).
  static QWidget* bottomNavShell(QWidget* bar);
};

}  // namespace corvane
