#pragma once
// The orientation cube of the three-dimensional view: a small cube and axis
// cross that turn with the machine, four camera presets and the projection
// toggle, on a 108-px panel. It keeps no camera: the view hands it yaw,
// pitch and the projection, and hears of the buttons through callbacks.
#include <functional>

#include <QWidget>

#include "widgets/painters/painter_host.h"

class QLabel;

namespace corvane {

enum class ViewPreset { iso, front, top, right };

struct PresetAngles {
  double yaw;
  double pitch;
};
// Iso (0.7, 0.45), F (0, 0), T (0, -(pi/2 - 0.01)), R (pi/2, 0): the top view
// stops 0.01 rad short of a right angle.
PresetAngles presetAngles(ViewPreset preset);

// The cube's faces that face the viewer, farthest first, inside the box it is
// given (clipped to it), with the x, y and z axes on top.
class CubePainter : public Painter {
 public:
  CubePainter(double atYaw, double atPitch) : yaw(atYaw), pitch(atPitch) {}
  void paint(QPainter& painter, const QSizeF& size) const override;
  bool shouldRepaint(const Painter& old) const override;
  const double yaw;
  const double pitch;
};

// A small pill button of the panel. `toggle` buttons show an on state.
class CubeButton : public QWidget {
  Q_OBJECT
 public:
  CubeButton(const QString& label, double fontPx, std::function<void()> onTap, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  QString label() const { return label_; }
  // The projection toggle: on (orthographic) is drawn in the accent colour.
  void setToggle(bool isToggle, bool on);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  double fontPx_;
  std::function<void()> onTap_;
  bool toggle_ = false;
  bool on_ = false;
};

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
