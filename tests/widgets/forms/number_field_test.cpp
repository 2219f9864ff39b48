// The number field: the typed value reaches the callback uncut and each
// opening is a fresh editor, the keyboard opens it, the value box holds its
// longest values whole, and non-finite values show and are replaced.
#include <cmath>
#include <limits>

#include <QLineEdit>
#include <QTest>

#include "support/number_field_window.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"

namespace number_field_test {
namespace {

using namespace corvane;
using testing::NumberFieldWindow;
using testing::openByClick;

class NumberFieldTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void typedNumberReachesTheCallbackUncut() {
    NumberFieldWindow w;
    NumberField* f = w.field(1.0, 1);
    NumberEditorSheet* sheet = openByClick(f);
    QVERIFY(sheet);
    QCOMPARE(sheet->editor()->text(), QStringLiteral("1.0"));
    QCOMPARE(sheet->editor()->selectedText(), QStringLiteral("1.0"));
    QTest::keyClicks(sheet->editor(), QStringLiteral("2.47"));
    QTest::keyClick(sheet->editor(), Qt::Key_Return);
    QCOMPARE(w.changes, std::vector<double>{2.47});
    QVERIFY(!f->openSheet() || !f->openSheet()->isVisible());
    f->setValue(w.changes.back());                     // the owner rebuilds
    QCOMPARE(f->shownText(), QStringLiteral("2.47"));  // as held, not cut to the field's one digit
    // The next opening, before the old sheet is gone, is a fresh sheet.
    NumberEditorSheet* again = openByClick(f);
    QVERIFY(again && again != sheet);
    QCOMPARE(again->editor()->text(), QStringLiteral("2.47"));
    QTest::keyClicks(again->editor(), QStringLiteral("3"));
    QTest::keyClick(again->editor(), Qt::Key_Return);
    QCOMPARE(w.changes, (std::vector<double>{2.47, 3}));
  }

  void valueBoxesHoldTheirLongestValues() {
    struct Case {
      int decimals;
      const char* unit;
      double largest;  // 0: the default
      double shown;
    };
    const Case cases[] = {
        {.decimals = 2, .unit = "mm", .largest = 0, .shown = -9999.99},
        {.decimals = 2, .unit = "mm", .largest = 0, .shown = 100},
        {.decimals = 1, .unit = "elec°", .largest = 0, .shown = 180},
        {.decimals = 1, .unit = "elec°", .largest = 0, .shown = -9999.9},
        {.decimals = 3, .unit = "mm", .largest = 0, .shown = -9999.999},
        {.decimals = 0, .unit = "rpm", .largest = 0, .shown = -99999},
        {.decimals = 3, .unit = "", .largest = 0, .shown = -9999.999},
        {.decimals = 2, .unit = "A/mm²", .largest = 123456, .shown = -123456.78},
    };
    for (const Case& c : cases) {
      QWidget window;
      auto* f = new NumberField(QStringLiteral("Value"), QString::fromUtf8(c.unit), 0, {}, c.decimals, &window);
      if (c.largest != 0) f->setLargestValue(c.largest);
      f->setValue(c.shown);
      QVERIFY2(f->showsWholeText(), qPrintable(f->shownText() + QLatin1Char(' ') + QString::fromUtf8(c.unit)));
      QVERIFY(f->valueBox()->width() >= 96);
    }
    // A value beyond the box's largest is cut (the test would see it).
    QWidget window;
    auto* f = new NumberField(QStringLiteral("Value"), QStringLiteral("mm"), 0, {}, 2, &window);
    f->setValue(-123456789.0);
    QVERIFY(!f->showsWholeText());
  }

  // What the box shows is the value held: never fewer digits than the
  // field's, more where the value has them (rounded only past the sixth).
  void shownValueIsTheHeldValue() {
    struct Case {
      const char* typed;  // into the editor; empty: `value` set by the owner
      double value;
      int decimals;
      const char* shown;
    };
    const Case cases[] = {
        {.typed = "6.5", .value = 6.5, .decimals = 0, .shown = "6.5"},
        {.typed = "0,5", .value = 0.5, .decimals = 0, .shown = "0.5"},
        {.typed = "7", .value = 7, .decimals = 0, .shown = "7"},
        {.typed = "100", .value = 100, .decimals = 2, .shown = "100.00"},
        {.typed = "0.125", .value = 0.125, .decimals = 2, .shown = "0.125"},
        {.typed = "-0.05", .value = -0.05, .decimals = 1, .shown = "-0.05"},
        {.typed = "", .value = 0.1 + 0.2, .decimals = 1, .shown = "0.3"},
        {.typed = "", .value = 1.0 / 3.0, .decimals = 2, .shown = "0.333333"},
        {.typed = "", .value = 2.0000006, .decimals = 0, .shown = "2.000001"},
        {.typed = "", .value = -1e-9, .decimals = 0, .shown = "0"},
        {.typed = "", .value = 1e300, .decimals = 2, .shown = "1e+300"},
    };
    for (const Case& c : cases) {
      NumberFieldWindow w;
      NumberField* f = w.field(42, c.decimals);
      if (*c.typed) {
        NumberEditorSheet* sheet = openByClick(f);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
        QTest::keyClick(sheet->editor(), Qt::Key_Return);
        QCOMPARE(w.changes, std::vector<double>{c.value});
      }
      f->setValue(c.value);  // the owner rebuilds
      QCOMPARE(f->shownText(), QString::fromLatin1(c.shown));
      // The editor opens on the same text, so an edit starts from the value held.
      NumberEditorSheet* sheet = openByClick(f);
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.shown));
      sheet->dismiss();
    }
  }

  void keyboardOpensTheEditor() {
    NumberFieldWindow w;
    NumberField* f = w.field(3, 0);
    QTest::keyClick(f->valueBox(), Qt::Key_Space);
    QVERIFY(f->openSheet());
    QTest::keyClicks(f->openSheet()->editor(), QStringLiteral("-8"));
    QTest::keyClick(f->openSheet()->editor(), Qt::Key_Return);
    QCOMPARE(w.changes, std::vector<double>{-8});
  }

  void nonFiniteValuesShowAndAreReplaced() {
    struct Case {
      double value;
      const char* shown;
    };
    const Case cases[] = {{std::nan(""), "NaN"},
                          {std::numeric_limits<double>::infinity(), "Infinity"},
                          {-std::numeric_limits<double>::infinity(), "-Infinity"},
                          {0.125, "0.125"},
                          {-2.5, "-2.50"}};
    for (const Case& c : cases) {
      NumberFieldWindow w;
      NumberField* f = w.field(c.value, 2);
      QCOMPARE(f->shownText(), QString::fromLatin1(c.shown));
      NumberEditorSheet* sheet = openByClick(f);
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.shown));
      QCOMPARE(sheet->editor()->selectedText(), QString::fromLatin1(c.shown));
      QTest::keyClicks(sheet->editor(), QStringLiteral("5"));
      QCOMPARE(sheet->editor()->text(), QStringLiteral("5"));
      sheet->dismiss();
    }
  }
};

CORVANE_TEST_CLASS(NumberFieldTest)

}  // namespace
}  // namespace number_field_test
#include "number_field_test.moc"
