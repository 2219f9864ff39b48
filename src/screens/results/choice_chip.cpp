/*
 * Draws a focusable chip and turns a left click or a Space, Return or Enter press into a call of
 * the owner's callback. Input leaves the selected flag alone; the owner changes it through
 * setSelected(), which schedules a repaint.
 */
#include "screens/results/choice_chip.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

ChoiceChip::ChoiceChip(const QString& label, double radius, QMargins insets, double px, std::function<void()> onTap)
    : label_(label), radius_(radius), insets_(insets), px_(px), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ChoiceChip::setSelected(bool on) {
  selected_ = on;
  update();
}

bool ChoiceChip::isSelected() const { return selected_; }

// Measures with the same font paintEvent() draws with, so the label fits; the extra 2 leaves a
// pixel for the border on each side.
QSize ChoiceChip::sizeHint() const {
  const QFontMetrics m(AppFonts::sans(px_, 600));
  return {m.horizontalAdvance(label_) + insets_.left() + insets_.right() + 2,
          m.height() + insets_.top() + insets_.bottom() + 2};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QColor fill = selected_ ? AppColors::accent() : AppColors::surfaceAlt();
  if (selected_) fill.setAlphaF(0.18f);
  p.setPen(QPen(selected_ ? AppColors::accent() : AppColors::stroke(), hasFocus() ? 2 : 1));
  p.setBrush(fill);
  // The half-pixel inset centres a one-pixel outline on whole pixels, keeping it sharp.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  p.setFont(AppFonts::sans(px_, 600));
  p.setPen(selected_ ? AppColors::accent() : AppColors::textDim());
  p.drawText(rect(), Qt::AlignCenter, label_);
}

// Acts on release, so dragging off the chip before letting go cancels the click.
void ChoiceChip::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void ChoiceChip::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap_) {
    onTap_();
    return;
  }
  // Other keys go to the base class, which lets the parent handle them.
  QWidget::keyPressEvent(e);
}

}  // namespace corvane
