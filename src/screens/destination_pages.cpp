#include "screens/destination_pages.h"

#include "widgets/placeholder_page.h"
// Each screen of a destination.
#include "screens/performance_screen.h"

namespace corvane {

QWidget* buildDestinationPage(int index, const QString& label, const DestinationContext& context) {
  (void)context;
  switch (index) {
    case 0:  // Geometry
    case 1:  // Winding
    case 2:  // Coil
    case 3:  // Setup
    case 4:  // Results
    case 5:  // Performance
      // The labels above fall through to here until their screens exist.
      if (index == 5) return new PerformanceScreen(context.state);
      [[fallthrough]];
    default:
      return new PlaceholderPage(label);
  }
}

}  // namespace corvane
