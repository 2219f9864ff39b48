/*
 * Turns a machine's geometry into a 3D picture that the user can rotate, zoom and switch parts of.
 * Drags, scrolling, the orientation cube, the chips and the public setters each alter a piece of
 * the view state and end in changed(), which builds a new painter from the whole state and brings
 * cube and chips into line with it. The cube lies on the canvas outside any layout, so an event
 * filter keeps it in its corner.
 */
#include "widgets/views/geometry_3d_view.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/painters/geo3d_painter.h"
#include "widgets/painters/machine_model_cache.h"
#include "widgets/painters/painter_host.h"
#include "widgets/views/gesture_detector.h"

namespace corvane {

// --- View ---------------------------------------------------------------------------

Geometry3DView::Geometry3DView(const Geometry& geometry, double initialYaw, double initialPitch, QWidget* parent)
    : QWidget(parent),
      geometry_(geometry),
      initialYaw_(initialYaw),
      initialPitch_(initialPitch),
      yaw_(initialYaw),
      pitch_(initialPitch),
      cache_(std::make_shared<MachineModelCache>()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  canvas_ = new PainterHost(nullptr, QSize(400, 300));
  canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  canvas_->setMinimumSize(120, 120);
  canvas_->installEventFilter(this);
  column->addWidget(canvas_, 1);

  gestures_ = new GestureDetector(canvas_);
  gestures_->onScaleUpdate = [this](const ScaleUpdateDetails& d) { onScaleUpdate(d); };
  gestures_->onScroll = [this](const ScrollDetails& d) { onScroll(d); };
  gestures_->onDoubleTap = [this](const TapDetails&) { reset(); };

  cube_ = new OrientationCube(
      yaw_, pitch_, false, [this](ViewPreset preset) { applyPreset(preset); }, [this] { toggleProjection(); }, canvas_);

  auto* chipBox = new QWidget;
  auto* flow = new FlowLayout(chipBox, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  // The order matters: the switch below and changed() address the same parts by index 0, 1 and 2.
  const struct {
    const char* label;
    QRgb color;
  } chips[3] = {{"Stator", 0xFF55648A}, {"Rotor", 0xFF8A96A8}, {"Magnets", 0xFFE0556B}};
  for (int i = 0; i < 3; ++i) {
    chips_[i] = new Chip(QString::fromLatin1(chips[i].label), ChipLook::dotSwitch(QColor::fromRgba(chips[i].color)));
    chips_[i]->setSelected(true);
    connect(chips_[i], &QAbstractButton::clicked, this, [this, i] {
      switch (i) {
        case 0:
          visible_ = visible_.copyWith(!visible_.stator, std::nullopt, std::nullopt);
          break;
        case 1:
          visible_ = visible_.copyWith(std::nullopt, !visible_.rotor, std::nullopt);
          break;
        default:
          visible_ = visible_.copyWith(std::nullopt, std::nullopt, !visible_.magnets);
          break;
      }
      changed();
    });
    flow->addWidget(chips_[i]);
  }
  auto* chipRow = new QHBoxLayout;
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->addStretch(1);
  chipRow->addWidget(chipBox);
  chipRow->addStretch(1);
  column->addLayout(chipRow);

  // Has to come last, since it uses canvas_, cube_ and all three chips.
  changed();
}

Geometry3DView::~Geometry3DView() = default;

void Geometry3DView::setMachine(const Geometry& geometry) {
  geometry_ = geometry;
  changed();
}

// Zoom and projection stay; the pitch is taken as the preset gives it, without the clamp that
// drags obey.
void Geometry3DView::applyPreset(ViewPreset preset) {
  const PresetAngles a = presetAngles(preset);
  yaw_ = a.yaw;
  pitch_ = a.pitch;
  changed();
}

void Geometry3DView::setZoom(double value) {
  // std::clamp would hand a NaN straight through, and the pinch, which multiplies the current
  // zoom, could never get rid of it.
  if (std::isnan(value)) return;
  zoom_ = std::clamp(value, kMinZoom, kMaxZoom);
  changed();
}

// Projection and visible parts are kept.
void Geometry3DView::reset() {
  yaw_ = initialYaw_;
  pitch_ = initialPitch_;
  zoom_ = 1.0;
  changed();
}

void Geometry3DView::toggleProjection() {
  projection_ = projection_ == geo3d::ProjectionMode::perspective ? geo3d::ProjectionMode::orthographic
                                                                  : geo3d::ProjectionMode::perspective;
  changed();
}

void Geometry3DView::setVisibleParts(geo3d::Visible visible) {
  visible_ = visible;
  changed();
}

void Geometry3DView::onScaleUpdate(const ScaleUpdateDetails& d) {
  const double dx = d.focalPointDelta.x();
  const double dy = d.focalPointDelta.y();
  // A drag of 100 px adds 1.0 to the yaw, which has no limit, while the pitch stops at
  // kMaxDragPitch either way. A non-finite delta is dropped for its axis alone, because the
  // running sum would never recover from it.
  if (std::isfinite(dx)) yaw_ += dx * 0.01;
  if (std::isfinite(dy)) pitch_ = std::clamp(pitch_ + dy * 0.01, -kMaxDragPitch, kMaxDragPitch);
  // The factor applies again on every update with the scale since the
  // gesture began, so a pinch held away from 1 keeps zooming up to the clamp.
  if (std::isfinite(d.scale) && d.scale != 1.0) {
    // A scale of 1.5 multiplies the zoom by 1.15 on each update, so two updates take 1.0 to about
    // 1.32.
    zoom_ = std::clamp(zoom_ * (1.0 + 0.3 * (d.scale - 1.0)), kMinZoom, kMaxZoom);
  }
  changed();
}

void Geometry3DView::onScroll(const ScrollDetails& d) {
  // Scroll distance in pixels, positive downwards: a touchpad's own pixels,
  // or 100 px per wheel notch of 120 eighths of a degree.
  const double dy = !d.pixelDelta.isNull() ? -d.pixelDelta.y() : -d.angleDelta.y() * 100.0 / 120.0;
  // One notch forward gives dy = -100 and adds 0.2 whatever the zoom: 1.0 becomes 1.2 and 2.0
  // becomes 2.2, within the clamp of setZoom.
  setZoom(zoom_ - 0.002 * dy);
}

// Each call makes a new painter, but all of them get the same cache_, so its contents outlive any
// single painter.
void Geometry3DView::changed() {
  canvas_->setPainter(std::make_shared<Geo3DPainter>(geometry_, yaw_, pitch_, zoom_, visible_, projection_, cache_));
  cube_->setCamera(yaw_, pitch_, projection_ == geo3d::ProjectionMode::orthographic);
  chips_[0]->setSelected(visible_.stator);
  chips_[1]->setSelected(visible_.rotor);
  chips_[2]->setSelected(visible_.magnets);
}

// The resize comes first because the position is worked out from the cube's own size: on a canvas
// 300 px high, a cube of 100 px has its top at 300 - 8 - 100 = 192.
void Geometry3DView::placeCube() {
  const QSize s = cube_->sizeHint().expandedTo(cube_->minimumSizeHint());
  cube_->resize(OrientationCube::kWidth, s.height());
  cube_->move(canvas_->width() - 8 - cube_->width(), canvas_->height() - 8 - cube_->height());
  cube_->raise();
}

bool Geometry3DView::eventFilter(QObject* watched, QEvent* event) {
  // Only observes: the base class returns false, so the canvas still handles the event itself.
  // cube_ must exist before the canvas gets its first resize or show event.
  if (watched == canvas_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeCube();
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
