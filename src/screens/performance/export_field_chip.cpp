/*
 * Draws a button by hand: a rounded box with a label and, when selected, a tick in front of it.
 * The selected state is a flag of its own, apart from QAbstractButton's checked state, so a click
 * emits its signal but leaves the look alone until the owner calls setSelected. sizeHint and
 * paintEvent rely on the same horizontal figures and have to be changed together.
 */
#include "screens/performance/export_field_chip.h"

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

namespace corvane {

ExportFieldChip::ExportFieldChip(const QString& label, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
  setText(label);
  setFont(AppFonts::sans(11, 500));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ExportFieldChip::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

// A label 50.3 px wide asks for 50.3 + 24 + 18 = 92.3, rounded up to 93 so that the text is not
// cut. The 24 is 12 px of padding at either end.
QSize ExportFieldChip::sizeHint() const {
  const QFontMetricsF fm(font());
  // The check mark's room is kept when the chip is not selected, so that the
  // chips do not move under the pointer as they are toggled.
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 24 + 18)), 30};
}

void ExportFieldChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Half a pixel inwards puts the 1 px outline on pixel centres, so it stays sharp under
  // antialiasing.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hasFocus() ? AppColors::accent() : AppColors::stroke(), 1));
  p.setBrush(selected_ ? withOpacity(AppColors::palette().accent, 0.25) : AppColors::surfaceAlt());
  p.drawRoundedRect(r, 2, 2);
  double x = 12;
  if (selected_) {
    QPainterPath check;
    check.moveTo(x + 1, height() / 2.0);
    check.lineTo(x + 5, height() / 2.0 + 4);
    check.lineTo(x + 13, height() / 2.0 - 4.5);
    QPen pen(AppColors::accent(), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(check, pen);
  }
  // The text starts at 12 + 18 = 30 with or without the tick.
  x += 18;
  p.setPen(AppColors::text());
  p.setFont(font());
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace corvane
