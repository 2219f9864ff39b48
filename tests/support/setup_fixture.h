/*
 * Drives the real window as a user would: a test builds the fixture, selects a page through its
 * provider, finds a widget by object name, clicks it and reads the outcome back from the state.
 * Each step that changes something ends in settle(), so the next lookup or read comes after its
 * effects.
 */
#pragma once
// The Setup screen's tests share this: the application window on the Setup
// tab of a real state scope, a page chosen through its cell and clicks that
// wait for the rebuild they cause.
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/result_fixture.h"
#include "support/app_window.h"
#include "support/scripted_runner.h"
#include "logic/bearing_loss.h"
#include "logic/windage_loss.h"
#include "models/material_db.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/home_screen.h"
#include "screens/setup/setup_screen.h"
#include "theme/app_colors.h"
#include "theme/app_fonts.h"
#include "widgets/painters/image_render.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/param_slider.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/forms/text_label.h"
#include "widgets/charts/interactive_line_chart.h"

namespace corvane::setup_test {

using corvane::testing::ScriptedRunner;

// The constructor leaves tab 3 current; setup() looks up the page at that same index, so the two
// numbers must change together.
struct Fixture : corvane::testing::AppWindow {
  explicit Fixture(QSize size = {1280, 800}) : AppWindow(size) {
    home().setTabIndex(3);
    settle();
  }
  SetupScreen& setup() { return *qobject_cast<SetupScreen*>(home().pages()->widget(3)); }
  void page(SetupPage p) {
    app.setupPageProvider().set(p);
    settle();
  }
  // Searches all descendants of the Setup screen; null when no T has that object name.
  template <typename T>
  T* find(const char* name) {
    return setup().findChild<T*>(QLatin1String(name));
  }
  const OperatingPoint& op() const { return state.design.operatingProvider.value(); }
};

inline QString artefactDir() {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
  QDir().mkpath(path);
  return path;
}

// The segment's rectangle is in the toggle's own coordinates, which mouseClick expects. A widget
// of another type fails the cast and so the test.
inline void clickSegment(QWidget* toggle, int index) {
  auto* t = qobject_cast<SegmentedToggleBase*>(toggle);
  QVERIFY(t);
  QTest::mouseClick(t, Qt::LeftButton, {}, t->segmentRect(index).center());
  Fixture::settle();
}

// A null from find() fails here, before the dereference. A 100x40 widget is clicked at (49, 19).
inline void click(QWidget* w) {
  QVERIFY(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  Fixture::settle();
}

}  // namespace corvane::setup_test
