// The number editor's grammar (what parses, and to what) and the text kept as
// typed or pasted, with the characters no number has named.
#include <cmath>
#include <limits>
#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "support/number_field_window.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"

namespace number_chars_validator_test {
namespace {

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
        {"1 5", {}},
        {"+3", {}},
        // Exponents, either case, with or without a sign.
        {"1e5", 1e5},
        {"1e3", 1000},
        {"2.5e-1", 0.25},
        {"1E-3", 0.001},
        {"-1,5E+2", -150},
        {".5e1", 5},
        {"5.e0", 5},
        {"1e", {}},
        {"1e-", {}},
        {"e3", {}},
        {"-e3", {}},
        {"1e3e4", {}},
        {"1e3.5", {}},
        {"1e3-", {}},
        {"1+e3", {}},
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
    // The same by exponent, however many its digits; the mantissa's own
    // order counts with it.
    QCOMPARE(*parseNumberText(QStringLiteral("1e400")), inf);
    QCOMPARE(*parseNumberText(QStringLiteral("-1e99999999999999999999")), -inf);
    QCOMPARE(*parseNumberText(QStringLiteral("1e-400")), 0.0);
    QCOMPARE(*parseNumberText(QStringLiteral("0.000001e-320")), 0.0);
    QCOMPARE(*parseNumberText(QStringLiteral("1") + QString(400, QLatin1Char('0')) + QStringLiteral("e-10")), inf);
    QCOMPARE(*parseNumberText(QStringLiteral("1") + QString(400, QLatin1Char('0')) + QStringLiteral("e-390")), 1e10);
  }

  void refusalLines() {
    struct Case {
      const char* text;
      const char* refusal;
    };
    const Case cases[] = {
        {"1e", "The e needs digits after it, as in 1e3."},
        {"1e+", "The e needs digits after it, as in 1e3."},
        {"1e3e4", "A number has one exponent at most."},
        {"1e3.5", "The exponent after the e is a whole number."},
        {"1e3-", "A minus sign goes only at the start or right after the e."},
        {"+3", "A plus sign goes only right after the e."},
        {"e3", "Type a number."},
        {"1e3", ""},
    };
    for (const Case& c : cases) QCOMPARE(numberTextRefusal(QString::fromLatin1(c.text)), QString::fromUtf8(c.refusal));
    // The foreign-characters line names each once, blanks by name, and stays short.
    QCOMPARE(foreignCharactersNote(QStringLiteral(" cm")),
             QStringLiteral("Not part of a number: space, \u201Cc\u201D and \u201Cm\u201D. Correct the text."));
    QCOMPARE(foreignCharactersNote(QStringLiteral("x")),
             QStringLiteral("Not part of a number: \u201Cx\u201D. Correct the text."));
    QCOMPARE(foreignCharactersNote(QStringLiteral("\tabcdef")),
             QStringLiteral("Not part of a number: tab, \u201Ca\u201D, \u201Cb\u201D, \u201Cc\u201D and more. "
                            "Correct the text."));
  }

  // Whatever is typed or pasted stays as it is, with the line that names
  // what no number has, until the text is corrected.
  void typedTextStaysAsTyped() {
    struct Case {
      const char* typed;
      const char* foreign;
    };
    const Case cases[] = {{"abc", "abc"},  {"1 2", " "},   {"1,5", ""}, {"1e5", ""},
                          {"5 cm", " cm"}, {"-3.5x", "x"}, {" 7 ", ""}};
    for (const Case& c : cases) {
      NumberFieldWindow w;
      NumberEditorSheet* sheet = openByClick(w.field(0, 2));
      QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
      QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.typed));
      QCOMPARE(foreignCharacters(sheet->editor()->text()), QString::fromLatin1(c.foreign));
      QCOMPARE(sheet->note(), *c.foreign ? foreignCharactersNote(QString::fromLatin1(c.foreign)) : QString());
      sheet->dismiss();
    }
    // Pasting a number with its unit keeps both, and Enter refuses the text.
    NumberFieldWindow w;
    NumberEditorSheet* sheet = openByClick(w.field(0, 2));
    QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5 mm"));
    sheet->editor()->paste();
    if (QGuiApplication::clipboard()->text() != QStringLiteral("12.5 mm"))
      sheet->editor()->insert(QStringLiteral("12.5 mm"));
    QCOMPARE(sheet->editor()->text(), QStringLiteral("12.5 mm"));
    QTest::keyClick(sheet->editor(), Qt::Key_Enter);
    QCoreApplication::processEvents();
    QVERIFY(w.changes.empty());
    QCOMPARE(sheet->note(), foreignCharactersNote(QStringLiteral(" m")));
    QCOMPARE(sheet->editor()->text(), QStringLiteral("12.5 mm"));
    // Corrected, it is taken.
    for (int k = 0; k < 3; ++k) QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
    QVERIFY(sheet->note().isEmpty());
    QTest::keyClick(sheet->editor(), Qt::Key_Enter);
    QCOMPARE(w.changes, std::vector<double>{12.5});
  }
};

CORVANE_TEST_CLASS(NumberCharsValidatorTest)

}  // namespace
}  // namespace number_chars_validator_test
#include "number_chars_validator_test.moc"
