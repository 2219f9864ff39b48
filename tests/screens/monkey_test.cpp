// A seeded monkey on the whole window, signed in against the local test
// server: random clicks (left and right), double clicks, drags, wheel turns,
// keys and window sizes, each on whatever is on top (an open menu, a dialog,
// the window itself) at a random place. The window must live through every
// action; the sanitizer build runs the same sequence with our code
// instrumented, so a stray read, a use after free or an unbounded recursion
// anywhere it reaches ends the test. The actions are counted, not timed: the
// same seed gives the same sequence on every machine. Each seed is a row of
// its own, run by the test runner as a test of its own (its registration
// names the function), so that the seeds run side by side.
#include <cstdio>
#include <random>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include "support/app_test_env.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"

namespace monkey_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// Seeds and actions per seed: 10,000 actions in all.
constexpr unsigned kSeeds[] = {29, 30, 31, 32, 33, 34, 35, 36};
constexpr int kActions = 1250;

void settle() {
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// What the user would act on: an open menu, else a dialog, else the window.
QWidget* topmost(QWidget* window) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != window && w->isVisible() && qobject_cast<QDialog*>(w)) return w;
  }
  return window;
}

class Monkey {
 public:
  Monkey(QWidget* window, unsigned seed) : window_(window), rng_(seed) {}

  // One random action; returns what it was, for the log.
  QString act() {
    QWidget* top = topmost(window_);
    const int kind = pick(100);
    if (kind < 8) return resize();
    if (kind < 22) return key(top);
    const QPoint at(pick(std::max(1, top->width())), pick(std::max(1, top->height())));
    QWidget* w = top->childAt(at);
    if (!w) w = top;
    const QPoint local = w->mapFrom(top, at);
    const QString where = QStringLiteral("%1 (%2) at %3,%4")
                              .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                              .arg(local.x())
                              .arg(local.y());
    if (kind < 55) {
      const Qt::MouseButton button = pick(8) == 0 ? Qt::RightButton : Qt::LeftButton;
      QTest::mouseClick(w, button, {}, local);
      return (button == Qt::LeftButton ? QStringLiteral("click ") : QStringLiteral("right click ")) + where;
    }
    if (kind < 63) {
      QTest::mouseDClick(w, Qt::LeftButton, {}, local);
      return QStringLiteral("double click ") + where;
    }
    if (kind < 80) {
      const QPoint step(pick(41) - 20, pick(41) - 20);
      QTest::mousePress(w, Qt::LeftButton, {}, local);
      QPointer<QWidget> alive(w);
      for (int i = 1; i <= 4 && alive; ++i) QTest::mouseMove(w, local + i * step);
      if (alive) QTest::mouseRelease(w, Qt::LeftButton, {}, local + 4 * step);
      return QStringLiteral("drag ") + where;
    }
    const int notches = pick(2) == 0 ? 1 : -1;
    const Qt::KeyboardModifiers mods = pick(4) == 0 ? Qt::ControlModifier : Qt::NoModifier;
    QWheelEvent wheel(QPointF(local), QPointF(w->mapToGlobal(local)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
    return QStringLiteral("wheel %1 ").arg(notches) + where;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  QString resize() {
    const QSize size(480 + pick(1220), 560 + pick(540));
    window_->resize(size);
    return QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height());
  }

  QString key(QWidget* top) {
    static const Qt::Key keys[] = {Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Left,      Qt::Key_Right, Qt::Key_Up,
                                   Qt::Key_Down,   Qt::Key_Return,  Qt::Key_Escape,    Qt::Key_Space, Qt::Key_Plus,
                                   Qt::Key_Minus,  Qt::Key_0,       Qt::Key_5,         Qt::Key_Home,  Qt::Key_PageDown,
                                   Qt::Key_Period, Qt::Key_A,       Qt::Key_Backspace, Qt::Key_Delete};
    // Ctrl with the shortcuts' letters too (new, open, save), never Exit.
    static const Qt::Key withCtrl[] = {Qt::Key_N, Qt::Key_O, Qt::Key_S, Qt::Key_Z, Qt::Key_A};
    QWidget* target = QApplication::focusWidget();
    if (!target || !target->isVisible()) target = top;
    const bool ctrl = pick(10) == 0;
    const Qt::Key k = ctrl ? withCtrl[pick(std::size(withCtrl))] : keys[pick(std::size(keys))];
    QTest::keyClick(target, k, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    return QStringLiteral("key %1%2 on %3")
        .arg(ctrl ? QStringLiteral("Ctrl+") : QString())
        .arg(static_cast<int>(k), 0, 16)
        .arg(QString::fromLatin1(target->metaObject()->className()));
  }

  QWidget* window_;
  std::mt19937 rng_;
};

class MonkeyTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void randomActionsLeaveTheWindowAlive_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : kSeeds) QTest::newRow(qPrintable(QStringLiteral("seed_%1").arg(seed))) << seed;
  }

  void randomActionsLeaveTheWindowAlive() {
    QFETCH(unsigned, seed);
    AppEnv env;
    QVERIFY(env.signIn());
    Monkey monkey(env.app.get(), seed);
    int reopened = 0;
    for (int i = 0; i < kActions; ++i) {
      const QString action = monkey.act();
      // The log names the action before its consequences, so that a crash
      // shows what led to it.
      std::fprintf(stderr, "%d %s\n", i, qPrintable(action));
      settle();
      if (i % 40 == 39) QTest::qWait(5);  // timers: snack bars, animations, debounced rebuilds
      // A closed window (File > Exit) is opened again: the monkey goes on.
      if (!env.app->isVisible()) {
        ++reopened;
        env.app->show();
        settle();
      }
      QVERIFY2(env.home() != nullptr, qPrintable(action));
    }
    AppEnv::closeDialogs();
    settle();
    env.app->resize(1280, 800);
    settle();
    QVERIFY(env.app->isVisible());
    qInfo("%d actions, window reopened %d times", kActions, reopened);
  }
};

CORVANE_TEST_CLASS(MonkeyTest, "randomActionsLeaveTheWindowAlive")

}  // namespace
}  // namespace monkey_test
#include "monkey_test.moc"
