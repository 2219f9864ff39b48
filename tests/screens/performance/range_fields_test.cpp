// A sweep range's fields: the step counts typed in, clamped and rounded
// without undefined behaviour, and the step size hint under them.
#include <limits>

#include <QLabel>
#include <QTest>

#include "support/performance_fixture.h"
#include "screens/performance/drive_page.h"
#include "screens/performance/range_fields.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "models/field_limits.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"

namespace range_fields_test {
namespace {

using namespace corvane;
using namespace corvane::testing;
using Fixture = PerformanceFixture;

// Two kinds of check meet here. Typed entries go through the fixture's Drive page and are read
// back from the stored config, the field and its editor sheet, while the clamping and hint
// functions are also called directly with tables of inputs. Each test that needs a page builds its
// own Fixture, so an edit in one row can't leak into the next.
class RangeFieldsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  // Qt Test pairs this table with the test of the same name and runs that once per row. Refused
  // rows expect 6, the count the speed range already holds.
  void stepsTypedIntoARange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("refused");  // the editor stays open and says why
    QTest::addColumn<QString>("note");
    // Outside 1..200 the editor refuses with the range; nothing is clamped.
    QTest::newRow("0") << "0" << 6 << true << QStringLiteral("Must be from 1 to 200 (it is 0)");
    QTest::newRow("-5") << "-5" << 6 << true << QStringLiteral("Must be from 1 to 200 (it is -5)");
    QTest::newRow("250") << "250" << 6 << true << QStringLiteral("Must be from 1 to 200 (it is 250)");
    QTest::newRow("1e3") << "1e3" << 6 << true << QStringLiteral("Must be from 1 to 200 (it is 1000)");
    QTest::newRow("200") << "200" << 200 << false << QString();
    QTest::newRow("1") << "1" << 1 << false << QString();
    // A fraction is refused, not rounded: the speed range keeps its 6 steps
    // where "6.5" once became 7.
    QTest::newRow("6.5") << "6.5" << 6 << true << QStringLiteral("Whole numbers only");
    QTest::newRow("2.5") << "2.5" << 6 << true << QStringLiteral("Whole numbers only");
    // Both outside the range and a fraction: the whole-number note is the one expected, so that
    // check has to win over the range check.
    QTest::newRow("-2.5") << "-2.5" << 6 << true << QStringLiteral("Whole numbers only");
    QTest::newRow("7") << "7" << 7 << false << QString();
    // Exponent notation is read as a number, so this passes as 100, and "1e3" above fails on its
    // size, not its spelling.
    QTest::newRow("1e2") << "1e2" << 100 << false << QString();
    // Far beyond: refused by the same limit, the range keeps its 6 steps.
    QTest::newRow("huge") << QStringLiteral("1") + QString(300, QLatin1Char('0')) << 6 << true
                          << QStringLiteral("Must be from 1 to 200 (it is 1e+300)");
  }

  void stepsTypedIntoARange() {
    QFETCH(QString, typed);
    QFETCH(int, steps);
    QFETCH(bool, refused);
    QFETCH(QString, note);
    Fixture f;
    NumberField* field = f.drive().speedRange()->stepsField();
    type(field, typed);
    // Stored config and field must agree: a refused entry leaves both at 6.
    QCOMPARE(f.config().speedRange.steps, steps);
    QCOMPARE(field->value(), double(steps));
    QCOMPARE(field->openSheet() != nullptr, refused);
    // The sheet pointer is null once an entry is accepted, so the note can be read only for
    // refused rows.
    if (refused) {
      QCOMPARE(field->openSheet()->note(), note);
      // The refused text stays in the editor as typed.
      QCOMPARE(field->openSheet()->editor()->text(), typed);
    }
  }

  void stepCountsWithoutUndefinedBehaviour() {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
      double in;
      int out;
    };
    // Converting NaN or a double beyond int's range to int is undefined in C++, so the limits must
    // apply before the conversion. Unlike the editor, this function takes fractions: 199.5 gives
    // 200 and 1.49 gives 1.
    for (const Case c : {Case{1e300, 200}, Case{-1e300, 1}, Case{inf, 200}, Case{-inf, 1},
                         Case{std::numeric_limits<double>::quiet_NaN(), 1}, Case{199.5, 200}, Case{1.49, 1}})
      QCOMPARE(sweepStepsFromInput(c.in), c.out);
  }

  void stepSizeHints() {
    struct Case {
      SweepRange range;
      int decimals;
      const char* unit;
      QString hint;
    };
    // The step is (max - min) / (steps - 1): 70 / 3 shows as 23.3, 5500 / 5 as 1100. One step or
    // none leaves no gap to divide by, hence the fixed text.
    const Case cases[] = {
        {.range = {10, 80, 4}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: 23.3 A")},
        // Min above Max
        {.range = {80, 10, 4}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: -23.3 A")},
        {.range = {10, 80, 1}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: single point")},
        {.range = {10, 80, 0}, .decimals = 1, .unit = "A", .hint = QStringLiteral("Step size: single point")},
        {.range = {500, 6000, 6}, .decimals = 0, .unit = "rpm", .hint = QStringLiteral("Step size: 1100 rpm")},
        {.range = {0, 1, 3}, .decimals = 2, .unit = "", .hint = QStringLiteral("Step size: 0.50")},
        {.range = {std::numeric_limits<double>::quiet_NaN(), 1, 3},
         .decimals = 1,
         .unit = "A",
         .hint = QStringLiteral("Step size: NaN A")},
    };
    for (const Case& c : cases) QCOMPARE(stepSizeHint(c.range, c.decimals, QString::fromLatin1(c.unit)), c.hint);

    // On the page: the default peak current, then Min typed above Max.
    Fixture f;
    RangeFields* peak = f.drive().peakCurrentRange();
    QCOMPARE(peak->hintLabel()->text(), QStringLiteral("Step size: 23.3 A"));
    type(peak->minField(), QStringLiteral("90"));
    QCOMPARE(f.config().peakCurrentRange.min, 90.0);
    // Max stays 80 with 4 steps, so (80 - 90) / 3 gives -3.3: a Min above Max is stored and shown
    // as a negative step, not refused.
    QCOMPARE(peak->hintLabel()->text(), QStringLiteral("Step size: -3.3 A"));
    type(peak->stepsField(), QStringLiteral("1"));
    QCOMPARE(peak->hintLabel()->text(), QStringLiteral("Step size: single point"));
  }
};

CORVANE_TEST_CLASS(RangeFieldsTest)

}  // namespace
}  // namespace range_fields_test
#include "range_fields_test.moc"
