// One edit on the Bearing sub-page and on the Magnet and Core tabs: the time
// from the record's change to the page rebuilt (curves recomputed) and
// repainted, median of repeated edits, on the offscreen platform.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "models/material_db.h"
#include "providers/app_state.h"
#include "screens/setup/setup_screen.h"
#include "services/local_engine.h"
#include "theme/app_fonts.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/segmented_toggle.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the middle of the sorted times (31 runs: index 15) and needs at least one run. The clock
// spans the edit, the events it posts and the painting.
double medianMs(int runs, const std::function<void(int)>& edit, QWidget& screen) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = Clock::now();
    edit(i);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();  // the page's deferred rebuild
    // Comes after the events are processed, since painting earlier would show the page as it was
    // before its rebuild; repaint() paints before it returns, so the clock includes it.
    screen.repaint();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Finds the toggle by its object name and clicks the middle of the segment, counted from 0, so the
// switch takes the same path as a user's click. Settling afterwards keeps the cost of the switch
// out of the next measurement.
void choose(QWidget& screen, const char* toggle, int index) {
  auto* t = screen.findChild<SegmentedToggleBase*>(QLatin1String(toggle));
  QTest::mouseClick(t, Qt::LeftButton, {}, t->segmentRect(index).center());
  settle();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppFonts::load(AppFonts::defaultFolder());
  QTemporaryDir dir;
  Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
  AppState state(prefs, std::make_shared<LocalEngine>());
  SetupPageNotifier page(SetupPage::losses);
  SetupScreen screen(state.design, state.run, page);
  screen.resize(1000, 900);
  screen.show();
  settle();
  choose(screen, "lossSubPage", 1);

  const double bearing = medianMs(
      31,
      [&](int i) {
        // Alternates between 1.0 and 2.0, so that each run after the first really changes the
        // record.
        state.design.lossesProvider.set(
            state.design.lossesProvider.value().copyWith({.bearingLoadMultiplierFront = 1.0 + i % 2}));
      },
      screen);
  std::printf("Bearing sub-page, one edit (front load multiplier): %.2f ms\n", bearing);

  page.set(SetupPage::database);
  settle();
  const double magnet = medianMs(
      31,
      [&](int i) {
        // Swaps between the first two grades of the list, which must therefore hold at least two.
        state.design.machineMaterialsProvider.set(
            state.design.machineMaterialsProvider.value().copyWith({.magnetKey = magnetGrades()[i % 2].key}));
      },
      screen);
  std::printf("Magnet tab, one edit (magnet grade):                %.2f ms\n", magnet);

  choose(screen, "matKind", 1);
  auto* steel = screen.findChild<DropdownFieldBase*>(QStringLiteral("steelGrade"));
  const double core = medianMs(
      31,
      [&](int i) {
        // Looked up afresh in every run, because the rebuild after the previous edit may have
        // replaced the widget and left the old pointer dangling.
        steel = screen.findChild<DropdownFieldBase*>(QStringLiteral("steelGrade"));
        // Unlike the two edits above, this one goes through the control instead of setting a
        // record, so opening the menu is part of the time. The menu is opened before its actions
        // are read, and the first two entries are triggered in turn.
        steel->button()->openMenu();
        steel->button()->menu()->actions()[i % 2]->trigger();
      },
      screen);
  std::printf("Core tab, one edit (viewed steel grade):            %.2f ms\n", core);
  return 0;
}
