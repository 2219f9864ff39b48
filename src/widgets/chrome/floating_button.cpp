/*
 * Draws an icon and label button whose clicks and pressed state come from QAbstractButton, with
 * only the hover flag kept here. Theme values are read afresh at each size query and each paint.
 */
#include "widgets/chrome/floating_button.h"

#include <QPainter>

#include "theme/app_theme.h"

namespace corvane {

FloatingButton::FloatingButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  // Reachable with the Tab key, but a click does not take the focus away from the widget that has
  // it.
  setFocusPolicy(Qt::TabFocus);
}

void FloatingButton::setGlyph(IconGlyph glyph) {
  glyph_ = glyph;
  update();
}

void FloatingButton::setBackground(std::function<QColor()> background) {
  background_ = std::move(background);
  update();
}

// An empty function selects the theme's background.
QColor FloatingButton::background() const {
  return background_ ? background_() : AppTheme::current().floatingButton.background;
}

QSize FloatingButton::sizeHint() const {
  const FloatingButtonTheme t = AppTheme::current().floatingButton;
  const QFontMetrics fm(AppTheme::current().textTheme.labelLarge.font());
  const int w =
      t.extendedPadding.left() + kIconSize + kIconLabelGap + fm.horizontalAdvance(text()) + t.extendedPadding.right();
  // The width never falls below 80: paddings of 16 and 20 with a 50-px text give 16 + 24 + 8 + 50
  // + 20 = 118, while an empty text gives 68 and so 80.
  return {qMax(80, w), kHeight};
}

void FloatingButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void FloatingButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void FloatingButton::paintEvent(QPaintEvent*) {
  const AppThemeData theme = AppTheme::current();
  const FloatingButtonTheme& t = theme.floatingButton;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(t.border, 1.0));
  p.setBrush(background());
  p.drawRoundedRect(box, t.radius, t.radius);
  // A disabled button shows no overlay, and the pressed strength wins over the hover strength when
  // both apply.
  if (isEnabled() && (hovered_ || isDown())) {
    QColor overlay = t.foreground;
    overlay.setAlphaF(isDown() ? 0.12f : 0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(overlay);
    p.drawRoundedRect(box, t.radius, t.radius);
  }
  const QFont font = theme.textTheme.labelLarge.font();
  const QFontMetricsF fm(font);
  const double contentW = kIconSize + kIconLabelGap + fm.horizontalAdvance(text());
  // Icon and label are centred as one group: 82 px of content in a 118-px button starts at 18.
  const double x = (width() - contentW) / 2.0;
  paintIconGlyph(p, glyph_, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), t.foreground);
  p.setFont(font);
  p.setPen(t.foreground);
  p.drawText(QRectF(x + kIconSize + kIconLabelGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace corvane
