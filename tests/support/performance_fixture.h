#pragma once
// The Performance screen's tests share these: the screen on its own over a
// scripted runner and scripted file dialogs, typing into a number field,
// choosing a segment or a dropdown entry, a small finished sweep, and the
// snack bar's text.
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "support/scripted_dialogs.h"
#include "support/scripted_runner.h"
#include "providers/app_state.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/export_page.h"
#include "screens/performance/performance_screen.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/segmented_toggle.h"

namespace corvane::testing {

// The cells and services a screen needs.
struct PerformanceEnv {
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  // The screen's tests deliver the points one by one, in order: one worker.
  bool oneWorker = prefs.setString(kSweepWorkersKey, QStringLiteral("1"));
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  ScriptedDialogs dialogs;
  AppState state{prefs, runner, nullptr, &dialogs};
};

// The screen on its own in a window, or (the second form) a screen that
// lives elsewhere.
struct PerformanceFixture {
  std::unique_ptr<PerformanceEnv> own;
  PerformanceEnv& env;
  AppState& state;
  std::shared_ptr<ScriptedRunner>& runner;
  ScriptedDialogs& dialogs;
  QTemporaryDir& dir;
  QWidget window;
  PerformanceScreen* screen = nullptr;

  explicit PerformanceFixture(QSize size = {1280, 800}) : PerformanceFixture(std::make_unique<PerformanceEnv>()) {
    window.resize(size);
    screen = new PerformanceScreen(state.design, state.run.performance, state.session.projectServiceProvider, &window);
    screen->setGeometry(window.rect());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
  }
  explicit PerformanceFixture(PerformanceEnv& e)
      : env(e), state(e.state), runner(e.runner), dialogs(e.dialogs), dir(e.dir) {}
  DrivePage& drive() { return *screen->drivePage(); }
  ExportPage& exports() { return *screen->exportPage(); }
  PerformanceConfig config() const { return state.run.performance.performanceConfigProvider.value(); }
  PerformanceRunController& run() { return state.run.performance.performanceRunController; }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

 private:
  explicit PerformanceFixture(std::unique_ptr<PerformanceEnv> e)
      : own(std::move(e)), env(*own), state(env.state), runner(env.runner), dialogs(env.dialogs), dir(env.dir) {}
};

inline void type(NumberField* field, const QString& text) {
  QTest::mouseClick(field->valueBox(), Qt::LeftButton);
  NumberEditorSheet* sheet = field->openSheet();
  QVERIFY(sheet);
  QTest::keyClicks(sheet->editor(), text);
  QTest::keyClick(sheet->editor(), Qt::Key_Return);
}

template <typename T>
inline void clickSegment(SegmentedToggle<T>* toggle, int index) {
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->segmentRect(index).center());
}

// Steps the dropdown with the keyboard to the entry `index`.
inline void chooseEntry(DropdownFieldBase* dropdown, int index) {
  DropdownButton* b = dropdown->button();
  b->setFocus();
  while (b->selectedIndex() < index) {
    const int before = b->selectedIndex();
    QTest::keyClick(b, Qt::Key_Down);
    if (b->selectedIndex() == before) return;
  }
  while (b->selectedIndex() > index) {
    const int before = b->selectedIndex();
    QTest::keyClick(b, Qt::Key_Up);
    if (b->selectedIndex() == before) return;
  }
}

inline PerformanceMapPoint mapPoint(double speed, double torque, double efficiency, double coreLoss) {
  PerformanceMapPoint p{speed, torque, {}};
  p.summary.efficiencyPct = efficiency;
  p.summary.coreLossW = coreLoss;
  p.summary.totalLossW = coreLoss * 3;
  return p;
}

// 5 speeds x 4 torques.
inline std::vector<PerformanceMapPoint> smallMap() {
  std::vector<PerformanceMapPoint> pts;
  for (int s = 0; s < 5; ++s)
    for (int t = 0; t < 4; ++t) pts.push_back(mapPoint(1000 + 1000 * s, 5 + 5 * t, 85 + s + t, 10.0 * (s + 1)));
  return pts;
}

// A finished sweep with this map.
inline PerformanceRunState doneWith(std::vector<PerformanceMapPoint> map, int skipped = 3) {
  PerformanceRunState s;
  s.phase = PerfRunPhase::done;
  s.progress = 1.0;
  s.total = s.done = static_cast<int>(map.size());
  s.skipped = skipped;
  s.map = std::move(map);
  return s;
}

// The text of the snack bar over `w`, empty while none shows.
inline QString snackText(QWidget* w) {
  SnackBarView* bar = SnackBar::current(w);
  return bar && bar->isVisible() ? bar->text() : QString();
}

// Spins the event loop until `done` holds or `ms` have passed (a hang guard).
inline bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

// The file's bytes, empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace corvane::testing
