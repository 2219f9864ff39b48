#pragma once
// The Winding and Coil screens' tests share this: the main window on a real
// state scope with the two tabs at hand, a click that waits for the rebuild
// it causes, a click on a segment of a toggle, and the loop that writes
// their screenshots.
#include <functional>
#include <vector>

#include <QStackedWidget>
#include <QTest>

#include "support/app_window.h"
#include "support/screenshots.h"
#include "screens/coil_screen.h"
#include "screens/winding_screen.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/painters/image_render.h"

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
    Geometry g = state.design.geometryProvider.value();
    g.slots = slots;
    g.polePairs = polePairs;
    state.design.geometryProvider.set(g);
    settle();
  }
  const WindingConfig& windingConfig() const { return state.design.windingConfigProvider.value(); }
  const CoilConfig& coilConfig() const { return state.design.coilConfigProvider.value(); }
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

// One screenshot of the main window on tab `tab`, after `setUp`.
struct WindingCoilShot {
  const char* name;
  ThemeMode mode;
  QSize size;
  int tab;
  std::function<void(WindingCoilWindow&)> setUp;
};

// Writes <name>_<w>x<h>_<theme>.png for every shot, each over a fresh window.
inline void writeWindingCoilScreenshots(const std::vector<WindingCoilShot>& shots) {
  for (const WindingCoilShot& c : shots) {
    WindingCoilWindow f;
    f.state.session.themeModeProvider.set(c.mode);
    f.resize(c.size.width(), c.size.height());
    f.home().setTabIndex(c.tab);
    c.setUp(f);
    f.settle();
    QTest::qWait(200);  // let the toggles finish their selection animation
    const QImage image = renderWidgetImage(f.app, c.size);
    const QString name = QStringLiteral("%1_%2x%3_%4.png")
                             .arg(QLatin1String(c.name))
                             .arg(c.size.width())
                             .arg(c.size.height())
                             .arg(c.mode == ThemeMode::dark ? "dark" : "light");
    QVERIFY(writePng(image, screenshotPath(name)));
  }
}

}  // namespace corvane::testing
