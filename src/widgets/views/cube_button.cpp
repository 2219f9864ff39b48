/*
 * A custom-drawn button that runs its callback on a left click or on Space, Return or Enter, with
 * size and look derived from its label, toggle state and focus.
 */
#include "widgets/views/cube_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

CubeButton::CubeButton(const QString& label, double fontPx, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(label), fontPx_(fontPx), onTap_(std::move(onTap)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CubeButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  // The size policy is fixed, so the layout must ask sizeHint() again or a longer label would be
  // cut.
  updateGeometry();
  update();
}

void CubeButton::setToggle(bool isToggle, bool on) {
  toggle_ = isToggle;
  on_ = on;
  update();
}

QSize CubeButton::sizeHint() const {
  // Must be the font paintEvent() uses. The extra 10 and 4 px leave 5 px at either side and 2
  // above and below.
  const QFontMetrics fm(AppFonts::sans(fontPx_, 600));
  return QSize(fm.horizontalAdvance(label_) + 10, fm.height() + 4);
}

void CubeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The half-pixel inset centres the 1 px border on whole pixels.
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
  // Qt sends the release to the pressed widget even when the pointer has left it, so dragging off
  // cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void CubeButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap_) {
    onTap_();
    return;
  }
  // Other keys, and these ones without a callback, go on to the default handling.
  QWidget::keyPressEvent(event);
}

}  // namespace corvane
