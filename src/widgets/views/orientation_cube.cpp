/*
 * Lays out the painted cube, the preset buttons and the projection toggle, and sends clicks
 * straight to the callbacks it was given. A click changes nothing here by itself: the owner
 * changes its camera and then calls setCamera(), which redraws the cube and relabels the toggle.
 * The preset angles are a plain lookup that needs no cube.
 */
#include "widgets/views/orientation_cube.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "models/numeric.h"
#include "theme/app_colors.h"
#include "widgets/forms/flow_layout.h"

namespace corvane {

PresetAngles presetAngles(ViewPreset preset) {
  switch (preset) {
    case ViewPreset::iso:
      return {0.7, 0.45};
    case ViewPreset::front:
      return {0.0, 0.0};
    case ViewPreset::top:
      return {0.0, -(kPi / 2 - 0.01)};
    case ViewPreset::right:
      return {kPi / 2, 0.0};
  }
  // Reached only for a value outside the enumerators; it falls back to the iso angles.
  return {0.7, 0.45};
}

OrientationCube::OrientationCube(double yaw, double pitch, bool isOrthographic,
                                 std::function<void(ViewPreset)> onPreset, std::function<void()> onToggleProjection,
                                 QWidget* parent)
    : QWidget(parent) {
  // The width of 108 is the cube's 96 plus the margin of 6 on either side.
  setFixedWidth(kWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(5);
  cube_ = new PainterHost(std::make_shared<CubePainter>(yaw, pitch), QSize(kCubeWidth, kCubeHeight));
  cube_->setFixedSize(kCubeWidth, kCubeHeight);
  column->addWidget(cube_, 0, Qt::AlignHCenter);

  auto* buttons = new QWidget;
  auto* flow = new FlowLayout(buttons, 3, 3);
  flow->setContentsMargins(0, 0, 0, 0);
  const struct {
    const char* label;
    ViewPreset preset;
  } entries[4] = {{"Iso", ViewPreset::iso}, {"F", ViewPreset::front}, {"T", ViewPreset::top}, {"R", ViewPreset::right}};
  for (const auto& e : entries) {
    const ViewPreset preset = e.preset;
    // The callback and the preset are captured by value, because the button outlives both the
    // constructor's parameters and the loop. With an empty callback a click does nothing.
    auto* b = new CubeButton(QString::fromLatin1(e.label), 9, [onPreset, preset] {
      if (onPreset) onPreset(preset);
    });
    // The enumerator's value is the index, so the enumerators must stay 0 to 3 to fit the four
    // slots that presetButton() reads.
    presets_[static_cast<int>(preset)] = b;
    flow->addWidget(b);
  }
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addStretch(1);
  buttonRow->addWidget(buttons);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);

  // The label starts empty because setCamera() below supplies it; that call therefore has to
  // follow the creation of both the cube and the toggle.
  toggle_ = new CubeButton(QString(), 9.5, std::move(onToggleProjection));
  column->addWidget(toggle_, 0, Qt::AlignHCenter);
  setCamera(yaw, pitch, isOrthographic);
}

void OrientationCube::setCamera(double yaw, double pitch, bool isOrthographic) {
  cube_->setPainter(std::make_shared<CubePainter>(yaw, pitch));
  toggle_->setLabel(isOrthographic ? QStringLiteral("Ortho") : QStringLiteral("Persp"));
  toggle_->setToggle(true, isOrthographic);
}

void OrientationCube::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(AppColors::stroke(), 1));
  p.setBrush(withOpacity(AppColors::surfaceAlt().rgba(), 0.92));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace corvane
