// The press behaviour the nav rail and the bottom bar share: a destination is
// chosen only by the left button going down and coming up on the same one, and
// a press beside the destinations is left to the parent. Each case runs on both
// widgets.
#include <functional>
#include <memory>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_theme.h"
#include "widgets/chrome/bottom_nav_bar.h"
#include "widgets/chrome/nav_rail.h"

namespace destination_press_test {
namespace {

using namespace corvane;

std::vector<NavDestination> threeDestinations() {
  return {{IconGlyph::architecture, IconGlyph::architecture, QStringLiteral("A")},
          {IconGlyph::cable, IconGlyph::cable, QStringLiteral("B")},
          {IconGlyph::mapOutlined, IconGlyph::mapFilled, QStringLiteral("C")}};
}

// One of the two widgets, with its rectangles and its signal.
struct Bar {
  const char* name;
  std::unique_ptr<QWidget> widget;
  std::function<QRect(int)> rectOf;
  std::unique_ptr<QSignalSpy> chosen;
};

Bar rail() {
  auto* r = new NavRail(threeDestinations(), [] { return AppTheme::current().navRail; });
  r->resize(76, 600);
  r->setGroupAlignment(-1);  // the free room below the destinations
  return {"rail", std::unique_ptr<QWidget>(r), [r](int i) { return r->destinationRect(i); },
          std::make_unique<QSignalSpy>(r, &NavRail::destinationSelected)};
}

Bar bottomBar() {
  auto* b = new BottomNavBar(threeDestinations());
  b->resize(300, 58);
  return {"bottom bar", std::unique_ptr<QWidget>(b), [b](int i) { return b->destinationRect(i); },
          std::make_unique<QSignalSpy>(b, &BottomNavBar::destinationSelected)};
}

// Sends one mouse event; whether the widget accepted it.
bool send(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
  return e.isAccepted();
}

class DestinationPressTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void chosenOnlyByALeftPressAndReleaseOnTheSameDestination() {
    constexpr int kBeside = -1;  // a point inside the widget but on no destination (the bar has none)
    struct Case {
      const char* name;
      int pressOn;  // destination index, or kBeside
      int releaseOn;
      Qt::MouseButton button;
      bool pressAccepted;
      int chosen;  // -1: nothing
    };
    const Case cases[] = {
        {.name = "same", .pressOn = 1, .releaseOn = 1, .button = Qt::LeftButton, .pressAccepted = true, .chosen = 1},
        {.name = "moved off",
         .pressOn = 0,
         .releaseOn = 2,
         .button = Qt::LeftButton,
         .pressAccepted = true,
         .chosen = -1},
        {.name = "right button",
         .pressOn = 2,
         .releaseOn = 2,
         .button = Qt::RightButton,
         .pressAccepted = false,
         .chosen = -1},
        {.name = "pressed beside",
         .pressOn = kBeside,
         .releaseOn = 1,
         .button = Qt::LeftButton,
         .pressAccepted = false,
         .chosen = -1},
    };
    for (Bar (*make)() : {rail, bottomBar}) {
      for (const Case& c : cases) {
        Bar bar = make();
        const QPoint beside = bar.rectOf(2).bottomLeft() + QPoint(2, 8);
        if (c.pressOn == kBeside && !bar.widget->rect().contains(beside)) continue;  // the bar is all destinations
        const auto at = [&](int i) { return i == kBeside ? beside : bar.rectOf(i).center(); };
        const QString where = QStringLiteral("%1: %2").arg(QLatin1String(bar.name), QLatin1String(c.name));
        QCOMPARE(send(*bar.widget, QEvent::MouseButtonPress, at(c.pressOn), c.button), c.pressAccepted);
        send(*bar.widget, QEvent::MouseButtonRelease, at(c.releaseOn), c.button);
        QVERIFY2(bar.chosen->count() == (c.chosen >= 0 ? 1 : 0), qPrintable(where));
        if (c.chosen >= 0) QVERIFY2(bar.chosen->at(0).at(0).toInt() == c.chosen, qPrintable(where));
        // A press is over after its release: a later release alone chooses nothing.
        send(*bar.widget, QEvent::MouseButtonRelease, at(1), Qt::LeftButton);
        QVERIFY2(bar.chosen->count() == (c.chosen >= 0 ? 1 : 0), qPrintable(where));
      }
    }
  }
};

CORVANE_TEST_CLASS(DestinationPressTest)

}  // namespace
}  // namespace destination_press_test
#include "destination_press_test.moc"
