// The number editor sheet by clicks and keys: what closes it and what reaches
// the callback, the refusals it states without moving, and the ways of
// dismissing it that change nothing.
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "support/number_field_window.h"
#include "theme/app_fonts.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"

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
    QCOMPARE(w.changes, std::vector<double>{2.5});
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
    const QString dropped = droppedCharactersNote();
    const QString onePoint = QStringLiteral("A number has one decimal point at most.");
    const QString minusFirst = QStringLiteral("A minus sign goes only at the start.");
    const QString none = QStringLiteral("Type a number.");
    const Case cases[] = {
        {.typed = "1.2.3", .enter = true, .kept = "1.2.3", .note = onePoint},
        {.typed = "1,2.3", .enter = true, .kept = "1,2.3", .note = onePoint},
        {.typed = "3-", .enter = true, .kept = "3-", .note = minusFirst},
        {.typed = "--3", .enter = true, .kept = "--3", .note = minusFirst},
        {.typed = "-", .enter = true, .kept = "-", .note = none},
        {.typed = ".", .enter = true, .kept = ".", .note = none},
        {.typed = "", .enter = true, .kept = "", .note = none},
        // Letters are dropped as they are typed, and the editor says so.
        {.typed = "abc", .enter = false, .kept = "", .note = dropped},
        {.typed = "1x", .enter = false, .kept = "1", .note = dropped},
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

QTEST_MAIN(NumberEditorSheetTest)
#include "number_editor_sheet_test.moc"
