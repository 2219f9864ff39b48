#pragma once
// A vertical navigation rail: an optional leading widget at the top, then the
// destinations, each an icon on a selection indicator with its label under it
// (compact) or beside it (extended). Colours and sizes come from a style
// function asked at paint time.
#include <functional>
#include <vector>

#include <QWidget>

#include "theme/app_theme.h"
#include "widgets/chrome/destination_press.h"
#include "widgets/chrome/nav_destination.h"

namespace corvane {

class NavRail : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kExtendedWidth = 256;
  static constexpr int kCompactItemHeight = 64;
  static constexpr int kExtendedItemHeight = 56;
  static constexpr int kIndicatorWidth = 56;
  static constexpr int kIndicatorHeight = 32;

  NavRail(std::vector<NavDestination> destinations, std::function<NavRailTheme()> style, QWidget* parent = nullptr);

  void setSelectedIndex(int index);
  void setExtended(bool extended);
  void setMinWidth(int width);
  // -1 puts the destinations right under the leading widget, 1 at the bottom.
  void setGroupAlignment(double alignment);
  // The rail takes ownership; it sits at the top, as wide as the rail.
  // Passing the current one again re-places it (after its size changed).
  void setLeading(QWidget* leading);

  int selectedIndex() const { return selected_; }
  bool isExtended() const { return extended_; }
  QWidget* leading() const { return leading_; }
  // Where destination `index` is drawn (for hit tests and tests).
  QRect destinationRect(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void destinationSelected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int railWidth() const;
  int itemHeight() const { return extended_ ? kExtendedItemHeight : kCompactItemHeight; }
  int hitIndex(QPoint pos) const;
  void placeLeading();

  std::vector<NavDestination> destinations_;
  std::function<NavRailTheme()> style_;
  int selected_ = 0;
  bool extended_ = false;
  int minWidth_ = 76;
  double groupAlignment_ = -1.0;
  QWidget* leading_ = nullptr;
  DestinationPress press_;
  int hovered_ = -1;
};

}  // namespace corvane
