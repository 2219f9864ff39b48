#pragma once
// The interactive three-dimensional view of the machine: the shaded solid
// filling the area, turned by dragging, zoomed by pinching or the mouse
// wheel, reset by a double click, with the orientation cube in the lower
// right corner and, under the picture, the chips that show or hide the
// stator, the rotor and the magnets. The camera and the visibility choices
// live in the view alone; a new geometry keeps them.
#include <functional>
#include <memory>

#include <QWidget>

#include "logic/machine_faces.h"
#include "models/geometry.h"
#include "widgets/views/orientation_cube.h"
#include "widgets/painters/painter_host.h"

namespace corvane {

class Chip;
class PainterHost;
class GestureDetector;
class MachineModelCache;
struct ScaleUpdateDetails;
struct ScrollDetails;

class Geometry3DView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 0.7;
  static constexpr double kMaxZoom = 1.4;
  static constexpr double kMaxDragPitch = 1.4;

  Geometry3DView(const Geometry& geometry, double initialYaw, double initialPitch, QWidget* parent = nullptr);
  ~Geometry3DView() override;

  // The machine shown; the camera, projection and visibility stay.
  void setMachine(const Geometry& geometry);
  const Geometry& machine() const { return geometry_; }

  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  double zoom() const { return zoom_; }
  geo3d::Visible visibleParts() const { return visible_; }
  geo3d::ProjectionMode projection() const { return projection_; }

  // Yaw and pitch of the preset; zoom, projection and visibility stay.
  void applyPreset(ViewPreset preset);
  // Zoom clamped to 0.7..1.4; a value that is not a number changes nothing.
  void setZoom(double value);
  // The initial yaw and pitch and zoom 1; projection and visibility stay.
  void reset();
  void toggleProjection();
  void setVisibleParts(geo3d::Visible visible);

  PainterHost* canvas() const { return canvas_; }
  OrientationCube* cube() const { return cube_; }
  Chip* statorChip() const { return chips_[0]; }
  Chip* rotorChip() const { return chips_[1]; }
  Chip* magnetsChip() const { return chips_[2]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onScaleUpdate(const ScaleUpdateDetails& details);
  void onScroll(const ScrollDetails& details);
  void changed();
  void placeCube();

  Geometry geometry_;
  const double initialYaw_;
  const double initialPitch_;
  double yaw_;
  double pitch_;
  double zoom_ = 1.0;
  geo3d::Visible visible_{};
  geo3d::ProjectionMode projection_ = geo3d::ProjectionMode::perspective;

  std::shared_ptr<MachineModelCache> cache_;
  PainterHost* canvas_;
  GestureDetector* gestures_;
  OrientationCube* cube_;
  Chip* chips_[3];
};

}  // namespace corvane
