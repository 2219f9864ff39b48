/*
 * Turns a destination index into a newly built page, handing each screen the parts of the
 * application state it works on. Geometry and Results need a second step after construction: the
 * 3D view for one, the readouts and the current density limit for the other. No parent is passed
 * here, so the caller has to place the page in a parent or delete it.
 */
#include "screens/destination_pages.h"

#include "providers/app_state.h"
#include "screens/coil_screen.h"
#include "screens/geometry_3d_page.h"
#include "screens/geometry_screen.h"
#include "screens/performance/performance_screen.h"
#include "screens/results/results_readouts.h"
#include "screens/results/results_screen.h"
#include "screens/setup/setup_screen.h"
#include "screens/winding_screen.h"
#include "widgets/chrome/placeholder_page.h"

namespace corvane {

QWidget* buildDestinationPage(int index, const QString& label, const DestinationContext& context) {
  switch (index) {
    case 0: {
      auto* screen = new GeometryScreen(context.state.design);
      installThreeDView(*screen, context.state.design);
      return screen;
    }
    case 1:
      return new WindingScreen(context.state.design);
    case 2:
      return new CoilScreen(context.state.design);
    case 3:
      return new SetupScreen(context.state.design, context.state.run, context.setupPage);
    case 4: {
      auto* results = new ResultsScreen(context.state.run);
      installResultReadouts(*results);
      // A callable rather than a number, so each call reads the limit from the preferences, which
      // it holds by reference.
      results->setCurrentDensityLimit([&prefs = context.state.preferences] { return currentDensityLimitAmm2(prefs); });
      return results;
    }
    case 5:
      return new PerformanceScreen(context.state.design, context.state.run.performance,
                                   context.state.session.projectServiceProvider);
    default:
      return new PlaceholderPage(label);
  }
}

}  // namespace corvane
