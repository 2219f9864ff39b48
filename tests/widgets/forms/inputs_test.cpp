// The form controls by clicks and keys: the number editor sheet (what can be
// typed, what closes it and what reaches the callback), the parser's grammar,
// dropdowns without a matching value, the stepper's clamping, the segmented
// toggle, chips, cards and the accordion, the slider's chip.
#include <climits>
#include <cmath>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "theme/app_fonts.h"
#include "widgets/forms/accordion.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_chars_validator.h"
#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/forms/param_slider.h"
#include "widgets/forms/stepper_row.h"
#include "widgets/forms/section_card.h"

using namespace corvane;

namespace {

// A window holding one control, with the callbacks it made.
struct Window {
  QWidget window;
  // Holds each reported value in order, so comparing the whole vector catches an extra report as
  // well as a missing one.
  std::vector<double> changes;
  Window() {
    window.resize(600, 500);
    // Lets Qt treat the window as shown, so isVisible() and event handling work, without putting
    // it on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
  }
  // The callback captures this Window, so the Window has to outlive any use of the field. The
  // field is a child of the window, which deletes it.
  NumberField* field(double value, int decimals) {
    auto* f = new NumberField(
        QStringLiteral("Airgap"), QStringLiteral("mm"), value, [this](double v) { changes.push_back(v); }, decimals,
        &window);
    // The window has no layout and is already shown, so the field needs its place set by hand and
    // its own show(); a child added later starts hidden.
    f->setGeometry(0, 0, 400, 50);
    f->show();
    return f;
  }
};

// Reads openSheet() straight after the click, with no event processing between, so the tests rely
// on the sheet being made during the click itself.
NumberEditorSheet* openByClick(NumberField* f) {
  QTest::mouseClick(f->valueBox(), Qt::LeftButton);
  return f->openSheet();
}

}  // namespace

// Each test builds its own control, and those that report keep their own record of the callbacks,
// so the tests do not depend on each other's order. QtTest finds them as private slots.
class InputsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { AppFonts::load(AppFonts::defaultFolder()); }

  void parserGrammar() {
    struct Case {
      const char* text;
      std::optional<double> value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An empty optional means the text must be refused. Spaces around a number are accepted, but
    // not inside it. Digits may be missing on one side of the point ("5.", ".5") but not on both,
    // and a sign can be a single leading minus, not a plus.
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
      // Compares acceptance first, so that a refused text fails here by name and the line below
      // does not read an empty optional.
      QVERIFY2(got.has_value() == c.value.has_value(), c.text);
      if (c.value) QCOMPARE(*got, *c.value);
    }
    // Beyond the range of a double: infinite when large, zero when tiny.
    QCOMPARE(*parseNumberText(QStringLiteral("1") + QString(400, QLatin1Char('0'))), inf);
    QCOMPARE(*parseNumberText(QStringLiteral("-1") + QString(400, QLatin1Char('0'))), -inf);
    // The text is 1e-401, below the smallest double of about 4.9e-324. It counts as a number and
    // gives zero; it is not refused.
    QCOMPARE(*parseNumberText(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1")), 0.0);
  }

  void typedNumberReachesTheCallbackUncut() {
    Window w;
    NumberField* f = w.field(1.0, 1);
    NumberEditorSheet* sheet = openByClick(f);
    QVERIFY(sheet);
    QCOMPARE(sheet->editor()->text(), QStringLiteral("1.0"));
    // The opening text is selected whole, so the first typed character replaces it. The typing
    // tests below depend on this.
    QCOMPARE(sheet->editor()->selectedText(), QStringLiteral("1.0"));
    QTest::keyClicks(sheet->editor(), QStringLiteral("2.47"));
    QTest::keyClick(sheet->editor(), Qt::Key_Return);
    // The field shows one decimal, yet the callback gets both typed decimals: rounding belongs to
    // the display.
    QCOMPARE(w.changes, std::vector<double>{2.47});
    // After closing, the sheet may be gone already or be hidden and waiting for deletion; either
    // counts as closed.
    QVERIFY(!f->openSheet() || !f->openSheet()->isVisible());
    f->setValue(w.changes.back());  // the owner rebuilds
    QCOMPARE(f->shownText(), QStringLiteral("2.5"));
    // The next opening, before the old sheet is gone, is a fresh sheet.
    NumberEditorSheet* again = openByClick(f);
    // The old sheet still exists here, so a different pointer does prove that a new one was made.
    QVERIFY(again && again != sheet);
    QCOMPARE(again->editor()->text(), QStringLiteral("2.5"));
    QTest::keyClicks(again->editor(), QStringLiteral("3"));
    QTest::keyClick(again->editor(), Qt::Key_Return);
    QCOMPARE(w.changes, (std::vector<double>{2.47, 3}));
  }

  void doneAtOnceGivesTheShownText() {
    Window w;
    NumberField* f = w.field(2.47, 1);
    NumberEditorSheet* sheet = openByClick(f);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    // The sheet parses its own text, and 2.47 at one decimal opens as "2.5". Confirming without
    // typing therefore reports the rounded number, not the one the field was given.
    QCOMPARE(w.changes, std::vector<double>{2.5});
  }

  void onlyNumberCharactersCanBeTyped() {
    struct Case {
      const char* typed;
      const char* text;
    };
    // Refused characters are dropped one by one and the rest stay, so "1e5" becomes "15". In the
    // "abc" case the field ends up empty: the refused letter still removes the selected opening
    // text.
    const Case cases[] = {{"abc", ""}, {"1 2", "12"}, {"1,5", "1,5"}, {"1e5", "15"}, {"-3.5x", "-3.5"}};
    for (const Case& c : cases) {
      Window w;
      NumberEditorSheet* sheet = openByClick(w.field(0, 2));
      QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.text));
      sheet->dismiss();
    }
    // Pasting a number with its unit keeps the number.
    Window w;
    NumberEditorSheet* sheet = openByClick(w.field(0, 2));
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5 mm"));
    sheet->editor()->paste();
    // Some platforms do not give the clipboard text back. insert() then puts the same text through
    // the line edit, which validates it as well.
    if (QGuiApplication::clipboard()->text() != QStringLiteral("12.5 mm"))
      sheet->editor()->insert(QStringLiteral("12.5 mm"));
    QCOMPARE(sheet->editor()->text(), QStringLiteral("12.5"));
    // Enter here and Return in the other tests are different key codes, and both must confirm.
    QTest::keyClick(sheet->editor(), Qt::Key_Enter);
    QCOMPARE(w.changes, std::vector<double>{12.5});
  }

  void typedCommaIsTheDecimalPoint() {
    Window w;
    NumberField* f = w.field(5, 2);
    NumberEditorSheet* sheet = openByClick(f);
    QTest::keyClicks(sheet->editor(), QStringLiteral("0,5"));
    QTest::keyClick(sheet->editor(), Qt::Key_Return);
    // The comma stays as typed in the editor and is read as the decimal point on confirming.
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
    // Rows with `enter` set are refused on confirming, and their text stays as typed. The other
    // rows are refused while typing, so their note has to appear without Enter.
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
      Window w;
      NumberField* f = w.field(4, 2);
      NumberEditorSheet* sheet = openByClick(f);
      QVERIFY(sheet->note().isEmpty());
      // Taken while the note is still empty, so the later comparison shows whether its appearance
      // moves the button.
      const QRect doneBefore = sheet->doneButton()->geometry();
      QTest::keyClick(sheet->editor(), Qt::Key_Backspace);  // the selected opening text goes
      QTest::keyClicks(sheet->editor(), QString::fromLatin1(c.typed));
      if (c.enter) QTest::keyClick(sheet->editor(), Qt::Key_Return);
      // Runs what is still queued, such as a layout request or a delayed close, so the checks
      // below see the settled sheet.
      QCoreApplication::processEvents();
      QVERIFY2(f->openSheet() && f->openSheet()->isVisible(), c.typed);
      QVERIFY2(w.changes.empty(), c.typed);
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.kept));
      QCOMPARE(sheet->note(), c.note);
      // The note has its room already: nothing in the sheet moved.
      QCOMPARE(sheet->doneButton()->geometry(), doneBefore);
      // The next edit clears it; a number then closes the sheet.
      QTest::keyClick(sheet->editor(), Qt::Key_A, Qt::ControlModifier);
      // Ctrl+A has just selected the refused text, so the 7 replaces it and does not add to it.
      QTest::keyClicks(sheet->editor(), QStringLiteral("7"));
      QVERIFY2(sheet->note().isEmpty(), c.typed);
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      // The 7 is the sole entry, so the refused Enter before it reported nothing.
      QCOMPARE(w.changes, std::vector<double>{7});
    }
  }

  void valueBoxesHoldTheirLongestValues() {
    struct Case {
      int decimals;
      const char* unit;
      double largest;  // 0: the default
      double shown;
    };
    // Most rows give the longest text of their kind, with minus sign and decimals. The last one
    // raises the limit to 123456 and must still hold that number's six digits with a sign and two
    // decimals.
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
      // Comes before setValue(), so that the box has its room by the time the long value is shown.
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

  void unparsableTextKeepsTheSheetOpen() {
    for (const char* text : {"-", ".", "1.2.3", "3-", ""}) {
      Window w;
      NumberField* f = w.field(4, 2);
      NumberEditorSheet* sheet = openByClick(f);
      // setText() skips the line edit's validator, so confirming is tested on exactly this text,
      // whatever could be typed.
      sheet->editor()->setText(QString::fromLatin1(text));
      QTest::keyClick(sheet->editor(), Qt::Key_Return);
      // Confirms a second time, by the button. The sheet must have survived Return, and neither
      // way may report a value.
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
      Window w;
      NumberField* f = w.field(4, 2);
      NumberEditorSheet* sheet = openByClick(f);
      // Leaves a valid new number in the editor, so a dismissal that confirmed by mistake would
      // show up as a reported 7.
      QTest::keyClicks(sheet->editor(), QStringLiteral("7"));
      switch (how) {
        case How::escape:
          QTest::keyClick(sheet->editor(), Qt::Key_Escape);
          break;
        case How::barrier:
          // The sheet widget covers more than its panel; a point near its top left corner falls on
          // the barrier around the panel.
          QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
          break;
        case How::dragDown: {
          QWidget* panel = sheet->sheet();
          QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 5));
          QTest::mouseMove(panel, QPoint(20, 100));
          // This move names the left button as held, as in a real drag; NoButton is right for the
          // button that caused a move. No release follows, so dragging from y = 5 to 100 must
          // dismiss the sheet by itself.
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

  void keyboardOpensTheEditor() {
    Window w;
    NumberField* f = w.field(3, 0);
    // Space is sent to the value box without any click, so opening has to work from the keyboard
    // alone.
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
    // 0.125 is exact in binary, so at two decimals it is a true tie: "0.13" means that ties round
    // away from zero, where rounding to even would give "0.12".
    const Case cases[] = {{std::nan(""), "NaN"},
                          {std::numeric_limits<double>::infinity(), "Infinity"},
                          {-std::numeric_limits<double>::infinity(), "-Infinity"},
                          {0.125, "0.13"},
                          {-2.5, "-2.50"}};
    for (const Case& c : cases) {
      Window w;
      NumberField* f = w.field(c.value, 2);
      QCOMPARE(f->shownText(), QString::fromLatin1(c.shown));
      NumberEditorSheet* sheet = openByClick(f);
      QCOMPARE(sheet->editor()->text(), QString::fromLatin1(c.shown));
      QCOMPARE(sheet->editor()->selectedText(), QString::fromLatin1(c.shown));
      // "NaN" and "Infinity" hold letters that cannot be typed. Since the text is selected whole,
      // one digit replaces it and nothing of it remains in the way.
      QTest::keyClicks(sheet->editor(), QStringLiteral("5"));
      QCOMPARE(sheet->editor()->text(), QStringLiteral("5"));
      sheet->dismiss();
    }
  }

  void dropdownWithoutMatchingValue() {
    std::vector<DropdownOption<int>> options;
    // Gives 6, 9, 12 and so on up to 96. The field's value of 100 is not among them, which is why
    // the index starts at -1 and the text is empty.
    for (int n = 6; n <= 96; n += 3) options.push_back({QStringLiteral("%1 slots").arg(n), n});
    std::vector<int> chosen;
    DropdownField<int> field(QStringLiteral("Stator slots"), 100, options, [&](int v) { chosen.push_back(v); });
    QCOMPARE(field.button()->selectedIndex(), -1);
    QCOMPARE(field.button()->shownText(), QString());
    // From index -1, one step down lands on index 0.
    QTest::keyClick(field.button(), Qt::Key_Down);  // the first entry
    QCOMPARE(chosen, std::vector<int>{6});
    field.setValue(24);
    QCOMPARE(field.button()->shownText(), QStringLiteral("24 slots"));
    // 24 is at index (24 - 6) / 3 = 6, so one step up reaches index 5, which is 21.
    QTest::keyClick(field.button(), Qt::Key_Up);
    QCOMPARE(chosen.back(), 21);
    QVERIFY(field.button()->objectName().size() > 0);
    QVERIFY(field.sizeHint().width() > 0);
  }

  void disabledEntriesCannotBeChosen() {
    std::vector<int> chosen;
    // An entry written without the second member is enabled. Index 2 is selected although it is
    // disabled: that bars choosing it, not holding it.
    DropdownButton button({{QStringLiteral("Breadloaf")},
                           {QStringLiteral("IPM — Coming soon"), false},
                           {QStringLiteral("SynRM — Coming soon"), false}},
                          2, [&](int i) { chosen.push_back(i); });
    QCOMPARE(button.shownText(), QStringLiteral("SynRM — Coming soon"));  // held by a project: shown
    QTest::keyClick(&button, Qt::Key_Down);                               // nothing enabled below
    QTest::keyClick(&button, Qt::Key_Up);                                 // skips the disabled IPM
    // A single 0 covers both keys: Down reported nothing, and Up passed over index 1.
    QCOMPARE(chosen, std::vector<int>{0});
    button.openMenu();
    QVERIFY(button.menu());
    const QList<QAction*> actions = button.menu()->actions();
    QCOMPARE(actions.size(), 3);
    QVERIFY(actions[0]->isEnabled());
    QVERIFY(!actions[1]->isEnabled());
    actions[1]->trigger();  // even if triggered, a disabled entry reports nothing
    actions[0]->trigger();
    // The menu reports entry 0 again although it was the last one chosen; repeats are not filtered
    // out.
    QCOMPARE(chosen, (std::vector<int>{0, 0}));
    button.menu()->close();
  }

  void stepperClampsOnEitherButton() {
    struct Case {
      int value, min, max, step;
      bool plus;
      int reported;
    };
    // The expected report is the value plus or minus the step, brought into the range: 15 - 1 = 14
    // gives 10, and -5 + 2 = -3 gives 0. A press at the limit still reports. In the last two rows
    // the plain sum would overflow an int, yet the limit must come out.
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
      // Space has to report as well. Just the count is checked, because the value depends on what
      // the row holds after the first press.
      QCOMPARE(got.size(), std::size_t(2));
    }
  }

  void segmentedToggleReportsEveryTap() {
    std::vector<int> got;
    // The values 10, 20 and 30 differ from the indexes 0 to 2, so reporting an index in place of a
    // value would be noticed. The third segment has no icon.
    SegmentedToggle<int> toggle({{IconGlyph::tune, QStringLiteral("General"), 10},
                                 {IconGlyph::disc, QStringLiteral("Radial"), 20},
                                 {std::nullopt, QStringLiteral("3D"), 30}},
                                10, [&](int v) { got.push_back(v); });
    // segmentRect() depends on the widget's size, so the size is set before the rectangles are
    // used as click targets.
    toggle.resize(360, toggle.sizeHint().height());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.segmentRect(0).center());  // already selected
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.segmentRect(2).center());
    QCOMPARE(got, (std::vector<int>{10, 30}));
    QCOMPARE(toggle.selectedIndex(), 0);  // the owner sets the value
    toggle.setValue(30);
    QCOMPARE(toggle.selectedIndex(), 2);
    QTest::keyClick(&toggle, Qt::Key_Right);  // wraps to the first
    QTest::keyClick(&toggle, Qt::Key_Return);
    // From index 2, Right goes round to index 0, whose value is 10.
    QCOMPARE(got.back(), 10);
    toggle.setValue(99);
    // A value that no segment has selects nothing; the earlier selection is not kept.
    QCOMPARE(toggle.selectedIndex(), -1);
  }

  void chipTapsByMouseAndKeys() {
    int taps = 0;
    Chip chip(QStringLiteral("Phase A"), ChipLook::dotFilter(QColor(0xE0, 0x55, 0x6B)));
    QObject::connect(&chip, &QAbstractButton::clicked, [&] { ++taps; });
    chip.resize(chip.sizeHint());
    QTest::mouseClick(&chip, Qt::LeftButton);
    QTest::keyClick(&chip, Qt::Key_Space);
    QTest::keyClick(&chip, Qt::Key_Enter);
    QCOMPARE(taps, 3);
    QVERIFY(!chip.isSelected());  // the owner flips it
  }

  void sectionCards() {
    auto* body = new QLabel(QStringLiteral("body"));
    // Without the last argument the card is fixed: clicks and Space leave it open, and its header
    // takes no focus, so Tab passes it by.
    SectionCard fixed(QStringLiteral("Motor definition"), QStringLiteral("Topology"), IconGlyph::motor, body);
    fixed.resize(400, 200);
    fixed.show();
    QTest::mouseClick(fixed.header(), Qt::LeftButton);
    QTest::keyClick(fixed.header(), Qt::Key_Space);
    QVERIFY(fixed.isOpen());
    QVERIFY(fixed.body()->isVisible());
    QCOMPARE(fixed.header()->focusPolicy(), Qt::NoFocus);

    SectionCard own(QStringLiteral("Stator"), std::nullopt, IconGlyph::inputComponent, new QLabel, true);
    own.show();
    QVERIFY(own.isOpen());
    QTest::mouseClick(own.header(), Qt::LeftButton);
    QVERIFY(!own.isOpen());
    // isOpen() changes at once, but the body stays visible while it shrinks, so this check polls.
    QTRY_VERIFY(!own.body()->isVisible());  // once it has shrunk
    QTest::keyClick(own.header(), Qt::Key_Return);
    QVERIFY(own.isOpen());
    QVERIFY(own.body()->isVisible());
    // While opening, the body's height is limited. The limit must be lifted at the end, or content
    // that grows later would be cut.
    QTRY_COMPARE(own.body()->maximumHeight(), QWIDGETSIZE_MAX);

    // With an owner: the owner decides.
    int toggles = 0;
    // Closed before the callback is set, so the click that follows would open the card if it still
    // acted by itself.
    own.setOpen(false);
    own.setOnToggle([&] { ++toggles; });
    QTest::mouseClick(own.header(), Qt::LeftButton);
    QCOMPARE(toggles, 1);
    QVERIFY(!own.isOpen());
  }

  void accordionKeepsAtMostOneOpen() {
    // Makes new labels on each call, so no content widget is handed to the accordion twice.
    const auto items = [](int n) {
      std::vector<AccordionItem> v;
      for (int i = 0; i < n; ++i) v.push_back({QStringLiteral("Item %1").arg(i), IconGlyph::tune, new QLabel});
      return v;
    };
    Accordion acc(items(4), 0);
    acc.show();
    // Asks the cards themselves and not openIndex(), which can name one card at most and would
    // hide a second open one.
    const auto openCards = [&] {
      std::vector<int> open;
      for (int i = 0; i < acc.count(); ++i)
        if (acc.card(i)->isOpen()) open.push_back(i);
      return open;
    };
    QCOMPARE(openCards(), std::vector<int>{0});
    QTest::mouseClick(acc.card(0)->header(), Qt::LeftButton);  // the open one: none open
    QCOMPARE(openCards(), std::vector<int>{});
    QTest::mouseClick(acc.card(2)->header(), Qt::LeftButton);
    QCOMPARE(openCards(), std::vector<int>{2});
    QTest::mouseClick(acc.card(3)->header(), Qt::LeftButton);
    QCOMPARE(openCards(), std::vector<int>{3});
    acc.setItems(items(2));  // shrinks below the open index
    QCOMPARE(openCards(), std::vector<int>{});
    // The index can lie past the last card, here 3 with two cards, so code that uses it to fetch a
    // card has to compare it with count() first.
    QCOMPARE(acc.openIndex(), 3);
    acc.setItems(items(5));  // and grows back: the index was kept
    QCOMPARE(openCards(), std::vector<int>{3});
  }

  void sliderChipShowsTheTrueValue() {
    struct Case {
      double value;
      const char* unit;
      const char* chip;
      int position;
    };
    // The chip text keeps the true value while the thumb stays within the range 0 to 1: 1.5 puts
    // it at the last step, and -3 and NaN at the first. A quarter of the range is position 2500.
    // With no unit, the text still ends in the space before it.
    const Case cases[] = {
        {.value = 0.25, .unit = "", .chip = "0.25 ", .position = 2500},
        {.value = 1.5, .unit = "", .chip = "1.50 ", .position = ParamSlider::kSteps},
        {.value = -3, .unit = "mm", .chip = "-3.00 mm", .position = 0},
        {.value = std::nan(""), .unit = "", .chip = "NaN ", .position = 0},
    };
    for (const Case& c : cases) {
      std::vector<double> got;
      ParamSlider s(
          QStringLiteral("Magnet reduction curve"), QString::fromLatin1(c.unit), c.value, 0, 1,
          [&](double v) { got.push_back(v); }, 2);
      QCOMPARE(s.chipText(), QString::fromLatin1(c.chip));
      QCOMPARE(s.slider()->value(), c.position);
      // If placing the thumb did report, building the slider with 1.5 could send the clamped 1.0
      // back to the owner and change the value unasked.
      QVERIFY(got.empty());  // placing the thumb reports nothing
    }
    std::vector<double> got;
    ParamSlider s(
        QStringLiteral("x"), QString(), 0.5, 0, 1, [&](double v) { got.push_back(v); }, 2);
    // End takes the thumb from the middle to its last step. That is a user's move, so it reports
    // once, with the top of the range.
    QTest::keyClick(s.slider(), Qt::Key_End);
    QCOMPARE(got, std::vector<double>{1.0});
  }
};

// Supplies main() with the application object that widgets need, then runs the slots of this
// class.
QTEST_MAIN(InputsTest)
#include "inputs_test.moc"
