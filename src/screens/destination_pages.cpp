#include "screens/destination_pages.h"

#include "screens/geometry_screen.h"
#include "screens/results_screen.h"
#include "widgets/placeholder_page.h"

namespace corvane {

QWidget* buildDestinationPage(int index, const QString& label, const DestinationContext& context) {
  (void)context;
  switch (index) {
    case 4: return new ResultsScreen(context.state);  // Results
    case 0: return new GeometryScreen(context.state);
    case 1:  // Winding
    case 2:  // Coil
    case 3:  // Setup
    case 5:  // Performance
    default:
      return new PlaceholderPage(label);
  }
}

}  // namespace corvane
