#pragma once
// A bottom navigation bar: the destinations side by side in equal parts,
// each an icon on a selection indicator with its label under it. Height,
// colours and indicator come from the theme in force at paint time.
#include <vector>

#include <QWidget>

#include "widgets/chrome/destination_press.h"
#include "widgets/chrome/nav_destination.h"

namespace corvane {

class BottomNavBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kIndicatorWidth = 64;
  static constexpr int kIndicatorHeight = 32;

  explicit BottomNavBar(std::vector<NavDestination> destinations, QWidget* parent = nullptr);

  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  QRect destinationRect(int index) const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void destinationSelected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int hitIndex(QPoint pos) const;

  std::vector<NavDestination> destinations_;
  int selected_ = 0;
  DestinationPress press_;
};

}  // namespace corvane
