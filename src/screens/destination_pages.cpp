#include "screens/destination_pages.h"

#include "screens/geometry_3d_page.h"
#include "screens/geometry_screen.h"
#include "widgets/placeholder_page.h"

namespace corvane {

QWidget* buildDestinationPage(int index, const QString& label, const DestinationContext& context) {
  (void)context;
  switch (index) {
    case 0: {
      auto* screen = new GeometryScreen(context.state);
      installThreeDView(*screen, context.state);
      return screen;
    }
    case 1:  // Winding
    case 2:  // Coil
    case 3:  // Setup
    case 4:  // Results
    case 5:  // Performance
    default:
      return new PlaceholderPage(label);
  }
}

}  // namespace corvane
