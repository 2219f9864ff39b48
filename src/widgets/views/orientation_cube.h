#pragma once
// The orientation cube of the three-dimensional view: a small cube and axis
// cross that turn with the machine, four camera presets and the projection
// toggle, on a 108-px panel. It keeps no camera: the view hands it yaw,
// pitch and the projection, and hears of the buttons through callbacks.
#include <functional>

#include <QWidget>

#include "widgets/painters/painter_host.h"
#include "widgets/views/cube_button.h"
#include "widgets/views/cube_painter.h"

namespace corvane {

enum class ViewPreset { iso, front, top, right };

struct PresetAngles {
  double yaw;
  double pitch;
};
// Iso (0.7, 0.45), F (0, 0), T (0, -(pi/2 - 0.01)), R (pi/2, 0): the top view
// stops 0.01 rad short of a right angle.
PresetAngles presetAngles(ViewPreset preset);

class OrientationCube : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 108;
  static constexpr int kCubeWidth = 96;
  static constexpr int kCubeHeight = 72;

  OrientationCube(double yaw, double pitch, bool isOrthographic, std::function<void(ViewPreset)> onPreset,
                  std::function<void()> onToggleProjection, QWidget* parent = nullptr);
  void setCamera(double yaw, double pitch, bool isOrthographic);

  CubeButton* presetButton(ViewPreset preset) const { return presets_[static_cast<int>(preset)]; }
  CubeButton* projectionToggle() const { return toggle_; }
  PainterHost* cubeHost() const { return cube_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PainterHost* cube_;
  CubeButton* presets_[4];
  CubeButton* toggle_;
};

}  // namespace corvane
