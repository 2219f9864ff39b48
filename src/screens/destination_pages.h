#pragma once
// Builds the page of each of the main window's six destinations. Each screen
// plugs in here with one case, so the shell itself never names a screen.
#include <QWidget>

#include "screens/setup/setup_screen.h"

namespace corvane {

class AppState;

class HomeScreen;

// What a destination page may use: the application's state (each screen
// takes the parts it uses), the Setup page cell and the main window that
// hosts it.
struct DestinationContext {
  AppState& state;
  SetupPageNotifier& setupPage;
  HomeScreen& home;
};

// Index as the destinations are listed: 0 Geometry, 1 Winding, 2 Coil,
// 3 Setup, 4 Results, 5 Performance. `label` is the destination's name.
QWidget* buildDestinationPage(int index, const QString& label, const DestinationContext& context);

}  // namespace corvane
