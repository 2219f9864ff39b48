// The number editor's grammar (what parses, and to what) and the filter that
// keeps the editor to number characters, by typing and by pasting.
#include <cmath>
#include <limits>
#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "support/number_field_window.h"
#include "theme/app_fonts.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"

using namespace corvane;
using testing::NumberFieldWindow;
using testing::openByClick;

class NumberCharsValidatorTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void parserGrammar() {
    struct Case {
      const char* text;
      std::optional<double> value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"12", 12},
        {" -0.5 ", -0.5},
        {"5.", 5},
        {".5", 0.5},
        {"-.25", -0.25},
        {"007", 7},
        {"-0", -0.0},
        {"", {}},
        {"  ", {}},
        {"-", {}},
        {".", {}},
        {"-.", {}},
        {"1.2.3", {}},
        {"3-", {}},
        {"--3", {}},
        {"1e5", {}},
        {"1 5", {}},
        {"+3", {}},
        {"0x10", {}},
        {"NaN", {}},
        {"inf", {}},
        // A decimal comma is a decimal point; still one separator at most.
        {"0,5", 0.5},
        {"-1,25", -1.25},
        {",5", 0.5},
        {"5,", 5},
        {"1,2,3", {}},
        {"1,000.5", {}},
        {",", {}},
    };
    for (const Case& c : cases) {
      const std::optional<double> got = parseNumberText(QString::fromLatin1(c.text));
      QVERIFY2(got.has_value() == c.value.has_value(), c.text);
      if (c.value) QCOMPARE(*got, *c.value);
    }
    // Beyond the range of a double: infinite when large, zero when tiny.
    QCOMPARE(*parseNumberText(QStringLiteral("1") + QString(400, QLatin1Char('0'))), inf);
    QCOMPARE(*parseNumberText(QStringLiteral("-1") + QString(400, QLatin1Char('0'))), -inf);
    QCOMPARE(*parseNumberText(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1")), 0.0);
  }

  void onlyNumberCharactersCanBeTyped() {
    struct Case {
      const char* typed;
      const char* text;
    };
    const Case cases[] = {{"abc", ""}, {"1 2", "12"}, {"1,5", "1,5"}, {"1e5", "15"}, {"-3.5x", "-3.5"}};
    for (const Case& c : cases) {
      NumberFieldWindow w;
      NumberEditorSheet* sheet = openByClick(w.field(0, 2));
      QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.text));
      sheet->dismiss();
    }
    // Pasting a number with its unit keeps the number.
    NumberFieldWindow w;
    NumberEditorSheet* sheet = openByClick(w.field(0, 2));
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5 mm"));
    sheet->editor()->paste();
    if (QGuiApplication::clipboard()->text() != QStringLiteral("12.5 mm"))
      sheet->editor()->insert(QStringLiteral("12.5 mm"));
    QCOMPARE(sheet->editor()->text(), QStringLiteral("12.5"));
    QTest::keyClick(sheet->editor(), Qt::Key_Enter);
    QCOMPARE(w.changes, std::vector<double>{12.5});
  }
};

QTEST_MAIN(NumberCharsValidatorTest)
#include "number_chars_validator_test.moc"
