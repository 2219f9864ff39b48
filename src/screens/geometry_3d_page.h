#pragma once
// The Geometry screen's 3D page: the three-dimensional view of the current
// geometry (valid or not), turned from yaw 0.7 and pitch 0.45. The view
// follows every geometry edit and keeps its own camera.

namespace corvane {

class DesignState;

class Geometry3DView;
class GeometryScreen;

// Puts a new view into the screen's 3D frame and keeps it on the geometry
// cell's value; returns the view (owned by the screen).
Geometry3DView* installThreeDView(GeometryScreen& screen, DesignState& design);

}  // namespace corvane
