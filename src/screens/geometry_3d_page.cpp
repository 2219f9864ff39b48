/*
 * Creates a 3D view, gives it to the Geometry screen and refreshes its machine on each geometry
 * change.
 */
#include "screens/geometry_3d_page.h"

#include "providers/design_state.h"
#include "screens/geometry_screen.h"
#include "widgets/views/geometry_3d_view.h"

namespace corvane {

Geometry3DView* installThreeDView(GeometryScreen& screen, DesignState& design) {
  auto* view = new Geometry3DView(design.geometryProvider.value(), 0.7, 0.45);
  screen.setThreeDView(view);
  // With the view as context, Qt drops this connection when the view is destroyed.
  QObject::connect(&design.geometryProvider, &Cell::changed, view,
                   [view, &design] { view->setMachine(design.geometryProvider.value()); });
  return view;
}

}  // namespace corvane
