// The number editor sheet by clicks and keys: what closes it and what reaches
// the callback, the refusals it states without moving, and the ways of
// dismissing it that change nothing.
#include <optional>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "support/number_field_window.h"
#include "support/test_class.h"
#include "theme/app_fonts.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"

namespace number_editor_sheet_test {
namespace {

using namespace corvane;
using testing::NumberFieldWindow;
using testing::openByClick;

class NumberEditorSheetTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void doneAtOnceGivesTheShownText() {
    NumberFieldWindow w;
    NumberField* f = w.field(2.47, 1);
    NumberEditorSheet* sheet = openByClick(f);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    // The text shown is the value held, so opening and closing keeps it.
    QCOMPARE(w.changes, std::vector<double>{2.47});
  }

  void typedCommaIsTheDecimalPoint() {
    NumberFieldWindow w;
    NumberField* f = w.field(5, 2);
    NumberEditorSheet* sheet = openByClick(f);
    QTest::keyClicks(sheet->editor(), QStringLiteral("0,5"));
    QTest::keyClick(sheet->editor(), Qt::Key_Return);
    QCOMPARE(w.changes, std::vector<double>{0.5});
  }

  void refusalsAreSaidInTheEditor() {
    struct Case {
      const char* typed;
      bool enter;        // Enter after typing
      const char* kept;  // the text left in the field
      QString note;
    };
    const QString onePoint = QStringLiteral("A number has one decimal point at most.");
    const QString minusFirst = QStringLiteral("A minus sign goes only at the start or right after the e.");
    const QString none = QStringLiteral("Type a number.");
    const Case cases[] = {
        {.typed = "1.2.3", .enter = true, .kept = "1.2.3", .note = onePoint},
        {.typed = "1,2.3", .enter = true, .kept = "1,2.3", .note = onePoint},
        {.typed = "3-", .enter = true, .kept = "3-", .note = minusFirst},
        {.typed = "--3", .enter = true, .kept = "--3", .note = minusFirst},
        {.typed = "-", .enter = true, .kept = "-", .note = none},
        {.typed = ".", .enter = true, .kept = ".", .note = none},
        {.typed = "", .enter = true, .kept = "", .note = none},
        // Letters stay as they are typed, and the editor says what is wrong.
        {.typed = "abc", .enter = true, .kept = "abc", .note = foreignCharactersNote(QStringLiteral("abc"))},
        {.typed = "1x", .enter = true, .kept = "1x", .note = foreignCharactersNote(QStringLiteral("x"))},
        // Typing on after a foreign character does not make the rest right.
        {.typed = "2 x 3", .enter = true, .kept = "2 x 3", .note = foreignCharactersNote(QStringLiteral(" x"))},
        // and Enter does not take the number in it.
        {.typed = "5 cm", .enter = true, .kept = "5 cm", .note = foreignCharactersNote(QStringLiteral(" cm"))},
    };
    for (const Case& c : cases) {
      NumberFieldWindow w;
      NumberField* f = w.field(4, 2);
      NumberEditorSheet* sheet = openByClick(f);
      QVERIFY(sheet->note().isEmpty());
      const QRect doneBefore = sheet->doneButton()->geometry();
      QTest::keyClick(sheet->editor(), Qt::Key_Backspace);  // the selected opening text goes
      QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
      if (c.enter) QTest::keyClick(sheet->editor(), Qt::Key_Return);
      QCoreApplication::processEvents();
      QVERIFY2(f->openSheet() && f->openSheet()->isVisible(), c.typed);
      QVERIFY2(w.changes.empty(), c.typed);
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.kept));
      QCOMPARE(sheet->note(), c.note);
      // The note has its room already: nothing in the sheet moved.
      QCOMPARE(sheet->doneButton()->geometry(), doneBefore);
      // The next edit clears it; a number then closes the sheet.
      QTest::keyClick(sheet->editor(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(sheet->editor(), QStringLiteral("7"));
      QVERIFY2(sheet->note().isEmpty(), c.typed);
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      QCOMPARE(w.changes, std::vector<double>{7});
    }
  }

  // What each kind of field makes of a typed text: the number it takes, or
  // the line it says while keeping the text.
  void typedTextsPerFieldKind() {
    enum class Kind { decimal, integer, signedDecimal };
    struct Case {
      Kind kind;
      const char* typed;
      std::optional<double> value;  // taken; else refused with `note`
      QString note;
    };
    const QString whole = QStringLiteral("Whole numbers only");
    const Case cases[] = {
        {Kind::decimal, "1e3", 1000, {}},
        {Kind::decimal, "2.5e-1", 0.25, {}},
        {Kind::decimal, "1E-3", 0.001, {}},
        {Kind::decimal, "0,5", 0.5, {}},
        {Kind::decimal, "6.5", 6.5, {}},
        {Kind::decimal, "5 cm", {}, foreignCharactersNote(QStringLiteral(" cm"))},
        {Kind::decimal, "0.7mm", {}, foreignCharactersNote(QStringLiteral("m"))},
        {Kind::decimal, "1e", {}, QStringLiteral("The e needs digits after it, as in 1e3.")},
        {Kind::integer, "6.5", {}, whole},
        {Kind::integer, "6,5", {}, whole},
        {Kind::integer, "1e-3", {}, whole},
        {Kind::integer, "6", 6, {}},
        {Kind::integer, "6.0", 6, {}},
        {Kind::integer, "1e2", 100, {}},
        {Kind::integer, "2.5e1", 25, {}},
        {Kind::integer, "12 steps", {}, foreignCharactersNote(QStringLiteral(" stp"))},
        {Kind::signedDecimal, "-2.5e1", -25, {}},
        {Kind::signedDecimal, "-1E-3", -0.001, {}},
        {Kind::signedDecimal, "-0,5", -0.5, {}},
        {Kind::signedDecimal, "3-", {}, QStringLiteral("A minus sign goes only at the start or right after the e.")},
        {Kind::signedDecimal, "\u22123", {}, foreignCharactersNote(QStringLiteral("\u2212"))},
    };
    for (const Case& c : cases) {
      const QString typed = QString::fromUtf8(c.typed);
      NumberFieldWindow w;
      NumberField* f = c.kind == Kind::integer         ? w.field(5, 0)
                       : c.kind == Kind::signedDecimal ? w.field(-30, 1)
                                                       : w.field(4, 2);
      if (c.kind == Kind::integer) f->setKind(NumberKind::whole);
      NumberEditorSheet* sheet = openByClick(f);
      QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
      // Keys for the ASCII texts; others arrive as typed by an input method.
      if (typed.toLatin1() == QByteArray(c.typed)) {
        QTest::keyClicks(sheet->editor(), typed);
      } else {
        sheet->editor()->insert(typed);
      }
      const QString kept = sheet->editor()->text();
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      QCoreApplication::processEvents();
      if (c.value) {
        QVERIFY2(w.changes.size() == 1 && w.changes[0] == *c.value, c.typed);
        QVERIFY2(!f->openSheet(), c.typed);
      } else {
        QVERIFY2(w.changes.empty(), c.typed);
        QVERIFY2(f->openSheet() && f->openSheet()->isVisible(), c.typed);
        QCOMPARE(sheet->editor()->text(), kept);
        QCOMPARE(sheet->note(), c.note);
        // Pressed again, Enter still refuses: only an edit changes that.
        QTest::keyClick(sheet->editor(), Qt::Key_Return);
        QVERIFY2(w.changes.empty(), c.typed);
        sheet->dismiss();
      }
    }
  }

  void unparsableTextKeepsTheSheetOpen() {
    for (const char* text : {"-", ".", "1.2.3", "3-", ""}) {
      NumberFieldWindow w;
      NumberField* f = w.field(4, 2);
      NumberEditorSheet* sheet = openByClick(f);
      sheet->editor()->setText(QString::fromLatin1(text));
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
      QCoreApplication::processEvents();
      QVERIFY2(f->openSheet() && f->openSheet()->isVisible(), text);
      QVERIFY2(w.changes.empty(), text);
      sheet->dismiss();
    }
  }

  void dismissingChangesNothing() {
    enum class How { escape, barrier, dragDown };
    for (How how : {How::escape, How::barrier, How::dragDown}) {
      NumberFieldWindow w;
      NumberField* f = w.field(4, 2);
      NumberEditorSheet* sheet = openByClick(f);
      QTest::keyClicks(sheet->editor(), QStringLiteral("7"));
      switch (how) {
        case How::escape:
          QTest::keyClick(sheet->editor(), Qt::Key_Escape);
          break;
        case How::barrier:
          QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
          break;
        case How::dragDown: {
          QWidget* panel = sheet->sheet();
          QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 5));
          QTest::mouseMove(panel, QPoint(20, 100));
          QMouseEvent move(QEvent::MouseMove, QPointF(20, 100), panel->mapToGlobal(QPointF(20, 100)), Qt::NoButton,
                           Qt::LeftButton, Qt::NoModifier);
          QCoreApplication::sendEvent(panel, &move);
          break;
        }
      }
      QCoreApplication::processEvents();
      QVERIFY(!f->openSheet() || !f->openSheet()->isVisible());
      QVERIFY(w.changes.empty());
    }
  }
};

CORVANE_TEST_CLASS(NumberEditorSheetTest)

}  // namespace
}  // namespace number_editor_sheet_test
#include "number_editor_sheet_test.moc"
