/*
 * Paints the destinations in equal slots and reports clicks on them. destinationRect is the one
 * source of geometry, used by both painting and hit testing, so what is drawn and what is
 * clickable agree. A click runs from press through DestinationPress to the release, which emits
 * destinationSelected. The bar does not move its own selection then: the receiver has to call
 * setSelectedIndex.
 */
#include "widgets/chrome/bottom_nav_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "theme/app_theme.h"

namespace corvane {

BottomNavBar::BottomNavBar(std::vector<NavDestination> destinations, QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)) {
  setFixedHeight(static_cast<int>(AppTheme::current().bottomNav.height));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The index is stored unchecked; one outside the list matches no slot when painting, so nothing is
// highlighted.
void BottomNavBar::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  update();
}

QSize BottomNavBar::sizeHint() const {
  return {80 * static_cast<int>(destinations_.size()), static_cast<int>(AppTheme::current().bottomNav.height)};
}

QRect BottomNavBar::destinationRect(int index) const {
  const int n = static_cast<int>(destinations_.size());
  if (index < 0 || index >= n) return {};
  // Both edges are computed from the full width, so rounding leaves no gap or overlap: 100 px for
  // 3 slots gives edges 0, 33, 66 and 100, the last slot being 1 px wider.
  const int left = width() * index / n;
  const int right = width() * (index + 1) / n;
  return {left, 0, right - left, height()};
}

int BottomNavBar::hitIndex(QPoint pos) const {
  return DestinationPress::hit(pos, static_cast<int>(destinations_.size()),
                               [this](int i) { return destinationRect(i); });
}

void BottomNavBar::mousePressEvent(QMouseEvent* event) { press_.press(*event, hitIndex(event->position().toPoint())); }

void BottomNavBar::mouseReleaseEvent(QMouseEvent* event) {
  const int chosen = press_.release(*event, hitIndex(event->position().toPoint()));
  if (chosen >= 0) Q_EMIT destinationSelected(chosen);
}

void BottomNavBar::paintEvent(QPaintEvent*) {
  const BottomNavTheme s = AppTheme::current().bottomNav;
  QPainter p(this);
  p.fillRect(rect(), s.background);
  p.setRenderHint(QPainter::Antialiasing, true);
  constexpr double kLabelGap = 4;
  for (int i = 0; i < static_cast<int>(destinations_.size()); ++i) {
    const NavDestination& d = destinations_[i];
    const bool selected = i == selected_;
    const QRect item = destinationRect(i);
    const TextStyle& ts = selected ? s.selectedLabel : s.unselectedLabel;
    const QFont font = ts.font();
    const double labelH = QFontMetricsF(font).height();
    // Indicator and label as one group, centred in the bar.
    const double groupTop = (item.height() - (kIndicatorHeight + kLabelGap + labelH)) / 2.0;
    // In narrow slots the indicator shrinks to keep 4 px free on each side: a 60-px slot gets 52
    // px instead of 64.
    const double indicatorW = qMin<double>(kIndicatorWidth, item.width() - 8);
    // QRect::center() is a whole pixel, so 0.5 is added to reach the middle of that pixel: a slot
    // from 0 with width 81 gives 40.5.
    const QRectF indicator(item.center().x() + 0.5 - indicatorW / 2, groupTop, indicatorW, kIndicatorHeight);
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(s.indicator);
      p.drawRoundedRect(indicator, s.indicatorRadius, s.indicatorRadius);
    }
    const QRectF iconBox(indicator.center().x() - s.iconSize / 2, indicator.center().y() - s.iconSize / 2, s.iconSize,
                         s.iconSize);
    paintIconGlyph(p, selected ? d.selectedIcon : d.icon, iconBox, selected ? s.selectedIcon : s.unselectedIcon);
    p.setFont(font);
    p.setPen(ts.qcolor());
    p.drawText(QRectF(item.left(), indicator.bottom() + kLabelGap, item.width(), labelH),
               Qt::AlignHCenter | Qt::AlignTop, d.label);
  }
}

}  // namespace corvane
