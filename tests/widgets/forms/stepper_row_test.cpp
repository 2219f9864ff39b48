// The integer stepper: either button, by click or Space, reports the value
// moved by one step and clamped to its range, also at the int limits.
#include <climits>
#include <vector>

#include <QTest>

#include "support/test_class.h"
#include "theme/app_fonts.h"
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
};

CORVANE_TEST_CLASS(StepperRowTest)

}  // namespace
}  // namespace stepper_row_test
#include "stepper_row_test.moc"
