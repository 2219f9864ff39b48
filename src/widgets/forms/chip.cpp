/*
 * Draws a checkable button as a rounded chip whose appearance comes from a ChipLook value. The
 * factories at the top fill in such values for the different uses, and fields they leave alone
 * keep their defaults. sizeHint() and paintEvent() read the same paddings, mark size and gap, so a
 * change to the arithmetic of one has to be made in the other. Colours are named by role and
 * looked up while painting, so a repaint is enough to pick up changed ones.
 */
#include "widgets/forms/chip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "theme/app_colors.h"
#include "theme/app_fonts.h"

namespace corvane {

namespace {

// The check mark's shape, drawn for a mark 12 px wide and scaled to others.
constexpr double kCheckDesignPx = 12;

}  // namespace

// --- Looks ---------------------------------------------------------------------------

ChipLook ChipLook::dotFilter(const QColor& color) {
  ChipLook l;
  l.color = color;
  l.mark = Mark::dot;
  // Larger than half the height of a usual chip; paintEvent() cuts it down, which gives fully
  // round ends.
  l.radius = 20;
  return l;
}

ChipLook ChipLook::compact() {
  ChipLook l;
  l.radius = 8;
  l.padding = QMargins(9, 5, 9, 5);
  l.height = 26;
  l.fontPx = 12;
  return l;
}

ChipLook ChipLook::dotSwitch(const QColor& color) {
  ChipLook l;
  l.color = color;
  l.mark = Mark::dot;
  l.markSize = 9;
  l.markGap = 6;
  l.padding = QMargins(9, 4, 11, 4);
  l.fontPx = 11.5;
  l.fontWeight = 500;
  l.selectedFillOpacity = 0.22;
  // Without a fill at rest, an unselected switch shows just its border, label and a dot in the
  // stroke colour.
  l.restFill = Role::clear;
  l.selectedText = Role::text;
  l.restMark = Role::stroke;
  return l;
}

ChipLook ChipLook::choice(double radius, QMargins padding, double fontPx) {
  ChipLook l;
  l.radius = radius;
  l.padding = padding;
  l.fontPx = fontPx;
  return l;
}

ChipLook ChipLook::checkItem() {
  ChipLook l;
  l.mark = Mark::check;
  l.markSize = 12;
  l.markGap = 6;
  l.radius = 2;
  l.padding = QMargins(11, 7, 11, 7);
  l.height = 30;
  l.fontPx = 11;
  l.fontWeight = 500;
  l.selectedFillOpacity = 0.25;
  l.selectedBorder = Role::stroke;
  // The label has the same colour in both states, so selection shows in the fill, the border and
  // the check mark.
  l.selectedText = Role::text;
  l.restText = Role::text;
  return l;
}

// --- Chip ----------------------------------------------------------------------------

Chip::Chip(const QString& label, ChipLook look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look)) {
  setText(label);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The layout gives the chip exactly its sizeHint(), neither stretched nor squeezed.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFont(AppFonts::sans(look_.fontPx, look_.fontWeight));
}

void Chip::setLook(ChipLook look) {
  look_ = std::move(look);
  setFont(AppFonts::sans(look_.fontPx, look_.fontWeight));
  // Padding, mark and font all go into the size, so the layout has to ask again; the repaint
  // covers looks that differ only in colour.
  updateGeometry();
  update();
}

// The 2 stands for the border, one pixel on each side. With dotSwitch() the width is 2 + 9 + (9 +
// 6) + text + 11, so a text 40.3 px wide gives 77.3, rounded up to 78 so that it is not cut.
QSize Chip::sizeHint() const {
  const QFontMetricsF fm(font());
  const bool marked = look_.mark != ChipLook::Mark::none;
  const double markRoom = marked ? look_.markSize + look_.markGap : 0;
  const double w = 2 + look_.padding.left() + markRoom + fm.horizontalAdvance(text()) + look_.padding.right();
  // A dot can make the line taller than the font; a check mark does not count.
  const double line = look_.mark == ChipLook::Mark::dot ? std::max(look_.markSize, fm.height()) : fm.height();
  // A fixed height in the look replaces the computed one, including the vertical padding.
  const double h = look_.height > 0 ? look_.height : 2 + look_.padding.top() + line + look_.padding.bottom();
  return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QColor Chip::roleColor(ChipLook::Role role) const {
  switch (role) {
    case ChipLook::Role::selection:
      return look_.color.value_or(AppColors::accent());
    case ChipLook::Role::accent:
      return AppColors::accent();
    case ChipLook::Role::text:
      return AppColors::text();
    case ChipLook::Role::textDim:
      return AppColors::textDim();
    case ChipLook::Role::stroke:
      return AppColors::stroke();
    case ChipLook::Role::surfaceAlt:
      return AppColors::surfaceAlt();
    case ChipLook::Role::clear:
      break;
  }
  // Reached for the clear role.
  return Qt::transparent;
}

void Chip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const bool on = isChecked();
  // Half a pixel inwards puts the 1 px border on pixel centres, so it is drawn sharp and inside
  // the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A chip 30 px high has a box of 29, so a radius of 20 becomes 14.5.
  const double radius = std::clamp(look_.radius, 0.0, box.height() / 2);

  QColor fill = on ? roleColor(ChipLook::Role::selection) : roleColor(look_.restFill);
  // Multiplied rather than set, so a colour that is already translucent stays so in proportion.
  if (on) fill.setAlphaF(fill.alphaF() * static_cast<float>(look_.selectedFillOpacity));
  p.setBrush(fill);
  p.setPen(QPen(roleColor(on ? look_.selectedBorder : look_.restBorder), 1));
  p.drawRoundedRect(box, radius, radius);

  // The focus ring: a second line inside the border, in the accent, so that it
  // shows on a selected chip whose border is the accent already.
  if (hasFocus()) {
    p.setPen(QPen(AppColors::accent(), 1.5));
    p.setBrush(Qt::NoBrush);
    // The ring lies 2 px further in, so its radius is 2 smaller to run parallel to the border, and
    // never below zero.
    const double inner = std::max(0.0, radius - 2);
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), inner, inner);
  }

  // The border pixel plus the padding, as counted in sizeHint().
  const double left = 1 + look_.padding.left();
  const double cy = box.center().y();
  const QColor selection = roleColor(ChipLook::Role::selection);
  switch (look_.mark) {
    case ChipLook::Mark::none:
      break;
    case ChipLook::Mark::dot:
      p.setPen(Qt::NoPen);
      p.setBrush(on ? selection : roleColor(look_.restMark));
      p.drawEllipse(QRectF(left, cy - look_.markSize / 2, look_.markSize, look_.markSize));
      break;
    case ChipLook::Mark::check:
      if (on) {
        // At a mark size of 12 the factor is 1 and the stroke runs from 1 to 13 px right of
        // `left`, so its tip reaches a little into the gap before the label.
        const double k = look_.markSize / kCheckDesignPx;
        const double y = height() / 2.0;
        QPainterPath check;
        check.moveTo(left + 1 * k, y);
        check.lineTo(left + 5 * k, y + 4 * k);
        check.lineTo(left + 13 * k, y - 4.5 * k);
        QPen pen(selection, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(check, pen);
      }
      break;
  }

  p.setFont(font());
  p.setPen(roleColor(on ? look_.selectedText : look_.restText));
  if (look_.mark == ChipLook::Mark::none) {
    p.drawText(rect(), Qt::AlignCenter, text());
  } else {
    // The room for the mark is kept even when no check is drawn, so the label does not jump when
    // the chip is toggled.
    const double x = left + look_.markSize + look_.markGap;
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
}

void Chip::keyPressEvent(QKeyEvent* event) {
  // Space presses any button; Return and Enter press a chip too, as they do
  // every other control of the forms.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace corvane
