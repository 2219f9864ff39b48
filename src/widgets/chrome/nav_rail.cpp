/*
 * Paints a vertical list of destinations, either narrow with labels under the icons or extended
 * with labels beside them, below an optional leading widget. destinationRect feeds painting, hover
 * and click handling alike, and it depends on the leading widget's actual height, so placeLeading
 * has to run whenever that widget or the rail's size changes. A completed click only emits
 * destinationSelected; the highlight moves when setSelectedIndex is called.
 */
#include "widgets/chrome/nav_rail.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

namespace corvane {

// `style` must hold a callable, since paintEvent calls it without a check.
NavRail::NavRail(std::vector<NavDestination> destinations, std::function<NavRailTheme()> style, QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)), style_(std::move(style)) {
  // Without tracking, move events would come only while a button is held and hovering would go
  // unnoticed.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void NavRail::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  update();
}

void NavRail::setExtended(bool extended) {
  if (extended == extended_) return;
  extended_ = extended;
  updateGeometry();
  placeLeading();
  update();
}

void NavRail::setMinWidth(int width) {
  minWidth_ = width;
  updateGeometry();
  update();
}

void NavRail::setGroupAlignment(double alignment) {
  // The finite check comes first because clamp would let NaN through; NaN and the infinities
  // become -1, the top.
  groupAlignment_ = std::clamp(std::isfinite(alignment) ? alignment : -1.0, -1.0, 1.0);
  update();
}

void NavRail::setLeading(QWidget* leading) {
  // The same widget again must not reach the delete below; it is only measured anew, as its size
  // hint may have changed.
  if (leading == leading_) {
    placeLeading();
    update();
    return;
  }
  // The rail owns the leading widget, so a replaced one is destroyed and pointers to it become
  // invalid. Passing null just removes it.
  delete leading_;
  leading_ = leading;
  if (leading_) {
    leading_->setParent(this);
    // setParent hides a widget, so it has to be shown again.
    leading_->show();
  }
  placeLeading();
  update();
}

int NavRail::railWidth() const { return extended_ ? std::max(kExtendedWidth, minWidth_) : minWidth_; }

QSize NavRail::sizeHint() const {
  const int leadH = leading_ ? leading_->sizeHint().height() : 0;
  return {railWidth(), leadH + itemHeight() * static_cast<int>(destinations_.size())};
}

QSize NavRail::minimumSizeHint() const { return {railWidth(), 0}; }

void NavRail::placeLeading() {
  if (!leading_) return;
  leading_->setGeometry(0, 0, width(), leading_->sizeHint().height());
}

void NavRail::resizeEvent(QResizeEvent*) { placeLeading(); }

QRect NavRail::destinationRect(int index) const {
  if (index < 0 || index >= static_cast<int>(destinations_.size())) return {};
  const int leadH = leading_ ? leading_->height() : 0;
  const int groupH = itemHeight() * static_cast<int>(destinations_.size());
  const int free = std::max(0, height() - leadH - groupH);
  // Maps -1, 0 and 1 to top, middle and bottom of the free space: height 600, leading 100 and a
  // group of 200 leave 300, so the group starts at 100, 250 or 400. When the group does not fit,
  // `free` is 0 and it runs on past the bottom.
  const int top = leadH + static_cast<int>(std::lround(free * (1.0 + groupAlignment_) / 2.0));
  return {0, top + index * itemHeight(), width(), itemHeight()};
}

int NavRail::hitIndex(QPoint pos) const {
  return DestinationPress::hit(pos, static_cast<int>(destinations_.size()),
                               [this](int i) { return destinationRect(i); });
}

void NavRail::mousePressEvent(QMouseEvent* event) { press_.press(*event, hitIndex(event->position().toPoint())); }

void NavRail::mouseReleaseEvent(QMouseEvent* event) {
  const int chosen = press_.release(*event, hitIndex(event->position().toPoint()));
  if (chosen >= 0) Q_EMIT destinationSelected(chosen);
}

void NavRail::mouseMoveEvent(QMouseEvent* event) {
  const int index = hitIndex(event->position().toPoint());
  // Acts only when the hovered item changes, so moving within one item causes no repaint.
  if (index != hovered_) {
    hovered_ = index;
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

void NavRail::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

void NavRail::paintEvent(QPaintEvent*) {
  const NavRailTheme s = style_();
  QPainter p(this);
  p.fillRect(rect(), s.background);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int i = 0; i < static_cast<int>(destinations_.size()); ++i) {
    const NavDestination& d = destinations_[i];
    const bool selected = i == selected_;
    const QRect item = destinationRect(i);
    QRectF indicator;
    if (extended_) {
      // Centred in the first minWidth_ pixels rather than in the whole width, so the icons keep
      // their column when the rail is extended.
      const double x = (minWidth_ - kIndicatorWidth) / 2.0;
      indicator = QRectF(x, item.top() + (item.height() - kIndicatorHeight) / 2.0, kIndicatorWidth, kIndicatorHeight);
    } else {
      indicator = QRectF((item.width() - kIndicatorWidth) / 2.0, item.top() + 4, kIndicatorWidth, kIndicatorHeight);
    }
    if (selected || i == hovered_) {
      // Selection wins over hover; a merely hovered item gets a faint wash of its icon colour.
      QColor fill = selected ? s.indicator : s.unselectedIcon;
      if (!selected) fill.setAlphaF(0.08f);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(indicator, s.indicatorRadius, s.indicatorRadius);
    }
    const QRectF iconBox(indicator.center().x() - s.iconSize / 2, indicator.center().y() - s.iconSize / 2, s.iconSize,
                         s.iconSize);
    paintIconGlyph(p, selected ? d.selectedIcon : d.icon, iconBox, selected ? s.selectedIcon : s.unselectedIcon);

    const TextStyle& ts = selected ? s.selectedLabel : s.unselectedLabel;
    p.setFont(ts.font());
    p.setPen(ts.qcolor());
    if (extended_) {
      // The label starts where the icon column ends and stops 12 px before the right edge: with a
      // width of 200 and minWidth_ 80 it has 108 px.
      const QRectF labelBox(minWidth_, item.top(), item.width() - minWidth_ - 12, item.height());
      p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, d.label);
    } else {
      const QRectF labelBox(0, indicator.bottom() + 4, item.width(), item.bottom() - indicator.bottom() - 4);
      p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, d.label);
    }
  }
}

}  // namespace corvane
