/*
 * Paints a push button in one of three looks and can swap its icon for a turning spinner.
 * QAbstractButton supplies the label, the pressed state and the clicks; this code adds size and
 * drawing. setSpinning() runs a timer that advances the spinner's angle and asks for a repaint.
 * sizeHint() and paintEvent() use the same icon widths and gap, so a change to one must be made in
 * the other.
 */
#include "screens/performance/action_button.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "services/export_service.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/forms/flow_layout.h"
#include "widgets/forms/section_card.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/text_label.h"

#include "screens/performance/performance_form.h"

namespace corvane {

ActionButton::ActionButton(Kind kind, const QString& text, std::optional<IconGlyph> icon, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), icon_(icon), spin_(new QTimer(this)) {
  setText(text);
  setFont(AppFonts::sans(14, 600));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  spin_->setInterval(30);
  // 12 degrees every 30 ms makes a full turn in 30 ticks, about 0.9 s; the modulo keeps the angle
  // between 0 and 348.
  connect(spin_, &QTimer::timeout, this, [this] {
    spinPhase_ = (spinPhase_ + 12) % 360;
    update();
  });
}

void ActionButton::setSpinning(bool spinning) {
  if (spinning_ == spinning) return;
  spinning_ = spinning;
  if (spinning) {
    spin_->start();
  } else {
    spin_->stop();
  }
  // The spinner is narrower than the icon, and a button without an icon gains one, so the layout
  // has to ask for the size again.
  updateGeometry();
  update();
}

QSize ActionButton::sizeHint() const {
  const QFontMetricsF fm(font());
  const bool hasIcon = spinning_ || icon_;
  // Side padding, then icon and gap, then label. A filled button with an icon needs 40 + 18 + 8 =
  // 66 plus the label, and 40 + 16 + 8 = 64 while it spins.
  const double w =
      (kind_ == Kind::text ? 24 : 40) + (hasIcon ? (spinning_ ? 16 : 18) + 8 : 0) + fm.horizontalAdvance(text());
  // Rounded up, so the label does not lose a fraction of a pixel.
  return {static_cast<int>(std::ceil(w)), 44};
}

QSize ActionButton::minimumSizeHint() const { return {static_cast<int>(sizeHint().width() * 0.5), 44}; }

void ActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool on = isEnabled();
  QColor fg;
  switch (kind_) {
    case Kind::filled: {
      const QColor fill = on ? AppColors::accent() : withOpacity(AppColors::palette().text, 0.12);
      p.setPen(Qt::NoPen);
      p.setBrush(isDown() ? fill.darker(110) : fill);
      p.drawRoundedRect(r, 2, 2);
      fg = on ? QColor(Qt::white) : withOpacity(AppColors::palette().text, 0.38);
      break;
    }
    case Kind::outlined:
      p.setPen(QPen(hasFocus() ? AppColors::accent() : AppColors::stroke(), 1));
      p.setBrush(isDown() ? withOpacity(AppColors::palette().accent, 0.12) : Qt::transparent);
      p.drawRoundedRect(r, 2, 2);
      fg = on ? AppColors::accent() : withOpacity(AppColors::palette().text, 0.38);
      break;
    case Kind::text:
      if (isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(AppColors::palette().accent, 0.12));
        p.drawRoundedRect(r, 2, 2);
      }
      if (hasFocus()) {
        // A tint alone is hard to see on the dark surface: a ring too.
        p.setPen(QPen(AppColors::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
      }
      fg = on ? AppColors::accent() : withOpacity(AppColors::palette().text, 0.38);
      break;
  }
  // The ring takes the text colour here, since an accent ring would not show on the accent fill.
  if (kind_ == Kind::filled && hasFocus()) {
    p.setPen(QPen(AppColors::text(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);
  }
  const QFontMetricsF fm(font());
  const double textW = fm.horizontalAdvance(text());
  const double iconW = spinning_ ? 16 : icon_ ? 18 : 0;
  // The gap of 8 counts only when something stands before the label. With a label of 60, an icon
  // and a width of 120, the total is 86, so the icon starts at 17 and the label at 43.
  const double total = textW + (iconW > 0 ? iconW + 8 : 0);
  double x = (width() - total) / 2;
  const double cy = height() / 2.0;
  if (spinning_) {
    // A white circular spinner, 16 x 16, stroke 2.
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negative start
    // turns the spinner clockwise. The span of 270 degrees leaves a quarter open, and the box of
    // 14 plus the 2-wide stroke fills 16.
    p.drawArc(QRectF(x + 1, cy - 7, 14, 14), -spinPhase_ * 16, 270 * 16);
    x += 16 + 8;
  } else if (icon_) {
    paintIconGlyph(p, *icon_, QRectF(x, cy - 9, 18, 18), fg);
    x += 18 + 8;
  }
  p.setPen(fg);
  p.setFont(font());
  p.drawText(QRectF(x, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace corvane
