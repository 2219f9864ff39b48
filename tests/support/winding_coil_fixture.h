#pragma once
// The Winding and Coil screens' tests share this: the main window on a real
// state scope with the two tabs at hand, a click that waits for the rebuild
// it causes, and a click on a segment of a toggle.
#include <QStackedWidget>
#include <QTest>

#include "support/app_window.h"
#include "screens/coil_screen.h"
#include "screens/winding_screen.h"
#include "widgets/forms/segmented_toggle.h"

namespace corvane::testing {

struct WindingCoilWindow : AppWindow {
  WindingScreen& winding() {
    home().setTabIndex(1);
    settle();
    return *qobject_cast<WindingScreen*>(home().pages()->widget(1));
  }
  CoilScreen& coil() {
    home().setTabIndex(2);
    settle();
    return *qobject_cast<CoilScreen*>(home().pages()->widget(2));
  }
  void geometry(int slots, int polePairs) {
    Geometry g = state.geometryProvider.value();
    g.slots = slots;
    g.polePairs = polePairs;
    state.geometryProvider.set(g);
    settle();
  }
  const WindingConfig& windingConfig() const { return state.windingConfigProvider.value(); }
  const CoilConfig& coilConfig() const { return state.coilConfigProvider.value(); }
};

// Clicks the centre of `w`, which must be enabled.
inline void click(QWidget* w) {
  QVERIFY(w);
  QVERIFY(w->isEnabled());
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  AppWindow::settle();
}

inline void clickSegment(QWidget* toggle, int index) {
  auto* t = qobject_cast<SegmentedToggleBase*>(toggle);
  QVERIFY(t);
  QTest::mouseClick(t, Qt::LeftButton, {}, t->segmentRect(index).center());
  AppWindow::settle();
}

}  // namespace corvane::testing
