// The integer stepper: either button, by click or Space, reports the value
// moved by one step and clamped to its range, also at the int limits; a
// typed value is held to the same range.
#include <climits>
#include <optional>
#include <vector>

#include <QLineEdit>
#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/stepper_row.h"

namespace stepper_row_test {
namespace {

using namespace corvane;

class StepperRowTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void stepperClampsOnEitherButton() {
    struct Case {
      int value, min, max, step;
      bool plus;
      int reported;
    };
    const Case cases[] = {
        {.value = 10, .min = 0, .max = 10, .step = 1, .plus = true, .reported = 10},
        {.value = 10, .min = 0, .max = 10, .step = 1, .plus = false, .reported = 9},
        {.value = 15, .min = 0, .max = 10, .step = 1, .plus = true, .reported = 10},
        {.value = 15, .min = 0, .max = 10, .step = 1, .plus = false, .reported = 10},
        {.value = -5, .min = 0, .max = 10, .step = 2, .plus = true, .reported = 0},
        {.value = -5, .min = 0, .max = 10, .step = 2, .plus = false, .reported = 0},
        {.value = 0, .min = 0, .max = 10, .step = 3, .plus = false, .reported = 0},
        {.value = INT_MAX, .min = 0, .max = INT_MAX, .step = 5, .plus = true, .reported = INT_MAX},
        {.value = INT_MIN, .min = INT_MIN, .max = 0, .step = 5, .plus = false, .reported = INT_MIN},
    };
    for (const Case& c : cases) {
      std::vector<int> got;
      StepperRow row(QStringLiteral("Turns"), c.value, c.min, c.max, c.step, [&](int v) { got.push_back(v); });
      QTest::mouseClick(c.plus ? row.plusButton() : row.minusButton(), Qt::LeftButton);
      QCOMPARE(got, std::vector<int>{c.reported});
      QTest::keyClick(c.plus ? row.plusButton() : row.minusButton(), Qt::Key_Space);
      QCOMPARE(got.size(), std::size_t(2));
    }
  }

  // A typed value takes what the buttons reach and nothing else: inside
  // the range it is reported once; outside it, a fraction or a text with a
  // unit, the editor stays open with its reason and nothing is reported.
  void typedValueHasTheButtonsLimits() {
    struct Case {
      const char* typed;
      int min, max;
      std::optional<int> reported;
      const char* note;
    };
    const Case cases[] = {
        {"8", 1, 400, 8, ""},
        {"400", 1, 400, 400, ""},
        {"1", 1, 400, 1, ""},
        {"1e2", 1, 400, 100, ""},
        {"401", 1, 400, {}, "Must be from 1 to 400 (it is 401)"},
        {"0", 1, 400, {}, "Must be from 1 to 400 (it is 0)"},
        {"-3", 1, 20, {}, "Must be from 1 to 20 (it is -3)"},
        {"1e12", 1, 20, {}, "Must be from 1 to 20 (it is 1000000000000)"},
        {"6.5", 1, 20, {}, "Whole numbers only"},
        {"8 turns", 1, 400, {}, nullptr},  // the characters no number has, named
    };
    for (const Case& c : cases) {
      std::vector<int> got;
      StepperRow row(QStringLiteral("Turns per coil"), 24, c.min, c.max, 1, [&](int v) { got.push_back(v); });
      row.resize(480, 320);
      row.show();
      QTest::mouseClick(row.valueBox(), Qt::LeftButton);
      NumberEditorSheet* sheet = row.openSheet();
      QVERIFY2(sheet && sheet->isVisible(), c.typed);
      QCOMPARE(sheet->editor()->text(), QStringLiteral("24"));
      QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
      QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      QCoreApplication::processEvents();
      if (c.reported) {
        QCOMPARE(got, std::vector<int>{*c.reported});
        QVERIFY2(!row.openSheet(), c.typed);
        continue;
      }
      QVERIFY2(got.empty(), c.typed);
      QVERIFY2(row.openSheet() && row.openSheet()->isVisible(), c.typed);
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.typed));
      QCOMPARE(sheet->note(), c.note ? QString::fromLatin1(c.note) : foreignCharactersNote(QStringLiteral(" turns")));
      // Esc leaves the value as it was.
      QTest::keyClick(sheet->editor(), Qt::Key_Escape);
      QCoreApplication::processEvents();
      QVERIFY2(got.empty() && !row.openSheet(), c.typed);
    }
    // Space and Enter on the value open the editor too.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
      StepperRow row(QStringLiteral("Turns"), 5, 1, 9, 1, [](int) {});
      row.show();
      row.valueBox()->setFocus();
      QTest::keyClick(row.valueBox(), key);
      QVERIFY(row.openSheet());
      row.openSheet()->dismiss();
    }
  }
};

CORVANE_TEST_CLASS(StepperRowTest)

}  // namespace
}  // namespace stepper_row_test
#include "stepper_row_test.moc"
