#include "screens/geometry_3d_page.h"

#include "providers/app_state.h"
#include "screens/geometry_screen.h"
#include "widgets/views/geometry_3d_view.h"

namespace corvane {

Geometry3DView* installThreeDView(GeometryScreen& screen, AppState& state) {
  auto* view = new Geometry3DView(state.geometryProvider.value(), 0.7, 0.45);
  screen.setThreeDView(view);
  QObject::connect(&state.geometryProvider, &Cell::changed, view,
                   [view, &state] { view->setMachine(state.geometryProvider.value()); });
  return view;
}

}  // namespace corvane
