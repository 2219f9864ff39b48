/*
 * Draws a box with the selected label and a chevron, and turns clicks and keys into choices. Menu
 * picks and the Up and Down keys meet in choose(), which reports the index through onSelected_ and
 * leaves selected_ as it is. The owner answers with setSelectedIndex, which repaints the button.
 * The size hints and the painting share the same padding, font and chevron size, so a change to
 * one has to be carried to the other.
 */
#include "widgets/forms/dropdown_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/icon_glyph.h"

namespace corvane {

namespace {

// Alpha is written as 0 to 255, which Qt style sheets accept: opaque red gives rgba(255,0,0,255).
QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

constexpr double kChevron = 18;

}  // namespace

DropdownButton::DropdownButton(std::vector<DropdownEntry> entries, int selectedIndex,
                               std::function<void(int)> onSelected, DropdownStyle style, QWidget* parent)
    : QWidget(parent), onSelected_(std::move(onSelected)), style_(std::move(style)) {
  setObjectName(QStringLiteral("dropdownButton"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(style_.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
  setEntries(std::move(entries), selectedIndex);
}

// The new entries go in first, because setSelectedIndex checks the index against the list then in
// place. The size hint follows the longest label, hence updateGeometry.
void DropdownButton::setEntries(std::vector<DropdownEntry> entries, int selectedIndex) {
  entries_ = std::move(entries);
  setSelectedIndex(selectedIndex);
  updateGeometry();
}

// Does not call onSelected_, so an owner can call it from that callback without a loop. A disabled
// entry may be shown as selected.
void DropdownButton::setSelectedIndex(int index) {
  selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
  update();
}

QString DropdownButton::shownText() const { return selected_ >= 0 ? entries_[selected_].label : QString(); }

QSize DropdownButton::sizeHint() const {
  const QFontMetrics fm(AppFonts::sans(style_.textPx, style_.textWeight));
  int widest = 40;
  for (const DropdownEntry& e : entries_) widest = qMax(widest, fm.horizontalAdvance(e.label));
  // With 12 px padding and a widest label of 60 px: 24 + 60 + 8 + 18 = 110 px.
  return QSize(2 * style_.horizontalPadding + widest + 8 + static_cast<int>(kChevron), style_.height);
}

QSize DropdownButton::minimumSizeHint() const {
  return QSize(2 * style_.horizontalPadding + static_cast<int>(kChevron) + 16, style_.height);
}

void DropdownButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  if (style_.decoration) {
    BoxDecoration d = style_.decoration();
    // Changes this paint's own copy, so the focus border goes away by itself at the next paint
    // without focus.
    if (hasFocus()) d.borderColor = AppColors::accent(), d.border = BoxDecoration::Border::all;
    d.paint(p, box);
  } else if (hasFocus()) {
    p.setPen(QPen(AppColors::accent(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  }
  const double pad = style_.horizontalPadding;
  const QRectF chevron(box.right() - pad - kChevron, box.center().y() - kChevron / 2, kChevron, kChevron);
  paintIconGlyph(p, IconGlyph::chevronDown, chevron, AppColors::textDim());
  if (selected_ < 0) return;
  p.setFont(AppFonts::sans(style_.textPx, style_.textWeight));
  p.setPen(style_.textColor ? style_.textColor() : AppColors::accent2());
  // In a 120 px button with 12 px padding the chevron starts at 90, so the text gets 90 - 4 - 12 =
  // 74 px.
  const QRectF textBox(box.left() + pad, box.top(), chevron.left() - 4 - (box.left() + pad), box.height());
  const QString text =
      p.fontMetrics().elidedText(entries_[selected_].label, Qt::ElideRight, static_cast<int>(textBox.width()));
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text);
}

void DropdownButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    openMenu();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// Returns the nearest enabled entry in that direction, or -1 at the end of the list, with no
// wrapping. With no selection it starts just outside the list, so Down tries entry 0 first and Up
// the last one. If entry 1 of three is disabled, Down from 0 gives 2.
int DropdownButton::stepEnabled(int from, int direction) const {
  const int n = static_cast<int>(entries_.size());
  int i = from < 0 ? (direction > 0 ? -1 : n) : from;
  for (i += direction; i >= 0 && i < n; i += direction)
    if (entries_[i].enabled) return i;
  return -1;
}

void DropdownButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
      openMenu();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        openMenu();
        return;
      }
      const int next = stepEnabled(selected_, event->key() == Qt::Key_Down ? 1 : -1);
      if (next >= 0) choose(next);
      return;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

// The one gate before onSelected_. It checks the index again because the entries may have been
// replaced while a menu built from the old ones was open.
void DropdownButton::choose(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()) || !entries_[index].enabled) return;
  if (onSelected_) onSelected_(index);
}

void DropdownButton::openMenu() {
  if (menu_) menu_->close();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("dropdownMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Each further arg() fills the lowest place number still left, so the order of the calls must
  // match %1 to %4.
  menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; font-size: %3px; }"
                                     "QMenu::item:disabled { color: %4; }")
                          .arg(css(AppColors::surfaceAlt()), css(AppColors::text()))
                          .arg(style_.entryPx)
                          .arg(css(AppColors::textDim())));
  menu->setMinimumWidth(width());
  QAction* active = nullptr;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    QAction* a = menu->addAction(entries_[i].label);
    a->setEnabled(entries_[i].enabled);
    connect(a, &QAction::triggered, this, [this, i] { choose(i); });
    if (i == selected_) active = a;
  }
  // Menus delete themselves on closing, and menu_ is a QPointer, so it then reads null without any
  // clean-up here.
  menu_ = menu;
  menu->popup(mapToGlobal(QPoint(0, height())));
  if (active) menu->setActiveAction(active);
}

}  // namespace corvane
