#include "widgets/views/orientation_cube.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "logic/machine_faces.h"
#include "models/numeric.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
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
  return {0.7, 0.45};
}

void CubePainter::paint(QPainter& p, const QSizeF& size) const {
  const double w = size.width(), h = size.height();
  p.setClipRect(QRectF(0, 0, w, h));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  for (const geo3d::CubeFace& f : geo3d::orientationCubeFaces(yaw, pitch, w, h)) {
    QPointF pts[4];
    for (int k = 0; k < 4; ++k) pts[k] = QPointF(f.corners[k].x, f.corners[k].y);
    p.setBrush(QColor::fromRgba(f.color));
    p.drawPolygon(pts, 4);
  }
  const struct {
    geo3d::Vec3 axis;
    QRgb color;
  } axes[3] = {{{1, 0, 0}, 0xFFE0556B}, {{0, 1, 0}, 0xFF4FCC7A}, {{0, 0, 1}, 0xFF4F8CFF}};
  for (const auto& a : axes) {
    const Pt tip = geo3d::orientationAxisTip(a.axis, yaw, pitch, w, h);
    if (!std::isfinite(tip.x) || !std::isfinite(tip.y)) continue;
    p.setPen(QPen(QColor::fromRgba(a.color), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w / 2, h / 2), QPointF(tip.x, tip.y));
  }
}

bool CubePainter::shouldRepaint(const Painter& old) const {
  const auto* o = dynamic_cast<const CubePainter*>(&old);
  return !o || !(o->yaw == yaw) || !(o->pitch == pitch);
}

CubeButton::CubeButton(const QString& label, double fontPx, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(label), fontPx_(fontPx), onTap_(std::move(onTap)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CubeButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  updateGeometry();
  update();
}

void CubeButton::setToggle(bool isToggle, bool on) {
  toggle_ = isToggle;
  on_ = on;
  update();
}

QSize CubeButton::sizeHint() const {
  const QFontMetrics fm(AppFonts::sans(fontPx_, 600));
  return QSize(fm.horizontalAdvance(label_) + 10, fm.height() + 4);
}

void CubeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = AppColors::surface();
  QColor border = AppColors::stroke();
  QColor text = AppColors::textDim();
  if (toggle_) {
    fill = on_ ? withOpacity(AppColors::accent().rgba(), 0.2) : QColor(Qt::transparent);
    border = on_ ? AppColors::accent() : AppColors::stroke();
    text = on_ ? AppColors::accent() : AppColors::textDim();
  }
  if (hasFocus()) border = AppColors::accent();
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, 5, 5);
  p.setPen(text);
  p.setFont(AppFonts::sans(fontPx_, 600));
  p.drawText(rect(), Qt::AlignCenter, label_);
}

void CubeButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void CubeButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

OrientationCube::OrientationCube(double yaw, double pitch, bool isOrthographic,
                                 std::function<void(ViewPreset)> onPreset, std::function<void()> onToggleProjection,
                                 QWidget* parent)
    : QWidget(parent) {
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
    auto* b = new CubeButton(QString::fromLatin1(e.label), 9, [onPreset, preset] {
      if (onPreset) onPreset(preset);
    });
    presets_[static_cast<int>(preset)] = b;
    flow->addWidget(b);
  }
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addStretch(1);
  buttonRow->addWidget(buttons);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);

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
