/*
 * Draws a track of equal segments and handles its mouse, keys and selection fade. Input does not
 * change the selection: a click or a choosing key calls activated(), and the selection moves only
 * through setSelectedIndex(). That call keeps the old index beside the new one and starts the
 * animation, whose blend_ paintEvent() uses to fade one fill out and the other in. The focus ring
 * is a separate index, which the arrow keys move without choosing.
 */
#include "widgets/forms/segmented_toggle_base.h"

#include <utility>
#include <vector>

#include <QColor>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizePolicy>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "theme/app_fonts.h"
#include "widgets/painters/icon_glyph.h"

namespace corvane {

namespace {

constexpr int kTrackInset = 4;
constexpr int kSegmentVInset = 9;
constexpr double kSegmentLabelPx = 12.5;
constexpr double kSegmentIcon = 15;

}  // namespace

SegmentedToggleBase::SegmentedToggleBase(std::vector<SegmentSpec> segments, int selected, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)) {
  setObjectName(QStringLiteral("segmentedToggle"));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // An index out of range means nothing is selected. The ring still needs a segment to sit on, so
  // it then starts at 0.
  selected_ = selected >= 0 && selected < segmentCount() ? selected : -1;
  focusRing_ = qMax(0, selected_);
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(150);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    blend_ = v.toDouble();
    update();
  });
}

void SegmentedToggleBase::setSelectedIndex(int index) {
  const int next = index >= 0 && index < segmentCount() ? index : -1;
  // A repeated index returns here, so setting the same value again does not restart the fade.
  if (next == selected_) return;
  previous_ = selected_;
  selected_ = next;
  if (selected_ >= 0) focusRing_ = selected_;
  blend_ = 0;
  // start() does nothing on a running animation, so it is stopped first to make a quick second
  // change fade from the beginning.
  animation_->stop();
  animation_->start();
  update();
}

QRect SegmentedToggleBase::segmentRect(int index) const {
  // At least 1, so that an empty track does not divide by zero.
  const int n = qMax(1, segmentCount());
  const QRect inner = rect().adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
  // Both edges come from the same formula, so neighbours meet without gaps and the rounding is
  // spread out. An inner width of 100 with 3 segments has edges at 0, 33, 66 and 100.
  const int x0 = inner.left() + inner.width() * index / n;
  const int x1 = inner.left() + inner.width() * (index + 1) / n;
  return QRect(x0, inner.top(), x1 - x0, inner.height());
}

QSize SegmentedToggleBase::sizeHint() const {
  const QFontMetrics fm(AppFonts::sans(kSegmentLabelPx, 600));
  int widest = 0;
  for (const SegmentSpec& s : segments_)
    widest = qMax(widest, fm.horizontalAdvance(s.label) + (s.icon ? static_cast<int>(kSegmentIcon) + 6 : 0) + 24);
  const int h = 2 * kTrackInset + 2 * kSegmentVInset + qMax(fm.height(), static_cast<int>(kSegmentIcon));
  // Segments are equal, so each gets the width of the widest.
  return QSize(2 * kTrackInset + widest * qMax(1, segmentCount()), h);
}

QSize SegmentedToggleBase::minimumSizeHint() const { return QSize(40 * qMax(1, segmentCount()), sizeHint().height()); }

void SegmentedToggleBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  AppDecor::segmentedTrack().paint(p, QRectF(rect()));
  const QFont font = AppFonts::sans(kSegmentLabelPx, 600);
  p.setFont(font);
  const QFontMetricsF fm(font);
  for (int i = 0; i < segmentCount(); ++i) {
    const QRectF r(segmentRect(i));
    // How selected this segment looks, 0 .. 1, while the look animates.
    double on = 0;
    // With blend_ at 0.25 the new segment is 0.25 selected and the old one 0.75. When nothing was
    // selected before, previous_ is -1 and no segment fades out.
    if (i == selected_)
      on = blend_;
    else if (i == previous_)
      on = 1 - blend_;
    if (on > 0) {
      QColor fill = AppColors::accent();
      fill.setAlphaF(static_cast<float>(on));
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(r, 9, 9);
    }
    const QColor dim = AppColors::textDim();
    const QColor white(255, 255, 255);
    // The text and icon go from dim to white by the same fraction as the fill, so they change
    // together.
    const QColor fg = QColor::fromRgbF(dim.redF() + (white.redF() - dim.redF()) * on,
                                       dim.greenF() + (white.greenF() - dim.greenF()) * on,
                                       dim.blueF() + (white.blueF() - dim.blueF()) * on);
    const SegmentSpec& s = segments_[i];
    const double textW = fm.horizontalAdvance(s.label);
    const double total = textW + (s.icon ? kSegmentIcon + 6 : 0);
    // Icon, gap and label are centred as one block.
    double x = r.center().x() - total / 2;
    if (s.icon) {
      paintIconGlyph(p, *s.icon, QRectF(x, r.center().y() - kSegmentIcon / 2, kSegmentIcon, kSegmentIcon), fg);
      x += kSegmentIcon + 6;
    }
    p.setPen(fg);
    p.drawText(QRectF(x, r.top(), textW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, s.label);
    if (hasFocus() && i == focusRing_) {
      // The ring is white on the selected segment because an accent ring would not show on the
      // accent fill.
      p.setPen(QPen(i == selected_ ? white : AppColors::accent(), 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }
  }
}

int SegmentedToggleBase::segmentAt(QPointF pos) const {
  for (int i = 0; i < segmentCount(); ++i)
    if (segmentRect(i).contains(pos.toPoint())) return i;
  return -1;
}

void SegmentedToggleBase::mousePressEvent(QMouseEvent* event) {
  // Remembers where the press began; a press of another button clears it.
  pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
  event->accept();
}

void SegmentedToggleBase::mouseReleaseEvent(QMouseEvent* event) {
  const int i = segmentAt(event->position());
  // Releasing on a different segment from the one pressed chooses nothing.
  if (event->button() == Qt::LeftButton && i >= 0 && i == pressed_) {
    focusRing_ = i;
    activated(i);  // also when it is the selected one
  }
  pressed_ = -1;
}

void SegmentedToggleBase::keyPressEvent(QKeyEvent* event) {
  const int n = segmentCount();
  // Without segments the steps below would take a remainder by zero.
  if (n == 0) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Left:
      // Adding n - 1 steps back without going negative: with 3 segments, 0 becomes (0 + 2) % 3 =
      // 2, the last one.
      focusRing_ = (focusRing_ + n - 1) % n;
      update();
      return;
    case Qt::Key_Right:
      focusRing_ = (focusRing_ + 1) % n;
      update();
      return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      activated(focusRing_);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void SegmentedToggleBase::focusInEvent(QFocusEvent* event) {
  // Focus from the keyboard puts the ring back on the selection. Focus from the mouse leaves it,
  // since the release of the click places it.
  if (selected_ >= 0 && event->reason() != Qt::MouseFocusReason) focusRing_ = selected_;
  QWidget::focusInEvent(event);
}

}  // namespace corvane
